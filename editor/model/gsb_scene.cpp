/*
 * Turns the bytes of a scene into a tree of nodes, then places the meshes that the tree names.
 * GsbReader reads strictly in order, since each field starts where the last one ended, and
 * recurses through readNodes and readNode; a failure shows one warning and ends the whole read
 * with false. loadMeshes is a separate second step on the filled tree: loadNode multiplies the
 * matrices down from the roots, while MeshFiles shares one mesh among the nodes that name the same
 * file.
 */
#include "editor/model/gsb_scene.h"

#include "editor/model/binary_text.h"
#include "editor/model/damaged_file.h"
#include "editor/model/diagnostics.h"
#include "editor/model/mod2_mesh.h"
#include "editor/model/path_helpers.h"
#include "editor/model/placed_mesh.h"
#include "editor/model/show_warning.h"
#include "platform/win/file_system.h"
#include "platform/win/native_path.h"

#include <cstring>
#include <unordered_map>

namespace {

constexpr std::string_view signature = "Basis";
constexpr std::int32_t nodeTag = 20;
constexpr std::int32_t dataBlockTag = 37;
constexpr float translationUnit = 1000.0f;

// Smallest encodings, to check counts against the bytes left before allocating for them: a node
// with absent texts, no data block, no children and no named values.
constexpr std::size_t minNodeBytes = 20 + 8 + 64 + 12 + 4 + 8 + 64 + 8 + 64 + 8 + 4 + 4 + 4 + 4 + 4;
// An absent text costs only its 4-byte length and the value takes 4 more, so 100 bytes left allow
// a count of at most 12.
constexpr std::size_t minNamedValueBytes = 8;

// Holds path_ as a view only, so the text behind it must outlive the reader; readStream uses the
// reader within a single call.
class GsbReader {
public:
    GsbReader(std::span<const std::uint8_t> bytes, std::string_view path) : in_(bytes), path_(path) {}

    bool readScene(GsbScene& scene) {
        std::uint32_t length;
        if (!in_.readU32(length))
            return damaged();
        // Checked before the text is read, so a wrong length is reported as a missing signature,
        // not as damage, and the read below always fits its 5-byte buffer.
        if (length != signature.size()) {
            showWarning("Basis nicht gefunden!\n");
            return false;
        }
        char text[signature.size()];
        if (!in_.readBytes(text, sizeof text))
            return damaged();
        if (std::string_view(text, sizeof text) != signature) {
            showWarning("Basis nicht gefunden!\n");
            return false;
        }
        if (!readNodes(scene.nodes, 1))
            return false;
        std::int32_t separator[2];
        if (!in_.readI32(separator[0]) || !in_.readI32(separator[1]))
            return damaged();
        // Both words are compared before the refusal below, so each one that is not zero gets its
        // own diagnostic line.
        for (std::int32_t word : separator)
            checkInteger(word, 0);
        if (separator[0] != 0 || separator[1] != 0) {
            showWarning("Parse GSB: Fehler 1!\n");
            return false;
        }
        // The scene name comes last. Bytes after it are neither read nor reported.
        if (!readText(in_, scene.sceneName))
            return damaged();
        return true;
    }

private:
    bool damaged() {
        warnDamagedFile(path_);
        return false;
    }

    // A count, then that many nodes. Each node is made when the file reaches it, so memory follows
    // what the file holds rather than what its counts claim (nested counts each claim the rest).
    bool readNodes(GrowableArray<std::unique_ptr<GsbNode>>& nodes, int depth) {
        std::int32_t count;
        // A node takes at least 280 bytes, so 1000 bytes left allow a count of at most 3. The
        // depth limit bounds the recursion: readNode asks for children at depth + 1, so a node on
        // level 256 passes with a count of 0 and fails with 1.
        if (!in_.readI32(count) || !in_.canHold(count, minNodeBytes) ||
            (count > 0 && depth > GsbScene::maxNodeDepth))
            return damaged();
        // The node joins the list before it is read, so a failure inside it leaves the part
        // already read in the tree.
        for (std::int32_t i = 0; i < count; ++i)
            if (!readNode(*nodes[nodes.append(std::make_unique<GsbNode>())], depth))
                return false;
        return true;
    }

