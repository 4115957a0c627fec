/*
 * Turns plain structs into the bytes of the two file formats. A caller fills a Mod2FileData or
 * GsbFileData and passes it to writeMod2 or writeGsb, which walks it from the top down, each part
 * appending to one shared LittleEndianWriter. The order of the write calls is the file layout, so
 * moving a call changes the format. Lists are written after their count, and values go out as
 * given, with no check of kinds or indices.
 */
#pragma once
#include "samples/little_endian_writer.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Describes .mod2 and .gsb files field by field and writes them; used by the sample generator, the
// tests and the benchmarks.

struct Mod2PointData {
    // Selects which of the fields below are written: uv and texture for 2 and 4, tags for 3 and 4,
    // and for 0 just position and colour.
    std::int32_t kind = 0; // 0, 2, 3 or 4
    std::array<float, 3> position{};
    std::array<std::uint8_t, 3> colour{255, 255, 255};
    std::array<float, 2> uv{};
    std::int32_t texture = 0;
    std::vector<std::array<std::uint8_t, 4>> tags; // kinds 3 and 4
};

// The defaults are no translation and identity rows, so an empty initialiser leaves the submesh
// where its points are. Takes 72 bytes in the file: 12 floats and 6 words.
struct Mod2PlacementData {
    std::array<float, 3> translation{};
    std::array<std::array<float, 3>, 3> rows{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
    std::uint32_t flags = 0;
    std::int32_t colourSwitch = 0;
    std::uint32_t word2 = 0, word3 = 0;
    std::int32_t cullSide = 0;
    std::uint32_t word5 = 0;
};

struct Mod2SubmeshData {
    std::vector<Mod2PointData> points;
    // The stored count is that of the indices, not the triangles: a quad of two triangles gives 6.
    // The sample model numbers its points from 1.
    std::vector<std::int32_t> triangleIndices; // written with its count as stored
    std::vector<std::int32_t> pointIndices;
    std::vector<std::int32_t> lineIndices;
    std::vector<std::vector<std::int32_t>> polygons;
    std::vector<Mod2PlacementData> placements;
};

struct Mod2FileData {
    std::uint8_t version = 18;
    std::vector<Mod2SubmeshData> submeshes;
    std::int32_t endMarker = 0;
    std::array<std::string, 4> trailerTexts;
    std::int32_t trailerValue = 0;
};

// The size depends on the kind: 19 bytes for kind 0, 31 for kind 2, and with one tag 28 for kind 3
// and 55 for kind 4.
inline void writeMod2Point(LittleEndianWriter& out, const Mod2PointData& point) {
    out.i32(point.kind);
    // Writes the colour as well as the position, 15 bytes in all.
    const auto position = [&] {
        for (float v : point.position)
            out.f32(v);
        for (std::uint8_t c : point.colour)
            out.u8(c);
    };
    position();
    if (point.kind == 3 || point.kind == 4) {
        // The 255 byte and the count are written even when there are no tags.
        out.u8(255).i32(static_cast<std::int32_t>(point.tags.size()));
        for (const auto& tag : point.tags)
            out.raw(tag.data(), tag.size());
    }
    // Kind 4 holds the same position and colour a second time, after the tags.
    if (point.kind == 4)
        position();
    if (point.kind == 2 || point.kind == 4)
        out.f32(point.uv[0]).f32(point.uv[1]).i32(point.texture);
}

inline void writeMod2Placement(LittleEndianWriter& out, const Mod2PlacementData& placement) {
    for (float v : placement.translation)
        out.f32(v);
    for (const auto& row : placement.rows)
        for (float v : row)
            out.f32(v);
    out.u32(placement.flags).i32(placement.colourSwitch).u32(placement.word2).u32(placement.word3);
    out.i32(placement.cullSide).u32(placement.word5);
}

inline void writeMod2Submesh(LittleEndianWriter& out, const Mod2SubmeshData& submesh) {
    out.i32(static_cast<std::int32_t>(submesh.points.size()));
    for (const Mod2PointData& point : submesh.points)
        writeMod2Point(out, point);
    // The order of this list is the order in the file; an empty list still writes its count of 0.
    for (const auto* list : {&submesh.triangleIndices, &submesh.pointIndices, &submesh.lineIndices}) {
        out.i32(static_cast<std::int32_t>(list->size()));
        for (std::int32_t index : *list)
            out.i32(index);
    }
    // Two zero words stand between the index lists and the polygons in every submesh.
    out.i32(0).i32(0);
    out.i32(static_cast<std::int32_t>(submesh.polygons.size()));
    for (const auto& polygon : submesh.polygons) {
        out.i32(static_cast<std::int32_t>(polygon.size()));
        for (std::int32_t index : polygon)
            out.i32(index);
    }
    out.i32(static_cast<std::int32_t>(submesh.placements.size()));
    for (const Mod2PlacementData& placement : submesh.placements)
        writeMod2Placement(out, placement);
}

// With no submeshes and empty texts the result is 29 bytes: 1 for the version, 4 each for the
// count, end marker and trailer value, and 16 for four text lengths.
inline std::vector<std::uint8_t> writeMod2(const Mod2FileData& file) {
    LittleEndianWriter out;
    out.u8(file.version).i32(static_cast<std::int32_t>(file.submeshes.size()));
    for (const Mod2SubmeshData& submesh : file.submeshes)
        writeMod2Submesh(out, submesh);
    out.i32(file.endMarker);
    for (const std::string& text : file.trailerTexts)
        out.text(text);
    out.i32(file.trailerValue);
    return out.bytes();
}

// A 4x4 matrix as rows; stored in the scene file column by column.
using SceneMatrix = std::array<std::array<float, 4>, 4>;
constexpr SceneMatrix sceneIdentity{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

inline SceneMatrix sceneTranslation(float x, float y, float z) {
    SceneMatrix m = sceneIdentity;
    // The translation sits in the fourth row, the layout for row vectors multiplied from the left.
    m[3] = {x, y, z, 1};
    return m;
}

// Children are held by value, so a node owns its whole subtree, and changing a node after it was
// copied into a parent does not reach that copy.
struct GsbNodeData {
    std::int32_t tag = 20;
    float valueA = 0, valueB = 0;
    std::uint32_t valueC = 0;
    std::int32_t switchD = 0;
    SceneMatrix matrix1 = sceneIdentity;
    std::uint32_t valueE = 0;
    SceneMatrix localMatrix = sceneIdentity;
    SceneMatrix matrix3 = sceneIdentity;
    std::int32_t blockTag = 0; // 37: a data block follows
    std::int32_t blockValue = 0;
    std::string name;
    std::vector<GsbNodeData> children;
    std::string secondText;
    std::vector<std::pair<std::string, std::int32_t>> namedValues;
    std::string meshName;
};

struct GsbFileData {
    std::vector<GsbNodeData> nodes;
    std::string sceneName;
};

// sceneTranslation(5, 6, 7) is written as 1 0 0 5, 0 1 0 6, 0 0 1 7, 0 0 0 1.
inline void writeSceneMatrix(LittleEndianWriter& out, const SceneMatrix& m) {
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row)
            out.f32(m[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)]);
}

