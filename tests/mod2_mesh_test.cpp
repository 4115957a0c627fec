/*
 * Feeds Mod2Mesh with byte streams and files and checks the mesh it builds, its return value and
 * what it reports. Most streams come from writeMod2, with fullFile as the common sample;
 * submeshWords and LittleEndianWriter supply counts and layouts that need exact control. Reports
 * go two ways: messages shown to the user, and diagnostics that may accompany a successful read. A
 * RecordedOutput therefore stands before the read whose reports a test examines. The last tests
 * repeat the reading through loadFile, where records arrive in pieces.
 */
#include "editor/model/mod2_mesh.h"
#include "editor/model/placed_mesh.h"
#include "editor/model/texture_table.h"
#include "samples/model_file_writer.h"
#include "tests/support/recorded_output.h"
#include "tests/support/temp_dir.h"

#include "platform/win/native_path.h"

#include <gtest/gtest.h>

namespace {

// The file name in the text is the one that read() passes to readStream, so the two must change
// together.
const std::string damagedMessage = "Datei fixture.mod2 ist unvollständig oder beschädigt!\n";

// Builds a point whose three coordinates differ, so that swapped axes show up: x = 4 gives 4, 5,
// 6. Texture and uv are set for every kind, but kinds 0 and 3 come back from reading with zeros
// there.
Mod2PointData point(std::int32_t kind, float x, std::int32_t texture = 0) {
    Mod2PointData p;
    p.kind = kind;
    p.position = {x, x + 1, x + 2};
    p.colour = {10, 20, 30};
    p.uv = {0.25f, 0.75f};
    p.texture = texture;
    if (kind == 3 || kind == 4)
        p.tags = {{1, 2, 3, 4}, {5, 6, 7, 8}};
    return p;
}

// Every point kind, every primitive kind, two placements, and trailer texts.
Mod2FileData fullFile() {
    Mod2SubmeshData first;
    // Texture 12 occurs twice and -2 is negative, which the registration test relies on. The
    // points without a texture number supply the zeros it must skip.
    first.points = {point(0, 1),     point(2, 2, 12), point(3, 3),
                    point(4, 4, 13), point(2, 5, 12), point(4, 6, -2)};
    first.triangleIndices = {1, 2, 3, 4, 5, 6};
    first.pointIndices = {6};
    first.lineIndices = {1, 2};
    // The vertex counts 6, 2, 1, 0 and 4 include an empty polygon, which must survive as a
    // primitive with no vertices.
    first.polygons = {{1, 2, 3, 4, 5, 6}, {3, 4}, {5}, {}, {1, 2, 3, 4}};
    Mod2PlacementData placement;
    placement.translation = {10, 20, 30};
    placement.rows = {{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}};
    placement.flags = 0x21;
    placement.colourSwitch = 1;
    placement.word2 = 2;
    placement.word3 = 3;
    placement.cullSide = 2;
    placement.word5 = 5;
    // The second placement keeps its defaults and must be read as the identity matrix.
    first.placements = {placement, Mod2PlacementData{}};
    Mod2SubmeshData second; // nothing at all, no placements
    Mod2FileData file;
    file.submeshes = {first, second};
    file.trailerTexts = {"eins", "", "drei", "vier"};
    file.trailerValue = 77;
    return file;
}

// Reads from memory under a fixed name, which appears in the message for damaged data.
bool read(Mod2Mesh& mesh, const std::vector<std::uint8_t>& bytes) {
    return mesh.readStream(bytes, "fixture.mod2");
}

TEST(Mod2Mesh, ReadsEveryRecord) {
    RecordedOutput output;
    Mod2Mesh mesh;
    ASSERT_TRUE(read(mesh, writeMod2(fullFile())));
    EXPECT_TRUE(output.messages().empty());
    EXPECT_TRUE(output.diagnostics.empty());

    ASSERT_EQ(mesh.submeshes.size(), 2u);
    const Mod2Submesh& submesh = mesh.submeshes[0];
    ASSERT_EQ(submesh.points.size(), 6u);
    const Mod2Point& kind4 = submesh.points[3];
    EXPECT_EQ(kind4.kind, 4);
    // This is point(4, 4, 13), so the position is 4, 5, 6. Of each tag's four bytes the first is
    // the key and the other three are the values: 5, 6, 7, 8 becomes key 5 with 6, 7, 8.
    EXPECT_EQ((std::array{kind4.x, kind4.y, kind4.z}), (std::array{4.0f, 5.0f, 6.0f}));
    EXPECT_EQ((std::array{kind4.red, kind4.green, kind4.blue}), (std::array<std::uint8_t, 3>{10, 20, 30}));
    EXPECT_EQ(kind4.u, 0.25f);
    EXPECT_EQ(kind4.v, 0.75f);
    EXPECT_EQ(kind4.textureNumber, 13);
    ASSERT_EQ(kind4.tagList().size(), 2u);
    EXPECT_EQ(kind4.tagList()[1].key, 5);
    EXPECT_EQ(kind4.tagList()[1].values, (std::array<std::uint8_t, 3>{6, 7, 8}));
    // Kinds without texture coordinates or tags keep zeros.
    EXPECT_EQ(submesh.points[0].textureNumber, 0);
    EXPECT_EQ(submesh.points[2].u, 0.0f);
    EXPECT_TRUE(submesh.points[1].tagList().empty());

    // Triangles, then point primitives, lines and polygons; polygons of 2 and 1 vertices are a line
    // and a point.
    std::vector<std::int32_t> counts;
    for (const Mod2Primitive& primitive : submesh.primitives)
        counts.push_back(primitive.vertexCount);
    // In file order: two triangles, one point, one line, then the five polygons. The code below
    // relies on this order when it takes the hexagon at position 4.
    EXPECT_EQ(counts, (std::vector<std::int32_t>{3, 3, 1, 2, 6, 2, 1, 0, 4}));
    const Mod2Primitive& hexagon = submesh.primitives[4];
    std::vector<std::int32_t> indices;
    for (std::size_t i = 0; i < 6; ++i)
        indices.push_back(hexagon.index(i));
    // Indices come back as stored, counted from 1, with no offset applied.
    EXPECT_EQ(indices, (std::vector<std::int32_t>{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(submesh.primitives[5].index(1), 4);

    ASSERT_EQ(submesh.placements.size(), 2u);
    const Mod2Placement& placement = submesh.placements[0];
    // The three placement rows fill the upper left of the matrix, the translation goes into the
    // fourth row, and the last column is 0, 0, 0, 1. Vectors are thus rows multiplied from the
    // left.
    const Matrix4 expected{{{{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}, {10, 20, 30, 1}}}};
    EXPECT_EQ(placement.matrix, expected);
    EXPECT_EQ(placement.flags, 0x21u);
    EXPECT_EQ(placement.colourSwitch, 1);
    EXPECT_EQ(placement.word2, 2u);
    EXPECT_EQ(placement.word3, 3u);
    EXPECT_EQ(placement.cullSide, 2);
    EXPECT_EQ(placement.word5, 5u);
    EXPECT_EQ(submesh.placements[1].matrix, Matrix4::identity());

    EXPECT_TRUE(mesh.submeshes[1].placements.empty());
    EXPECT_EQ(mesh.trailerTexts[0], "eins");
    EXPECT_EQ(mesh.trailerTexts[1], "");
    EXPECT_EQ(mesh.trailerTexts[3], "vier");
    EXPECT_EQ(mesh.trailerValue, 77);
}

TEST(Mod2Mesh, ChecksWriteDiagnosticsAndOnlySomeFail) {
    struct Case {
        const char* name;
        void (*change)(Mod2FileData&);
        bool result;
        std::vector<std::string> diagnostics;
    };
    const Case cases[] = {
        {"version 17", [](Mod2FileData& f) { f.version = 17; }, false, {"I: 17 S: 18"}},
        {"non-zero end marker", [](Mod2FileData& f) { f.endMarker = 3; }, true, {"I: 3 S: 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mod2FileData file = fullFile();
        c.change(file);
        RecordedOutput output;
        Mod2Mesh mesh;
        EXPECT_EQ(read(mesh, writeMod2(file)), c.result);
        EXPECT_EQ(output.diagnostics, c.diagnostics);
        EXPECT_TRUE(output.messages().empty());
    }
}

TEST(Mod2Mesh, RepeatedPositionOfAKind4PointOnlyWritesADiagnostic) {
    Mod2FileData file;
    file.submeshes.resize(1);
    file.submeshes[0].points = {point(4, 1)};
    std::vector<std::uint8_t> bytes = writeMod2(file);
    // The repeated x follows version, counts, kind, x y z, colour, marker, tag count and two tags.
    const std::size_t repeatedX = 1 + 4 + 4 + 4 + 12 + 3 + 1 + 4 + 8;
    const float shifted = 1.5f;
    std::memcpy(&bytes[repeatedX], &shifted, sizeof shifted);
    RecordedOutput output;
    Mod2Mesh mesh;
    ASSERT_TRUE(read(mesh, bytes));
    // The first position wins: x stays 1.0 although the repetition says 1.5, and the difference of
    // 0.5 appears in the diagnostic alone.
    EXPECT_EQ(mesh.submeshes[0].points[0].x, 1.0f);
    EXPECT_EQ(output.diagnostics, (std::vector<std::string>{"I: 1.500000 S: 1.000000 Diff: 5.000000e-01"}));
}

TEST(Mod2Mesh, UnknownPointKindIsReported) {
    struct Case {
        const char* name;
        std::int32_t kind;
        bool endsAfterTheKind;
    };
    const Case cases[] = {
        {"kind 1", 1, false},
        {"kind 5", 5, false},
        {"negative kind", -1, false},
        // The kind is known before the rest of the point is missed.
        {"file ends after the kind", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mod2FileData file;
        file.submeshes.resize(1);
        file.submeshes[0].points = {point(4, 1), point(0, 2)};
        // The kind is changed after point() has filled the rest, so the bad point follows a valid
        // one and is met in the middle of the list.
        file.submeshes[0].points[1].kind = c.kind;
        std::vector<std::uint8_t> bytes = writeMod2(file);
        if (c.endsAfterTheKind) {
            LittleEndianWriter firstPoint;
            writeMod2Point(firstPoint, file.submeshes[0].points[0]);
            // Version, submesh count, point count, the whole first point and then the four bytes
            // of the second kind: nothing of the second point's remaining data is left.
            bytes.resize(1 + 4 + 4 + firstPoint.bytes().size() + 4);
        }
        RecordedOutput output;
        Mod2Mesh mesh;
        EXPECT_FALSE(read(mesh, bytes));
        // One message and no more: the one about damaged data must not follow, even when the file
        // also ends early.
        EXPECT_EQ(output.messageTexts(),
                  std::vector<std::string>{"Unbekannter Punkttyp: " + std::to_string(c.kind) + "\n"});
        ASSERT_EQ(output.messages().size(), 1u);
        EXPECT_EQ(output.messages()[0].style, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    }
}

// A submesh without points written word by word, for counts the writer would not produce.
std::vector<std::uint8_t> submeshWords(std::initializer_list<std::int32_t> words) {
    // Writes version 18, one submesh and the given words, then an end marker of 0, four empty
    // texts and a trailer value of 0. The words run: point count, triangle indices, point indices,
    // line indices, two separate words, polygons, placements; each list starts with its count.
    LittleEndianWriter out;
    out.u8(18).i32(1);
    for (std::int32_t word : words)
        out.i32(word);
    out.i32(0);
    for (int i = 0; i < 4; ++i)
        out.text("");
    out.i32(0);
    return out.bytes();
}

TEST(Mod2Mesh, IndexCountsTruncateToWholePrimitives) {
    // 7 triangle indices: two triangles and six indices read; 3 line indices: one line.
    Mod2Mesh mesh;
    RecordedOutput output;
    // The word after the six triangle indices is already the count of point indices. Reading seven
    // indices would swallow that 0 and take the 3 as the next count, shifting everything that
    // follows.
    ASSERT_TRUE(read(mesh, submeshWords({0, 7, 1, 2, 3, 4, 5, 6, 0, 3, 1, 2, 0, 0, 0, 0})));
    const GrowableArray<Mod2Primitive>& primitives = mesh.submeshes[0].primitives;
    ASSERT_EQ(primitives.size(), 3u);
    EXPECT_EQ(primitives[1].index(2), 6);
    EXPECT_EQ(primitives[2].vertexCount, 2);
    EXPECT_EQ(primitives[2].index(1), 2);
}

TEST(Mod2Mesh, KeepsIndicesOutsideThePoints) {
    Mod2Mesh mesh;
    // There are no points at all, yet 0, -4 and 99 are accepted and kept. Code that uses the
    // indices has to check them against the points itself.
    ASSERT_TRUE(read(mesh, submeshWords({0, 3, 0, -4, 99, 0, 0, 0, 0, 0, 0})));
    EXPECT_EQ(mesh.submeshes[0].primitives[0].index(0), 0);
    EXPECT_EQ(mesh.submeshes[0].primitives[0].index(2), 99);
}

TEST(Mod2Mesh, NonZeroSeparatorFails) {
    RecordedOutput output;
    Mod2Mesh mesh;
    // The 1 is the first word after the line count, where zero is required. The failure is written
    // as a diagnostic without a message, as for a wrong version.
    EXPECT_FALSE(read(mesh, submeshWords({0, 0, 0, 0, 1, 0, 0, 0})));
    EXPECT_EQ(output.diagnostics, (std::vector<std::string>{"I: 1 S: 0"}));
    EXPECT_TRUE(output.messages().empty());
}

TEST(Mod2Mesh, OverlongTrailerTextIsAbsentAndConsumesOnlyItsLength) {
    LittleEndianWriter out;
    // The second 0 is the end marker. The 1025 is a bare length with no characters behind it, so
    // the reader must go on right there: zwei becomes text 1, and the 9 is still found as the
    // trailer value.
    out.u8(18).i32(0).i32(0).i32(1025).text("zwei").text("drei").text("vier").i32(9);
    Mod2Mesh mesh;
    ASSERT_TRUE(read(mesh, out.bytes()));
    EXPECT_FALSE(mesh.trailerTexts[0]);
    EXPECT_EQ(mesh.trailerTexts[1], "zwei");
    EXPECT_EQ(mesh.trailerValue, 9);
}

TEST(Mod2Mesh, EveryTruncatedPrefixIsRejectedWithAWarning) {
    const std::vector<std::uint8_t> bytes = writeMod2(fullFile());
    // Length 0 covers the empty file, and the longest prefix lacks just the last byte of the
    // trailer value. Every cut must give the same single message, so a new field in the reader
    // needs its own end check.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        RecordedOutput output;
        Mod2Mesh mesh;
        const std::vector<std::uint8_t> prefix(bytes.begin(),
                                               bytes.begin() + static_cast<std::ptrdiff_t>(length));
        ASSERT_FALSE(read(mesh, prefix));
        ASSERT_EQ(output.messageTexts(), std::vector<std::string>{damagedMessage});
    }
}

TEST(Mod2Mesh, CountsBeyondTheFileAreRejectedBeforeAllocating) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const auto points = [](std::int32_t count) {
        LittleEndianWriter out;
        out.u8(18).i32(1).i32(count);
        return out.bytes();
    };
    const auto tagged = [](std::int32_t tags) {
        LittleEndianWriter out;
        // A complete point of kind 3 up to its tag count. A tag takes four bytes, so 0x40000000
        // tags make 2 to the power of 32 bytes, which would wrap to 0 in a 32-bit size and pass a
        // careless comparison.
        out.u8(18).i32(1).i32(1).i32(3).f32(0).f32(0).f32(0).u8(0).u8(0).u8(0).u8(255).i32(tags);
        return out.bytes();
    };
    // Every kind of count has a case with far more elements than the data can hold. In the case of
    // negative triangles the words after the -3 are a complete rest of a submesh, so the sign
    // itself has to cause the rejection.
    const Case cases[] = {
        {"submeshes",
         [] {
             LittleEndianWriter out;
             out.u8(18).i32(0x7FFFFFFF);
             return out.bytes();
         }()},
        {"negative submeshes",
         [] {
             LittleEndianWriter out;
             out.u8(18).i32(-1).i32(0);
             return out.bytes();
         }()},
        {"points", points(0x7FFFFFFF)},
        {"negative points", points(-5)},
        {"tags", tagged(0x40000000)},
        {"triangles", submeshWords({0, 0x7FFFFFFF})},
        {"negative triangles", submeshWords({0, -3, 0, 0, 0, 0, 0, 0})},
        {"point primitives", submeshWords({0, 0, 0x7FFFFFFF})},
        {"lines", submeshWords({0, 0, 0, 0x7FFFFFFF})},
        {"polygons", submeshWords({0, 0, 0, 0, 0, 0, 0x7FFFFFFF})},
        {"polygon vertices", submeshWords({0, 0, 0, 0, 0, 0, 1, 0x7FFFFFFF, 1, 2})},
        {"placements", submeshWords({0, 0, 0, 0, 0, 0, 0, 0x7FFFFFFF})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedOutput output;
        Mod2Mesh mesh;
        EXPECT_FALSE(read(mesh, c.bytes));
        EXPECT_EQ(output.messageTexts(), std::vector<std::string>{damagedMessage});
    }
}

TEST(Mod2Mesh, APlacedMeshAppliesItsPlacementFirst) {
    auto mesh = std::make_shared<Mod2Mesh>();
    ASSERT_TRUE(read(*mesh, writeMod2(fullFile())));
    Matrix4 world;
    world.m[3] = {100, 200, 300, 1};
    // Doubling x makes the order of the product visible. With the placement first, x is 10 * 2 +
    // 100 = 120; with the world first it would be 100 * 1 + 200 * 4 + 300 * 7 + 10 = 3010.
    world.m[0][0] = 2;
    const PlacedMesh placed{mesh, world};
    const Matrix4 result = placed.placement(mesh->submeshes[0].placements[0]);
    // Row 4 of P × W: (10, 20, 30, 1) × W.
    EXPECT_EQ(result.m[3], (std::array<float, 4>{120, 220, 330, 1}));
    EXPECT_EQ(result.m[0], (std::array<float, 4>{2, 2, 3, 0}));
    // The second placement is the identity, so the world matrix must come out unchanged.
    EXPECT_EQ(placed.placement(mesh->submeshes[0].placements[1]), world);
}

TEST(Mod2Mesh, RegistersEveryNonZeroTextureNumberOnce) {
    Mod2Mesh mesh;
    ASSERT_TRUE(read(mesh, writeMod2(fullFile())));
    TextureTable textures;
    TextureEntry existing;
    // The table already knows 13, which the mesh uses too; registering must neither add it again
    // nor replace its file.
    existing.id = 13;
    existing.file = "kept.bmp";
    textures.addCopy(existing);
    mesh.registerTextures(textures);
    std::vector<std::int32_t> ids;
    for (const TextureEntry& entry : textures)
        ids.push_back(entry.id);
    // New numbers are appended in the order of the points: 12 once despite two uses, then -2. Zero
    // means no texture here, but a negative number is registered like any other.
    EXPECT_EQ(ids, (std::vector<std::int32_t>{13, 12, -2}));
    EXPECT_EQ(textures[0].file, "kept.bmp");
}

TEST(Mod2Mesh, LoadFileReportsAMissingFile) {
    TempDir dir;
    const std::string path = win::fromNative((dir.path() / "fehlt.mod2").string());
    RecordedOutput output;
    Mod2Mesh mesh;
    EXPECT_FALSE(mesh.loadFile(path));
    // The message carries the path in its native form, hence the conversion back.
    EXPECT_EQ(output.messageTexts(), std::vector<std::string>{"Can't open " + win::toNative(path) + "!\n"});

    const std::vector<std::uint8_t> bytes = writeMod2(fullFile());
    dir.write("Da.mod2", std::string(bytes.begin(), bytes.end()));
    Mod2Mesh loaded;
    // Opening must succeed although the case differs from the name written.
    EXPECT_TRUE(loaded.loadFile(win::fromNative((dir.path() / "DA.MOD2").string())));
}

} // namespace

namespace {

// Larger than the reader's window, so that records straddle the pieces it reads.
TEST(Mod2Mesh, LoadFileReadsAcrossPiecesAsFromMemory) {
    Mod2SubmeshData submesh;
    // Kinds 2 and 4 alternate because they take different numbers of bytes, so piece boundaries
    // fall at varying places within the records.
    for (int i = 0; i < 20000; ++i)
        submesh.points.push_back(point(i % 2 == 0 ? 2 : 4, static_cast<float>(i), i % 50));
    // The last triangle is 19998, 19999, 20000, which ends at the last point when counting from 1.
    // That makes 59994 indices.
    for (int i = 1; i + 2 <= 20000; ++i)
        submesh.triangleIndices.insert(submesh.triangleIndices.end(), {i, i + 1, i + 2});
    submesh.placements.resize(3);
    const std::vector<std::uint8_t> bytes = writeMod2(std::vector{submesh});
    // Guards the premise of the test: a smaller sample might fit into one piece and prove nothing.
    ASSERT_GT(bytes.size(), 1000000u);
    TempDir dir;
    dir.write("gross.mod2", std::string(bytes.begin(), bytes.end()));

    Mod2Mesh fromFile, fromMemory;
    ASSERT_TRUE(fromFile.loadFile(win::fromNative((dir.path() / "gross.mod2").string())));
    ASSERT_TRUE(read(fromMemory, bytes));
    const Mod2Submesh& a = fromFile.submeshes[0];
    const Mod2Submesh& b = fromMemory.submeshes[0];
    ASSERT_EQ(a.points.size(), b.points.size());
    ASSERT_EQ(a.primitives.size(), b.primitives.size());
    // The memory read serves as the reference. ASSERT stops at the first difference, since one
    // shifted record would otherwise report thousands.
    for (std::size_t i = 0; i < a.points.size(); ++i) {
        ASSERT_EQ(a.points[i].x, b.points[i].x);
        ASSERT_EQ(a.points[i].textureNumber, b.points[i].textureNumber);
        ASSERT_EQ(a.points[i].tagCount, b.points[i].tagCount);
    }
    for (std::size_t i = 0; i < a.primitives.size(); ++i)
        ASSERT_EQ(a.primitives[i].indices, b.primitives[i].indices);
    EXPECT_EQ(a.placements.size(), 3u);
    EXPECT_EQ(fromFile.trailerTexts, fromMemory.trailerTexts);
}

TEST(Mod2Mesh, LoadFileRejectsATruncatedFile) {
    const std::vector<std::uint8_t> bytes = writeMod2(fullFile());
    TempDir dir;
    // The file ends with the four bytes of the trailer value, so three missing bytes leave the
    // meshes whole and cut the very last field.
    dir.write("kurz.mod2", std::string(bytes.begin(), bytes.end() - 3));
    const std::string path = win::fromNative((dir.path() / "kurz.mod2").string());
    RecordedOutput output;
    Mod2Mesh mesh;
    EXPECT_FALSE(mesh.loadFile(path));
    EXPECT_EQ(output.messageTexts(), std::vector<std::string>{"Datei " + win::toNative(path) +
                                                              " ist unvollständig oder beschädigt!\n"});
}

} // namespace
