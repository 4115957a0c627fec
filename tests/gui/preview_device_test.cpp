/*
 * Checks a Direct3D 8 style device that draws through OpenGL, mostly by rendering a tiny scene and
 * comparing single pixels with colours worked out by hand. DeviceScene supplies the device, its
 * window, ready-made vertex buffers and the finished picture, 64 by 64 pixels unless a test
 * resizes it. A test sets render states, draws a quad or a few vertices, reads the picture and
 * looks at points well inside the areas of interest. Call rules, buffer lifetime and the adapter
 * queries are checked through return values. Where no OpenGL 3.3 context can be made, the tests
 * are skipped rather than failed.
 */
#include "platform/d3d/surface.h"
#include "tests/support/device_scene.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace d3d;

namespace {

// The channels are signed ints so that the difference of two colours can go below zero before its
// absolute value is taken.
struct Rgb {
    int r, g, b;
};

Rgb at(const QImage& image, int x, int y) {
    const QRgb pixel = image.pixel(x, y);
    return {qRed(pixel), qGreen(pixel), qBlue(pixel)};
}

// Compares channel by channel, so a failure names the channel that is off. The default tolerance
// of 2 allows for rounding in blended or multiplied colours, and tests whose colours must arrive
// unchanged pass 0.
void expectNear(Rgb actual, Rgb expected, int tolerance = 2) {
    EXPECT_LE(std::abs(actual.r - expected.r), tolerance) << "red " << actual.r << " vs " << expected.r;
    EXPECT_LE(std::abs(actual.g - expected.g), tolerance) << "green " << actual.g << " vs " << expected.g;
    EXPECT_LE(std::abs(actual.b - expected.b), tolerance) << "blue " << actual.b << " vs " << expected.b;
}

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kRed{255, 0, 0};
constexpr Rgb kGreen{0, 255, 0};
constexpr Rgb kBlue{0, 0, 255};
constexpr Rgb kWhite{255, 255, 255};

// This has to be a macro because GTEST_SKIP returns from the function it stands in, which must be
// the test body itself. Inside a loop over cases it therefore ends the whole test and not just one
// pass.
#define REQUIRE_DEVICE(scene)                                                                                \
    if (!(scene).ok())                                                                                       \
    GTEST_SKIP() << "no OpenGL 3.3 core context"

TEST(PreviewDevice, ClearFillsTheTargetWithTheColour) {
    DeviceScene scene;
    REQUIRE_DEVICE(scene);
    // With a count of 0 and no rectangles the whole target is cleared. The colour 0x0000AAFF reads
    // as alpha 0, red 0, green 170, blue 255, and the alpha has no effect on the pixel.
    scene.device().clear(0, nullptr, D3DCLEAR_TARGET, 0x0000AAFF, 1.0f, 0);
    expectNear(at(scene.picture(), 5, 5), {0, 170, 255}, 0);
    // Rectangles count from the top, whereas OpenGL counts window rows from the bottom. Without
    // the conversion the red area would land in the bottom left corner, and pixel (2, 1) would
    // stay blue.
    const Rect rect{0, 0, 8, 4}; // the top left corner only
    scene.device().clear(1, &rect, D3DCLEAR_TARGET, 0xFFFF0000, 1.0f, 0);
    const QImage picture = scene.picture();
    expectNear(at(picture, 2, 1), kRed, 0);
    expectNear(at(picture, 2, 10), {0, 170, 255}, 0);
}

// Cull modes refer to the winding on the screen: CW removes clockwise faces, CCW counter-clockwise ones.
TEST(PreviewDevice, CullModesWithBothWindings) {
    struct Case {
        std::uint32_t cull;
        bool clockwise;
        bool drawn;
    };
    const Case cases[] = {{D3DCULL_NONE, true, true}, {D3DCULL_NONE, false, true},
                          {D3DCULL_CW, true, false},  {D3DCULL_CW, false, true},
                          {D3DCULL_CCW, true, true},  {D3DCULL_CCW, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "cull " << c.cull << (c.clockwise ? " clockwise" : " counter-clockwise"));
        DeviceScene scene;
        REQUIRE_DEVICE(scene);
        // Bottom left, top, bottom right runs clockwise on the screen.
        const ColoredVertex a{-1, -1, 0.5f, 0xFF00FF00}, b{0, 1, 0.5f, 0xFF00FF00},
            d{1, -1, 0.5f, 0xFF00FF00};
        // Swapping the last two vertices turns the winding round and leaves the covered area the
        // same, so a difference in the picture comes from culling.
        VertexBuffer* triangle = c.clockwise ? scene.buffer({a, b, d}) : scene.buffer({a, d, b});
        scene.device().setRenderState(D3DRS_CULLMODE, c.cull);
        scene.draw(triangle, D3DPT_TRIANGLELIST, 1);
        // Row 40 lies at y = 1 - 40/32 = -0.25, where the triangle reaches from x = -0.625 to
        // 0.625. The pixel in the middle column is therefore well inside, and black means that the
        // face was removed.
        expectNear(at(scene.picture(), 32, 40), c.drawn ? kGreen : kBlack, 0);
    }
}

// Makes sure of the winding of the shared quad. This cull mode removes counter-clockwise faces, so
// a white centre is possible only if the quad runs clockwise.
TEST(PreviewDevice, TheTestQuadRunsClockwise) {
    DeviceScene scene;
    REQUIRE_DEVICE(scene);
    scene.device().setRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
    scene.draw(scene.quad(0xFFFFFFFF), D3DPT_TRIANGLELIST, 2); // the quad runs clockwise
    expectNear(at(scene.picture(), 32, 32), kWhite, 0);
}

// The alpha test compares the 0..255 alpha with the reference exactly.
TEST(PreviewDevice, AlphaTestAtTheReference) {
    struct Case {
        std::uint32_t func;
        std::uint32_t alpha;
        bool drawn;
    };
    // The alphas 126, 127 and 128 lie just around the reference 127, so a comparison that is off
    // by one step, for instance through rounding to fractions, shows up in these cases.
    const Case cases[] = {
        {D3DCMP_GREATEREQUAL, 126, false}, {D3DCMP_GREATEREQUAL, 127, true}, {D3DCMP_GREATEREQUAL, 128, true},
        {D3DCMP_GREATER, 127, false},      {D3DCMP_GREATER, 128, true},      {D3DCMP_LESS, 126, true},
        {D3DCMP_LESS, 127, false},         {D3DCMP_LESSEQUAL, 127, true},    {D3DCMP_LESSEQUAL, 128, false},
        {D3DCMP_EQUAL, 127, true},         {D3DCMP_EQUAL, 128, false},       {D3DCMP_NOTEQUAL, 127, false},
        {D3DCMP_NOTEQUAL, 126, true},      {D3DCMP_NEVER, 255, false},       {D3DCMP_ALWAYS, 0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "func " << c.func << " alpha " << c.alpha);
        DeviceScene scene;
        REQUIRE_DEVICE(scene);
        scene.device().setRenderState(D3DRS_ALPHATESTENABLE, 1);
        scene.device().setRenderState(D3DRS_ALPHAFUNC, c.func);
        scene.device().setRenderState(D3DRS_ALPHAREF, 127);
        // The shift is done before the OR, so the alpha goes into the top byte above a white
        // colour. No texture is set, and the tested alpha is that of the vertices.
        scene.draw(scene.quad(c.alpha << 24 | 0x00FFFFFF), D3DPT_TRIANGLELIST, 2);
        expectNear(at(scene.picture(), 32, 32), c.drawn ? kWhite : kBlack, 0);
    }
}

TEST(PreviewDevice, BlendingWithSourceAlpha) {
    DeviceScene scene;
    REQUIRE_DEVICE(scene);
    scene.device().clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    scene.device().setRenderState(D3DRS_ALPHABLENDENABLE, 1);
    scene.device().setRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    scene.device().setRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    scene.draw(scene.quad(0x40FF0000), D3DPT_TRIANGLELIST, 2); // a quarter red over blue
    // Alpha 0x40 is 64 of 255. Red becomes 255 * 64 / 255 = 64, and the blue below keeps 255 * 191
    // / 255 = 191.
    expectNear(at(scene.picture(), 32, 32), {64, 0, 191});
    // With blending off the source replaces the target, and its low alpha no longer matters.
    scene.device().setRenderState(D3DRS_ALPHABLENDENABLE, 0);
    scene.draw(scene.quad(0x40FF0000), D3DPT_TRIANGLELIST, 2);
    expectNear(at(scene.picture(), 32, 32), kRed, 0);
}

// Transparency by blending keeps the alpha test at 8: fainter texels leave the target untouched.
TEST(PreviewDevice, BlendingWithTheAlphaTestOfBlendedBatches) {
    struct Case {
        std::uint32_t alpha;
        Rgb expected;
    };
    // Alpha 7 is below the reference 8, so the pixel is dropped and pure blue stays. Had it been
    // blended, the result would be about (7, 0, 248), which is outside the tolerance of 2. Alpha 8
    // just passes and gives 8 red and 247 blue.
    const Case cases[] = {{7, kBlue}, {8, {8, 0, 247}}, {0x40, {64, 0, 191}}, {0xFF, kRed}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alpha " << c.alpha);
        DeviceScene scene;
        REQUIRE_DEVICE(scene);
        scene.device().clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
        scene.device().setRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        scene.device().setRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
        scene.device().setRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
        scene.device().setRenderState(D3DRS_ALPHAREF, 8);
        scene.device().setRenderState(D3DRS_ALPHATESTENABLE, 1);
        scene.device().setRenderState(D3DRS_ALPHABLENDENABLE, 1);
        scene.draw(scene.quad(c.alpha << 24 | 0x00FF0000), D3DPT_TRIANGLELIST, 2);
        expectNear(at(scene.picture(), 32, 32), c.expected);
    }
}

// Row 0 of a texture is the top of the picture; point filtering keeps texels, linear mixes them.
TEST(PreviewDevice, PointAndLinearFilteringOfATwoByTwoTexture) {
    DeviceScene scene;
    REQUIRE_DEVICE(scene);
    // The texels are given row by row from the top: red and green, then blue and white.
    Texture* texture = makeArgbTexture(2, 2, {{0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}});
    ASSERT_NE(texture, nullptr);
    scene.device().setTexture(0, texture);
    VertexBuffer* quad = scene.quad(0xFFFFFFFF);
    scene.device().setTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
    scene.device().setTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    scene.draw(quad, D3DPT_TRIANGLELIST, 2);
    QImage picture = scene.picture();
    expectNear(at(picture, 8, 8), kRed, 0);
    expectNear(at(picture, 56, 8), kGreen, 0);
    expectNear(at(picture, 8, 56), kBlue, 0);
    expectNear(at(picture, 56, 56), kWhite, 0);
    expectNear(at(picture, 31, 31), kRed, 0); // point: no mixing at the middle
    // A texture of 2 by 2 texels stretched over 64 pixels is magnified, so the magnification
    // filter is the one that decides here.
    scene.device().setTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    scene.draw(quad, D3DPT_TRIANGLELIST, 2);
    picture = scene.picture();
    // Pixel centres lie on whole screen coordinates, so pixel 32 samples the middle of the texture,
    // between all four texels, and pixel 16 a texel centre.
    expectNear(at(picture, 32, 32), {128, 128, 128}, 1);
    expectNear(at(picture, 16, 16), kRed, 1);
    texture->release();
}

// Stage 0 modulates the vertex colour with the texture and takes the alpha from the texture alone.
TEST(PreviewDevice, TextureModulatesVertexColourAndGivesTheAlpha) {
    DeviceScene scene;
    REQUIRE_DEVICE(scene);
    // The texel's alpha is 0x20, or 32. With the reference at 33 the quad must vanish, although
    // the vertex alpha of 255 would have passed the test.
    Texture* texture = makeArgbTexture(1, 1, {{0x20FFFF00}}); // yellow, nearly transparent
    scene.device().setTexture(0, texture);
    scene.device().setRenderState(D3DRS_ALPHATESTENABLE, 1);
    scene.device().setRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    scene.device().setRenderState(D3DRS_ALPHAREF, 0x21);
    scene.draw(scene.quad(0xFF808080), D3DPT_TRIANGLELIST, 2); // the vertex alpha 255 does not count
    expectNear(at(scene.picture(), 32, 32), kBlack, 0);
    // Now 32 meets the reference and the quad appears. The grey 128 times the yellow texel keeps
    // red and green at 128 and makes blue 0.
    scene.device().setRenderState(D3DRS_ALPHAREF, 0x20);
    scene.draw(scene.quad(0xFF808080), D3DPT_TRIANGLELIST, 2);
    expectNear(at(scene.picture(), 32, 32), {128, 128, 0});
    texture->release();
}

TEST(PreviewDevice, SixteenBitTexturesWithOneBitAlpha) {
    DeviceScene scene;
    REQUIRE_DEVICE(scene);
    // Left texel opaque red, right texel transparent blue (little-endian 16-bit words).
    Texture* texture = makeTexture(D3DFMT_A1R5G5B5, 2, 1, {{0x00, 0xFC, 0x1F, 0x00}});
    ASSERT_NE(texture, nullptr);
    scene.device().setTexture(0, texture);
    // A single alpha bit expands to 0 or 255, so with the reference 8 the test splits the texels
    // into fully drawn and fully dropped.
    scene.device().setRenderState(D3DRS_ALPHATESTENABLE, 1);
    scene.device().setRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    scene.device().setRenderState(D3DRS_ALPHAREF, 8);
    scene.draw(scene.quad(0xFFFFFFFF), D3DPT_TRIANGLELIST, 2);
    const QImage picture = scene.picture();
    expectNear(at(picture, 10, 32), kRed, 0);
    expectNear(at(picture, 54, 32), kBlack, 0);
    texture->release();
}

// One 4x4 block: colour 0 red, colour 1 blue; the index bits pick them per texel row.
TEST(PreviewDevice, CompressedTextures) {
    struct Case {
        Format format;
        std::vector<std::uint8_t> block;
    };
    // Colour block: red (0xF800), blue (0x001F); rows 0 and 1 index 0 (red), rows 2 and 3 index 1 (blue).
    const std::vector<std::uint8_t> colours{0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x55, 0x55};
    std::vector<std::uint8_t> dxt3(8, 0xFF); // explicit alpha, all opaque
    // In both DXT3 and DXT5 the 8 bytes of alpha come before the 8 bytes of colour, so the shared
    // colour block is appended.
    dxt3.insert(dxt3.end(), colours.begin(), colours.end());
    std::vector<std::uint8_t> dxt5{0xFF, 0xFF, 0, 0, 0, 0, 0, 0}; // both alpha ends 255
    dxt5.insert(dxt5.end(), colours.begin(), colours.end());
    const Case cases[] = {{D3DFMT_DXT1, colours}, {D3DFMT_DXT3, dxt3}, {D3DFMT_DXT5, dxt5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "format " << std::hex << c.format);
        DeviceScene scene;
        REQUIRE_DEVICE(scene);
        Texture* texture = nullptr;
        ASSERT_EQ(Texture::create(4, 4, 1, 0, c.format, D3DPOOL_MANAGED, &texture), S_OK);
        LockedRect locked;
        texture->lockRect(0, &locked);
        // A 4 by 4 level is one single block, so it can be copied in one go without regard to the
        // row pitch.
        std::memcpy(locked.bits, c.block.data(), c.block.size());
        texture->unlockRect(0);
        scene.device().setTexture(0, texture);
        scene.draw(scene.quad(0xFFFFFFFF), D3DPT_TRIANGLELIST, 2);
        const QImage picture = scene.picture();
        // Pixel row 8 samples at 8/64 of the height, in texel row 0, and pixel row 56 at 56/64, in
        // texel row 3. The tolerance of 4 leaves room for differences in how drivers decode the
        // block.
        expectNear(at(picture, 32, 8), kRed, 4);
        expectNear(at(picture, 32, 56), kBlue, 4);
        texture->release();
    }
}

// Four texels per pixel choose level 2; without a mip filter level 0 is used.
TEST(PreviewDevice, MipFilterChoosesTheLevel) {
    struct Case {
        std::uint32_t mipFilter;
        Rgb expected;
    };
    const Case cases[] = {{D3DTEXF_NONE, kRed}, {D3DTEXF_POINT, kBlue}, {D3DTEXF_LINEAR, kBlue}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mip filter " << c.mipFilter);
        DeviceScene scene;
        REQUIRE_DEVICE(scene);
        // Each level has a colour of its own, so the colour of the pixel tells which level was
        // sampled.
        const std::uint32_t r = 0xFFFF0000, g = 0xFF00FF00, b = 0xFF0000FF;
        Texture* texture =
            makeArgbTexture(4, 4, {{r, r, r, r, r, r, r, r, r, r, r, r, r, r, r, r}, {g, g, g, g}, {b}});
        // The sizes 4, 2 and 1 make three levels.
        ASSERT_EQ(texture->levelCount(), 3u);
        scene.device().setTexture(0, texture);
        scene.device().setTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
        scene.device().setTextureStageState(0, D3DTSS_MIPFILTER, c.mipFilter);
        // The texture repeats 64 times over 64 pixels. That is 256 texels for 64 pixels, four for
        // each, and the base-2 logarithm of 4 is level 2. The level comes out whole, so linear
        // mixing between levels gives the same blue as choosing the nearest.
        scene.draw(scene.quad(0xFFFFFFFF, 64), D3DPT_TRIANGLELIST, 2);
        expectNear(at(scene.picture(), 32, 32), c.expected, 2);
        texture->release();
    }
}

TEST(PreviewDevice, LinesAndPoints) {
    DeviceScene scene;
    REQUIRE_DEVICE(scene);
    // Pixel centres lie on whole screen coordinates: row 31 from the top at y = 1 - 31/32 in clip
    // space, column 20 at x = 20/32 - 1, row 47 at y = 1 - 47/32.
    const float row = 1 - 31.0f / 32, column = 20.0f / 32 - 1;
    VertexBuffer* line = scene.buffer({ColoredVertex{-1, row, 0.5f, 0xFFFF0000}, {1, row, 0.5f, 0xFFFF0000}});
    VertexBuffer* point = scene.buffer({ColoredVertex{column, 1 - 47.0f / 32, 0.5f, 0xFF00FF00}});
    scene.draw(line, D3DPT_LINELIST, 1);
    scene.draw(point, D3DPT_POINTLIST, 1);
    const QImage picture = scene.picture();
    expectNear(at(picture, 10, 31), kRed, 0);
    expectNear(at(picture, 50, 31), kRed, 0);
    // Two pixels away from the line, and likewise from the point below, the picture must still be
    // black, which bounds how thick they may be drawn.
    expectNear(at(picture, 10, 29), kBlack, 0);
    expectNear(at(picture, 20, 47), kGreen, 0);
    expectNear(at(picture, 22, 47), kBlack, 0);
}

// Depth runs 0..1 in clip space and the test is less-equal with writes on.
TEST(PreviewDevice, DepthTestLessEqualAndClipDepthFromZero) {
    DeviceScene scene;
    REQUIRE_DEVICE(scene);
    // The third argument is the depth. The nearer quad goes first, so the one behind it must lose
    // by the depth test and cannot win by being drawn later.
    scene.draw(scene.quad(0xFF00FF00, 1, 0.2f), D3DPT_TRIANGLELIST, 2);
    scene.draw(scene.quad(0xFFFF0000, 1, 0.8f), D3DPT_TRIANGLELIST, 2); // behind: hidden
    expectNear(at(scene.picture(), 32, 32), kGreen, 0);
    scene.draw(scene.quad(0xFF0000FF, 1, 0.2f), D3DPT_TRIANGLELIST, 2); // equal depth: drawn
    expectNear(at(scene.picture(), 32, 32), kBlue, 0);

    // The depth buffer is cleared along with the colour, so that the values left by the quads
    // above play no part in the two draws that follow.
    scene.device().clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    // OpenGL's own clip range starts at -1 and would show a quad at -0.1. With the range starting
    // at 0 it is cut away, while the next quad at 0.01 lies just inside and appears.
    scene.draw(scene.quad(0xFFFFFFFF, 1, -0.1f), D3DPT_TRIANGLELIST, 2); // in front of the near plane
    expectNear(at(scene.picture(), 32, 32), kBlack, 0);
    scene.draw(scene.quad(0xFFFFFFFF, 1, 0.01f), D3DPT_TRIANGLELIST, 2);
    expectNear(at(scene.picture(), 32, 32), kWhite, 0);
}

// Points are row vectors: the translation sits in the fourth row, and world applies before view.
TEST(PreviewDevice, TransformsAreRowVectorProducts) {
    DeviceScene scene;
    REQUIRE_DEVICE(scene);
    Matrix4 world; // scale by a half, then move right
    // A new Matrix4 serves as the identity here, so only the elements that differ are set.
    world.m[0][0] = world.m[1][1] = 0.5f;
    Matrix4 view;
    // The first element of the fourth row is the shift along x. The left edge runs from -1 by the
    // world scale to -0.5 and by the view to 0, the right edge from 1 to 0.5 and then to 1.
    view.m[3][0] = 0.5f;
    scene.device().setTransform(D3DTS_WORLD, world);
    scene.device().setTransform(D3DTS_VIEW, view);
    scene.draw(scene.quad(0xFFFFFFFF), D3DPT_TRIANGLELIST, 2);
    const QImage picture = scene.picture();
    // The quad now covers x 0..1, y -0.5..0.5 in clip space: pixels 32..63 across, 16..47 down.
    expectNear(at(picture, 48, 32), kWhite, 0);
    expectNear(at(picture, 16, 32), kBlack, 0);
    expectNear(at(picture, 48, 8), kBlack, 0);
}

TEST(PreviewDevice, LightingWithoutLightsLeavesBlackAndSpecularAdds) {
    DeviceScene scene;
    REQUIRE_DEVICE(scene);
    // The blue background separates a quad that is drawn black from one that is not drawn at all.
    scene.device().clear(0, nullptr, D3DCLEAR_TARGET, 0xFF0000FF, 1.0f, 0);
    scene.device().setRenderState(D3DRS_LIGHTING, 1);
    scene.draw(scene.quad(0xFFFFFFFF), D3DPT_TRIANGLELIST, 2);
    expectNear(at(scene.picture(), 32, 32), kBlack, 0);

    // The members follow the layout of vertex format 0xC2, used below: position, then diffuse,
    // then specular colour. A change of their order or size would make the device read wrong
    // values.
    struct SpecularVertex {
        float x, y, z;
        std::uint32_t diffuse, specular;
    };
    VertexBuffer* buffer = nullptr;
    ASSERT_EQ(
        scene.device().createVertexBuffer(3 * sizeof(SpecularVertex), 0, 0xC2, D3DPOOL_MANAGED, &buffer),
        S_OK);
    std::uint8_t* data = nullptr;
    buffer->lock(0, 0, &data, 0);
    // One oversized triangle with corners at -1 and 3 covers the whole target, so three vertices
    // are enough.
    const SpecularVertex vertices[] = {{-1, -1, 0.5f, 0xFF400000, 0xFF004000},
                                       {-1, 3, 0.5f, 0xFF400000, 0xFF004000},
                                       {3, -1, 0.5f, 0xFF400000, 0xFF004000}};
    std::memcpy(data, vertices, sizeof vertices);
    buffer->unlock();
    scene.device().setRenderState(D3DRS_LIGHTING, 0);
    scene.device().setRenderState(D3DRS_SPECULARENABLE, 1);
    // The buffer has its own layout, so the stream and vertex format are set by hand, and the draw
    // must stand between beginScene and endScene.
    scene.device().setStreamSource(0, buffer, sizeof(SpecularVertex));
    scene.device().setVertexShader(0xC2);
    scene.device().beginScene();
    EXPECT_EQ(scene.device().drawPrimitive(D3DPT_TRIANGLELIST, 0, 1), S_OK);
    scene.device().endScene();
    // The specular colour is added to the diffuse one: 64 red and 64 green give (64, 64, 0).
    expectNear(at(scene.picture(), 32, 32), {64, 64, 0});
    buffer->release();
}

// Walks through calls the device must refuse with D3DERR_INVALIDCALL, with accepted draws in
// between to show that the refusals come from the arguments or the scene state.
TEST(PreviewDevice, DrawCallsOutsideTheBufferOrSceneAreRejected) {
    DeviceScene scene;
    REQUIRE_DEVICE(scene);
    VertexBuffer* quad = scene.quad(0xFFFFFFFF);
    GlDevice& device = scene.device();
    device.setStreamSource(0, quad, sizeof(TexturedVertex));
    device.setVertexShader(0x142);
    EXPECT_EQ(device.drawPrimitive(D3DPT_TRIANGLELIST, 0, 2), D3DERR_INVALIDCALL) << "outside a scene";
    device.beginScene();
    EXPECT_EQ(device.beginScene(), D3DERR_INVALIDCALL);
    // The refused second beginScene must leave the open scene as it is, so this draw still
    // succeeds.
    EXPECT_EQ(device.drawPrimitive(D3DPT_TRIANGLELIST, 0, 2), S_OK);
    // The quad has six vertices, 0 to 5. Two triangles starting at 1 would need vertices 1 to 6,
    // and three triangles from 0 would need nine.
    EXPECT_EQ(device.drawPrimitive(D3DPT_TRIANGLELIST, 1, 2), D3DERR_INVALIDCALL) << "one vertex too many";
    EXPECT_EQ(device.drawPrimitive(D3DPT_TRIANGLELIST, 0, 3), D3DERR_INVALIDCALL);
    EXPECT_EQ(device.drawPrimitive(D3DPT_TRIANGLELIST, 0, 0), D3DERR_INVALIDCALL);
    // In 32 bits the start 0xFFFFFFFF plus three vertices wraps round to 2, which looks as if it
    // fitted. The range check has to cope with that overflow.
    EXPECT_EQ(device.drawPrimitive(D3DPT_TRIANGLELIST, 0xFFFFFFFF, 1), D3DERR_INVALIDCALL);
    device.setStreamSource(0, quad, 8); // narrower than the format
    EXPECT_EQ(device.drawPrimitive(D3DPT_POINTLIST, 0, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device.setVertexShader(0x1000), D3DERR_INVALIDCALL);
    // This buffer is created on its own and not through the device, and the device must refuse it
    // as a stream source.
    VertexBuffer* foreign = nullptr;
    ASSERT_EQ(VertexBuffer::create(64, 0, 0x42, D3DPOOL_MANAGED, &foreign), S_OK);
    EXPECT_EQ(device.setStreamSource(0, foreign, 16), D3DERR_INVALIDCALL);
    foreign->release();
    device.endScene();
    EXPECT_EQ(device.endScene(), D3DERR_INVALIDCALL);
}

TEST(PreviewDevice, ResetTakesTheNewBackBufferAndRestoresDefaultStates) {
    DeviceScene scene;
    REQUIRE_DEVICE(scene);
    GlDevice& device = scene.device();
    EXPECT_EQ(device.testCooperativeLevel(), S_OK);
    // The new size differs from the scene's 64 by 64, so both the surface description and the
    // read-back picture can show that the reset took effect.
    PresentParameters parameters;
    parameters.windowed = true;
    parameters.backBufferWidth = 40;
    parameters.backBufferHeight = 30;
    parameters.backBufferFormat = D3DFMT_X8R8G8B8;
    parameters.deviceWindow = &scene.window();
    parameters.enableAutoDepthStencil = true;
    parameters.autoDepthStencilFormat = D3DFMT_D24X8;
    ASSERT_EQ(device.reset(&parameters), S_OK);
    Surface* backBuffer = nullptr;
    ASSERT_EQ(device.getBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer), S_OK);
    SurfaceDesc desc;
    backBuffer->getDesc(&desc);
    // getBackBuffer hands out a reference that the caller has to give back. The description was
    // copied out before and stays usable.
    backBuffer->release();
    EXPECT_EQ(desc.width, 40u);
    EXPECT_EQ(desc.height, 30u);
    EXPECT_EQ(desc.format, D3DFMT_X8R8G8B8);
    EXPECT_EQ(scene.picture().size(), QSize(40, 30));
    // Lighting is on again after the reset: a white quad comes out black.
    device.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    // The reset brought back the default states, so culling is switched off again to keep it from
    // deciding whether the quad appears.
    device.setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    scene.draw(scene.quad(0xFFFFFFFF), D3DPT_TRIANGLELIST, 2);
    expectNear(at(scene.picture(), 20, 15), kBlack, 0);
}

TEST(PreviewDevice, VertexBuffersOutliveTheirDeviceAndChangesAreUploaded) {
    VertexBuffer* kept = nullptr;
    {
        DeviceScene scene;
        REQUIRE_DEVICE(scene);
        VertexBuffer* quad = scene.quad(0xFFFF0000);
        scene.draw(quad, D3DPT_TRIANGLELIST, 2);
        expectNear(at(scene.picture(), 32, 32), kRed, 0);
        std::uint8_t* data = nullptr;
        ASSERT_EQ(quad->lock(0, 0, &data, 0), S_OK);
        // The buffer has already been drawn once, so the device may hold a copy of the old
        // colours. The green pixel below shows that an unlock makes the next draw use the new
        // contents.
        for (int i = 0; i < 6; ++i)
            reinterpret_cast<TexturedVertex*>(data)[i].color = 0xFF00FF00;
        quad->unlock();
        scene.draw(quad, D3DPT_TRIANGLELIST, 2);
        expectNear(at(scene.picture(), 32, 32), kGreen, 0);
        // The extra reference keeps the buffer alive when the scene and its device are destroyed
        // at the end of this block.
        quad->addRef();
        kept = quad;
    }
    if (!kept)
        return;
    std::uint8_t* data = nullptr;
    EXPECT_EQ(kept->lock(0, 0, &data, 0), S_OK);
    kept->unlock();
    // A count of 0 means that this was the last reference, so the scene had given up its own when
    // it ended.
    EXPECT_EQ(kept->release(), 0u);
}

// A multisampled back buffer gives the edge of a triangle in-between shades; without, none.
TEST(PreviewDevice, MultisamplingSoftensEdges) {
    for (std::uint32_t samples : {0u, 4u}) {
        SCOPED_TRACE(testing::Message() << samples << " samples");
        // The probe makes sure that a device can be created at all, so that a failure of the
        // multisampled scene below is not mistaken for a missing context.
        DeviceScene probe;
        REQUIRE_DEVICE(probe);
        Direct3D* direct3D = direct3DCreate8(D3D_SDK_VERSION);
        const bool supported = succeeded(
            direct3D->checkDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true, samples));
        direct3D->release();
        if (!supported)
            GTEST_SKIP() << "the driver has no " << samples << "-sample buffers";
        DeviceScene scene(64, 64, samples);
        ASSERT_TRUE(scene.ok());
        scene.draw(scene.buffer({ColoredVertex{-1, -1, 0.5f, 0xFFFFFFFF},
                                 {-0.2f, 1, 0.5f, 0xFFFFFFFF},
                                 {1, -1, 0.5f, 0xFFFFFFFF}}),
                   D3DPT_TRIANGLELIST, 1);
        const QImage picture = scene.picture();
        int between = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const int red = qRed(picture.pixel(x, y));
                // The comparison counts as 1 or 0, so this adds up the pixels that are neither
                // black nor full white.
                between += red > 0 && red < 255;
            }
        // The triangle's two slanting edges cross the 64 rows of the picture, so there are far
        // more than 32 edge pixels that can take a shade in between.
        if (samples == 0)
            EXPECT_EQ(between, 0);
        else
            EXPECT_GT(between, 32);
    }
}

