#include "editor/model/mod2_mesh.h"

#include "editor/model/byte_reader.h"
#include "editor/model/damaged_file.h"
#include "editor/model/diagnostics.h"
#include "editor/model/show_warning.h"
#include "editor/model/texture_table.h"
#include "platform/win/file_system.h"

namespace {

constexpr std::uint8_t mod2Version = 18;
constexpr std::uint8_t tagMarker = 255;

// Smallest encodings, to check counts against the bytes left before allocating for them.
constexpr std::size_t minSubmeshBytes = 8 * 4; // the counts and separator words of an empty submesh
constexpr std::size_t minPointBytes = 4 + 12 + 3;
constexpr std::size_t tagBytes = 4;
constexpr std::size_t indexBytes = 4;
constexpr std::size_t placementBytes = 72;

// Reads one file; every record has its function. A read that runs past the end, or a count that
// cannot fit in what is left, fails with one warning naming the file.
class Mod2Reader {
public:
    Mod2Reader(std::span<const std::uint8_t> bytes, std::string_view path) : in_(bytes), path_(path) {}

    bool readMesh(Mod2Mesh& mesh) {
        std::uint8_t version;
        if (!in_.readU8(version))
            return damaged();
        checkInteger(version, mod2Version);
        if (version != mod2Version)
            return false;
        std::int32_t submeshCount;
        if (!in_.readI32(submeshCount) || !in_.canHold(submeshCount, minSubmeshBytes))
            return damaged();
        mesh.submeshes.resize(static_cast<std::size_t>(submeshCount));
        for (Mod2Submesh& submesh : mesh.submeshes)
            if (!readSubmesh(submesh))
                return false;
        std::int32_t endMarker;
        if (!in_.readI32(endMarker))
            return damaged();
        checkInteger(endMarker, 0);
        for (std::optional<std::string>& text : mesh.trailerTexts)
            if (!in_.readText(text))
                return damaged();
        if (!in_.readI32(mesh.trailerValue))
            return damaged();
        return true;
    }

private:
    bool damaged() {
        warnDamagedFile(path_);
        return false;
    }

    bool readCount(std::int32_t& count, std::size_t minRecordBytes) {
        return in_.readI32(count) && in_.canHold(count, minRecordBytes);
    }

    bool readSubmesh(Mod2Submesh& submesh) {
        std::int32_t pointCount;
        if (!readCount(pointCount, minPointBytes))
            return damaged();
        submesh.points.resize(static_cast<std::size_t>(pointCount));
        for (Mod2Point& point : submesh.points)
            if (!readPoint(point))
                return false;
        if (!readFixedPrimitives(submesh, 3) || !readFixedPrimitives(submesh, 1) ||
            !readFixedPrimitives(submesh, 2))
            return false;
        std::int32_t separator[2];
        if (!in_.readI32(separator[0]) || !in_.readI32(separator[1]))
            return damaged();
        for (std::int32_t word : separator)
            checkInteger(word, 0);
        if (separator[0] != 0 || separator[1] != 0)
            return false;
        if (!readPolygons(submesh))
            return false;
        std::int32_t placementCount;
        if (!readCount(placementCount, placementBytes))
            return damaged();
        submesh.placements.resize(static_cast<std::size_t>(placementCount));
        for (Mod2Placement& placement : submesh.placements)
            readPlacement(placement);
        return true;
    }

    bool readPoint(Mod2Point& point) {
        if (!in_.readI32(point.kind))
            return damaged();
        const std::int32_t kind = point.kind;
        if (kind != 0 && kind != 2 && kind != 3 && kind != 4) {
            showWarning("Unbekannter Punkttyp: " + std::to_string(kind) + "\n");
            return false;
        }
        if (!readPosition(point.x, point.y, point.z) || !readColour(point.red, point.green, point.blue))
            return damaged();
        if (kind == 3 || kind == 4) {
            std::uint8_t marker;
            std::int32_t tagCount;
            if (!in_.readU8(marker))
                return damaged();
            checkInteger(marker, tagMarker);
            if (!readCount(tagCount, tagBytes))
                return damaged();
            point.tags.resize(static_cast<std::size_t>(tagCount));
            for (Mod2PointTag& tag : point.tags)
                if (!in_.readU8(tag.key) || !in_.readBytes(tag.values.data(), tag.values.size()))
                    return damaged();
        }
        if (kind == 4) {
            float x, y, z;
            std::uint8_t red, green, blue;
            if (!readPosition(x, y, z) || !readColour(red, green, blue))
                return damaged();
            checkFloat(x, point.x);
            checkFloat(y, point.y);
            checkFloat(z, point.z);
            checkInteger(red, point.red);
            checkInteger(green, point.green);
            checkInteger(blue, point.blue);
        }
        if (kind == 2 || kind == 4)
            if (!in_.readF32(point.u) || !in_.readF32(point.v) || !in_.readI32(point.textureNumber))
                return damaged();
        return true;
    }