// Recursive: each child is written complete, with its own children, between the parent's child
// count and the parent's second text.
inline void writeGsbNode(LittleEndianWriter& out, const GsbNodeData& node) {
    out.i32(node.tag).f32(node.valueA).f32(node.valueB).u32(node.valueC).i32(node.switchD).i32(4).i32(4);
    writeSceneMatrix(out, node.matrix1);
    // valueA and valueB appear again here in swapped order, and switchD returns as 6 when set or 3
    // when zero. A pair of 4s comes before each of the three matrices.
    out.u32(node.valueE).f32(node.valueB).f32(node.valueA).i32(node.switchD != 0 ? 6 : 3).i32(4).i32(4);
    writeSceneMatrix(out, node.localMatrix);
    out.i32(4).i32(4);
    writeSceneMatrix(out, node.matrix3);
    out.i32(node.blockTag);
    // Tag 37 is followed by 3256 zero bytes and blockValue; any other tag is followed by one zero
    // word, and blockValue is dropped.
    if (node.blockTag == 37) {
        const std::vector<std::uint8_t> block(3256, 0);
        out.raw(block.data(), block.size()).i32(node.blockValue);
    } else {
        out.i32(0);
    }
    out.text(node.name).i32(static_cast<std::int32_t>(node.children.size()));
    for (const GsbNodeData& child : node.children)
        writeGsbNode(out, child);
    out.text(node.secondText).i32(static_cast<std::int32_t>(node.namedValues.size()));
    for (const auto& [text, value] : node.namedValues)
        out.text(text).i32(value);
    out.text(node.meshName);
}

inline std::vector<std::uint8_t> writeGsb(const GsbFileData& file) {
    LittleEndianWriter out;
    // The opening text takes 9 bytes: its length 5, then five letters.
    out.text("Basis").i32(static_cast<std::int32_t>(file.nodes.size()));
    for (const GsbNodeData& node : file.nodes)
        writeGsbNode(out, node);
    out.i32(0).i32(0).text(file.sceneName);
    return out.bytes();
}

// Shorthand for tests and samples that need only submeshes: version, end marker and trailer keep
// their defaults.
inline std::vector<std::uint8_t> writeMod2(std::vector<Mod2SubmeshData> submeshes) {
    Mod2FileData file;
    file.submeshes = std::move(submeshes);
    return writeMod2(file);
}

inline std::vector<std::uint8_t> writeGsb(std::vector<GsbNodeData> nodes, std::string sceneName) {
    GsbFileData file;
    file.nodes = std::move(nodes);
    file.sceneName = std::move(sceneName);
    return writeGsb(file);
}
