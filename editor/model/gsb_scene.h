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

class TextureTable;
struct PlacedMesh;

struct GsbNamedValue {
    std::optional<std::string> text;
    std::int32_t value = 0;
};

// One node of a scene's tree; only the mesh name, the local matrix and the children are used.
struct GsbNode {
    static constexpr std::size_t dataBlockBytes = 3256;

    std::optional<std::string> name;
    std::optional<std::string> secondText;
    std::optional<std::string> meshName; // absent or empty: the node has no mesh
    std::unique_ptr<std::array<std::uint8_t, dataBlockBytes>> dataBlock;
    std::int32_t blockValue = 0;
    float valueB = 0;
    std::uint32_t valueC = 0;
    float valueA = 0;
    std::uint32_t valueE = 0;
    std::int32_t switchD = 0;
    Matrix4 matrix1;
    Matrix4 localMatrix; // relative to the parent
    Matrix4 matrix3;
    GrowableArray<std::unique_ptr<GsbNode>> children{20};
    GrowableArray<std::unique_ptr<GsbNamedValue>> namedValues{20};
};

// One loaded .gsb scene: a main mesh and a tree of nodes that place further meshes.
class GsbScene {
public:
    // Nodes nest at most this deep; a deeper file is taken as damaged.
    static constexpr int maxNodeDepth = 256;

    // Reads the file; false after a message when it cannot be opened or read.
    bool loadFile(std::string_view path);
    // Reads a whole file held in memory into this empty scene; path names it in messages. Nodes are
    // made one at a time as the file reaches them. On false the scene keeps the nodes read so far,
    // the one that failed as far as it was read.
    bool readStream(std::span<const std::uint8_t> bytes, std::string_view path);

    // Appends the main mesh and then the nodes' meshes, depth first, to meshes, each placed by its
    // node's transformation (translation × 1000), and registers their textures. Each mesh file is
    // read once, however many nodes name it (names compared as the file system resolves them).
    void loadMeshes(GrowableArray<PlacedMesh>& meshes, TextureTable& textures) const;

    GrowableArray<std::unique_ptr<GsbNode>> nodes{20};
    std::optional<std::string> sceneName; // names the main mesh
};
