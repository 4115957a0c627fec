/*
 * Checks the functions that turn Direct3D 9 render states, vertex formats, primitive types and
 * texture formats into their OpenGL counterparts. Most tests walk a table of inputs and expected
 * values, including inputs outside the known range. The last two check the order of matrix
 * multiplication and the software decoding of DXT blocks. The functions are called with plain
 * values, so no device or GL context is needed.
 */
#include "platform/d3d/gl/gl_fixed_function.h"
#include "platform/d3d/render_state.h"

#include <gtest/gtest.h>

using namespace d3d;
using namespace d3d::gl;

namespace {

// For the two BOTH forms the source value decides both factors and the destination passed in is
// ignored: BOTHSRCALPHA with ONE gives the same pair as SRCALPHA with INVSRCALPHA.
TEST(FixedFunction, BlendFactorsIncludingTheBothForms) {
    struct Case {
        std::uint32_t source, destination;
        unsigned glSource, glDestination;
    };
    const Case cases[] = {
        {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0x0302, 0x0303},
        {D3DBLEND_ONE, D3DBLEND_ZERO, 1, 0},
        {D3DBLEND_DESTCOLOR, D3DBLEND_INVDESTCOLOR, 0x0306, 0x0307},
        {D3DBLEND_SRCALPHASAT, D3DBLEND_SRCCOLOR, 0x0308, 0x0300},
        {D3DBLEND_BOTHSRCALPHA, D3DBLEND_ONE, 0x0302, 0x0303}, // the destination is overridden
        {D3DBLEND_BOTHINVSRCALPHA, D3DBLEND_ONE, 0x0303, 0x0302},
    };
    for (const Case& c : cases) {
        const BlendFactors factors = blendFactors(c.source, c.destination);
        EXPECT_EQ(factors.source, c.glSource) << c.source;
        EXPECT_EQ(factors.destination, c.glDestination) << c.destination;
    }
}

// Both sides count the comparisons in the same order, Direct3D from 1 and OpenGL from 0x0200, so
// LESSEQUAL, 4, becomes 0x0203. The values 0 and 9 lie just outside the range and fall back to
// always passing.
TEST(FixedFunction, ComparisonsKeepTheirOrderAndUnknownValuesPassAlways) {
    const std::pair<std::uint32_t, unsigned> cases[] = {{D3DCMP_NEVER, 0x0200},
                                                        {D3DCMP_LESSEQUAL, 0x0203},
                                                        {D3DCMP_GREATEREQUAL, 0x0206},
                                                        {D3DCMP_ALWAYS, 0x0207},
                                                        {0, 0x0207},
                                                        {9, 0x0207}};
    for (const auto& [cmp, expected] : cases)
        EXPECT_EQ(compareFunction(cmp), expected) << cmp;
}

// OpenGL has one setting for what Direct3D splits in two. No mip filter gives the plain forms,
// anisotropic counts as linear on either side, and a missing minification filter counts as
// nearest.
TEST(FixedFunction, MinificationCombinesTheMipFilter) {
    struct Case {
        std::uint32_t min, mip;
        unsigned expected;
    };
    // The body file's minfilter values 0..5 end up as these pairs.
    const Case cases[] = {{D3DTEXF_POINT, D3DTEXF_NONE, kNearest},
                          {D3DTEXF_LINEAR, D3DTEXF_NONE, kLinear},
                          {D3DTEXF_POINT, D3DTEXF_POINT, kNearestMipmapNearest},
                          {D3DTEXF_LINEAR, D3DTEXF_POINT, kLinearMipmapNearest},
                          {D3DTEXF_POINT, D3DTEXF_LINEAR, kNearestMipmapLinear},
                          {D3DTEXF_LINEAR, D3DTEXF_LINEAR, kLinearMipmapLinear},
                          {D3DTEXF_ANISOTROPIC, D3DTEXF_ANISOTROPIC, kLinearMipmapLinear},
                          {D3DTEXF_NONE, D3DTEXF_NONE, kNearest}};
    for (const Case& c : cases)
        EXPECT_EQ(minificationFilter(c.min, c.mip), c.expected) << c.min << "/" << c.mip;
    EXPECT_EQ(magnificationFilter(D3DTEXF_POINT), kNearest);
    EXPECT_EQ(magnificationFilter(D3DTEXF_LINEAR), kLinear);
}

// Offsets are in bytes and -1 marks a part the format lacks. In 0x142 the position takes 12 bytes,
// diffuse sits at 12 and the texture coordinates at 16, ending at 24. In 0x1D2 twelve more bytes
// follow the position, so diffuse moves to 24, specular to 28 and the coordinates to 32, ending at
// 40.
TEST(FixedFunction, VertexLayoutsOfTheFlexibleFormats) {
    struct Case {
        std::uint32_t format;
        bool drawable;
        std::uint32_t size;
        int diffuse, specular, texCoord;
    };
    const Case cases[] = {
        {0x142, true, 24, 12, -1, 16}, {0x42, true, 16, 12, -1, -1}, {0x002, true, 12, -1, -1, -1},
        {0x1D2, true, 40, 24, 28, 32}, {0x004, false, 0, 0, 0, 0},   {0x202, false, 0, 0, 0, 0},
        {0x040, false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.format);
        const auto layout = vertexLayout(c.format);
        ASSERT_EQ(layout.has_value(), c.drawable);
        // A format that cannot be drawn gives an empty optional, which must not be dereferenced
        // below.
        if (!layout)
            continue;
        EXPECT_EQ(layout->size, c.size);
        EXPECT_EQ(layout->diffuse, c.diffuse);
        EXPECT_EQ(layout->specular, c.specular);
        EXPECT_EQ(layout->texCoord, c.texCoord);
    }
}

// Lists multiply and strips add: 5 triangles need 15 vertices as a list but 7 as a strip or fan.
// The largest count gives 12,884,901,885, which would wrap in 32 bits, so the result must be 64
// bits wide. Unknown types give 0.
TEST(FixedFunction, VertexCountsPerPrimitiveType) {
    const std::tuple<std::uint32_t, std::uint32_t, std::uint64_t> cases[] = {
        {D3DPT_POINTLIST, 5, 5},
        {D3DPT_LINELIST, 5, 10},
        {D3DPT_LINESTRIP, 5, 6},
        {D3DPT_TRIANGLELIST, 5, 15},
        {D3DPT_TRIANGLESTRIP, 5, 7},
        {D3DPT_TRIANGLEFAN, 5, 7},
        {D3DPT_TRIANGLELIST, 0xFFFFFFFF, 3ull * 0xFFFFFFFF},
        {0, 5, 0},
        {7, 5, 0}};
    for (const auto& [type, primitives, vertices] : cases)
        EXPECT_EQ(vertexCount(type, primitives), vertices) << type;
}

// A format is opaque when it has no alpha bits or leaves them unused, as R5G6B5 and X8R8G8B8 do.
// DXT1 is not marked opaque, since its blocks can hold transparent pixels.
TEST(FixedFunction, TextureUploadsKeepAlphaWhereTheFormatHasIt) {
    struct Case {
        Format format;
        bool supported, compressed, opaque;
    };
    const Case cases[] = {{D3DFMT_A8R8G8B8, true, false, false}, {D3DFMT_X8R8G8B8, true, false, true},
                          {D3DFMT_A1R5G5B5, true, false, false}, {D3DFMT_X1R5G5B5, true, false, true},
                          {D3DFMT_R5G6B5, true, false, true},    {D3DFMT_A4R4G4B4, true, false, false},
                          {D3DFMT_DXT1, true, true, false},      {D3DFMT_DXT2, true, true, false},
                          {D3DFMT_DXT5, true, true, false},      {D3DFMT_R8G8B8, false, false, false},
                          {D3DFMT_D16, false, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format);
        const auto upload = textureUpload(c.format);
        ASSERT_EQ(upload.has_value(), c.supported);
        if (!upload)
            continue;
        EXPECT_EQ(upload->compressed, c.compressed);
        EXPECT_EQ(upload->opaque, c.opaque);
    }
    // DXT2 and DXT4 store their blocks like DXT3 and DXT5 and differ in premultiplied alpha, so
    // each pair shares one internal format.
    EXPECT_EQ(textureUpload(D3DFMT_DXT2)->internalFormat, kCompressedDxt3);
    EXPECT_EQ(textureUpload(D3DFMT_DXT4)->internalFormat, kCompressedDxt5);
}

TEST(FixedFunction, MatricesMultiplyAsRowVectors) {
    // The expected numbers hold only if a new Matrix4 starts as the identity.
    Matrix4 scale;
    scale.m[0][0] = 2;
    Matrix4 move;
    move.m[3][0] = 3;
    // Scale first, then move: x = 1 becomes 2 * 1 + 3.
    const Matrix4 product = scale * move;
    EXPECT_FLOAT_EQ(product.m[0][0], 2);
    EXPECT_FLOAT_EQ(product.m[3][0], 3);
    // Moving first means that the offset is scaled too: x = 1 becomes (1 + 3) * 2, and 3 * 2 = 6
    // of that is the offset.
    const Matrix4 reversed = move * scale;
    EXPECT_FLOAT_EQ(reversed.m[3][0], 6);
}

} // namespace

