/*
 * Parses a binary mesh in one forward pass over a ByteReader, which draws on memory or on an open
 * file. loadFile and the span overload of readStream both end in the ByteReader overload, where a
 * Mod2Reader fills the mesh: version, submeshes, end marker, trailer texts and trailer value.
 * Within a submesh come points, triangles, point primitives, lines, two zero words, polygons and
 * placements, in that order. The first failed read stops the pass and leaves the mesh partly
 * filled.
 */
#include "editor/model/mod2_mesh.h"

#include "editor/model/binary_text.h"
#include "editor/model/damaged_file.h"
#include "editor/model/diagnostics.h"
#include "editor/model/show_warning.h"
#include "editor/model/texture_table.h"
#include "platform/win/sequential_file.h"

namespace {

constexpr std::uint8_t mod2Version = 18;
constexpr std::uint8_t tagMarker = 255;

// Smallest encodings, to check counts against the bytes left before allocating for them.
constexpr std::size_t minSubmeshBytes = 8 * 4;      // the counts and separator words of an empty submesh
constexpr std::size_t pointStartBytes = 4 + 12 + 3; // kind, position, colour
constexpr std::size_t tagBytes = 4;
constexpr std::size_t indexBytes = 4;
// Twelve floats of matrix (48 bytes) and six 4-byte words (24 bytes).
constexpr std::size_t placementBytes = 72;

// Reads one file; every record has its function. A read that runs past the end, or a count that
// cannot fit in what is left, fails with one warning naming the file.
class Mod2Reader {
public:
    Mod2Reader(ByteReader& in, std::string_view path) : in_(in), path_(path) {}

    bool readMesh(Mod2Mesh& mesh) {
        std::uint8_t version;
        if (!in_.readU8(version))
            return damaged();
        // Only the comparison below rejects the file; it does so without the damaged-file warning.
        checkInteger(version, mod2Version);
        if (version != mod2Version)
            return false;
        std::int32_t submeshCount;
        // The eight words of an empty submesh are its point count, three index counts, two
        // separators, polygon count and placement count.
        if (!in_.readI32(submeshCount) || !in_.canHold(submeshCount, minSubmeshBytes))
            return damaged();
        mesh.submeshes.resize(static_cast<std::size_t>(submeshCount));
        for (Mod2Submesh& submesh : mesh.submeshes)
            if (!readSubmesh(submesh))
                return false;
        std::int32_t endMarker;
        if (!in_.readI32(endMarker))
            return damaged();
        // A non-zero end marker does not fail the read; the trailer is still read after it.
        checkInteger(endMarker, 0);
        for (std::optional<std::string>& text : mesh.trailerTexts)
            if (!readText(in_, text))
                return damaged();
        if (!in_.readI32(mesh.trailerValue))
            return damaged();
        return true;
    }

private:
    // Returns false so that the place where a read fails can warn and leave in one statement.
    // Callers of the record functions pass that false on without calling this again, which keeps
    // it to one warning per file.
    bool damaged() {
        warnDamagedFile(path_);
        return false;
    }

    static bool isKnownPointKind(std::int32_t kind) {
        return kind == 0 || kind == 2 || kind == 3 || kind == 4;
    }

    static bool unknownPointKind(std::int32_t kind) {
        showWarning("Unbekannter Punkttyp: " + std::to_string(kind) + "\n");
        return false;
    }

    bool readCount(std::int32_t& count, std::size_t minRecordBytes) {
        return in_.readI32(count) && in_.canHold(count, minRecordBytes);
    }

    bool readSubmesh(Mod2Submesh& submesh) {
        std::int32_t pointCount;
        if (!readCount(pointCount, pointStartBytes))
            return damaged();
        // The count has been checked against the bytes left at 19 bytes a point, so a corrupt
        // count cannot ask for an outsized reservation.
        submesh.points.reserve(static_cast<std::size_t>(pointCount));
        for (std::int32_t i = 0; i < pointCount; ++i)
            if (!readPoint(submesh.points.emplace_back()))
                return false;
        // The file stores triangles, then point primitives, then lines. The calls must keep this
        // order, because nothing in the data tells the three lists apart.
        if (!readFixedPrimitives<3>(submesh) || !readFixedPrimitives<1>(submesh) ||
            !readFixedPrimitives<2>(submesh))
            return false;
        std::int32_t separator[2];
        if (!in_.readI32(separator[0]) || !in_.readI32(separator[1]))
            return damaged();
        for (std::int32_t word : separator)
            checkInteger(word, 0);
        // Unlike the end marker of the mesh, a non-zero separator ends the read, since the
        // polygons are expected directly behind it.
        if (separator[0] != 0 || separator[1] != 0)
            return false;
        if (!readPolygons(submesh))
            return false;
        std::int32_t placementCount;
        if (!readCount(placementCount, placementBytes))
            return damaged();
        submesh.placements.resize(static_cast<std::size_t>(placementCount));
        for (Mod2Placement& placement : submesh.placements)
            if (!readPlacement(placement))
                return false;
        return true;
    }

