/*
 * Builds small meshes in memory, lets PreviewMesh turn them into vertex buffers and batches on a
 * recording device, and compares vertices, batch ranges and device calls with values worked out by
 * hand. The helpers make points, primitives and placements; the fixture joins them to a mesh and
 * keeps the device, texture table and node matrix for the build. Primitives name points from 1 on,
 * and numbered points have their own number as x, so a list of x values reads like a list of
 * indices. Each build replaces the preview before it, so whatever a test needs later must be
 * copied first.
 */
#include "editor/model/mod2_mesh.h"
#include "editor/model/placed_mesh.h"
#include "editor/model/texture_table.h"
#include "editor/render/preview_mesh.h"
#include "editor/render/texture_cache.h"
#include "tests/support/fake_direct3d.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <vector>

using namespace d3d;

namespace {

// Texture 0 as default puts a polygon keyed on this point into the untextured pass; the colour
// defaults to black.
Mod2Point point(float x, float y, float z, std::int32_t texture = 0, std::uint8_t red = 0,
                std::uint8_t green = 0, std::uint8_t blue = 0, float u = 0, float v = 0) {
    Mod2Point p;
    p.kind = 4;
    p.x = x;
    p.y = y;
    p.z = z;
    p.textureNumber = texture;
    p.red = red;
    p.green = green;
    p.blue = blue;
    p.u = u;
    p.v = v;
    return p;
}

// The first four indices are stored in the primitive itself, the others in an overflow array that
// exists only for more than four. With {5, 4, 3, 2, 1} the final 1 goes to overflow[0].
// vertexCount must match, as it tells how many of both are valid; an empty list gives a primitive
// without corners.
Mod2Primitive primitive(std::initializer_list<std::int32_t> indices) {
    Mod2Primitive p;
    p.vertexCount = static_cast<std::int32_t>(indices.size());
    std::size_t i = 0;
    if (indices.size() > 4)
        p.overflow = std::make_unique<std::int32_t[]>(indices.size() - 4);
    for (std::int32_t index : indices) {
        if (i < 4)
            p.indices[i] = index;
        else
            p.overflow[i - 4] = index;
        ++i;
    }
    return p;
}

// The matrix is left as a new placement has it; tests that move a mesh set it themselves.
Mod2Placement placement(std::uint32_t flags = 0, std::int32_t colourSwitch = 0, std::int32_t cullSide = 0) {
    Mod2Placement p;
    p.flags = flags;
    p.colourSwitch = colourSwitch;
    p.cullSide = cullSide;
    return p;
}

// One submesh of points (point i has x = i, y = 10 i, z = 100 i unless given), primitives and placements.
Mod2Submesh submesh(std::vector<Mod2Point> points, std::initializer_list<std::initializer_list<std::int32_t>> primitives,
                    std::vector<Mod2Placement> placements = {placement()}) {
    Mod2Submesh s;
    s.points = std::move(points);
    for (auto indices : primitives)
        s.primitives.append(primitive(indices));
    // Callers that name no placement get one default placement; an explicit {} gives a submesh
    // without any.
    s.placements = std::move(placements);
    return s;
}

// Counting starts at 1 to match the indices of the primitives: index 3 finds the point with x = 3,
// y = 30, z = 300.
std::vector<Mod2Point> numberedPoints(std::initializer_list<std::int32_t> textures) {
    std::vector<Mod2Point> points;
    float i = 1;
    for (std::int32_t texture : textures) {
        points.push_back(point(i, 10 * i, 100 * i, texture));
        ++i;
    }
    return points;
}

// Copies the buffer's bytes into typed vertices. The length is in bytes, and Vertex has to be the
// type the buffer was written with, since nothing here checks it. An absent buffer gives an empty
// list.
template <typename Vertex> std::vector<Vertex> vertices(VertexBuffer* buffer) {
    if (!buffer)
        return {};
    std::vector<Vertex> result(buffer->length() / sizeof(Vertex));
    std::memcpy(result.data(), buffer->data(), buffer->length());
    return result;
}

// The x of every triangle vertex: which points were written, in order.
std::vector<float> triangleXs(const PreviewMesh& mesh) {
    std::vector<float> xs;
    for (const PreviewVertexTextured& v : vertices<PreviewVertexTextured>(mesh.triangleBuffer()))
        xs.push_back(v.x);
    return xs;
}

// Holds what a build needs and takes it down in order: the preview with its buffers goes before
// the device is released. The texture cache is reached through a function and is not part of the
// fixture, so it is emptied here; otherwise its entries would be there in the next test, and one
// test counts them.
class PreviewMeshTest : public testing::Test {
protected:
    PreviewMeshTest() : device(new RecordingDevice(log, windowedHardwareCaps(), {})) {}
    ~PreviewMeshTest() override {
        preview.reset();
        textureCache().clear();
        device->release();
    }