namespace {

// One 4x4 block: colour 0 red, colour 1 blue, the top two rows index 0 and the bottom two index 1.
TEST(FixedFunction, DecompressedDxtBlocksForDriversWithoutCompression) {
    // Each colour is a 16-bit 5-6-5 value with its low byte first, so 0x00, 0xF8 is 0xF800, full
    // red. The last four bytes hold one row each at two bits per pixel, and 0x55 is index 1 four
    // times.
    const std::vector<std::uint8_t> dxt1{0x00, 0xF8, 0x1F, 0x00, 0x00, 0x00, 0x55, 0x55};
    const std::vector<std::uint8_t> rgba = decompressToRgba(D3DFMT_DXT1, 4, 4, dxt1);
    ASSERT_EQ(rgba.size(), 64u);
    EXPECT_EQ(std::vector<std::uint8_t>(rgba.begin(), rgba.begin() + 4),
              (std::vector<std::uint8_t>{255, 0, 0, 255}));
    // The last pixel lies in the bottom row, which uses index 1.
    EXPECT_EQ(std::vector<std::uint8_t>(rgba.end() - 4, rgba.end()),
              (std::vector<std::uint8_t>{0, 0, 255, 255}));
    // A level smaller than a block still reads one whole block.
    EXPECT_EQ(decompressToRgba(D3DFMT_DXT1, 2, 1, dxt1).size(), 8u);
    EXPECT_TRUE(decompressToRgba(D3DFMT_DXT1, 8, 4, dxt1).empty()) << "two blocks needed, one given";
    // A DXT5 block takes 16 bytes and 8 are given. The line below fails for another reason: its
    // format is not a compressed one.
    EXPECT_TRUE(decompressToRgba(D3DFMT_DXT5, 4, 4, dxt1).empty());
    EXPECT_TRUE(decompressToRgba(D3DFMT_A8R8G8B8, 1, 1, dxt1).empty());
}

} // namespace
