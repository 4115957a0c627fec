/*
 * Opens small model folders through ModelState and checks what an open leaves behind: paths,
 * meshes, the texture table, the combo box, the picture name and the messages. The fixture writes
 * one model into a temporary folder before a test runs; the test may then change or delete files,
 * sets a path through open() and reads the public fields of the model. An open moves the process
 * into the model's folder, and that current directory is shared by the whole process, so the
 * fixture saves it first and restores it afterwards. Tests that check messages create their
 * RecordedOutput before the open.
 */
#include "editor/model_state.h"
#include "samples/model_file_writer.h"
#include "tests/support/recorded_output.h"
#include "tests/support/temp_dir.h"

#include "platform/win/file_system.h"
#include "platform/win/native_path.h"

#include <gtest/gtest.h>

namespace {

// Compared as a whole string, so the spelling and the blank before the closing quote count.
const std::string scriptError = "Fehler beim lesen von \"InstSkript.txt \"";

// One submesh with one point and one placement is enough to bring a single texture number into the
// table.
std::string meshBytes(std::int32_t texture) {
    Mod2SubmeshData submesh;
    Mod2PointData p;
    p.kind = 2;
    p.texture = texture;
    submesh.points = {p};
    submesh.placements = {Mod2PlacementData{}};
    const std::vector<std::uint8_t> bytes = writeMod2(std::vector{submesh});
    return {bytes.begin(), bytes.end()};
}

// The names dach and haus match the two .mod2 files the fixture writes, which is why opening this
// scene gives two meshes.
std::string sceneBytes() {
    GsbNodeData node;
    node.name = "Dach";
    node.meshName = "dach";
    const std::vector<std::uint8_t> bytes = writeGsb({node}, "haus");
    return {bytes.begin(), bytes.end()};
}

// A model folder "Modelle/Haus" with a scene, two meshes, a body file and an install script.
class ModelOpen : public testing::Test {
protected:
    void SetUp() override {
        // Has to be read before the first open, because the open changes the current directory.
        previous_ = win::currentDirectory();
        dir_.write("Modelle/Haus/Haus.gsb", sceneBytes());
        dir_.write("Modelle/Haus/haus.mod2", meshBytes(3));
        dir_.write("Modelle/Haus/dach.mod2", meshBytes(4));
        // The script describes texture 3 only. Its name(0003) shows up in the tests as the file
        // 0003.dds and its opacity(1) as transparency 2.
        dir_.write("Modelle/Haus/InstSkript.txt",
                   "Texturskript {\n{ 3 >> Textur{ id(3) name(0003) opacity(1) } }\n}\n");
        // Section 9 occurs in neither the script nor a mesh, so it shows that the body file can
        // add an entry. Only section 4 names a file of its own.
        writeBody(
            "[Textur3]\nEdit=Zaun\n[Textur4]\nEdit=Dach\nFile=Bilder\\dach.bmp\n[Textur9]\nEdit=Wand\n");
    }
    // GoogleTest runs this before the fixture's members are destroyed, so the process has left the
    // temporary folder by the time dir_ goes.
    void TearDown() override { win::setCurrentDirectory(previous_); }

    void writeBody(const std::string& text) { dir_.write("Modelle/Haus/Haus.body", text); }
    std::string folder() const { return win::fromNative((dir_.path() / "Modelle" / "Haus").string()); }

    // openedPath is the input of openModel(), so it is set first. Some tests call this several
    // times on the same model.
    void open(const std::string& path) {
        model.openedPath = path;
        model.openModel();
    }