    template <typename... Submeshes> PreviewMesh& build(Submeshes&&... submeshes) {
        return buildExpecting(true, std::forward<Submeshes>(submeshes)...);
    }
    // Empties the shared mesh, moves the given submeshes into it and builds a new preview, whose
    // result must equal expected, so failing builds can be tested as well. Assigning preview
    // destroys the one before, so a reference returned earlier is invalid after the next call.
    // world and table are used as the test has left them.
    template <typename... Submeshes> PreviewMesh& buildExpecting(bool expected, Submeshes&&... submeshes) {
        mesh->submeshes.clear();
        (mesh->submeshes.push_back(std::move(submeshes)), ...);
        preview = std::make_unique<PreviewMesh>(device);
        EXPECT_EQ(preview->build(PlacedMesh{mesh, world}, table, "C:\\Modelle"), expected);
        return *preview;
    }

    // Must stand before device: members are initialised in the order of their declaration, and the
    // device is constructed with the log.
    CallLog log;
    RecordingDevice* device;
    std::shared_ptr<Mod2Mesh> mesh = std::make_shared<Mod2Mesh>();
    Matrix4 world = Matrix4::identity(); // of the scene node that places the mesh
    TextureTable table;
    std::unique_ptr<PreviewMesh> preview;
};

TEST_F(PreviewMeshTest, FansOfThreeFourAndFivePoints) {
    struct Case {
        std::initializer_list<std::int32_t> indices;
        std::vector<float> corners;
    };
    // A primitive of n corners gives n - 2 triangles around its first corner. Three and five
    // corners keep the order, so five give 1 2 3, 1 3 4, 1 4 5. Four corners turn each triangle
    // round: 1 3 2, then 1 4 3.
    const Case cases[] = {
        {{1, 2, 3}, {1, 2, 3}},
        {{1, 2, 3, 4}, {1, 3, 2, 1, 4, 3}},
        {{1, 2, 3, 4, 5}, {1, 2, 3, 1, 3, 4, 1, 4, 5}},
        {{5, 4, 3, 2, 1}, {5, 4, 3, 5, 3, 2, 5, 2, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.corners.size());
        // All points have texture 0 and there is one placement, hence a single batch.
        const PreviewMesh& built = build(submesh(numberedPoints({0, 0, 0, 0, 0}), {c.indices}));
        EXPECT_EQ(triangleXs(built), c.corners);
        EXPECT_EQ(built.triangleCount(), static_cast<std::int32_t>(c.corners.size() / 3));
        ASSERT_EQ(built.batches().size(), 1u);
        EXPECT_EQ(built.batches()[0].triangleCount, c.corners.size() / 3);
    }
}

// Primitives naming a point that does not exist are left out, and the buffers hold exactly what is
// written: the triangles of the other primitives, nothing uninitialised behind them.
TEST_F(PreviewMeshTest, PrimitivesWithIndicesOutsideThePointsAreSkipped) {
    // With three points the valid indices are 1 to 3. Two triangles, the point {2} and the line
    // {3, 1} remain; one bad index drops the whole primitive, as {1, 2, -1, 3} shows, and not just
    // the corner.
    const PreviewMesh& built = build(submesh(numberedPoints({0, 0, 0}),
                                              {{1, 2, 3}, {0, 1, 2}, {1, 2, 4}, {1, 2, -1, 3}, {3, 2, 1},
                                               {4}, {1, 9}, {2}, {3, 1}}));
    EXPECT_EQ(triangleXs(built), (std::vector<float>{1, 2, 3, 3, 2, 1}));
    EXPECT_EQ(built.triangleBuffer()->length(), 6 * sizeof(PreviewVertexTextured));
    EXPECT_EQ(built.pointBuffer()->length(), 1 * sizeof(PreviewVertexPlain));
    EXPECT_EQ(built.lineBuffer()->length(), 2 * sizeof(PreviewVertexPlain));
    EXPECT_EQ(built.batches()[0].pointCount, 1u);
    EXPECT_EQ(built.batches()[0].lineCount, 1u);
}

TEST_F(PreviewMeshTest, NoBuffersForKindsThatAreAbsent) {
    // The line is the only primitive that can be drawn: {0} names no existing point and {} has no
    // corners. Triangles and points therefore get no buffer at all, rather than an empty one.
    const PreviewMesh& built = build(submesh(numberedPoints({0, 0}), {{1, 2}, {0}, {}}));
    EXPECT_EQ(built.triangleBuffer(), nullptr);
    EXPECT_EQ(built.pointBuffer(), nullptr);
    ASSERT_NE(built.lineBuffer(), nullptr);
    EXPECT_EQ(built.lineCount(), 1);
}

// Passes run 0, then every texture number of the points ascending; each pass gives one batch per
// placement, and the polygon goes to the pass of its key point (the third point of a triangle, the
// first of a polygon).
TEST_F(PreviewMeshTest, PassesPerTextureNumberInOrderAndPerPlacement) {
    // Points: 1 has 12, 2 has 0, 3 has 5, 4 has 7, 5 has -3 (none).
    const PreviewMesh& built = build(submesh(numberedPoints({12, 0, 5, 7, -3}),
                                              {{2, 5, 1},     // key 1: texture 12
                                               {1, 2, 3},     // key 3: texture 5
                                               {4, 2, 5, 1},  // key 4: texture 7
                                               {5, 1, 3},     // key 3: texture 5
                                               {2, 1, 5},     // key 5: -3, untextured
                                               {1, 2}},       // line, pass 0
                                              {placement(), placement()}));
    struct Expected {
        std::uint32_t first, count, lines;
    };
    // first counts vertices, not triangles: pass 0 writes 3, pass 5 adds two triangles and ends at
    // 9, pass 7 adds two more and ends at 15, and pass 12 brings the total to 18. The two
    // placements share these vertices; only the batch is repeated. The line belongs to pass 0
    // although its first point has texture 12.
    const Expected expected[] = {{0, 1, 1}, {0, 1, 1},   // pass 0: the untextured triangle and the line
                                 {3, 2, 0}, {3, 2, 0},   // pass 5
                                 {9, 2, 0}, {9, 2, 0},   // pass 7 (a quad)
                                 {15, 1, 0}, {15, 1, 0}}; // pass 12
    ASSERT_EQ(built.batches().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(built.batches()[i].firstTriangleVertex, expected[i].first);
        EXPECT_EQ(built.batches()[i].triangleCount, expected[i].count);
        EXPECT_EQ(built.batches()[i].lineCount, expected[i].lines);
    }
    // Within a pass the polygons keep the order of the primitives. The quad {4, 2, 5, 1} appears
    // as 4 5 2 and 4 1 5.
    EXPECT_EQ(triangleXs(built), (std::vector<float>{2, 1, 5, 1, 2, 3, 5, 1, 3, 4, 5, 2, 4, 1, 5, 2, 5, 1}));
}

// Points in runs of one number and numbers that come back later still give each number one pass.
TEST_F(PreviewMeshTest, RepeatedNumbersGiveOnePassEach) {
    const PreviewMesh& built = build(submesh(numberedPoints({7, 7, 3, 3, 7, 0, 3}),
                                              {{1, 2, 3},    // key 3: texture 3
                                               {4, 5, 1},    // key 1: texture 7
                                               {6, 7, 2},    // key 2: texture 7
                                               {3, 4, 5}})); // key 5: texture 7
    struct Expected {
        std::uint32_t first, count;
    };
    // Pass 0 gets its batch even with nothing in it. Pass 3 writes the vertices 0 to 2, so pass 7
    // starts at 3 with its three triangles.
    const Expected expected[] = {{0, 0}, {0, 1}, {3, 3}}; // passes 0, 3 and 7
    ASSERT_EQ(built.batches().size(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(built.batches()[i].firstTriangleVertex, expected[i].first);
        EXPECT_EQ(built.batches()[i].triangleCount, expected[i].count);
    }
}

TEST_F(PreviewMeshTest, CountersRunOnAcrossSubmeshesAndSubmeshesWithoutPlacementsDrawNothing) {
    // The first submesh has no placement and so no batch, but its triangle is still written and
    // counted. That is why the total is 2 and the second submesh starts at vertex 3.
    const PreviewMesh& built = build(submesh(numberedPoints({0, 0, 0}), {{1, 2, 3}}, {}),
                                      submesh(numberedPoints({3, 3, 3}), {{1, 2, 3}, {1}}));
    EXPECT_EQ(built.triangleCount(), 2);
    // The second submesh: pass 0 with its point but no triangle, then pass 3.
    ASSERT_EQ(built.batches().size(), 2u);
    EXPECT_EQ(built.batches()[0].triangleCount, 0u);
    EXPECT_EQ(built.batches()[0].firstTriangleVertex, 3u);
    // The point's own texture number is 3, yet it is drawn in pass 0: single points and lines are
    // not sorted by texture.
    EXPECT_EQ(built.batches()[0].pointCount, 1u);
    EXPECT_EQ(built.batches()[1].firstTriangleVertex, 3u);
    EXPECT_EQ(built.batches()[1].triangleCount, 1u);
}

// A submesh of 9000 primitives of one to five corners over 600 points: passes 0, 3, 5 and an
// unpassed number, a few indices outside the points, two placements.
Mod2Submesh largeSubmesh(std::uint32_t seed, bool perVertexColours) {
    // Each number holds for 25 points in a row, and the eight numbers come round three times in
    // 600 points. Number 3 fills five of the eight places, 375 points, which makes its pass the
    // largest; 2147483640 is too high to get a pass.
    constexpr std::int32_t kNumbers[] = {3, 3, 0, 3, 5, 3, 2147483640, 3};
    std::vector<Mod2Point> points;
    for (std::int32_t i = 0; i < 600; ++i)
        points.push_back(point(static_cast<float>(i), static_cast<float>(seed), 0.5f * static_cast<float>(i),
                               kNumbers[(i / 25) % 8], static_cast<std::uint8_t>(i),
                               static_cast<std::uint8_t>(seed), static_cast<std::uint8_t>(i / 3),
                               static_cast<float>(i) / 600, static_cast<float>(i % 7) / 7));
    Mod2Submesh s;
    s.points = std::move(points);
    // The sequence depends on the seed alone, so a second call with the same seed gives the same
    // submesh, which the comparison below relies on. Unsigned arithmetic wraps, so overflow is
    // well defined.
    std::uint32_t random = seed;
    const auto next = [&random] { return random = random * 1103515245u + 12345u; };
    for (std::int32_t k = 0; k < 9000; ++k) {
        const auto corners = static_cast<std::int32_t>(1 + next() % 5);
        Mod2Primitive primitive;
        primitive.vertexCount = corners;
        if (corners > 4)
            primitive.overflow = std::make_unique<std::int32_t[]>(static_cast<std::size_t>(corners - 4));
        for (std::int32_t c = 0; c < corners; ++c) {
            // The shift drops the low bits, which repeat after short periods in a generator of
            // this kind. The result runs from 1 to 601, one more than there are points.
            const auto index = static_cast<std::int32_t>(1 + (next() >> 8) % 601); // 601: outside
            if (c < 4)
                primitive.indices[c] = index;
            else
                primitive.overflow[c - 4] = index;
        }
        s.primitives.append(std::move(primitive));
    }
    // The first placement decides whether vertices have their own colours; the second has the flag
    // for culling, with side 1.
    s.placements = {placement(perVertexColours ? 1 : 0, 1), placement(1 << 5, 0, 1)};
    return s;
}

// Copies of everything a build has written, which stay valid after the mesh they came from is
// replaced.
struct BuiltBuffers {
    std::vector<PreviewVertexTextured> triangles;
    std::vector<PreviewVertexPlain> lines, points;
    std::vector<PreviewBatch> batches;
};

BuiltBuffers buffersOf(const PreviewMesh& mesh) {
    BuiltBuffers b{vertices<PreviewVertexTextured>(mesh.triangleBuffer()),
                   vertices<PreviewVertexPlain>(mesh.lineBuffer()), vertices<PreviewVertexPlain>(mesh.pointBuffer()),
                   {}};
    for (const PreviewBatch& batch : mesh.batches())
        b.batches.push_back(batch);
    return b;
}

// Eight such submeshes are written by several threads, one alone (about 32000 vertices, its
// largest pass cut in two runs) by one thread: the large mesh's buffers are the single submeshes'
// buffers one after the other, its batches theirs moved on.
TEST_F(PreviewMeshTest, ALargeMeshWrittenInParallelEqualsItsSubmeshesWrittenOneByOne) {
    constexpr std::uint32_t kSubmeshes = 8;
    mesh->submeshes.clear();
    // Every second submesh has colours per vertex, so both ways of colouring occur in the parallel
    // run. The vector is filled directly because build() takes its submeshes as separate
    // arguments.
    for (std::uint32_t i = 0; i < kSubmeshes; ++i)
        mesh->submeshes.push_back(largeSubmesh(i + 1, i % 2 == 1));
    preview = std::make_unique<PreviewMesh>(device);
    ASSERT_TRUE(preview->build(PlacedMesh{mesh, world}, table, "C:\\Modelle"));
    // Copied now, because build() in the loop below destroys this preview.
    const BuiltBuffers large = buffersOf(*preview);
    // Makes sure that the mesh is large: on average more than 25000 triangle vertices for each of
    // the eight submeshes.
    ASSERT_GT(large.triangles.size(), 200000u);

    // Where the current submesh starts in the large buffers and in the batch list; moved on at the
    // end of each round.
    std::size_t triangle = 0, line = 0, point = 0, batch = 0;
    for (std::uint32_t i = 0; i < kSubmeshes; ++i) {
        SCOPED_TRACE(i);
        const BuiltBuffers single = buffersOf(build(largeSubmesh(i + 1, i % 2 == 1)));
        ASSERT_GT(single.lines.size(), 0u);
        ASSERT_GT(single.points.size(), 0u);
        // Stops the test before the comparison would read past the end of the large buffer.
        ASSERT_LE(triangle + single.triangles.size(), large.triangles.size());
        // Compared byte by byte, so position, colour and texture coordinates must agree exactly,
        // without a tolerance for floats.
        EXPECT_EQ(std::memcmp(large.triangles.data() + triangle, single.triangles.data(),
                              single.triangles.size() * sizeof(PreviewVertexTextured)),
                  0);
        ASSERT_LE(line + single.lines.size(), large.lines.size());
        EXPECT_EQ(std::memcmp(large.lines.data() + line, single.lines.data(),
                              single.lines.size() * sizeof(PreviewVertexPlain)),
                  0);
        ASSERT_LE(point + single.points.size(), large.points.size());
        EXPECT_EQ(std::memcmp(large.points.data() + point, single.points.data(),
                              single.points.size() * sizeof(PreviewVertexPlain)),
                  0);
        ASSERT_LE(batch + single.batches.size(), large.batches.size());
        for (const PreviewBatch& b : single.batches) {
            // Only the three start positions are shifted by what the earlier submeshes have
            // written; counts and cull mode are the same as in the single build.
            const PreviewBatch& l = large.batches[batch++];
            EXPECT_EQ(l.firstTriangleVertex, b.firstTriangleVertex + triangle);
            EXPECT_EQ(l.triangleCount, b.triangleCount);
            EXPECT_EQ(l.firstLineVertex, b.firstLineVertex + line);
            EXPECT_EQ(l.lineCount, b.lineCount);
            EXPECT_EQ(l.firstPointVertex, b.firstPointVertex + point);
            EXPECT_EQ(l.pointCount, b.pointCount);
            EXPECT_EQ(l.cullMode, b.cullMode);
        }
        triangle += single.triangles.size();
        line += single.lines.size();
        point += single.points.size();
    }
    // Nothing may be left over: the single builds together must use up the large buffers and the
    // batch list completely.
    EXPECT_EQ(triangle, large.triangles.size());
    EXPECT_EQ(line, large.lines.size());
    EXPECT_EQ(point, large.points.size());
    EXPECT_EQ(batch, large.batches.size());
}

TEST_F(PreviewMeshTest, NumbersFrom2147483639OnGetNoPassAndStayOutOfTheBuffer) {
    // Only {2, 3, 1} has a key point with a usable number, its third point with 2147483638. The
    // keys of the other triangles are points 2 and 3, and the quad's key is its first point, 2, so
    // all three are left out. Corners that are not the key may have any number.
    const PreviewMesh& built = build(submesh(numberedPoints({2147483638, 2147483639, 2147483647}),
                                              {{2, 3, 1}, {1, 3, 2}, {1, 2, 3}, {2, 1, 3, 1}}));
    ASSERT_EQ(built.batches().size(), 2u); // passes 0 and 2147483638
    EXPECT_EQ(built.batches()[1].triangleCount, 1u);
    EXPECT_EQ(triangleXs(built), (std::vector<float>{2, 3, 1}));
}

TEST_F(PreviewMeshTest, ColoursTextureCoordinatesAndPositions) {
    // Makes the list anew for each case, since the submesh takes it over. The fourth point is the
    // one without a texture.
    const auto points = [] {
        std::vector<Mod2Point> list;
        list.push_back(point(1, 2, 3, 4, 10, 20, 30, 0.25f, 0.25f));
        list.push_back(point(4, 5, 6, 4, 200, 0, 0, 1, 0));
        list.push_back(point(7, 8, 9, 4, 0, 0, 255, 0.5f, 1));
        list.push_back(point(0, 0, 0, 0, 1, 2, 3, 0.5f, 0.5f));
        return list;
    };
    struct Case {
        Mod2Placement first;
        bool perVertex;
    };
    // Each vertex has its own colour if the first placement has flag 1 and a colourSwitch other
    // than 0, so -2 counts as well. The second placement is the same in every case and has
    // colourSwitch 0, which shows that the first one decides for the whole submesh.
    const Case cases[] = {{placement(1, 1), true},  {placement(1, 0), false}, {placement(0, 1), false},
                          {placement(1, -2), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first.flags * 10 + c.first.colourSwitch);
        const PreviewMesh& built =
            build(submesh(points(), {{1, 2, 3}, {3, 1, 4}, {4, 1}}, {c.first, placement(1, 0)}));
        const auto triangles = vertices<PreviewVertexTextured>(built.triangleBuffer());
        ASSERT_EQ(triangles.size(), 6u);
        // Pass 0 first: the triangle whose third point has no texture, untextured coordinates 0.
        EXPECT_EQ(triangles[0].colour, c.perVertex ? 0xFF0000FFu : 0xFF010203u);
        // This vertex is point 3, which has u 0.5 and v 1; in an untextured pass they are not
        // taken over.
        EXPECT_EQ(triangles[0].u, 0.0f);
        EXPECT_EQ(triangles[0].v, 0.0f);
        // Pass 4: v flipped, the key point's colour unless each vertex has its own.
        EXPECT_EQ(triangles[3].colour, c.perVertex ? 0xFF0A141Eu : 0xFF0000FFu);
        // u is passed on as it is, while v becomes 1 - v: 0.25 gives 0.75 in the next line, and
        // the third point's 1 gives 0.
        EXPECT_EQ(triangles[3].u, 0.25f);
        EXPECT_EQ(triangles[3].v, 0.75f);
        EXPECT_EQ(triangles[4].colour, c.perVertex ? 0xFFC80000u : 0xFF0000FFu);
        // The third vertex is the key point itself, so both ways of colouring give the same value.
        EXPECT_EQ(triangles[5].colour, 0xFF0000FFu);
        EXPECT_EQ(triangles[5].v, 0.0f);
        EXPECT_EQ(triangles[3].x, 1.0f);
        EXPECT_EQ(triangles[3].y, 2.0f);
        EXPECT_EQ(triangles[3].z, 3.0f);
        // A line takes its first point's colour at both ends.
        const auto lines = vertices<PreviewVertexPlain>(built.lineBuffer());
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].colour, 0xFF010203u);
        EXPECT_EQ(lines[1].colour, 0xFF010203u);
        // The second end is point 1: it keeps its own position and takes just the colour from
        // point 4.
        EXPECT_EQ(lines[1].x, 1.0f);
    }
}

TEST_F(PreviewMeshTest, CullModeFromPlacementFlagsAndSide) {
    struct Case {
        std::uint32_t flags;
        std::int32_t side;
        std::uint32_t cull;
    };
    // The side counts only when flag 0x20 is set: 1 gives CW, 2 gives CCW, and any other value
    // tried here gives no culling. Flag 1 beside it changes nothing, and without 0x20 the side is
    // ignored.
    const Case cases[] = {{0x20, 1, D3DCULL_CW},  {0x20, 2, D3DCULL_CCW}, {0x21, 2, D3DCULL_CCW},
                          {0x20, 0, D3DCULL_NONE}, {0x20, 3, D3DCULL_NONE}, {0x00, 2, D3DCULL_NONE},
                          {0x01, 1, D3DCULL_NONE}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags * 10 + static_cast<std::uint32_t>(c.side));
        const PreviewMesh& built = build(submesh(numberedPoints({0, 0, 0}), {{1, 2, 3}}, {placement(c.flags, 0, c.side)}));
        EXPECT_EQ(built.batches()[0].cullMode, c.cull);
    }
}