    bool readNode(GsbNode& node, int depth) {
        std::int32_t tag;
        if (!in_.readI32(tag))
            return damaged();
        checkInteger(tag, nodeTag);
        // A wrong tag ends the read, unlike the check words further down, whose mismatches only
        // produce diagnostic lines.
        if (tag != nodeTag) {
            showWarning("Fehler 2!\n");
            return false;
        }
        // The || chain runs from left to right and stops at the first failed read, so the order of
        // its terms is the file's layout and must not change.
        if (!in_.readF32(node.valueA) || !in_.readF32(node.valueB) || !in_.readU32(node.valueC) ||
            !in_.readI32(node.switchD) || !checkWords(4, 4) || !readMatrix(node.matrix1) ||
            !in_.readU32(node.valueE))
            return damaged();
        // The two values are stored a second time in reverse order, B before A. The copies are
        // only compared; the node keeps the first ones.
        float valueB, valueA;
        std::int32_t switchCheck;
        if (!in_.readF32(valueB) || !in_.readF32(valueA) || !in_.readI32(switchCheck))
            return damaged();
        checkFloat(valueB, node.valueB);
        checkFloat(valueA, node.valueA);
        // A switchD other than 0 expects 6 here and 0 expects 3. A mismatch is reported, but
        // reading goes on.
        checkInteger(switchCheck, node.switchD != 0 ? 6 : 3);
        if (!checkWords(4, 4) || !readMatrix(node.localMatrix) || !checkWords(4, 4) ||
            !readMatrix(node.matrix3))
            return damaged();
        if (!readBlock(node))
            return false;
        if (!readText(in_, node.name))
            return damaged();
        // Written before the children are read, so the names appear with each parent ahead of its
        // subtree.
        writeDiagnostic("Name: " + node.name.value_or("(null)"));
        if (!readNodes(node.children, depth + 1))
            return false;
        if (!readText(in_, node.secondText))
            return damaged();
        if (!readNamedValues(node))
            return false;
        if (!readText(in_, node.meshName))
            return damaged();
        return true;
    }

    // Tag 37 is followed by 3256 bytes and one more integer. Tag 0 means no block and must be
    // followed by a second 0. Any other tag ends the read, because the length of what follows
    // would be unknown.
    bool readBlock(GsbNode& node) {
        std::int32_t tag;
        if (!in_.readI32(tag))
            return damaged();
        if (tag == dataBlockTag) {
            // Tested first so that a file cut off here does not cause the allocation.
            if (in_.remaining() < GsbNode::dataBlockBytes)
                return damaged();
            node.dataBlock = std::make_unique<std::array<std::uint8_t, GsbNode::dataBlockBytes>>();
            if (!in_.readBytes(node.dataBlock->data(), GsbNode::dataBlockBytes) ||
                !in_.readI32(node.blockValue))
                return damaged();
            return true;
        }
        if (tag != 0) {
            showWarning("Fehler 4A!\n");
            return false;
        }
        std::int32_t end;
        if (!in_.readI32(end))
            return damaged();
        checkInteger(end, 0);
        if (end != 0) {
            showWarning("Fehler 4B!\n");
            return false;
        }
        return true;
    }

    bool readNamedValues(GsbNode& node) {
        std::int32_t count;
        if (!in_.readI32(count) || !in_.canHold(count, minNamedValueBytes))
            return damaged();
        for (std::int32_t i = 0; i < count; ++i) {
            node.namedValues.append(std::make_unique<GsbNamedValue>());
            GsbNamedValue& named = *node.namedValues[node.namedValues.size() - 1];
            if (!readText(in_, named.text) || !in_.readI32(named.value))
                return damaged();
        }
        return true;
    }

