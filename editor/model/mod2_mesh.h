#pragma once
#include "editor/model/growable_array.h"
#include "platform/base/matrix4.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class ByteReader;
class TextureTable;

struct Mod2PointTag {
    std::uint8_t key = 0;
    std::array<std::uint8_t, 3> values{};
};

struct Mod2Point {
    std::int32_t kind = 0; // 0, 2, 3 or 4
    float x = 0, y = 0, z = 0;
    std::uint8_t red = 0, green = 0, blue = 0;
    float u = 0, v = 0;                   // kinds 2 and 4
    std::int32_t textureNumber = 0;       // kinds 2 and 4; 0 = no texture
    std::int32_t tagCount = 0;            // kinds 3 and 4
    std::unique_ptr<Mod2PointTag[]> tags; // tagCount of them

    std::span<const Mod2PointTag> tagList() const { return {tags.get(), static_cast<std::size_t>(tagCount)}; }
};

// A point (1 vertex), line (2), triangle (3) or polygon (4 or more); 0 or less draws nothing.
// Indices are 1-based into the submesh's points and are kept as read, even outside the points.
struct Mod2Primitive {
    std::int32_t vertexCount = 0;
    std::array<std::int32_t, 4> indices{};    // the first four
    std::unique_ptr<std::int32_t[]> overflow; // the fifth and further, for 5 or more vertices

    std::int32_t index(std::size_t i) const { return i < 4 ? indices[i] : overflow[i - 4]; }
};

struct Mod2Placement {
    Matrix4 matrix;
    std::uint32_t flags = 0; // bit 0: colour switch applies; bit 5: cull side applies
    std::int32_t colourSwitch = 0;
    std::uint32_t word2 = 0, word3 = 0;
    std::int32_t cullSide = 0; // 1 cull clockwise, 2 cull counter-clockwise
    std::uint32_t word5 = 0;
};

struct Mod2Submesh {
    std::vector<Mod2Point> points;
    GrowableArray<Mod2Primitive> primitives{20}; // triangles, point primitives, lines, polygons
    std::vector<Mod2Placement> placements;
};

// One loaded .mod2 mesh file.
class Mod2Mesh {
public:
    // Reads the file; false after a message when it cannot be opened or is not a valid mesh.
    bool loadFile(std::string_view path);
    // Reads a whole file held in memory into this empty mesh; path names it in messages. On false the
    // mesh holds what was read so far and must not be used.
    bool readStream(std::span<const std::uint8_t> bytes, std::string_view path);
    // The same from a reader, in memory or over a file read in pieces.
    bool readStream(ByteReader& in, std::string_view path);

    // Adds every non-zero texture number of the points to the table.
    void registerTextures(TextureTable& textures) const;

    std::vector<Mod2Submesh> submeshes;
    std::array<std::optional<std::string>, 4> trailerTexts;
    std::int32_t trailerValue = 0;
};
