/*
 * Runs the built program with --render and compares pixels of the picture it writes with colours
 * and positions worked out here. A test fills the model and the body text, render() writes both
 * into a temporary directory and starts the program, and picture() loads the result. screenOf()
 * repeats the projection on its own, so a test knows which pixel belongs to a model point. Tests
 * have to check the exit status before they look at the picture, because the file of an earlier
 * run stays in place.
 */
#include "editor/texture_conversion.h"
#include "platform/d3dx/dds_file.h"
#include "platform/d3dx/pixel_codec.h"
#include "platform/win/native_path.h"
#include "samples/model_file_writer.h"
#include "tests/support/picture_files.h"
#include "tests/support/program_run.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QImage>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace fs = std::filesystem;

namespace {

// Width and height are equal, so the aspect ratio is 1 and screenOf() can use one scale for both
// axes.
constexpr int kSide = 128;

struct Rgb {
    int r, g, b;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};
// GoogleTest finds this operator through the argument's namespace and prints the three channels
// when a comparison fails.
std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}
// Each channel is compared on its own, so (0, 127, 255) still matches (3, 124, 255) at the default
// tolerance, while a difference of 4 in one channel is enough to fail.
bool near(Rgb a, Rgb b, int tolerance = 3) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}
// The background the program is expected to draw. No square may have this colour, or a drawn
// square could not be told from a missing one.
constexpr Rgb kClear{0, 170, 255};

// A square of the model's xz plane around (x, z): facing a view down the preview's -z.
void addSquare(Mod2SubmeshData& submesh, float x, float z, float half, std::int32_t texture,
               std::array<std::uint8_t, 3> colour) {
    // Polygons count points from 1 within the submesh. It has to be taken before points are added:
    // the first square gets 1 to 4, a second one 5 to 8.
    const auto first = static_cast<std::int32_t>(submesh.points.size()) + 1;
    const float corners[4][2] = {{x - half, z - half}, {x + half, z - half}, {x + half, z + half}, {x - half, z + half}};
    // The stored v grows with z, while the compressed picture test finds the picture's top row at
    // the square's largest z. So v in the model runs upwards from the bottom of the picture.
    const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        Mod2PointData& point = submesh.points.emplace_back();
        point.kind = 2;
        point.position = {corners[i][0], 0, corners[i][1]};
        point.colour = colour;
        point.uv = {uv[i][0], uv[i][1]};
        // All four points get the texture, though the first one decides for the polygon. With 0
        // the square shows its point colour, which the pose test relies on.
        point.texture = texture;
    }
    submesh.polygons.push_back({first, first + 1, first + 2, first + 3});
}

// Where the preview puts a model point for a pose (rx, ry, x, y, z): model (x, y, z) is drawn at
// world 0.01 (x, z, -y), then RotationY, RotationX, Translation, then the perspective of pi/4.
std::pair<double, double> screenOf(float mx, float my, float mz, const float pose[5]) {
    // Example: model point (100, 0, 0) with pose (0, 0, 0, 0, -10) becomes (1, 0, -10) after
    // scaling and moving. With the scale 2.414 that is 0.241 in normalised coordinates, hence x =
    // 1.241 / 2 * 128, about 79.5, and y = 64.
    double p[3] = {0.01 * mx, 0.01 * mz, -0.01 * my};
    const double cy = std::cos(pose[1]), sy = std::sin(pose[1]);
    double q[3] = {p[0] * cy + p[2] * sy, p[1], -p[0] * sy + p[2] * cy};
    const double cx = std::cos(pose[0]), sx = std::sin(pose[0]);
    double r[3] = {q[0], q[1] * cx - q[2] * sx, q[1] * sx + q[2] * cx};
    r[0] += pose[2];
    r[1] += pose[3];
    r[2] += pose[4];
    // pi/8 is half the opening angle, as the tangent relates half the picture's height to the
    // distance.
    const double yScale = 1 / std::tan(std::numbers::pi / 8);
    // The view looks down -z, so -r[2] is the distance and must be positive: a pose has to move
    // the model to negative z.
    const double ndcX = yScale * r[0] / -r[2], ndcY = yScale * r[1] / -r[2];
    // Pixel rows count downwards while the normalised y points up, hence 1 - ndcY.
    return {(ndcX + 1) / 2 * kSide, (1 - ndcY) / 2 * kSide};
}

