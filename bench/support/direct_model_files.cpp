/*
 * Turns a binary mesh file and the DDS files beside it into vertices, textures and batches ready
 * for drawing. A bounds-checked Cursor walks the mesh bytes strictly in file order, so even data
 * that is not wanted must be skipped by its exact size to reach what follows. Parsed submeshes are
 * then regrouped by texture number, with each DDS file loaded when its number first turns up. A
 * failed read or an unsupported file at any stage gives no model at all, not a partial one.
 */
#include "bench/support/direct_model_files.h"

#include "platform/d3d/d3d_types.h"
#include "platform/d3d/gl/gl_fixed_function.h"
#include "platform/d3dx/matrix.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>

namespace {

// A read that delivers fewer bytes than the file's size counts as a failure, so callers do not see
// a truncated buffer.
std::optional<std::vector<std::uint8_t>> wholeFile(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return std::nullopt;
    std::error_code error;
    std::vector<std::uint8_t> bytes(std::filesystem::file_size(path, error));
    const bool read = !error && std::fread(bytes.data(), 1, bytes.size(), file) == bytes.size();
    std::fclose(file);
    return read ? std::optional(std::move(bytes)) : std::nullopt;
}

// Little-endian reads that fail past the end.
class Cursor {
public:
    // Only borrows the bytes: the vector must outlive the cursor and must not be resized
    // meanwhile.
    explicit Cursor(const std::vector<std::uint8_t>& bytes) : at_(bytes.data()), end_(bytes.data() + bytes.size()) {}
    // Compares with the bytes left instead of advancing a pointer first, so a huge count cannot
    // overflow. Counts are 64-bit for the same reason.
    bool fits(std::uint64_t count) const { return count <= static_cast<std::uint64_t>(end_ - at_); }
    // Copies with memcpy because values in the file need not be aligned. A failed read moves
    // nothing and leaves out untouched. Arrays work too, filled whole or not at all.
    template <typename T> bool read(T& out) {
        if (!fits(sizeof out))
            return false;
        std::memcpy(&out, at_, sizeof out);
        at_ += sizeof out;
        return true;
    }
    bool skip(std::uint64_t count) {
        if (!fits(count))
            return false;
        at_ += count;
        return true;
    }

private:
    const std::uint8_t* at_;
    const std::uint8_t* end_;
};

struct Point {
    float x, y, z;
    std::uint32_t colour;
    float u, v;
    std::int32_t texture;
};

// The kind decides the record's length: 0 is the bare 19 bytes, 2 adds 12 bytes of texture data, 3
// adds a marker and a counted list, and 4 has that list, 15 more bytes and the texture data. Other
// kinds fail, since their length is not known and the cursor would lose its place.
bool readPoint(Cursor& in, Point& point) {
    std::int32_t kind;
    std::uint8_t rgb[3];
    if (!in.read(kind) || !in.read(point.x) || !in.read(point.y) || !in.read(point.z) || !in.read(rgb))
        return false;
    // Packs opaque D3DCOLOR: the bytes 12 34 56 (hex) become 0xFF123456.
    point.colour = 0xFF000000u | std::uint32_t{rgb[0]} << 16 | std::uint32_t{rgb[1]} << 8 | rgb[2];
    point.u = point.v = 0;
    point.texture = 0;
    if (kind == 3 || kind == 4) {
        std::uint8_t marker;
        std::int32_t tags;
        if (!in.read(marker) || !in.read(tags) || tags < 0 || !in.skip(std::uint64_t{4} * static_cast<std::uint32_t>(tags)))
            return false;
    }
    if (kind == 4 && !in.skip(15))
        return false;
    if (kind == 2 || kind == 4)
        return in.read(point.u) && in.read(point.v) && in.read(point.texture);
    return kind == 0 || kind == 3;
}

// Skips a counted list of indices, rounding the count down to whole groups: a count of 7 with
// groups of 2 skips 6 indices, or 24 bytes.
bool skipIndexed(Cursor& in, std::int32_t each) {
    std::int32_t count;
    return in.read(count) && count >= 0 && in.skip(std::uint64_t{4} * static_cast<std::uint32_t>(count / each * each));
}

// Each polygon is a length followed by that many indices; a length of zero or less has none. An
// oversized count ends at the first read past the data.
bool skipPolygons(Cursor& in) {
    std::int32_t count;
    if (!in.read(count) || count < 0)
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        std::int32_t n;
        if (!in.read(n) || (n > 0 && !in.skip(std::uint64_t{4} * static_cast<std::uint32_t>(n))))
            return false;
    }
    return true;
}