TEST(PreviewDevice, ObjectReportsScreensModesAndChecks) {
    DeviceScene scene; // makes the application
    Direct3D* direct3D = direct3DCreate8(D3D_SDK_VERSION);
    if (!direct3D)
        GTEST_SKIP() << "no OpenGL 3.3 core context";
    // An interface version other than the expected one gives no object.
    EXPECT_EQ(direct3DCreate8(D3D_SDK_VERSION + 1), nullptr);
    ASSERT_GE(direct3D->getAdapterCount(), 1u);
    DisplayMode desktop;
    ASSERT_EQ(direct3D->getAdapterDisplayMode(0, &desktop), S_OK);
    EXPECT_EQ(desktop.width, 1280u); // the Xvfb screen
    EXPECT_EQ(desktop.height, 1024u);
    EXPECT_EQ(desktop.format, D3DFMT_X8R8G8B8);
    AdapterIdentifier identifier;
    ASSERT_EQ(direct3D->getAdapterIdentifier(0, D3DENUM_NO_WHQL_LEVEL, &identifier), S_OK);
    EXPECT_NE(std::string(identifier.description).find('('), std::string::npos);
    const std::uint32_t modes = direct3D->getAdapterModeCount(0);
    // The flags gather over the loop, because the modes may come in any order. The desktop size
    // must be among them, and 640 by 480 must be offered in the 16-bit format.
    bool hasDesktop = false, has640 = false;
    for (std::uint32_t i = 0; i < modes; ++i) {
        DisplayMode mode;
        ASSERT_EQ(direct3D->enumAdapterModes(0, i, &mode), S_OK);
        EXPECT_LE(mode.width, desktop.width);
        hasDesktop |= mode.width == desktop.width && mode.height == desktop.height;
        has640 |= mode.width == 640 && mode.height == 480 && mode.format == D3DFMT_R5G6B5;
    }
    EXPECT_TRUE(hasDesktop);
    EXPECT_TRUE(has640);
    EXPECT_EQ(direct3D->checkDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, true), S_OK);
    // The last argument asks for a window. The 16-bit format is refused there, although the mode
    // list above offers it.
    EXPECT_EQ(direct3D->checkDeviceType(0, D3DDEVTYPE_HAL, D3DFMT_R5G6B5, D3DFMT_R5G6B5, true),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(direct3D->checkDeviceType(0, D3DDEVTYPE_REF, D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8, false),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(direct3D->checkDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, D3DUSAGE_DEPTHSTENCIL,
                                          D3DRTYPE_SURFACE, D3DFMT_D16),
              S_OK);
    EXPECT_EQ(
        direct3D->checkDeviceFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, 0, D3DRTYPE_TEXTURE, D3DFMT_DXT5),
        S_OK);
    EXPECT_EQ(direct3D->checkDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true, 0), S_OK);
    // No multisampling is asked for with 0, not with 1, so 1 is refused. Direct3D 8 counts up to
    // 16 samples, which puts 17 out of range.
    EXPECT_EQ(direct3D->checkDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true, 1),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(direct3D->checkDeviceMultiSampleType(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, true, 17),
              D3DERR_NOTAVAILABLE);
    EXPECT_EQ(direct3D->getAdapterIdentifier(7, 0, &identifier), D3DERR_INVALIDCALL);
    Caps caps;
    ASSERT_EQ(direct3D->getDeviceCaps(0, D3DDEVTYPE_HAL, &caps), S_OK);
    EXPECT_TRUE(caps.caps2 & D3DCAPS2_CANRENDERWINDOWED);
    // The test held the only reference to the object, so its release must bring the count to 0.
    EXPECT_EQ(direct3D->release(), 0u);
}

} // namespace
