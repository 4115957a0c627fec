/*
 * Writes GSB scenes to bytes, reads them back through GsbScene and compares nodes, diagnostics and
 * message boxes. RecordedOutput collects whatever is reported while it exists, so its place in a
 * test decides which step is observed. The first tests read whole, patched and cut-off streams in
 * memory. The GsbSceneMeshes tests add mesh files in a temporary folder and let loadMeshes place
 * them, which works from the nodes that the read before it has left in the scene.
 */
#include "editor/model/gsb_scene.h"
#include "editor/model/mod2_mesh.h"
#include "editor/model/placed_mesh.h"
#include "editor/model/texture_table.h"
#include "samples/model_file_writer.h"
#include "tests/support/recorded_output.h"
#include "tests/support/temp_dir.h"

#include "platform/win/file_system.h"
#include "platform/win/native_path.h"

#include <gtest/gtest.h>

namespace {

const std::string damagedMessage = "Datei fixture.gsb ist unvollständig oder beschädigt!\n";

GsbNodeData node(std::string name, std::string mesh, SceneMatrix local = sceneIdentity) {
    GsbNodeData n;
    n.name = std::move(name);
    n.meshName = std::move(mesh);
    n.localMatrix = local;
    return n;
}

// Two top-level nodes, one with a data block and a child, named values, and a scene name.
GsbFileData fullScene() {
    GsbNodeData parent = node("Oben", "C:\\Modelle\\oben.gsb", sceneTranslation(1, 2, 3));
    // With this tag the node is read back with dataBlock set, while Leer keeps the default tag and
    // has none.
    parent.blockTag = 37;
    parent.blockValue = 5;
    parent.switchD = 1;
    parent.valueA = 0.5f;
    parent.valueB = 2;
    parent.secondText = "zwei";
    parent.namedValues = {{"a", 1}, {"b", -2}};
    parent.children = {node("Kind", "kind", sceneTranslation(0, 0, 1))};
    GsbFileData file;
    file.nodes = {parent, node("Leer", "")};
    file.sceneName = "haus";
    return file;
}

// The name given here is the one that appears in damagedMessage, so the two must be changed
// together.
bool read(GsbScene& scene, const std::vector<std::uint8_t>& bytes) {
    return scene.readStream(bytes, "fixture.gsb");
}

TEST(GsbScene, ReadsNodesDepthFirst) {
    RecordedOutput output;
    GsbScene scene;
    ASSERT_TRUE(read(scene, writeGsb(fullScene())));
    EXPECT_TRUE(output.messages().empty());
    // Each name is reported as its node is read, which makes the order visible: the child Kind
    // comes before Leer, the second top-level node.
    EXPECT_EQ(output.diagnostics, (std::vector<std::string>{"Name: Oben", "Name: Kind", "Name: Leer"}));
    ASSERT_EQ(scene.nodes.size(), 2u);
    const GsbNode& parent = *scene.nodes[0];
    EXPECT_EQ(parent.name, "Oben");
    EXPECT_EQ(parent.secondText, "zwei");
    EXPECT_EQ(parent.meshName, "C:\\Modelle\\oben.gsb");
    EXPECT_TRUE(parent.dataBlock);
    EXPECT_EQ(parent.blockValue, 5);
    EXPECT_EQ(parent.switchD, 1);
    EXPECT_EQ(parent.valueA, 0.5f);
    // The translation sits in the last row of the matrix.
    EXPECT_EQ(parent.localMatrix.m[3], (std::array<float, 4>{1, 2, 3, 1}));
    ASSERT_EQ(parent.namedValues.size(), 2u);
    EXPECT_EQ(parent.namedValues[1]->text, "b");
    EXPECT_EQ(parent.namedValues[1]->value, -2);
    ASSERT_EQ(parent.children.size(), 1u);
    EXPECT_EQ(parent.children[0]->name, "Kind");
    EXPECT_FALSE(scene.nodes[1]->dataBlock);
    EXPECT_EQ(scene.sceneName, "haus");
}

// Reading stops at the first error, and the diagnostics show how far it got. A bad block tag is
// found before the node's name is reported, so Leer is missing. A bad child tag is found after the
// parent's name, and the line gives the value read, 21, and then the one expected, 20.
TEST(GsbScene, ChecksAndErrors) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        void (*change)(GsbFileData&);
        std::vector<std::string> messages;
        std::vector<std::string> diagnostics;
    };
    const Case cases[] = {
        {"block tag 5",
         [](GsbFileData& f) { f.nodes[1].blockTag = 5; },
         {"Fehler 4A!\n"},
         {"Name: Oben", "Name: Kind"}},
        {"child with tag 21",
         [](GsbFileData& f) { f.nodes[0].children[0].tag = 21; },
         {"Fehler 2!\n"},
         {"Name: Oben", "I: 21 S: 20"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GsbFileData file = fullScene();
        c.change(file);
        RecordedOutput output;
        GsbScene scene;
        EXPECT_FALSE(read(scene, writeGsb(file)));
        EXPECT_EQ(output.messageTexts(), c.messages);
        EXPECT_EQ(output.diagnostics, c.diagnostics);
    }
}

// Patches one 32-bit word of a written scene.
std::vector<std::uint8_t> patched(std::vector<std::uint8_t> bytes, std::size_t offset, std::uint32_t word) {
    // Writes the lowest byte first, as the file stores its words: 0x40000000 becomes 00 00 00 40,
    // the float 2.
    for (int i = 0; i < 4; ++i)
        bytes[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(word >> (8 * i));
    return bytes;
}

// Two kinds of check are told apart. A wrong check word, repeated value or switch check is noted
// in the diagnostics and the read still succeeds. A wrong block end, separator or signature ends
// it with a message.
TEST(GsbScene, FixedWordsAreChecked) {
    GsbFileData file;
    file.nodes = {node("A", "")};
    // The file holds this value twice. Patching the second copy to 2 gives the reported difference
    // of 1.
    file.nodes[0].valueB = 1;
    const std::vector<std::uint8_t> bytes = writeGsb(file);
    // Node: after the signature (9 bytes) and the node count (4).
    const std::size_t nodeStart = 13;
    struct Case {
        const char* name;
        std::size_t offset;
        std::uint32_t word;
        bool result;
        std::vector<std::string> diagnostics;
        std::vector<std::string> messages;
    };
    // The sum puts the block tag 252 bytes into the node, at offset 265 of the file. It has to
    // follow any change in the layout that writeGsb produces.
    const std::size_t blockTag = nodeStart + 20 + 8 + 64 + 12 + 4 + 8 + 64 + 8 + 64;
    const Case cases[] = {
        {"first check word", nodeStart + 20, 5, true, {"I: 5 S: 4", "Name: A"}, {}},
        {"value B repeated differently",
         nodeStart + 20 + 8 + 64 + 4,
         0x40000000,
         true,
         {"I: 2.000000 S: 1.000000 Diff: 1.000000e+00", "Name: A"},
         {}},
        {"switch check", nodeStart + 20 + 8 + 64 + 12, 6, true, {"I: 6 S: 3", "Name: A"}, {}},
        {"block end", blockTag + 4, 1, false, {"I: 1 S: 0"}, {"Fehler 4B!\n"}},
        {"separator", bytes.size() - 4 - 8, 1, false, {"Name: A", "I: 1 S: 0"}, {"Parse GSB: Fehler 1!\n"}},
        {"signature length", 0, 6, false, {}, {"Basis nicht gefunden!\n"}},
        {"signature bytes", 4, 0x69736162, false, {}, {"Basis nicht gefunden!\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedOutput output;
        GsbScene scene;
        EXPECT_EQ(read(scene, patched(bytes, c.offset, c.word)), c.result);
        EXPECT_EQ(output.diagnostics, c.diagnostics);
        EXPECT_EQ(output.messageTexts(), c.messages);
    }
}

// Cuts the file at each length from zero up to one byte short. Every cut must bring exactly one
// warning, so an error found deep in the nodes must not be reported again further up.
TEST(GsbScene, EveryTruncatedPrefixIsRejectedWithAWarning) {
    const std::vector<std::uint8_t> bytes = writeGsb(fullScene());
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE(length);
        RecordedOutput output;
        GsbScene scene;
        const std::vector<std::uint8_t> prefix(bytes.begin(),
                                               bytes.begin() + static_cast<std::ptrdiff_t>(length));
        // ASSERT ends the test at the first bad length and so avoids a report for each one after
        // it.
        ASSERT_FALSE(read(scene, prefix));
        ASSERT_EQ(output.messageTexts(), std::vector<std::string>{damagedMessage});
    }
}

// Counts that the rest of the file cannot hold must be refused with the same warning as a cut-off
// file. 0xFFFFFFFF stands for -1, as the counts are signed.
TEST(GsbScene, CountsBeyondTheFileAndDeepNestingAreRejected) {
    const std::vector<std::uint8_t> oneNode = writeGsb({node("A", "")}, "s");
    // Counted back from the end of the file, 28 bytes. The child count lies here and the count of
    // named values 8 bytes further on.
    const std::size_t nameEnd = oneNode.size() - 4 - 8 - 4 - 4 - 4 - 4; // child count follows the name "A"
    GsbNodeData deep = node("x", "");
    // Each pass wraps the chain in one more parent. Starting from one node, this gives
    // maxNodeDepth + 1 levels, one more than the limit.
    for (int i = 0; i < GsbScene::maxNodeDepth; ++i) {
        GsbNodeData parent = node("x", "");
        parent.children = {std::move(deep)};
        deep = std::move(parent);
    }
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    const Case cases[] = {
        {"nodes", patched(oneNode, 9, 0x7FFFFFFF)},
        {"negative nodes", patched(oneNode, 9, 0xFFFFFFFF)},
        {"children", patched(oneNode, nameEnd, 1000)},
        {"named values", patched(oneNode, nameEnd + 8, 0x10000000)},
        {"nested too deep", writeGsb({deep}, "")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordedOutput output;
        GsbScene scene;
        EXPECT_FALSE(read(scene, c.bytes));
        EXPECT_EQ(output.messageTexts(), std::vector<std::string>{damagedMessage});
    }
}

// Needs a mesh with at least one submesh and one placement, as writeMesh makes them.
Matrix4 firstPlacement(const PlacedMesh& placed) {
    return placed.placement(placed.mesh->submeshes[0].placements[0]);
}

// Mesh files are looked up in the current directory, so the fixture moves the whole process into
// its temporary folder. Tests using it must not share a process with others running at the same
// time.
class GsbSceneMeshes : public testing::Test {
protected:
    void SetUp() override {
        // Saved before the change, so that TearDown has a folder to return to even if the change
        // fails.
        previous_ = win::currentDirectory();
        ASSERT_TRUE(win::setCurrentDirectory(win::fromNative(dir_.path().string())));
    }
    // Runs before dir_ is destroyed, so the process has left the folder by then.
    void TearDown() override { win::setCurrentDirectory(previous_); }

    // A mesh with one point of the texture number and one identity placement.
    void writeMesh(const std::string& name, std::int32_t texture) {
        Mod2SubmeshData submesh;
        Mod2PointData p;
        p.kind = 2;
        // A different number per mesh lets a test tell from the texture table which meshes were
        // loaded, and in which order.
        p.texture = texture;
        submesh.points = {p};
        submesh.placements = {Mod2PlacementData{}};
        const std::vector<std::uint8_t> bytes = writeMod2(std::vector{submesh});
        dir_.write(name, std::string(bytes.begin(), bytes.end()));
    }

    TempDir dir_;
    std::string previous_;
};

// The main mesh is named by the scene name and stands at the origin. From a node's mesh name the
// folder and extension are dropped, so C:\Modelle\oben.gsb loads oben.mod2. Offsets add up along
// the tree and are multiplied by 1000: Oben at (1, 2, 3) gives 1000, 2000, 3000, and Kind, one
// further in z, gives 4000 there. Leer names no mesh and adds nothing.
TEST_F(GsbSceneMeshes, LoadsMainMeshThenNodesPlacedByTheirAccumulatedTranslation) {
    writeMesh("haus.mod2", 1);
    writeMesh("oben.mod2", 2);
    writeMesh("kind.mod2", 3);
    RecordedOutput output;
    GsbScene scene;
    ASSERT_TRUE(read(scene, writeGsb(fullScene())));
    GrowableArray<PlacedMesh> meshes(20);
    TextureTable textures;
    scene.loadMeshes(meshes, textures);
    EXPECT_TRUE(output.messages().empty());
    ASSERT_EQ(meshes.size(), 3u);
    EXPECT_EQ(firstPlacement(meshes[0]), Matrix4::identity());
    EXPECT_EQ(firstPlacement(meshes[1]).m[3], (std::array<float, 4>{1000, 2000, 3000, 1}));
    EXPECT_EQ(firstPlacement(meshes[2]).m[3], (std::array<float, 4>{1000, 2000, 4000, 1}));
    ASSERT_EQ(textures.size(), 3u);
    EXPECT_EQ(textures[2].id, 3);
}

// Oben's offset must still reach Kind, although Oben itself adds no entry.
TEST_F(GsbSceneMeshes, ANodeWithoutMeshStillPlacesItsChildren) {
    writeMesh("kind.mod2", 3);
    GsbFileData file = fullScene();
    file.nodes[0].meshName = "";
    file.sceneName = "";
    GsbScene scene;
    ASSERT_TRUE(read(scene, writeGsb(file)));
    // Created after the read, so the messages checked below come from loading the meshes alone.
    RecordedOutput output;
    GrowableArray<PlacedMesh> meshes(20);
    TextureTable textures;
    scene.loadMeshes(meshes, textures);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(firstPlacement(meshes[0]).m[3], (std::array<float, 4>{1000, 2000, 4000, 1}));
    // An empty scene name still names a main mesh, ".mod2", which is missing.
    EXPECT_EQ(output.messageTexts(), std::vector<std::string>{"Can't open .mod2!\n"});
}

// A mesh that cannot be opened gets one message and no entry. Its node still passes its offset on,
// and its children are loaded.
TEST_F(GsbSceneMeshes, MissingMeshesAreLeftOutAndTheirChildrenStillLoad) {
    writeMesh("kind.mod2", 3);
    GsbScene scene;
    ASSERT_TRUE(read(scene, writeGsb(fullScene())));
    RecordedOutput output;
    GrowableArray<PlacedMesh> meshes(20);
    TextureTable textures;
    scene.loadMeshes(meshes, textures);
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_EQ(output.messageTexts(),
              (std::vector<std::string>{"Can't open haus.mod2!\n", "Can't open oben.mod2!\n"}));
}

TEST_F(GsbSceneMeshes, AFailedReadSkipsTheMainMeshButLoadsTheNodesRead) {
    writeMesh("haus.mod2", 1);
    writeMesh("oben.mod2", 2);
    writeMesh("kind.mod2", 3);
    GsbFileData file = fullScene();
    // The damage sits in the second top-level node, so Oben and Kind have been read by then and
    // stay in the scene.
    file.nodes[1].blockTag = 5;
    RecordedOutput output;
    GsbScene scene;
    EXPECT_FALSE(read(scene, writeGsb(file)));
    GrowableArray<PlacedMesh> meshes(20);
    TextureTable textures;
    scene.loadMeshes(meshes, textures);
    EXPECT_EQ(meshes.size(), 2u); // oben and kind; no main mesh
}

TEST_F(GsbSceneMeshes, AMeshNamedByManyNodesIsReadOnceAndPlacedByEach) {
    writeMesh("rad.mod2", 4);
    GsbFileData file;
    for (int i = 0; i < 3; ++i)
        file.nodes.push_back(node("R", i == 1 ? "C:\\Teile\\RAD.mod2" : "rad", sceneTranslation(i, 0, 0)));
    file.nodes[2].children = {node("Fehlt", "fehlt"), node("Fehlt", "fehlt")};
    file.sceneName = "rad";
    GsbScene scene;
    ASSERT_TRUE(read(scene, writeGsb(file)));
    RecordedOutput output;
    GrowableArray<PlacedMesh> meshes(20);
    TextureTable textures;
    scene.loadMeshes(meshes, textures);
    ASSERT_EQ(meshes.size(), 4u);
    for (const PlacedMesh& placed : meshes)
        EXPECT_EQ(placed.mesh, meshes[0].mesh);
    EXPECT_EQ(meshes[0].mesh.use_count(), 4); // held by the four placements alone
    // Entry 0 is the main mesh, so entry i belongs to node i - 1 and lies at x = 0, 1000 and 2000.
    for (std::size_t i = 1; i < 4; ++i)
        EXPECT_EQ(firstPlacement(meshes[i]).m[3], (std::array<float, 4>{1000.0f * (i - 1), 0, 0, 1}));
    EXPECT_EQ(textures.size(), 1u);
    // A missing file is tried once.
    EXPECT_EQ(output.messageTexts(), std::vector<std::string>{"Can't open fehlt.mod2!\n"});
}

// A file that cannot be opened has its own message, different from the one for a damaged file.
TEST_F(GsbSceneMeshes, LoadFileReportsAMissingFile) {
    RecordedOutput output;
    GsbScene scene;
    EXPECT_FALSE(scene.loadFile("fehlt.gsb"));
    EXPECT_EQ(output.messageTexts(),
              std::vector<std::string>{"Datei fehlt.gsb kann nicht geöffnet werden!\n"});
}

} // namespace