    // The kind decides the length of the record: 19 bytes for kind 0, with 12 bytes of texture
    // data added for kind 2, or a tag list of 5 + 4n bytes for kind 3. Kind 4 has the tags, a
    // 15-byte repeat of position and colour, and the texture data, so with two tags it takes 19 +
    // 13 + 15 + 12 = 59 bytes.
    bool readPoint(Mod2Point& point) {
        // Every kind starts with the kind, the position and the colour.
        const std::uint8_t* p = in_.take(pointStartBytes);
        if (!p) {
            // An unknown kind is named even when the file ends right after it.
            std::int32_t kind;
            // Reading the kind here relies on the failed take having left the reader at the start
            // of the record.
            if (in_.readI32(kind) && !isKnownPointKind(kind))
                return unknownPointKind(kind);
            return damaged();
        }
        const std::int32_t kind = point.kind = ByteReader::i32At(p);
        if (!isKnownPointKind(kind))
            return unknownPointKind(kind);
        point.x = ByteReader::f32At(p + 4);
        point.y = ByteReader::f32At(p + 8);
        point.z = ByteReader::f32At(p + 12);
        point.red = p[16];
        point.green = p[17];
        point.blue = p[18];
        if ((kind == 3 || kind == 4) && !readTags(point))
            return false;
        // The repeated position and colour are only compared with the first copy, which is the one
        // kept. They must be taken even so, or the texture data would be read from the wrong
        // place.
        if (kind == 4) {
            p = in_.take(pointStartBytes - 4);
            if (!p)
                return damaged();
            checkFloat(ByteReader::f32At(p), point.x);
            checkFloat(ByteReader::f32At(p + 4), point.y);
            checkFloat(ByteReader::f32At(p + 8), point.z);
            checkInteger(p[12], point.red);
            checkInteger(p[13], point.green);
            checkInteger(p[14], point.blue);
        }
        if (kind == 2 || kind == 4) {
            p = in_.take(12);
            if (!p)
                return damaged();
            point.u = ByteReader::f32At(p);
            point.v = ByteReader::f32At(p + 4);
            point.textureNumber = ByteReader::i32At(p + 8);
        }
        return true;
    }

    // The list is a marker byte, a count and four bytes per tag. A marker other than 255 does not
    // stop the read.
    bool readTags(Mod2Point& point) {
        std::uint8_t marker;
        std::int32_t tagCount;
        if (!in_.readU8(marker))
            return damaged();
        checkInteger(marker, tagMarker);
        if (!readCount(tagCount, tagBytes))
            return damaged();
        point.tagCount = tagCount;
        point.tags = std::make_unique<Mod2PointTag[]>(static_cast<std::size_t>(tagCount));
        for (Mod2PointTag& tag : std::span(point.tags.get(), static_cast<std::size_t>(tagCount))) {
            const std::uint8_t* p = in_.take(tagBytes);
            if (!p)
                return damaged();
            tag.key = p[0];
            tag.values = {p[1], p[2], p[3]};
        }
        return true;
    }

    // Triangles, point primitives or lines: an index count, then count / verticesEach whole primitives,
    // taken from the file in batches.
    template <std::int32_t verticesEach> bool readFixedPrimitives(Mod2Submesh& submesh) {
        std::int32_t indexCount;
        // The sign must be tested before the division below: -2 / 3 is 0, so a negative count
        // would otherwise pass as an empty list.
        if (!in_.readI32(indexCount) || indexCount < 0)
            return damaged();
        // Division drops an incomplete primitive: 7 indices make 2 triangles, for which 24 bytes
        // are taken.
        const std::int32_t count = indexCount / verticesEach;
        constexpr std::size_t bytesEach = indexBytes * static_cast<std::size_t>(verticesEach);
        if (!in_.canHold(count, bytesEach))
            return damaged();
        // Rounding down to whole primitives keeps a batch within maxRecordBytes and never splits a
        // primitive between two batches.
        constexpr std::size_t perBatch = ByteReader::maxRecordBytes / bytesEach;
        std::size_t left = static_cast<std::size_t>(count);
        std::size_t inBatch = 0;
        const std::uint8_t* p = nullptr;
        bool complete = true;
        submesh.primitives.appendFilled(left, [&](Mod2Primitive& primitive) {
            // A new batch is taken when the last one is used up. After a failed take, complete
            // stays false, so the remaining callbacks return without touching p, and the single
            // warning follows after the loop.
            if (inBatch == 0 && complete) {
                inBatch = std::min(left, perBatch);
                left -= inBatch;
                p = in_.take(inBatch * bytesEach);
                complete = p != nullptr;
            }
            if (!complete)
                return;
            primitive.vertexCount = verticesEach;
            for (std::size_t v = 0; v < static_cast<std::size_t>(verticesEach); ++v, p += indexBytes)
                primitive.indices[v] = ByteReader::i32At(p);
            --inBatch;
        });
        return complete || damaged();
    }

