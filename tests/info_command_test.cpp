/*
 * Checks the JSON description of an opened model, first by calling writeModelInfo within the test
 * and then by running the lackora program and reading its output and exit status. The fixture's
 * tests write small model files into a temporary folder, open them and compare the parsed JSON.
 * Opening a model changes the current directory of the process, so the fixture puts it back after
 * each test. The program tests run in the build folder and use the sample model there.
 */
#include "editor/info_command.h"
#include "samples/model_file_writer.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include "platform/win/file_system.h"
#include "platform/win/native_path.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>

namespace {

using nlohmann::json;

// Runs the lackora program in the build folder with arguments (already quoted for the shell);
// standard error is dropped.
ProgramRun runLackora(const std::string& arguments) {
    return runInBuildFolder("bin/lackora " + arguments + " 2>/dev/null");
}

class InfoCommand : public testing::Test {
protected:
    // The directory is process-wide state that later tests would inherit. TearDown runs before the
    // members are destroyed, so the process has left the temporary folder by the time dir_ goes.
    void SetUp() override { previous_ = win::currentDirectory(); }
    void TearDown() override { win::setCurrentDirectory(previous_); }

    // The parser throws on text that is not one JSON document, which fails the calling test.
    json info(const std::string& nativePath) {
        std::ostringstream out;
        writeModelInfo(win::fromNative(nativePath), out);
        return json::parse(out.str());
    }

