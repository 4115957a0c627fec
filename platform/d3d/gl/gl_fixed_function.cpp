/*
 * Translates Direct3D render states, texture formats, vertex formats and primitive types into
 * OpenGL values. The functions hold no state and do not call each other, apart from the blend pair
 * using its single-factor helper. Unknown state values fall back to a usable OpenGL value, whereas
 * an unknown vertex or texture format gives an empty optional that the caller must test.
 */
#include "platform/d3d/gl/gl_fixed_function.h"

#include "platform/d3d/render_state.h"
#include "platform/d3d/block_decompression.h"
#include "platform/d3d/texture.h"

namespace d3d::gl {
namespace {

constexpr unsigned kZero = 0, kOne = 1, kSrcColor = 0x0300, kOneMinusSrcColor = 0x0301, kSrcAlpha = 0x0302,
                   kOneMinusSrcAlpha = 0x0303, kDstAlpha = 0x0304, kOneMinusDstAlpha = 0x0305,
                   kDstColor = 0x0306, kOneMinusDstColor = 0x0307, kSrcAlphaSaturate = 0x0308;

// Handles one factor on its own; the "both" values must be dealt with before this, as they would
// end in the default here. That default serves D3DBLEND_ONE as well as unknown values.
unsigned blendFactor(std::uint32_t blend) {
    switch (blend) {
    case D3DBLEND_ZERO:
        return kZero;
    case D3DBLEND_SRCCOLOR:
        return kSrcColor;
    case D3DBLEND_INVSRCCOLOR:
        return kOneMinusSrcColor;
    case D3DBLEND_SRCALPHA:
        return kSrcAlpha;
    case D3DBLEND_INVSRCALPHA:
        return kOneMinusSrcAlpha;
    case D3DBLEND_DESTALPHA:
        return kDstAlpha;
    case D3DBLEND_INVDESTALPHA:
        return kOneMinusDstAlpha;
    case D3DBLEND_DESTCOLOR:
        return kDstColor;
    case D3DBLEND_INVDESTCOLOR:
        return kOneMinusDstColor;
    case D3DBLEND_SRCALPHASAT:
        return kSrcAlphaSaturate;
    default:
        return kOne;
    }
}

} // namespace

CullSetting cullSetting(std::uint32_t cullMode) {
    // OpenGL judges the winding in window coordinates, whose y runs up; turned the right way up they
    // show the same picture as the screen, so "clockwise on the screen" is GL_CW there as well.
    switch (cullMode) {
    // The Direct3D mode names the winding to remove and the OpenGL setting the one to keep, hence
    // the opposite value.
    case D3DCULL_CW:
        return {true, kCcw};
    case D3DCULL_CCW:
        return {true, kCw};
    default:
        return {false, kCcw};
    }
}

BlendFactors blendFactors(std::uint32_t sourceBlend, std::uint32_t destinationBlend) {
    // Only the source state is examined for these values, and the destination argument is then
    // ignored.
    if (sourceBlend == D3DBLEND_BOTHSRCALPHA)
        return {kSrcAlpha, kOneMinusSrcAlpha};
    if (sourceBlend == D3DBLEND_BOTHINVSRCALPHA)
        return {kOneMinusSrcAlpha, kSrcAlpha};
    return {blendFactor(sourceBlend), blendFactor(destinationBlend)};
}

unsigned compareFunction(std::uint32_t cmp) {
    // GL_NEVER (0x0200) to GL_ALWAYS (0x0207) run in the same order as D3DCMP_NEVER (1) to D3DCMP_ALWAYS (8).
    if (cmp < D3DCMP_NEVER || cmp > D3DCMP_ALWAYS)
        return 0x0207;
    // For example D3DCMP_LESSEQUAL, 4, becomes 0x0200 + 3 = 0x0203, GL_LEQUAL. Values outside 1 to
    // 8 were turned into GL_ALWAYS above, which also keeps the subtraction from wrapping.
    return 0x0200 + (cmp - D3DCMP_NEVER);
}

unsigned minificationFilter(std::uint32_t minFilter, std::uint32_t mipFilter) {
    // Filters above linear, such as anisotropic, count as linear, as OpenGL has no such value for
    // this setting.
    const bool linear = minFilter >= D3DTEXF_LINEAR;
    switch (mipFilter) {
    case D3DTEXF_POINT:
        return linear ? kLinearMipmapNearest : kNearestMipmapNearest;
    case D3DTEXF_LINEAR:
    case D3DTEXF_ANISOTROPIC:
        return linear ? kLinearMipmapLinear : kNearestMipmapLinear;
    // Without a mip filter the result must not be a mipmap one, or a texture with just its top
    // level would be incomplete in OpenGL.
    default:
        return linear ? kLinear : kNearest;
    }
}

unsigned magnificationFilter(std::uint32_t magFilter) {
    return magFilter >= D3DTEXF_LINEAR ? kLinear : kNearest;
}

std::optional<TextureUpload> textureUpload(Format format) {
    const FormatInfo* info = formatInfo(format);
    if (!info || !info->texture)
        return std::nullopt;
    // A nonzero block size marks the compressed formats. Those are never flagged opaque; an
    // uncompressed format without alpha bits, such as X8R8G8B8, is, because its spare byte may
    // hold anything.
    const bool compressed = info->blockBytes != 0;
    return TextureUpload{compressed, info->glUpload.internalFormat, info->glUpload.format, info->glUpload.type,
                         !compressed && info->alphaMask == 0};
}

std::vector<std::uint8_t> decompressToRgba(Format format, std::uint32_t width, std::uint32_t height,
                                           std::span<const std::uint8_t> blocks) {
    // The length is checked before decoding so that the decoder is not given fewer blocks than the
    // level needs; extra bytes are allowed.
    if (!isBlockCompressed(format) || blocks.size() < levelSize(format, width, height))
        return {};
    return decompressBlocks(format, blocks, width, height);
}

std::optional<VertexLayout> vertexLayout(std::uint32_t vertexFormat) {
    constexpr std::uint32_t known =
        D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1;
    // Refusing unknown bits also refuses pretransformed positions and second texture coordinate
    // sets, whose bytes would shift the offsets computed below.
    if ((vertexFormat & ~known) != 0 || !(vertexFormat & D3DFVF_XYZ))
        return std::nullopt;
    VertexLayout layout;
    layout.position = 0;
    // Parts follow in the fixed order of the vertex format, each offset being the size so far.
    // Position, diffuse and one texture coordinate give diffuse 12, texCoord 16 and size 24;
    // adding a normal moves them to 24 and 28, with size 36.
    layout.size = 12;
    // The normal takes up room but gets no offset, since the layout has no field for it.
    if (vertexFormat & D3DFVF_NORMAL)
        layout.size += 12;
    if (vertexFormat & D3DFVF_DIFFUSE) {
        layout.diffuse = static_cast<int>(layout.size);
        layout.size += 4;
    }
    if (vertexFormat & D3DFVF_SPECULAR) {
        layout.specular = static_cast<int>(layout.size);
        layout.size += 4;
    }
    if (vertexFormat & D3DFVF_TEX1) {
        layout.texCoord = static_cast<int>(layout.size);
        layout.size += 8;
    }
    return layout;
}

std::uint64_t vertexCount(std::uint32_t primitiveType, std::uint32_t primitiveCount) {
    // Widened before multiplying: 2,000,000,000 triangles need 6,000,000,000 vertices, which would
    // wrap in 32 bits.
    const std::uint64_t n = primitiveCount;
    switch (primitiveType) {
    case D3DPT_POINTLIST:
        return n;
    case D3DPT_LINELIST:
        return 2 * n;
    case D3DPT_LINESTRIP:
        return n + 1;
    case D3DPT_TRIANGLELIST:
        return 3 * n;
    case D3DPT_TRIANGLESTRIP:
    case D3DPT_TRIANGLEFAN:
        return n + 2;
    default:
        return 0;
    }
}

// The numbers are GL_POINTS, GL_LINES and so on; 0x0002, the line loop, has no Direct3D
// counterpart. An unknown type comes out as triangles, so it has to be caught by vertexCount
// returning 0.
unsigned primitiveMode(std::uint32_t primitiveType) {
    switch (primitiveType) {
    case D3DPT_POINTLIST:
        return 0x0000;
    case D3DPT_LINELIST:
        return 0x0001;
    case D3DPT_LINESTRIP:
        return 0x0003;
    case D3DPT_TRIANGLESTRIP:
        return 0x0005;
    case D3DPT_TRIANGLEFAN:
        return 0x0006;
    default:
        return 0x0004;
    }
}

} // namespace d3d::gl