class RenderCommand : public testing::Test {
protected:
    // Textures 1 (red) and 2 (green) as DDS files, 3 blue with alpha 64; the body file lists 1 and 2.
    RenderCommand() {
        dir.write("InstSkript.txt", "Dateinstallation\n{\n}\nTexturskript\n{\n}\n");
        dds(1, picture_files::solid(4, 4, 255, 0, 0));
        dds(2, picture_files::solid(4, 4, 0, 255, 0));
        dds(3, picture_files::solid(4, 4, 0, 0, 255, 64));
        body = "[Textur1]\nEdit=Eins\n[Textur2]\nEdit=Zwei\n";
    }

    // Goes through the same convertTexture that the program's code offers, by way of a PNG that
    // the next call overwrites. The result is named after the id, such as 0002.dds. ASSERT_TRUE
    // leaves just this function, which has to return void for that.
    void dds(std::int32_t id, const d3dx::Image& image) {
        TextureEntry entry;
        entry.id = id;
        entry.file = win::fromNative(dir.write("quelle.png", picture_files::pngRgba(image)).string());
        ASSERT_TRUE(convertTexture(entry, nullptr, win::fromNative(dir.path().string()), "A8R8G8B8"));
    }

    // Model and body are written anew on each call, so a test can change them between two runs.
    // The paths are quoted for the shell, and 2>&1 puts error messages into the output that the
    // tests search and print.
    ProgramRun render(const std::string& options) {
        dir.write("Test.body", body);
        dir.write("Test.mod2", std::string(reinterpret_cast<const char*>(mesh().data()), mesh().size()));
        return runInBuildFolder("bin/lackora --render '" + (dir.path() / "Test.mod2").string() + "' --out '" +
                                (dir.path() / "bild.png").string() + "' --size " + std::to_string(kSide) +
                                "x" + std::to_string(kSide) + " " + options + " 2>&1");
    }
    const std::vector<std::uint8_t>& mesh() {
        bytes = writeMod2(file);
        return bytes;
    }
    QImage picture() const { return QImage(QString::fromStdString((dir.path() / "bild.png").string())); }
    // The casts cut off the fraction, which picks the pixel containing the point: 79.5 reads
    // column 79. The point must lie inside the picture.
    Rgb at(const QImage& image, double x, double y) const {
        const QRgb p = image.pixel(static_cast<int>(x), static_cast<int>(y));
        return {qRed(p), qGreen(p), qBlue(p)};
    }

    TempDir dir;
    // Text of the body file with one section per texture. Tests that need other settings replace
    // it before render().
    std::string body;
    Mod2FileData file;
    std::vector<std::uint8_t> bytes;
};

TEST_F(RenderCommand, WithoutGeometryOnlyTheClearColour) {
    const ProgramRun run = render("");
    ASSERT_EQ(run.status, 0) << run.out;
    const QImage image = picture();
    ASSERT_EQ(image.size(), QSize(kSide, kSide));
    // Steps of 7 visit 19 x 19 pixels spread over the picture.
    for (int y = 0; y < kSide; y += 7)
        for (int x = 0; x < kSide; x += 7)
            ASSERT_EQ(at(image, x, y), kClear) << x << "," << y;
}