    // Check words that are written as fixed values; false only when the file ends.
    bool checkWords(std::int32_t first, std::int32_t second) {
        std::int32_t a, b;
        if (!in_.readI32(a) || !in_.readI32(b))
            return false;
        checkInteger(a, first);
        checkInteger(b, second);
        return true;
    }

    // Stored column by column; the translation is in floats 4, 8 and 12.
    bool readMatrix(Matrix4& matrix) {
        // The eighth float, for example, has column 1 and row 3 and lands in m[3][1], the second
        // part of the translation.
        for (int column = 0; column < 4; ++column)
            for (int row = 0; row < 4; ++row)
                if (!in_.readF32(matrix.m[row][column]))
                    return false;
        return true;
    }

    ByteReader in_;
    std::string_view path_;
};

// The meshes of one scene by the file their names resolve to, each read once; a file that failed
// stays failed (its message was shown once).
class MeshFiles {
public:
    explicit MeshFiles(TextureTable& textures) : textures_(textures) {}

    std::shared_ptr<const Mod2Mesh> load(const std::string& meshName) {
        const std::string file = baseNameOf(meshName) + ".mod2";
        // try_emplace puts a null mesh under a new name before the file is read. If loading fails,
        // that null stays, and later requests get it back without another attempt or message.
        const auto [known, added] = meshes_.try_emplace(win::toNative(file));
        if (!added)
            return known->second;
        auto mesh = std::make_shared<Mod2Mesh>();
        if (!mesh->loadFile(file))
            return nullptr;
        // Runs once per file, since repeated requests have already returned above. It must come
        // before the mesh is stored, where it is held as const.
        mesh->registerTextures(textures_);
        known->second = std::move(mesh);
        return known->second;
    }

private:
    TextureTable& textures_;
    std::unordered_map<std::string, std::shared_ptr<const Mod2Mesh>> meshes_;
};

void loadNode(const GsbNode& node, const Matrix4& parent, MeshFiles& files,
              GrowableArray<PlacedMesh>& meshes) {
    // The translation lies in row 3, so the node's own transformation stands on the left and
    // applies before its parent's.
    const Matrix4 accumulated = node.localMatrix * parent;
    if (node.meshName && !node.meshName->empty()) {
        if (std::shared_ptr<const Mod2Mesh> mesh = files.load(*node.meshName)) {
            // Only this copy is scaled; the children receive the unscaled matrix. Otherwise a
            // parent offset of 2 would become 2000 here and 2,000,000 for a child without an
            // offset of its own.
            Matrix4 world = accumulated;
            for (int column = 0; column < 3; ++column)
                world.m[3][column] *= translationUnit;
            meshes.append({std::move(mesh), world});
        }
    }
    // Children are visited even when this node has no mesh or its mesh failed to load.
    for (const std::unique_ptr<GsbNode>& child : node.children)
        loadNode(*child, accumulated, files, meshes);
}

} // namespace

bool GsbScene::loadFile(std::string_view path) {
    const std::optional<win::Bytes> bytes = win::readFile(path);
    if (!bytes) {
        showWarning("Datei " + pathForMessage(path) + " kann nicht geöffnet werden!\n");
        return false;
    }
    return readStream(*bytes, path);
}

bool GsbScene::readStream(std::span<const std::uint8_t> bytes, std::string_view path) {
    return GsbReader(bytes, path).readScene(*this);
}

void GsbScene::loadMeshes(GrowableArray<PlacedMesh>& meshes, TextureTable& textures) const {
    // The cache lives for this one call, so a second call reads the mesh files again.
    MeshFiles files(textures);
    if (sceneName)
        if (std::shared_ptr<const Mod2Mesh> mesh = files.load(*sceneName))
            meshes.append({std::move(mesh), Matrix4::identity()});
    for (const std::unique_ptr<GsbNode>& node : nodes)
        loadNode(*node, Matrix4::identity(), files, meshes);
}