    bool readPolygons(Mod2Submesh& submesh) {
        std::int32_t count;
        // A polygon takes at least its own vertex count, so one word each is the smallest size to
        // check against.
        if (!readCount(count, indexBytes))
            return damaged();
        // The polygons go into the same array as the other primitives, so they are addressed from
        // the index insert returns and not from zero.
        const std::size_t first = submesh.primitives.insert(-1, static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
            Mod2Primitive& primitive = submesh.primitives[first + i];
            if (!in_.readI32(primitive.vertexCount))
                return damaged();
            const std::int32_t n = primitive.vertexCount;
            // No indices are read for a count of zero or less; the primitive stays in the list and
            // draws nothing.
            if (n <= 0)
                continue;
            if (!in_.canHold(n, indexBytes))
                return damaged();
            // With 6 vertices, four indices go into the fixed array and two into overflow, the
            // last one (v = 5) at overflow[1].
            if (n > 4)
                primitive.overflow = std::make_unique<std::int32_t[]>(static_cast<std::size_t>(n) - 4);
            for (std::size_t v = 0; v < static_cast<std::size_t>(n); ++v)
                if (!in_.readI32(v < 4 ? primitive.indices[v] : primitive.overflow[v - 4]))
                    return damaged();
        }
        return true;
    }

    bool readPlacement(Mod2Placement& placement) {
        const std::uint8_t* p = in_.take(placementBytes);
        if (!p)
            return damaged();
        Matrix4& m = placement.matrix;
        // The file puts the translation first, although it belongs in the last matrix row. The
        // nine values after it fill the upper rows in order, so row 2, column 1 comes from byte 12
        // + 24 + 4 = 40. The fourth column is not stored and keeps its identity values 0, 0, 0, 1.
        for (std::size_t column = 0; column < 3; ++column)
            m.m[3][column] = ByteReader::f32At(p + 4 * column);
        for (std::size_t row = 0; row < 3; ++row)
            for (std::size_t column = 0; column < 3; ++column)
                m.m[row][column] = ByteReader::f32At(p + 12 + 12 * row + 4 * column);
        placement.flags = ByteReader::u32At(p + 48);
        placement.colourSwitch = ByteReader::i32At(p + 52);
        placement.word2 = ByteReader::u32At(p + 56);
        placement.word3 = ByteReader::u32At(p + 60);
        placement.cullSide = ByteReader::i32At(p + 64);
        placement.word5 = ByteReader::u32At(p + 68);
        return true;
    }

    // Both members are borrowed, which suffices because a Mod2Reader lives only for one readMesh
    // call.
    ByteReader& in_;
    std::string_view path_;
};

} // namespace

bool Mod2Mesh::loadFile(std::string_view path) {
    std::optional<win::SequentialFile> file = win::SequentialFile::open(path);
    if (!file) {
        showWarning("Can't open " + pathForMessage(path) + "!\n");
        return false;
    }
    // Read in pieces while parsing: a large mesh is not held twice in memory.
    ByteReader in(file->size(),
                  [&file](std::uint8_t* into, std::size_t maxBytes) { return file->read(into, maxBytes); });
    return readStream(in, path);
}

bool Mod2Mesh::readStream(std::span<const std::uint8_t> bytes, std::string_view path) {
    ByteReader in(bytes);
    return readStream(in, path);
}

bool Mod2Mesh::readStream(ByteReader& in, std::string_view path) {
    return Mod2Reader(in, path).readMesh(*this);
}

// Points of kinds 0 and 3 have no texture data and keep number 0, so they add nothing.
void Mod2Mesh::registerTextures(TextureTable& textures) const {
    for (const Mod2Submesh& submesh : submeshes)
        for (const Mod2Point& point : submesh.points)
            if (point.textureNumber != 0)
                textures.findOrAdd(point.textureNumber);
}