// A model point lands where the projection and the view put it, for several poses.
TEST_F(RenderCommand, AModelPointLandsWhereProjectionAndViewPutIt) {
    Mod2SubmeshData submesh;
    addSquare(submesh, 150, 80, 15, 0, {255, 0, 0});
    submesh.placements.push_back({});
    file.submeshes = {submesh};
    // The first pose has no rotation and puts the square's centre at about (87.2, 51.6). The other
    // two turn around both axes and shift as well, so a wrong order of the steps would show.
    const float poses[][5] = {{0, 0, 0, 0, -10}, {0.3f, -0.4f, 0.5f, -0.2f, -12}, {-0.2f, 0.6f, -1, 0.5f, -8}};
    for (const auto& pose : poses) {
        char text[128];
        std::snprintf(text, sizeof text, "--pose %g,%g,%g,%g,%g", pose[0], pose[1], pose[2], pose[3], pose[4]);
        SCOPED_TRACE(text);
        const ProgramRun run = render(text);
        ASSERT_EQ(run.status, 0) << run.out;
        const QImage image = picture();
        const auto [x, y] = screenOf(150, 0, 80, pose);
        EXPECT_EQ(at(image, x, y), (Rgb{255, 0, 0}));
        // The square is about 4 pixels across: 8 pixels off its centre is background.
        EXPECT_EQ(at(image, x + 8, y), kClear);
        EXPECT_EQ(at(image, x, y - 8), kClear);
    }
}

// Squares of textures 1 and 2 at x -100 and 100; the view looks straight at them.
class TexturedSquares : public RenderCommand {
protected:
    // The points are white so that a texture shows its own colour and a square without its texture
    // turns white. The single placement must exist because the culling test overwrites it.
    TexturedSquares() {
        Mod2SubmeshData submesh;
        addSquare(submesh, -100, 0, 50, 1, {255, 255, 255});
        addSquare(submesh, 100, 0, 50, 2, {255, 255, 255});
        submesh.placements.push_back({});
        file.submeshes = {submesh};
    }
    // Reads the squares' centres, near columns 48 and 79 of row 64. It assumes kPose, so the run
    // before must have been given the matching option text.
    std::pair<Rgb, Rgb> squares() {
        const QImage image = picture();
        const auto [x1, y1] = screenOf(-100, 0, 0, kPose);
        const auto [x2, y2] = screenOf(100, 0, 0, kPose);
        return {at(image, x1, y1), at(image, x2, y2)};
    }
    // The same pose twice, as numbers for screenOf() and as text for the command line. Both must
    // be changed together.
    static constexpr float kPose[5] = {0, 0, 0, 0, -10};
    const std::string pose = "--pose 0,0,0,0,-10";
};