    TempDir dir_;
    std::string previous_;
    ModelState model;
};

TEST_F(ModelOpen, BodyFileLeadsToTheSceneOfTheSameName) {
    RecordedOutput output;
    int rebuilds = 0;
    model.rebuildPreview = [&rebuilds] { ++rebuilds; };
    // The file on disk is Haus.body. The derived paths keep the spelling that was opened and
    // change only the extension, giving HAUS.gsb, while the files are still found under their real
    // names.
    open(folder() + "\\HAUS.BODY");
    EXPECT_TRUE(output.messages().empty());
    EXPECT_EQ(model.bodyPath, folder() + "\\HAUS.BODY");
    EXPECT_EQ(model.modelPath, folder() + "\\HAUS.gsb");
    EXPECT_EQ(model.modelDirectory, folder());
    EXPECT_EQ(win::currentDirectory(), win::fromNative((dir_.path() / "Modelle" / "Haus").string()));
    EXPECT_EQ(model.caption, "Lackora: HAUS");
    EXPECT_EQ(model.meshes.size(), 2u);
    // Script entry first, then the meshes' numbers, then the body file's new section.
    std::vector<std::int32_t> ids;
    for (const TextureEntry& entry : model.textures)
        ids.push_back(entry.id);
    EXPECT_EQ(ids, (std::vector<std::int32_t>{3, 4, 9}));
    EXPECT_EQ(model.textures[0].file, "0003.dds");
    EXPECT_EQ(model.textures[0].transparency, 2);
    EXPECT_EQ(model.textureCombo.items(), (std::vector<std::string>{"Dach", "Wand", "Zaun"}));
    EXPECT_EQ(model.textureCombo.current(), 0);
    EXPECT_TRUE(model.textureCombo.enabled);
    EXPECT_TRUE(model.findTextureEnabled);
    // This is an index into the table, not into the combo box: Dach is item 0 in the sorted list,
    // but its texture 4 is at index 1 of 3, 4, 9.
    EXPECT_EQ(model.selectedTexture, 1);
    EXPECT_EQ(model.pictureName, "dach.bmp");
    EXPECT_EQ(model.hintText, "Drehen mit Cursortasten");
    EXPECT_EQ(rebuilds, 1);
}

TEST_F(ModelOpen, TheExtensionChoosesWhatIsLoaded) {
    struct Case {
        const char* file;
        const char* modelFile;
        const char* bodyFile;
        std::size_t meshes;
    };
    // A scene brings both meshes, a .mod2 only itself and a .txt none. The mixed case in GSB and
    // MoD2 shows that the extension is compared without regard to case.
    const Case cases[] = {
        {"haus.GSB", "haus.GSB", "haus.body", 2},
        {"haus.MoD2", "haus.MoD2", "haus.body", 1},
        {"Haus.txt", "Haus.txt", "Haus.body", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        RecordedOutput output;
        // The model is reused from case to case, so the falling counts 2, 1, 0 would expose meshes
        // left over from the previous open.
        open(folder() + "\\" + c.file);
        EXPECT_EQ(model.modelPath, folder() + "\\" + c.modelFile);
        EXPECT_EQ(model.bodyPath, folder() + "\\" + c.bodyFile);
        EXPECT_EQ(model.meshes.size(), c.meshes);
        EXPECT_EQ(model.textureCombo.count(), 3); // the body file is read in every case
        EXPECT_TRUE(output.messages().empty());
    }
}

TEST_F(ModelOpen, ABareFileNameUsesTheCurrentDirectory) {
    ASSERT_TRUE(win::setCurrentDirectory(folder()));
    open("Haus.body");
    // With a dot as the folder, joined paths stay valid relative to the current directory, as the
    // next check of the .dds name shows.
    EXPECT_EQ(model.modelDirectory, ".");
    EXPECT_EQ(model.meshes.size(), 2u);
    EXPECT_EQ(ddsFileName(model.modelDirectory, 3), ".\\0003.dds");
}

// The model's files come from its own folder, never from the folder that was current before, which
// here holds another model. A folder unpacked from an old archive keeps its Windows-1252 name.
TEST_F(ModelOpen, TheModelsFilesComeFromItsFolderOnly) {
    // The numbers 7 and 8 occur only in this folder, so either of them among the ids would show
    // that a file was taken from the wrong place.
    dir_.write("Anderes/InstSkript.txt", "Texturskript {\n{ 7 >> Textur{ id(7) name(0007) } }\n}\n");
    dir_.write("Anderes/haus.mod2", meshBytes(8));
    dir_.write("Anderes/dach.mod2", meshBytes(8));
    // The single byte E4 is the a-umlaut in Windows-1252, and the folder gets exactly this byte in
    // its name.
    const std::string old = "Modell\xE4";
    dir_.write(old + "/Haus.gsb", sceneBytes());
    dir_.write(old + "/haus.mod2", meshBytes(3));
    dir_.write(old + "/dach.mod2", meshBytes(4));
    dir_.write(old + "/InstSkript.txt", "Texturskript {\n{ 3 >> Textur{ id(3) name(0003) } }\n}\n");
    dir_.write(old + "/Haus.body", "[Textur9]\nEdit=Wand\n");
    const std::string root = win::fromNative(dir_.path().string());
    struct Case {
        std::string opened;
        std::vector<std::int32_t> ids;
        std::size_t meshes;
        bool scriptError;
    } cases[] = {
        {root + "\\" + old + "\\Haus.body", {3, 4, 9}, 2, false},
        {root + "\\modell\xE4\\haus.gsb", {3, 4, 9}, 2, false},
        {root + "\\fehlt\\Haus.body", {}, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened);
        // Set again for each case, because the previous open may have moved the process out of
        // Anderes.
        ASSERT_TRUE(win::setCurrentDirectory(root + "\\Anderes"));
        RecordedOutput output;
        open(c.opened);
        std::vector<std::int32_t> ids;
        for (const TextureEntry& entry : model.textures)
            ids.push_back(entry.id);
        EXPECT_EQ(ids, c.ids);
        EXPECT_EQ(model.meshes.size(), c.meshes);
        const std::vector<std::string> texts = output.messageTexts();
        // Counts this one text, so other messages do not disturb the check. The bare name is the
        // constant at the top, c.scriptError the flag of the case.
        EXPECT_EQ(std::ranges::count(texts, scriptError), c.scriptError ? 1 : 0);
    }
}

TEST_F(ModelOpen, MissingScriptIsReportedAndTheOpenGoesOn) {
    std::filesystem::remove(dir_.path() / "Modelle" / "Haus" / "InstSkript.txt");
    RecordedOutput output;
    open(folder() + "\\Haus.body");
    // An assertion that stops the test, because the lines below index both messages.
    ASSERT_EQ(output.messages().size(), 2u);
    EXPECT_EQ(output.messages()[0].text, "Datei instskript.txt kann nicht geoeffnet werden!");
    EXPECT_EQ(output.messages()[1].text, scriptError);
    EXPECT_EQ(output.messages()[1].caption, "Lackora");
    EXPECT_EQ(output.messages()[1].style, ui::MB_OK | ui::MB_ICONHAND);
    EXPECT_EQ(model.meshes.size(), 2u);
    EXPECT_EQ(model.textureCombo.count(), 3);
}

TEST_F(ModelOpen, ScriptErrorKeepsTheEntriesReadBeforeIt) {
    // The entry for 3 is complete; reading fails in the one for 5, at farbe(1).
    dir_.write("Modelle/Haus/InstSkript.txt",
               "Texturskript {\n{ 3 >> Textur{ id(3) opacity(1) } }\n{ 5 >> Textur{ id(5) farbe(1) } }\n}\n");
    RecordedOutput output;
    open(folder() + "\\Haus.body");
    EXPECT_EQ(output.messageTexts(), std::vector<std::string>{scriptError});
    // Texture 3 is also in a mesh, so the id alone would prove little. Transparency 2 shows that
    // the script's entry survived the error.
    EXPECT_EQ(model.textures[0].id, 3);
    EXPECT_EQ(model.textures[0].transparency, 2);
}

TEST_F(ModelOpen, SelectionAndEnablingFollowTheEditableTextures) {
    struct Case {
        const char* name;
        const char* body;
        std::vector<std::string> items;
        bool comboEnabled;
        int selected; // index into the table
    };
    // The combo box is enabled only when there is a choice, so a single item leaves it disabled
    // yet selected. In the fourth case the section is 4, but the leading 3 of the text selects
    // texture 3, at index 0.
    const Case cases[] = {
        {"one editable texture", "[Textur4]\nEdit=Dach\n", {"Dach"}, false, 1},
        {"none editable", "[Textur4]\nMinFilter=punkt\n", {}, false, -1},
        {"no body file", nullptr, {}, false, -1},
        {"a leading number selects by number", "[Textur4]\nEdit=3 Dach\n", {"3 Dach"}, false, 0},
        {"sorting ignores case", "[Textur3]\nEdit=dach\n[Textur4]\nEdit=Boden\n", {"Boden", "dach"}, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A null body stands for a deleted file; the next case writes it again.
        if (c.body)
            writeBody(c.body);
        else
            std::filesystem::remove(dir_.path() / "Modelle" / "Haus" / "Haus.body");
        open(folder() + "\\Haus.body");
        EXPECT_EQ(model.textureCombo.items(), c.items);
        EXPECT_EQ(model.textureCombo.enabled, c.comboEnabled);
        EXPECT_EQ(model.selectedTexture, c.selected);
        EXPECT_TRUE(model.findTextureEnabled); // the table holds 3 and 4 from the script and the meshes
        if (c.selected < 0) {
            EXPECT_EQ(model.pictureName, "");
        }
    }
}

TEST_F(ModelOpen, FindTextureNeedsMoreThanOneEntry) {
    // Script, mesh and body file all speak of texture 3, and the three sources must end up in one
    // entry.
    dir_.write("Modelle/Haus/Einzel.mod2", meshBytes(3));
    dir_.write("Modelle/Haus/Einzel.body", "[Textur3]\nEdit=Zaun\n");
    open(folder() + "\\Einzel.mod2");
    EXPECT_EQ(model.textures.size(), 1u);
    EXPECT_FALSE(model.findTextureEnabled);
    EXPECT_FALSE(model.textureCombo.enabled);
    EXPECT_EQ(model.selectedTexture, 0);
}

TEST_F(ModelOpen, ASecondOpenReplacesEverything) {
    open(folder() + "\\Haus.body");
    // An edit in the table that the second open has to discard.
    model.textures[1].file = "Bilder\\neu.png";
    dir_.write("Modelle/Zaun/Zaun.mod2", meshBytes(7));
    // An empty script adds no entry, so the one expected entry comes from texture 7 of the mesh,
    // and with no file named for it the picture name stays empty.
    dir_.write("Modelle/Zaun/InstSkript.txt", "");
    dir_.write("Modelle/Zaun/Zaun.body", "[Textur7]\nEdit=Latten\n");
    open(win::fromNative((dir_.path() / "Modelle" / "Zaun" / "Zaun.mod2").string()));
    EXPECT_EQ(model.meshes.size(), 1u);
    EXPECT_EQ(model.textures.size(), 1u);
    EXPECT_EQ(model.textureCombo.items(), std::vector<std::string>{"Latten"});
    EXPECT_EQ(model.selectedTexture, 0);
    EXPECT_EQ(model.pictureName, "");
}

TEST_F(ModelOpen, SelectTextureFollowsTheComboBox) {
    open(folder() + "\\Haus.body");
    // Item 2 of Dach, Wand, Zaun is texture 3 at table index 0. The body file gives it no picture,
    // so the name comes from the script.
    model.textureCombo.setCurrent(2); // Zaun
    model.selectTexture();
    EXPECT_EQ(model.selectedTexture, 0);
    EXPECT_EQ(model.pictureName, "0003.dds");
    model.textureCombo.setCurrent(-1);
    model.selectTexture();
    EXPECT_EQ(model.selectedTexture, -1);
    EXPECT_EQ(model.pictureName, "");
}

} // namespace
