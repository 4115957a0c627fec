// The sample model "Haus": a house of four meshes. The scene places the walls and the roof under a
// group node and the chimney under the roof; the ground plate is the scene's main mesh.
#include "platform/win/file_system.h"
#include "platform/win/native_path.h"
#include "samples/model_file_writer.h"
#include "samples/sample_step.h"

#include <cstdio>
#include <string_view>

namespace {

// These ids also appear in the body file, in the install script and in the picture table of
// writeSampleTextures, so a changed id must be changed in all of them.
constexpr std::int32_t wallTexture = 1001;
constexpr std::int32_t roofTexture = 1002;
constexpr std::int32_t windowTexture = 1003;
constexpr std::int32_t groundTexture = 1004;

using Vec3 = std::array<float, 3>;

// A textured quad a-b-c-d (counter-clockwise seen from outside) as two triangles.
void addQuad(Mod2SubmeshData& submesh, const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d,
             std::int32_t texture, float repeat = 1.0f) {
    // Point numbers start at 1: the first quad of a submesh uses points 1 to 4, the second 5 to 8.
    const auto first = static_cast<std::int32_t>(submesh.points.size()) + 1;
    // The edge a-b gets the largest v and c-d gets 0, so a-b is the lower edge of the picture. A
    // repeat of 4 runs the coordinates from 0 to 4 instead of 0 to 1.
    const std::array<std::array<float, 2>, 4> uv{{{0, repeat}, {repeat, repeat}, {repeat, 0}, {0, 0}}};
    const Vec3 corners[4] = {a, b, c, d};
    // Each quad adds its own four points, even where quads share a corner, because texture
    // coordinates are stored in the point.
    for (int i = 0; i < 4; ++i)
        submesh.points.push_back({.kind = 2, .position = corners[i], .uv = uv[i], .texture = texture});
    // Splits the quad along a-c into a-b-c and a-c-d, which both keep its winding. In an empty
    // submesh this gives 1 2 3 1 3 4.
    for (std::int32_t index : {0, 1, 2, 0, 2, 3})
        submesh.triangleIndices.push_back(first + index);
}

// An axis-aligned box without its bottom face.
void addBox(Mod2SubmeshData& submesh, const Vec3& low, const Vec3& high, std::int32_t texture) {
    // Adds the four sides first and the top last, 20 points and 30 indices in all. wallMesh
    // depends on the top being last.
    const auto [x0, y0, z0] = low;
    const auto [x1, y1, z1] = high;
    addQuad(submesh, {x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}, texture);
    addQuad(submesh, {x1, y0, z0}, {x1, y1, z0}, {x1, y1, z1}, {x1, y0, z1}, texture);
    addQuad(submesh, {x1, y1, z0}, {x0, y1, z0}, {x0, y1, z1}, {x1, y1, z1}, texture);
    addQuad(submesh, {x0, y1, z0}, {x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, texture);
    addQuad(submesh, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}, texture);
}

// Used for walls, roof and chimney, whose quads face outwards. 1u << 5 sets the flag value 32.
Mod2PlacementData cullingPlacement() {
    return {.flags = 1u << 5, .cullSide = 1};
}

Mod2FileData groundMesh() {
    Mod2SubmeshData plate;
    // Leaves a margin of 400 on each side of the 1000 x 800 walls.
    addQuad(plate, {-400, -400, 0}, {1400, -400, 0}, {1400, 1200, 0}, {-400, 1200, 0}, groundTexture, 4.0f);
    plate.placements.push_back({});
    return {.submeshes = {plate}, .trailerTexts = {"Haus", "Boden", "", ""}};
}

Mod2FileData wallMesh() {
    Mod2SubmeshData walls;
    addBox(walls, {0, 0, 0}, {1000, 800, 600}, wallTexture);
    // Removes exactly the top quad that addBox added last: 20 points become 16 and 30 indices
    // become 24. Both lists must shrink together, or the remaining indices would name points that
    // are gone.
    walls.points.resize(walls.points.size() - 4); // the walls have no ceiling
    walls.triangleIndices.resize(walls.triangleIndices.size() - 6);
    walls.placements.push_back(cullingPlacement());

    // Windows on the front as polygons of colour-tagged points, drawn in front of the wall.
    Mod2SubmeshData windows;
    // The openings span 150 to 350 and 650 to 850, which leaves 150 at both ends of the 1000 wide
    // wall.
    for (float left : {150.0f, 650.0f}) {
        const auto first = static_cast<std::int32_t>(windows.points.size()) + 1;
        // The wall lies at y = 0, so y = -1 keeps the windows out of its plane; the door frame
        // goes one further, to -2.
        const Vec3 corners[4] = {
            {left, -1, 250}, {left + 200, -1, 250}, {left + 200, -1, 450}, {left, -1, 450}};
        const std::array<std::array<float, 2>, 4> uv{{{0, 1}, {1, 1}, {1, 0}, {0, 0}}};
        for (int i = 0; i < 4; ++i)
            windows.points.push_back({.kind = 4,
                                      .position = corners[i],
                                      .colour = {200, 220, 255},
                                      .uv = uv[i],
                                      .texture = windowTexture,
                                      .tags = {{1, 0, 0, 0}}});
        // Polygons use the same numbering from 1: the second window is 5 6 7 8.
        windows.polygons.push_back({first, first + 1, first + 2, first + 3});
    }
    windows.placements.push_back({.flags = 1, .colourSwitch = 1});

    // The door frame as lines of untextured points.
    Mod2SubmeshData frame;
    for (const Vec3& p : {Vec3{420, -2, 0}, Vec3{420, -2, 300}, Vec3{580, -2, 300}, Vec3{580, -2, 0}})
        frame.points.push_back({.kind = 3, .position = p, .colour = {90, 60, 30}, .tags = {{2, 1, 2, 3}}});
    // Each pair is one line: up the left post, across the top and down the right post, open at the
    // floor. The single points 1 and 4 are the feet of the posts.
    frame.lineIndices = {1, 2, 2, 3, 3, 4};
    frame.pointIndices = {1, 4};
    frame.placements.push_back({});
    return {.submeshes = {walls, windows, frame}, .trailerTexts = {"Haus", "Waende", "", ""}};
}

// Two slopes meet in a ridge at y = 400, z = 300 and reach 50 past the walls on every side.
// Heights start at 0 here, as the scene node lifts the roof onto the walls.
Mod2FileData roofMesh() {
    Mod2SubmeshData roof;
    addQuad(roof, {-50, -50, 0}, {1050, -50, 0}, {1050, 400, 300}, {-50, 400, 300}, roofTexture, 2.0f);
    addQuad(roof, {1050, 850, 0}, {-50, 850, 0}, {-50, 400, 300}, {1050, 400, 300}, roofTexture, 2.0f);
    roof.placements.push_back(cullingPlacement());

    Mod2SubmeshData gables;
    // Both triangles wind the same way, so they face the same direction although they close
    // opposite ends; their placement keeps cullSide 0, unlike the roof's.
    for (float x : {0.0f, 1000.0f}) {
        const auto first = static_cast<std::int32_t>(gables.points.size()) + 1;
        // Keeps the scale of the side walls, where one picture covers 800 x 600: the ridge at
        // height 300 gets v = 1 - 300 / 600 = 0.5.
        for (const Vec3& p : {Vec3{x, 0, 0}, Vec3{x, 800, 0}, Vec3{x, 400, 300}})
            gables.points.push_back(
                {.kind = 2, .position = p, .uv = {p[1] / 800, 1 - p[2] / 600}, .texture = wallTexture});
        gables.triangleIndices.insert(gables.triangleIndices.end(), {first, first + 1, first + 2});
    }
    gables.placements.push_back({});
    return {.submeshes = {roof, gables}, .trailerTexts = {"Haus", "Dach", "", ""}};
}

Mod2FileData chimneyMesh() {
    Mod2SubmeshData chimney;
    addBox(chimney, {0, 0, 0}, {120, 120, 350}, wallTexture);
    // Drawn twice: once where it stands and once as a second chimney further along the ridge.
    chimney.placements.push_back(cullingPlacement());
    Mod2PlacementData second = cullingPlacement();
    // Relative to the first chimney and in mesh units: with the node at 0.7 in the scene, the
    // second one starts at 200 along the roof.
    second.translation = {-500, 0, 0};
    chimney.placements.push_back(second);
    return {.submeshes = {chimney}, .trailerTexts = {"Haus", "Kamin", "", ""}};
}

// Built from the leaves up, since a child is copied into its parent: the chimney must be complete
// before the roof takes it, and the roof before the building does. One scene unit stands for 1000
// mesh units, so the roof's 0.6 matches the walls' height of 600.
GsbFileData houseScene() {
    GsbNodeData chimney{
        .localMatrix = sceneTranslation(0.7f, 0.15f, 0.05f), .name = "Kamin", .meshName = "Kamin"};
    // The only node with a data block, and the only one that names its mesh with the file ending.
    GsbNodeData roof{.localMatrix = sceneTranslation(0, 0, 0.6f),
                     .blockTag = 37,
                     .blockValue = 1,
                     .name = "Dach",
                     .children = {chimney},
                     .meshName = "Dach.mod2"};
    GsbNodeData walls{.name = "Waende", .namedValues = {{"Stockwerke", 1}}, .meshName = "Waende"};
    GsbNodeData building{
        .valueA = 1, .valueB = 1, .switchD = 1, .name = "Gebaeude", .children = {walls, roof}};
    return {.nodes = {building}, .sceneName = "Haus"};
}

// writeSampleTextures reads this text back and looks up Format in the section named after each
// texture id. Textur1004 has no Format line, so that texture is converted without a given format.
constexpr std::string_view bodyFile = R"(; Lackora-Modell Haus: welche Texturen bearbeitet werden duerfen
[Modell]
Name=Haus

[Textur1001]
Edit=Wand
MinFilter=linear
MaxFilter=linear
MipFilter=linear
Format=DXT1

[Textur1002]
Edit=Dach
1024=ja
MipFilter=punkt
Format=DXT3

[Textur1003]
Edit=Fenster
transparent=1
TransFarbe=FF00FF
Format=A1R5G5B5

[Textur1004]
MinFilter=punkt
MaxFilter=linear
)";