// Every vertex becomes vertex x placement x node x Scaling(0.01) x G: z up becomes y up.
TEST_F(PreviewMeshTest, WorldMatrixScalesAndTurnsZUp) {
    Mod2Placement moved = placement();
    // Matrices are used with row vectors, so the fourth row holds the shift.
    moved.matrix.m[3] = {100, 200, 300, 1};
    // Multiplies the point as a row vector with w = 1, which adds the fourth row as the shift.
    const auto apply = [](const Matrix4& m, float x, float y, float z) {
        std::array<float, 3> r{};
        for (int j = 0; j < 3; ++j)
            r[static_cast<std::size_t>(j)] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + m.m[3][j];
        return r;
    };
    struct Case {
        const char* name;
        std::array<float, 3> nodeShift, at, shifted;
    };
    // Traced for the point (1, 2, 3) with the shift (100, 200, 300): the sum (101, 202, 303) is
    // scaled to (1.01, 2.02, 3.03), then (x, y, z) turns into (x, z, -y), giving (1.01, 3.03,
    // -2.02). The node's 1000 adds 10 to x, as it is scaled too.
    const Case cases[] = {
        {"the mesh alone", {0, 0, 0}, {0.01f, 0.03f, -0.02f}, {1.01f, 3.03f, -2.02f}},
        {"placed by a node", {1000, 0, 0}, {10.01f, 0.03f, -0.02f}, {11.01f, 3.03f, -2.02f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The fixture's matrix lasts through the loop, so it is set afresh for each case before
        // the node's shift goes in.
        world = Matrix4::identity();
        world.m[3] = {c.nodeShift[0], c.nodeShift[1], c.nodeShift[2], 1};
        // One pass with two placements gives two batches, the unmoved one first. The matrices
        // belong to the batches; the vertices in the buffer stay untransformed.
        const PreviewMesh& built = build(submesh(numberedPoints({0, 0, 0}), {{1, 2, 3}}, {placement(), moved}));
        const auto at = apply(built.batches()[0].world, 1, 2, 3);
        const auto shifted = apply(built.batches()[1].world, 1, 2, 3);
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(at[i], c.at[i]) << i;
            EXPECT_FLOAT_EQ(shifted[i], c.shifted[i]) << i;
        }
    }
}

// Untextured passes get filters 0; a pass whose number has no table entry keeps a new batch's
// filters 1; a table entry hands over its filters and transparency even when its file is missing.
TEST_F(PreviewMeshTest, TextureStatesOfTheBatches) {
    TextureEntry entry;
    entry.id = 5;
    entry.minFilter = 2;
    entry.magFilter = 2;
    entry.mipFilter = 0;
    entry.transparency = 2;
    table.addCopy(entry);
    // The key is the third point, so the triangles go to the passes 5, 9 and 0, and the batches
    // come out sorted as 0, 5, 9. Naming a point twice is allowed.
    const PreviewMesh& built = build(submesh(numberedPoints({0, 5, 9}), {{1, 1, 2}, {1, 1, 3}, {1, 2, 1}}));
    ASSERT_EQ(built.batches().size(), 3u);
    const PreviewBatch& untextured = built.batches()[0];
    const PreviewBatch& five = built.batches()[1];
    const PreviewBatch& nine = built.batches()[2];
    EXPECT_EQ(untextured.minFilter + untextured.magFilter + untextured.mipFilter, 0u);
    // The file does not exist, so the batch has no texture, yet the entry's filters and
    // transparency below are still taken over.
    EXPECT_EQ(five.texture, nullptr);
    EXPECT_EQ(five.minFilter, 2u);
    EXPECT_EQ(five.mipFilter, 0u);
    EXPECT_EQ(five.transparency, 2);
    EXPECT_EQ(nine.minFilter + nine.magFilter + nine.mipFilter, 3u);
    EXPECT_EQ(nine.transparency, 0);
    // Texture 5 was asked for by its DDS name in the model directory, once.
    EXPECT_EQ(textureCache().size(), 1u);
}

TEST_F(PreviewMeshTest, AFailedBufferEndsTheBuildWithoutBatches) {
    // The first buffer is created and the second fails. The mesh has a triangle and a line so that
    // two buffers are needed; with triangles alone the failure would not come up.
    device->vertexBufferResults = {S_OK, E_OUTOFMEMORY};
    const PreviewMesh& built = buildExpecting(false, submesh(numberedPoints({0, 0, 0}), {{1, 2, 3}, {1, 2}}));
    EXPECT_TRUE(built.batches().empty());
    // Drops the calls recorded so far, so that the check sees only what draw() does.
    device->drawCalls.clear();
    built.draw();
    EXPECT_TRUE(device->drawCalls.empty());
}

TEST_F(PreviewMeshTest, DrawingABatchSetsAndResetsItsStates) {
    using Calls = std::vector<std::string>;
    const auto join = [](std::initializer_list<Calls> parts) {
        Calls all;
        for (const Calls& part : parts)
            all.insert(all.end(), part.begin(), part.end());
        return all;
    };
    // State 22 is the cull mode, here 2 for CW, from the placement with flag 0x20 and side 1. The
    // texture is set to none explicitly, so that one left from an earlier batch is not used.
    const Calls before = {"setTransform 256", "setRenderState 22 2", "setTexture 0 none"};
    // The last number of setStreamSource is the size of a vertex: 24 bytes are three floats, a
    // colour and two texture coordinates. The lines and points further down have no coordinates
    // and take 16.
    const Calls draw = {"setStreamSource 0 322 24", "setVertexShader 322", "drawPrimitive 4 0 1"};
    struct Case {
        std::int32_t transparency;
        Calls calls;
    };
    // The states 15 and 27 are switched on before the draw call and off again after it, in reverse
    // order, so the next batch starts without them. The values of 24 and 25 stay as set.
    const Case cases[] = {
        {0, join({before, draw})},
        {1, join({before, {"setRenderState 25 7", "setRenderState 24 127", "setRenderState 15 1"}, draw,
                  {"setRenderState 15 0"}})},
        {2, join({before,
                  {"setRenderState 25 7", "setRenderState 24 8", "setRenderState 15 1", "setRenderState 27 1"},
                  draw, {"setRenderState 27 0", "setRenderState 15 0"}})},
        {3, join({before, draw})}, // other values as read: no alpha states
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transparency);
        // Removes the entry of the round before, which has the same id 3 but another transparency.
        table.clear();
        TextureEntry entry;
        entry.id = 3;
        entry.transparency = c.transparency;
        table.addCopy(entry);
        // The DDS file is missing: no texture and no filter states, but the entry's transparency.
        const PreviewMesh& built = build(
            submesh(numberedPoints({3, 3, 3}), {{1, 2, 3}, {1, 2}, {3}}, {placement(0x20, 0, 1)}));
        // Pass 0 holds the line and the point, pass 3 the triangle.
        ASSERT_EQ(built.batches().size(), 2u);
        device->drawCalls.clear();
        // The batch is given the mesh because its ranges refer to the mesh's buffers.
        built.batches()[1].draw(built);
        EXPECT_EQ(device->drawCalls, c.calls);
        device->drawCalls.clear();
        built.batches()[0].draw(built); // pass 0: a line and a point, no triangles
        // The same in every round: the entry's transparency applies to pass 3 and sets no alpha
        // states here. Lines come before points, and each kind sets its own texture, stream and
        // vertex format.
        EXPECT_EQ(device->drawCalls,
                  (Calls{"setTransform 256", "setRenderState 22 2", "setTexture 0 none", "setStreamSource 0 66 16",
                         "setVertexShader 66", "drawPrimitive 2 0 1", "setTexture 0 none",
                         "setStreamSource 0 66 16", "setVertexShader 66", "drawPrimitive 1 0 1"}));
    }
}

} // namespace