// The mesh's placement x Scaling(0.01) x (x, y, z) -> (x, z, -y).
bool readWorld(Cursor& in, Matrix4& world) {
    // Placements are 72-byte records. Only the first is used, so at least one must exist; its
    // first 48 bytes are read, and its remaining 24 and all later records are skipped.
    std::int32_t count;
    float words[12];
    if (!in.read(count) || count < 1 || !in.read(words) || !in.skip(72 - sizeof words) ||
        !in.skip(std::uint64_t{72} * static_cast<std::uint32_t>(count - 1)))
        return false;
    Matrix4 placement;
    // Words 0..2 are the translation and go to row 3, as row vectors need. Words 3..11 are the 3x3
    // part row by row, so row 1, column 2 comes from word 8. Column 3 keeps Matrix4's initial
    // values.
    for (int column = 0; column < 3; ++column) {
        placement.m[3][column] = words[column];
        for (int row = 0; row < 3; ++row)
            placement.m[row][column] = words[3 + 3 * row + column];
    }
    Matrix4 scaling, display;
    d3dx::matrixScaling(&scaling, 0.01f, 0.01f, 0.01f);
    display.m[1][1] = display.m[2][2] = 0;
    display.m[1][2] = -1;
    display.m[2][1] = 1;
    // With row vectors the leftmost matrix acts first: placement, then scaling, then the axis
    // swap. A placed point (100, 200, 300) ends up at (1, 3, -2).
    d3dx::matrixMultiply(&world, &placement, &scaling);
    d3dx::matrixMultiply(&world, &world, &display);
    return true;
}

// DXT stores blocks of 4x4 pixels, so partial blocks round up: 10x6 takes 3x2 blocks, which is 48
// bytes at 8 bytes a block.
std::uint32_t levelBytes(std::uint32_t blockBytes, std::uint32_t width, std::uint32_t height) {
    return std::max(1u, (width + 3) / 4) * std::max(1u, (height + 3) / 4) * blockBytes;
}

// A DXT file's stored levels as they are.
std::optional<DirectTexture> readDds(const std::filesystem::path& path) {
    const std::optional<std::vector<std::uint8_t>> file = wholeFile(path);
    std::uint32_t header[32];
    if (!file || file->size() < sizeof header)
        return std::nullopt;
    std::memcpy(header, file->data(), sizeof header);
    // Word 0 is the file's magic number, so header fields start at word 1. A stored level count of
    // 0 still means one picture.
    const std::uint32_t height = header[3], width = header[4], levels = std::max(1u, header[7]), fourCC = header[21];
    const auto format = static_cast<d3d::Format>(fourCC);
    const std::uint32_t blockBytes = format == d3d::D3DFMT_DXT1 ? 8 : format == d3d::D3DFMT_DXT5 ? 16 : 0;
    const std::optional<d3d::gl::TextureUpload> upload = d3d::gl::textureUpload(format);
    // A block size of 0 marks a format other than DXT1 and DXT5. The limit of 16 levels also keeps
    // the shifts below well under 32 bits.
    if (blockBytes == 0 || !upload || levels > 16)
        return std::nullopt;
    DirectTexture texture{*upload, {}, {}};
    std::size_t at = sizeof header;
    for (std::uint32_t level = 0; level < levels; ++level) {
        // Each level halves both sides but stops at 1: level 5 of 64x16 is 2x1.
        const std::uint32_t w = std::max(1u, width >> level), h = std::max(1u, height >> level);
        const std::size_t size = levelBytes(blockBytes, w, h);
        // The offset never passes the file's end, so this subtraction cannot wrap around.
        if (file->size() - at < size)
            return std::nullopt;
        texture.levelSizes.emplace_back(static_cast<int>(w), static_cast<int>(h));
        texture.levels.emplace_back(file->begin() + static_cast<std::ptrdiff_t>(at),
                                    file->begin() + static_cast<std::ptrdiff_t>(at + size));
        at += size;
    }
    return texture;
}

// One submesh as read: its points, its triangles' indices and where it is drawn.
struct Submesh {
    std::vector<Point> points;
    // Three indices per triangle, counted from 1 and not yet checked against the points.
    std::vector<std::int32_t> triangles;
    Matrix4 world;
};