    TempDir dir_;
    std::string previous_;
};

TEST_F(InfoCommand, DescribesTheOpenedModel) {
    Mod2SubmeshData submesh;
    // Four points with three different texture numbers. The result lists 5 and 6: the repeated 5
    // appears once and 0 is left out.
    for (std::int32_t texture : {5, 0, 6, 5}) {
        Mod2PointData p;
        p.kind = 2;
        p.texture = texture;
        submesh.points.push_back(p);
    }
    // Three indices make one triangle. Of the two index lists, the one with four corners is
    // counted as a polygon and the one with two as a line.
    submesh.triangleIndices = {1, 2, 3};
    submesh.polygons = {{1, 2, 3, 4}, {1, 2}};
    Mod2PlacementData placement;
    placement.translation = {7, 8, 9};
    submesh.placements = {placement};
    // A submesh without placements, whose entry among the placement matrices is null.
    Mod2SubmeshData bare;
    const std::vector<std::uint8_t> mesh = writeMod2(std::vector{submesh, bare});
    dir_.write("M\u00e4use.mod2", std::string(mesh.begin(), mesh.end()));
    // The section number ties these values to texture 5. The umlaut is the single Windows-1252
    // byte FC here and has to arrive as UTF-8 in the JSON.
    dir_.write("M\u00e4use.body", "[Textur5]\nEdit=Gr\xfcn\nFile=bild.bmp\nTransFarbe=FF00FF\n");

    const json result = info((dir_.path() / "M\u00e4use.mod2").string());
    EXPECT_EQ(result["caption"], "Lackora: M\u00e4use");
    EXPECT_EQ(result["modelDirectory"], win::fromNative(dir_.path().string()));
    ASSERT_EQ(result["textures"].size(), 2u);
    const json& texture = result["textures"][0];
    EXPECT_EQ(texture["id"], 5);
    EXPECT_EQ(texture["file"], "bild.bmp");
    EXPECT_EQ(texture["editName"], "Gr\u00fcn");
    EXPECT_EQ(texture["transColour"], 0xFF00FF);
    EXPECT_EQ(texture["editable"], true);
    // The file name is the texture id filled up with zeros to four digits, in the model's folder.
    EXPECT_EQ(texture["ddsFile"], win::fromNative(dir_.path().string()) + "\\0005.dds");
    // Texture 6 has no section in the body file, so its names are null and not empty strings.
    EXPECT_TRUE(result["textures"][1]["file"].is_null());
    EXPECT_TRUE(result["textures"][1]["editName"].is_null());
    EXPECT_EQ(result["comboItems"], json::array({"Gr\u00fcn"}));
    EXPECT_EQ(result["comboEnabled"], false);
    EXPECT_EQ(result["findTextureEnabled"], true);
    EXPECT_EQ(result["selectedTexture"], 0);
    EXPECT_EQ(result["pictureName"], "bild.bmp");

    ASSERT_EQ(result["meshes"].size(), 1u);
    const json& submeshes = result["meshes"][0]["submeshes"];
    EXPECT_EQ(submeshes[0], json({{"points", 4},
                                  {"triangles", 1},
                                  {"pointPrimitives", 0},
                                  {"lines", 1},
                                  {"polygons", 1},
                                  {"placements", 1},
                                  {"textureNumbers", {5, 6}}}));
    const json& matrices = result["meshes"][0]["placementMatrices"];
    // The matrix is written row by row, with the translation 7, 8, 9 in the last row.
    EXPECT_EQ(matrices[0], json({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 7, 8, 9, 1}));
    EXPECT_TRUE(matrices[1].is_null());

    // No install script in the folder: the reader's warning, then the form's error box.
    ASSERT_EQ(result["messages"].size(), 2u);
    EXPECT_EQ(result["messages"][0]["caption"], "");
    EXPECT_EQ(result["messages"][1],
              json({{"caption", "Lackora"}, {"text", "Fehler beim lesen von \"InstSkript.txt \""}}));
    EXPECT_EQ(result["diagnostics"], json::array());
}

TEST_F(InfoCommand, RecordsDiagnosticsAndKeepsEveryFieldForAFileThatIsNoModel) {
    GsbNodeData node;
    node.name = "Kn\xf6tchen";
    node.tag = 20;
    const std::vector<std::uint8_t> scene = writeGsb({node}, "");
    dir_.write("s.gsb", std::string(scene.begin(), scene.end()));
    const json result = info((dir_.path() / "s.gsb").string());
    // The node's name, one Windows-1252 byte for the umlaut, is recorded as a diagnostic in UTF-8.
    EXPECT_EQ(result["diagnostics"], json::array({"Name: Kn\u00f6tchen"}));
    // The empty scene name still names a main mesh: ".mod2".
    EXPECT_EQ(result["meshes"], json::array());
    // A reader of the JSON can rely on each of these keys even when nothing was loaded; the
    // missing selection is then -1 and not an absent field.
    for (const char* key : {"caption", "openedPath", "modelPath", "bodyPath", "modelDirectory", "textures",
                            "comboItems", "comboEnabled", "findTextureEnabled", "selectedTexture",
                            "pictureName", "meshes", "messages", "diagnostics"})
        EXPECT_TRUE(result.contains(key)) << key;
    EXPECT_EQ(result["selectedTexture"], -1);
}

TEST_F(InfoCommand, MessagesWithBytesThatAreNoUtf8StillMakeJson) {
    // A drive-letter mesh name goes through the Wine prefix, whose name here is Windows-1252.
    const std::filesystem::path prefix = dir_.path() / "Pr\xe4" "fix";
    // The folder name above is written as two literals because a hex escape takes all hex digits
    // that follow: the f of "fix" would otherwise become part of the escape.
    std::filesystem::create_directories(prefix / "dosdevices");
    const char* previousPrefix = std::getenv("WINEPREFIX");
    // The value is copied before setenv, since the pointer from getenv may no longer be valid
    // afterwards.
    const std::string kept = previousPrefix ? previousPrefix : "";
    setenv("WINEPREFIX", prefix.c_str(), 1);
    const std::vector<std::uint8_t> scene = writeGsb({}, "D:");
    dir_.write("s.gsb", std::string(scene.begin(), scene.end()));
    const json result = info((dir_.path() / "s.gsb").string());
    // Put back before the checks. A variable that was not set is removed again, which differs from
    // setting it to an empty text.
    previousPrefix ? setenv("WINEPREFIX", kept.c_str(), 1) : unsetenv("WINEPREFIX");
    std::string texts;
    for (const json& message : result["messages"])
        texts += message["text"].get<std::string>();
    EXPECT_NE(texts.find("Pr\u00e4fix"), std::string::npos) << texts;
}

TEST(InfoProgram, PrintsOnlyJsonForTheSampleModel) {
    // The program's output is parsed whole, so a stray line on standard output would fail the
    // test.
    const ProgramRun run = runLackora("--info " + std::string(LK_BINARY_DIR) + "/samples/Haus/Haus.body");
    ASSERT_EQ(run.status, 0);
    const json result = json::parse(run.out); // throws on anything but one JSON document
    EXPECT_EQ(result["messages"], json::array());
    EXPECT_EQ(result["caption"], "Lackora: Haus");
    EXPECT_GE(result["comboItems"].size(), 3u);
    EXPECT_GE(result["meshes"].size(), 3u);
    EXPECT_EQ(result["diagnostics"].size(), 4u);
}

TEST(InfoProgram, BadCommandLinesExitWith2) {
    // No path, one path too many and an unknown option. Standard output stays empty, so a caller
    // does not take an error text for JSON.
    for (const char* arguments : {"--info", "--info a b", "--unknown x"}) {
        SCOPED_TRACE(arguments);
        const ProgramRun run = runLackora(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
    }
}

TEST(InfoProgram, RelativePathsStillNameTheirFiles) {
    // Relative to the build folder; the open changes into the model folder before it loads the meshes.
    const ProgramRun run = runLackora("--info samples/Haus/HAUS.GSB");
    ASSERT_EQ(run.status, 0);
    EXPECT_EQ(json::parse(run.out)["messages"], json::array());
}

TEST(LackoraProgram, HelpListsTheWindowAndEveryCommand) {
    const ProgramRun run = runLackora("--help");
    EXPECT_EQ(run.status, 0);
    for (const char* usage : {"lackora [MODEL]", "lackora --info PATH", "lackora --convert PICTURE --to OUT.dds",
                              "lackora --image-info PICTURE", "lackora --help"})
        EXPECT_NE(run.out.find(usage), std::string::npos) << usage;
}

TEST(LackoraProgram, WithoutADisplayTheWindowSaysSoInOneLine) {
    for (const char* arguments : {"", "samples/Haus/Haus.body"}) {
        SCOPED_TRACE(arguments);
        // Standard error is merged in here, which runLackora would drop, because the message may
        // come on either stream. Both display variables are removed and the xcb platform is
        // forced, so that Qt cannot fall back to a platform without a display.
        const ProgramRun run = runInBuildFolder(
            std::string("env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb bin/lackora ") + arguments + " 2>&1");
        EXPECT_EQ(run.status, 1);
        // One line feed in all: the hint has to be the whole output, without further lines from
        // Qt.
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1) << run.out;
        EXPECT_NE(run.out.find("xvfb-run -a"), std::string::npos) << run.out;
    }
}

} // namespace