TEST_F(TexturedSquares, FindTextureHidesExactlyTheSelectedTexture) {
    struct Case {
        std::string options;
        Rgb first, second;
    };
    // Hiding takes away the texture and not the square, whose white points then show. The last
    // case makes sure that selecting a texture alone changes nothing.
    const Case cases[] = {
        {"", {255, 0, 0}, {0, 255, 0}},
        {"--find-texture", {255, 255, 255}, {0, 255, 0}}, // the first item, Eins, is selected
        {"--texture Zwei --find-texture", {255, 0, 0}, {255, 255, 255}},
        {"--texture Zwei", {255, 0, 0}, {0, 255, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        const ProgramRun run = render(pose + " " + c.options);
        ASSERT_EQ(run.status, 0) << run.out;
        const auto [first, second] = squares();
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(second, c.second);
    }
}

TEST_F(TexturedSquares, AChosenPictureReplacesTheDdsFileAndAWrongOneIsRefused) {
    dir.write("blau.png", picture_files::pngRgba(picture_files::solid(8, 8, 0, 0, 255)));
    dir.write("gross.png", picture_files::pngRgba(picture_files::solid(300, 300, 0, 0, 255)));
    // The 8 x 8 picture is taken although the DDS file it replaces is 4 x 4.
    ProgramRun run = render(pose + " --picture 2='" + (dir.path() / "blau.png").string() + "'");
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(squares().second, (Rgb{0, 0, 255}));
    run = render(pose + " --picture 2='" + (dir.path() / "gross.png").string() + "'");
    // A refused picture is no failure of the run: the message is printed, the status stays 0 and
    // the square shows its green DDS file again.
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("Lackora: Die Texturdatei hat falsche Abmessungen!"), std::string::npos) << run.out;
    EXPECT_EQ(squares().second, (Rgb{0, 255, 0}));
}

// Texture 3 is blue with alpha 64: the alpha test at 127 drops it, blending mixes a quarter of it in.
TEST_F(TexturedSquares, AlphaTestAndBlending) {
    // Index 4 counts from 0 and is the point the polygon calls 5. The square's other three points
    // still name texture 2, so the test also shows that the first point decides.
    file.submeshes[0].points[4].texture = 3; // the second square's key point
    struct Case {
        const char* transparent;
        Rgb second;
    };
    // Blending weighs blue by 64/255, about 0.25: green becomes 170 * 0.75, about 127, and blue
    // stays 255 since the background has 255 as well.
    const Case cases[] = {{"0", {0, 0, 255}}, {"1", kClear}, {"2", {0, 127, 255}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.transparent);
        body = std::string("[Textur3]\ntransparent=") + c.transparent + "\n";
        const ProgramRun run = render(pose);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_TRUE(near(squares().second, c.second)) << squares().second;
    }
}

// The squares' fans (a, c, b) and (a, d, c) run clockwise on the screen.
TEST_F(TexturedSquares, CullingFollowsThePlacement) {
    struct Case {
        std::uint32_t flags;
        std::int32_t side;
        bool drawn;
    };
    // Flag 0x20 turns culling on. Side 1 then removes these clockwise fans and side 2 keeps them;
    // without the flag, side 1 has no effect.
    const Case cases[] = {{0x20, 1, false}, {0x20, 2, true}, {0x00, 1, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags + c.side);
        file.submeshes[0].placements[0] = {.flags = c.flags, .cullSide = c.side};
        const ProgramRun run = render(pose);
        ASSERT_EQ(run.status, 0) << run.out;
        EXPECT_EQ(squares().first == kClear, !c.drawn);
    }
}

TEST_F(RenderCommand, ExitStatusForWrongCallsAndUnwritableFiles) {
    struct Case {
        std::string command;
        int status;
    };
    // No body file is written in this test, yet the last case expects 0: the model alone is enough
    // for a picture.
    const std::string model = "'" + (dir.path() / "Test.mod2").string() + "'";
    const std::string out = " --out '" + (dir.path() / "bild.png").string() + "'";
    dir.write("Test.mod2", std::string(reinterpret_cast<const char*>(mesh().data()), mesh().size()));
    // Status 2 stands for a command line that cannot be used, including a texture name or number
    // the model does not know. Status 1 means the picture could not be written, here because its
    // folder is missing. The last case proves that model and output path are good, so the 2s come
    // from the options.
    const Case cases[] = {
        {"--render " + model, 2},
        {"--render" + out, 2},
        {"--render " + model + out + " --size 0x10", 2},
        {"--render " + model + out + " --size 64", 2},
        {"--render " + model + out + " --pose 1,2,3", 2},
        {"--render " + model + out + " --texture Nichts", 2},
        {"--render " + model + out + " --picture 7=x.png", 2},
        {"--render " + model + " --out '" + (dir.path() / "fehlt" / "bild.png").string() + "' --size 8x8", 1},
        {"--render " + model + out + " --size 8x8", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const ProgramRun run = runInBuildFolder("bin/lackora " + c.command + " 2>&1");
        EXPECT_EQ(run.status, c.status) << run.out;
    }
}

} // namespace

namespace {

// Four rows of one colour each (top first): no DXT1 block holds four colours off one line.
d3dx::Image fourColourRows() {
    const std::uint8_t rows[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
    // 64 bytes, row by row with four per pixel: column 1 of row 2 starts at (2 * 4 + 1) * 4 = 36.
    // Alpha is 255 throughout.
    d3dx::Image image{4, 4, std::vector<std::uint8_t>(4 * 4 * 4), false};
    for (std::size_t y = 0; y < 4; ++y)
        for (std::size_t x = 0; x < 4; ++x)
            for (std::size_t c = 0; c < 4; ++c)
                image.rgba[(y * 4 + x) * 4 + c] = c < 3 ? rows[y][c] : 255;
    return image;
}

} // namespace

// With --compressed the chosen picture shows the texels the install writes into its DXT1 file; without
// it, the picture as painted. A texel row of the square spans about 10 pixels, drawn unfiltered.
TEST_F(TexturedSquares, CompressedShowsTheTexelsTheInstallWrites) {
    // Point filtering keeps neighbouring rows apart; otherwise a pixel slightly off a row's centre
    // would show a mix of two colours.
    body = "[Textur1]\nEdit=Eins\n[Textur2]\nEdit=Zwei\nFormat=DXT1\nMaxFilter=Punkt\nMinFilter=Punkt\n";
    const d3dx::Image painted = fourColourRows();
    const fs::path rows = dir.write("zeilen.png", picture_files::pngRgba(painted));
    TextureEntry entry;
    entry.id = 2;
    entry.file = win::fromNative(rows.string());
    const TempDir installed;
    // The expected texels come from a real conversion that is read back and decoded, so no DXT1
    // result has to be written down here.
    ASSERT_TRUE(convertTexture(entry, nullptr, win::fromNative(installed.path().string()), "DXT1"));
    std::ifstream in(installed.path() / "0002.dds", std::ios::binary);
    const std::vector<std::uint8_t> ddsBytes{std::istreambuf_iterator<char>(in), {}};
    const std::optional<d3dx::DdsFile> dds = d3dx::readDds(ddsBytes);
    // Ends the test before an empty optional is dereferenced below.
    ASSERT_TRUE(dds && dds->format == d3d::D3DFMT_DXT1);
    const std::vector<std::uint8_t> texels = d3dx::decodeLevel(d3d::D3DFMT_DXT1, dds->levels[0], 4, 4);

    const float pose[5] = {0, 0, 0, 0, -4};
    const std::string options = "--pose 0,0,0,0,-4 --picture 2='" + rows.string() + "'";
    const auto rowColour = [&](const QImage& image, int row) {
        // The half picks the row's centre: row 0 gives v = 0.125 and z = 37.5, row 3 gives v =
        // 0.875 and z = -37.5. On the screen that is y of about 49.5 and 78.5.
        const float v = (static_cast<float>(row) + 0.5f) / 4; // v = 0, the top row, at the square's top
        const auto [x, y] = screenOf(100, 0, 50 - 100 * v, pose);
        return at(image, x, y);
    };
    const auto texel = [](const std::vector<std::uint8_t>& rgba, int row) {
        // A row has 4 pixels of 4 bytes, hence 16.
        const std::size_t i = static_cast<std::size_t>(row) * 16 + 4; // column 1
        return Rgb{rgba[i], rgba[i + 1], rgba[i + 2]};
    };
    ProgramRun run = render(options);
    ASSERT_EQ(run.status, 0) << run.out;
    // The image is loaded into memory here, before the second run overwrites the file.
    const QImage plain = picture();
    run = render(options + " --compressed");
    ASSERT_EQ(run.status, 0) << run.out;
    const QImage compressed = picture();
    bool visiblyDifferent = false;
    for (int row = 0; row < 4; ++row) {
        SCOPED_TRACE(row);
        EXPECT_TRUE(near(rowColour(plain, row), texel(painted.rgba, row), 3)) << rowColour(plain, row);
        EXPECT_TRUE(near(rowColour(compressed, row), texel(texels, row), 3)) << rowColour(compressed, row);
        // At least one row must differ by more than 60 in a channel. Without that, the comparison
        // above would also pass if --compressed had no effect.
        visiblyDifferent = visiblyDifferent || !near(texel(texels, row), texel(painted.rgba, row), 60);
    }
    EXPECT_TRUE(visiblyDifferent) << "DXT1 kept the picture: the fixture shows nothing";
    // The DDS file texture 1 shows is no chosen picture: the same either way.
    EXPECT_EQ(at(plain, screenOf(-100, 0, 0, pose).first, screenOf(-100, 0, 0, pose).second),
              at(compressed, screenOf(-100, 0, 0, pose).first, screenOf(-100, 0, 0, pose).second));
}