    bool readPosition(float& x, float& y, float& z) {
        return in_.readF32(x) && in_.readF32(y) && in_.readF32(z);
    }
    bool readColour(std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
        return in_.readU8(r) && in_.readU8(g) && in_.readU8(b);
    }

    // Triangles, point primitives or lines: an index count, then count / verticesEach whole primitives.
    bool readFixedPrimitives(Mod2Submesh& submesh, std::int32_t verticesEach) {
        std::int32_t indexCount;
        if (!in_.readI32(indexCount) || indexCount < 0)
            return damaged();
        const std::int32_t count = indexCount / verticesEach;
        if (!in_.canHold(count, indexBytes * static_cast<std::size_t>(verticesEach)))
            return damaged();
        const std::size_t first = submesh.primitives.insert(-1, static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
            Mod2Primitive& primitive = submesh.primitives[first + i];
            primitive.vertexCount = verticesEach;
            for (std::int32_t v = 0; v < verticesEach; ++v)
                in_.readI32(primitive.indices[static_cast<std::size_t>(v)]);
        }
        return true;
    }

    bool readPolygons(Mod2Submesh& submesh) {
        std::int32_t count;
        if (!readCount(count, indexBytes))
            return damaged();
        const std::size_t first = submesh.primitives.insert(-1, static_cast<std::size_t>(count));
        for (std::size_t i = 0; i < static_cast<std::size_t>(count); ++i) {
            Mod2Primitive& primitive = submesh.primitives[first + i];
            if (!in_.readI32(primitive.vertexCount))
                return damaged();
            const std::int32_t n = primitive.vertexCount;
            if (n <= 0)
                continue;
            if (!in_.canHold(n, indexBytes))
                return damaged();
            if (n > 4)
                primitive.overflow = std::make_unique<std::int32_t[]>(static_cast<std::size_t>(n) - 4);
            for (std::size_t v = 0; v < static_cast<std::size_t>(n); ++v)
                in_.readI32(v < 4 ? primitive.indices[v] : primitive.overflow[v - 4]);
        }
        return true;
    }

    // Always complete: the count was checked against 72 bytes per placement.
    void readPlacement(Mod2Placement& placement) {
        Matrix4& m = placement.matrix;
        for (int column = 0; column < 3; ++column)
            in_.readF32(m.m[3][column]);
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                in_.readF32(m.m[row][column]);
        in_.readU32(placement.flags);
        in_.readI32(placement.colourSwitch);
        in_.readU32(placement.word2);
        in_.readU32(placement.word3);
        in_.readI32(placement.cullSide);
        in_.readU32(placement.word5);
    }

    ByteReader in_;
    std::string_view path_;
};

} // namespace

bool Mod2Mesh::loadFile(std::string_view path) {
    const std::optional<win::Bytes> bytes = win::readFile(path);
    if (!bytes) {
        showWarning("Can't open " + pathForMessage(path) + "!\n");
        return false;
    }
    return readStream(*bytes, path);
}

bool Mod2Mesh::readStream(std::span<const std::uint8_t> bytes, std::string_view path) {
    return Mod2Reader(bytes, path).readMesh(*this);
}

void Mod2Mesh::transformPlacements(const Matrix4& world) {
    for (Mod2Submesh& submesh : submeshes)
        for (Mod2Placement& placement : submesh.placements)
            placement.matrix = placement.matrix * world;
}

void Mod2Mesh::registerTextures(TextureTable& textures) const {
    for (const Mod2Submesh& submesh : submeshes)
        for (const Mod2Point& point : submesh.points)
            if (point.textureNumber != 0)
                textures.findOrAdd(point.textureNumber);
}