bool readSubmesh(Cursor& in, Submesh& submesh) {
    std::int32_t pointCount, indexCount;
    // No point takes less than 19 bytes, so a count that cannot fit is refused before resize()
    // allocates memory for it.
    if (!in.read(pointCount) || pointCount < 0 || !in.fits(std::uint64_t{19} * static_cast<std::uint32_t>(pointCount)))
        return false;
    submesh.points.resize(static_cast<std::size_t>(pointCount));
    for (Point& point : submesh.points)
        if (!readPoint(in, point))
            return false;
    if (!in.read(indexCount) || indexCount < 0 ||
        !in.fits(std::uint64_t{4} * static_cast<std::uint32_t>(indexCount / 3 * 3)))
        return false;
    submesh.triangles.resize(static_cast<std::size_t>(indexCount / 3 * 3));
    // The fits() check above covers all these reads, so their results need no test.
    for (std::int32_t& index : submesh.triangles)
        in.read(index);
    std::int32_t separator[2];
    // The operands follow the file's order and stop at the first failure; reordering them would
    // misread everything after.
    return skipIndexed(in, 1) && skipIndexed(in, 2) && in.read(separator) && skipPolygons(in) &&
           readWorld(in, submesh.world);
}

} // namespace

std::optional<DirectModelFiles> readDirectModelFiles(const std::filesystem::path& meshFile) {
    std::vector<Submesh> submeshes;
    {
        // The inner scope frees the file's bytes before the vertices are built, which keeps peak
        // memory down.
        const std::optional<std::vector<std::uint8_t>> file = wholeFile(meshFile);
        if (!file)
            return std::nullopt;
        Cursor in(*file);
        std::uint8_t version;
        std::int32_t count;
        // Even an empty submesh takes more than 32 bytes, so this bounds the allocation by the
        // file's size.
        if (!in.read(version) || version != 18 || !in.read(count) || count < 0 || !in.fits(std::uint64_t{32} * static_cast<std::uint32_t>(count)))
            return std::nullopt;
        submeshes.resize(static_cast<std::size_t>(count));
        for (Submesh& submesh : submeshes)
            if (!readSubmesh(in, submesh))
                return std::nullopt;
    }
    DirectModelFiles model;
    // An upper bound, as triangles with bad indices are dropped later; reserving it once avoids
    // regrowing.
    std::size_t vertexCount = 0;
    for (const Submesh& submesh : submeshes)
        vertexCount += submesh.triangles.size();
    model.vertices.reserve(vertexCount);
    // Maps a file's number to its place in model.textures. It is shared by all submeshes, so a
    // repeated number reuses the loaded texture.
    std::map<std::int32_t, std::size_t> textureIndex;
    for (const Submesh& submesh : submeshes) {
        const std::vector<Point>& points = submesh.points;
        const std::vector<std::int32_t>& triangles = submesh.triangles;
        // Triangles by their third point's texture number, ascending, each number in file order.
        const auto named = [&](std::int32_t index) { return index >= 1 && static_cast<std::size_t>(index) <= points.size(); };
        std::map<std::int32_t, std::vector<std::size_t>> byTexture;
        for (std::size_t t = 0; t < triangles.size(); t += 3)
            if (named(triangles[t]) && named(triangles[t + 1]) && named(triangles[t + 2])) {
                // The third corner alone picks the triangle's texture, and negative numbers count
                // as 0, meaning untextured.
                const std::int32_t number = std::max(0, points[static_cast<std::size_t>(triangles[t + 2]) - 1].texture);
                if (number < 2147483639)
                    byTexture[number].push_back(t);
            }
        for (const auto& [number, list] : byTexture) {
            auto [entry, added] = textureIndex.try_emplace(number, model.textures.size());
            if (added) {
                // Number 0 keeps this empty texture without levels, which DirectGlProgram uploads
                // as texture 0.
                std::optional<DirectTexture> texture = DirectTexture{};
                if (number != 0)
                    texture = readDds(meshFile.parent_path() / (std::to_string(number) + ".dds"));
                if (!texture)
                    return std::nullopt;
                model.textures.push_back(std::move(*texture));
            }
            const auto first = static_cast<std::uint32_t>(model.vertices.size());
            for (std::size_t t : list) {
                // All three corners take the third point's colour, so each triangle is flat
                // coloured, while positions and texture coordinates stay their own.
                const Point& key = points[static_cast<std::size_t>(triangles[t + 2]) - 1];
                for (std::size_t corner = 0; corner < 3; ++corner) {
                    const Point& p = points[static_cast<std::size_t>(triangles[t + corner]) - 1];
                    // The vertical coordinate is flipped, so 0.25 becomes 0.75; untextured
                    // triangles get 0 for both.
                    model.vertices.push_back({p.x, p.y, p.z, key.colour, number != 0 ? p.u : 0.0f,
                                              number != 0 ? 1.0f - p.v : 0.0f});
                }
            }
            // The transform belongs to the submesh, so a texture used by two submeshes gives two
            // batches. Two triangles added after 12 vertices make first 12, count 6.
            model.batches.push_back(
                {first, static_cast<std::uint32_t>(model.vertices.size()) - first, submesh.world, entry->second});
        }
    }
    return model;
}