// Names the scene, the four meshes and one DDS file per texture id; a mesh or texture added to the
// sample needs its line here as well.
constexpr std::string_view installScript = R"(Dateinstallation
{
    { Haus.gsb >> Modelle\Gebaeude\Haus\Haus.gsb }
    { Haus.mod2 >> Modelle\Gebaeude\Haus\Haus.mod2 }
    { Waende.mod2 >> Modelle\Gebaeude\Haus\Waende.mod2 }
    { Dach.mod2 >> Modelle\Gebaeude\Haus\Dach.mod2 }
    { Kamin.mod2 >> Modelle\Gebaeude\Haus\Kamin.mod2 }
    { 1001.dds >> Texturen\1001.dds }
    { 1002.dds >> Texturen\1002.dds }
    { 1003.dds >> Texturen\1003.dds }
    { 1004.dds >> Texturen\1004.dds }
}
Texturskript
{
    { 1001 >> Textur{ id(1001) name(1001) minfilter(5) magfilter(1) automipmap(1) } }
    { 1002 >> Textur{ id(1002) name(1002) minfilter(3) magfilter(1) repeat_s(1) repeat_t(1) } }
    { 1003 >> Textur{ id(1003) name(1003) minfilter(1) magfilter(1) billboarding(1) } }
    { 1004 >> Textur{ id(1004) name(1004) minfilter(5) magfilter(1) repeat_s(1) repeat_t(1) } }
}
)";

// Takes a native folder but builds a Windows-style path for writeFileAtomic, and turns it back to
// native for the message. Failures are reported here, so callers only pass the result on.
bool writeFile(const std::string& folder, std::string_view name, const void* data, std::size_t size) {
    const std::string path = win::fromNative(folder) + '\\' + std::string(name);
    if (win::writeFileAtomic(path, data, size))
        return true;
    std::fprintf(stderr, "generate_samples: cannot write %s\n", win::toNative(path).c_str());
    return false;
}

bool writeBytes(const std::string& folder, std::string_view name, const std::vector<std::uint8_t>& bytes) {
    return writeFile(folder, name, bytes.data(), bytes.size());
}

} // namespace

// Stops at the first file that fails; files written before it stay. Haus.body has to be there
// before writeSampleTextures runs, as that step loads it.
bool writeSampleModel(const std::string& modelFolder) {
    return writeBytes(modelFolder, "Haus.mod2", writeMod2(groundMesh())) &&
           writeBytes(modelFolder, "Waende.mod2", writeMod2(wallMesh())) &&
           writeBytes(modelFolder, "Dach.mod2", writeMod2(roofMesh())) &&
           writeBytes(modelFolder, "Kamin.mod2", writeMod2(chimneyMesh())) &&
           writeBytes(modelFolder, "Haus.gsb", writeGsb(houseScene())) &&
           writeFile(modelFolder, "Haus.body", bodyFile.data(), bodyFile.size()) &&
           writeFile(modelFolder, "InstSkript.txt", installScript.data(), installScript.size());
}
