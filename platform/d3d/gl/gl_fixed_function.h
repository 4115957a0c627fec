#pragma once
#include "platform/d3d/format_info.h"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// How the fixed-function states translate into OpenGL; no OpenGL calls, so the tables can be tested.
namespace d3d::gl {

// OpenGL enumerants used by the translation.
constexpr unsigned kNearest = 0x2600;
constexpr unsigned kLinear = 0x2601;
constexpr unsigned kNearestMipmapNearest = 0x2700;
constexpr unsigned kLinearMipmapNearest = 0x2701;
constexpr unsigned kNearestMipmapLinear = 0x2702;
constexpr unsigned kLinearMipmapLinear = 0x2703;
constexpr unsigned kCw = 0x0900;
constexpr unsigned kCcw = 0x0901;

// Culling as seen on the screen: D3DCULL_CW removes faces whose vertices run clockwise there.
struct CullSetting {
    bool enabled = false;
    unsigned frontFace = kCcw; // the winding OpenGL keeps, back faces culled
};
CullSetting cullSetting(std::uint32_t cullMode);

// D3DBLEND_* as source and destination factors; the "both" factors set the destination too.
struct BlendFactors {
    unsigned source;
    unsigned destination;
};
BlendFactors blendFactors(std::uint32_t sourceBlend, std::uint32_t destinationBlend);

unsigned compareFunction(std::uint32_t cmp); // D3DCMP_* as GL_NEVER ... GL_ALWAYS

// Minification with the mip filter, and magnification.
unsigned minificationFilter(std::uint32_t minFilter, std::uint32_t mipFilter);
unsigned magnificationFilter(std::uint32_t magFilter);

// How a texture format goes to OpenGL: uncompressed as internal format, pixel format and type
// (rows as they are in memory), or compressed with its block format.
struct TextureUpload {
    bool compressed = false;
    unsigned internalFormat = 0;
    unsigned format = 0;
    unsigned type = 0;
    bool opaque = false; // alpha reads as 1
};
std::optional<TextureUpload> textureUpload(Format format);

// A DXT level as RGBA bytes, for drivers without compressed uploads; empty when the blocks are
// fewer than the size needs.
std::vector<std::uint8_t> decompressToRgba(Format format, std::uint32_t width, std::uint32_t height,
                                           std::span<const std::uint8_t> blocks);

// Where the parts of a flexible-vertex-format vertex lie; none for formats the device does not draw.
struct VertexLayout {
    std::uint32_t size = 0;
    int position = -1;
    int diffuse = -1;
    int specular = -1;
    int texCoord = -1;
};
std::optional<VertexLayout> vertexLayout(std::uint32_t vertexFormat);

// Vertices of primitiveCount primitives; 0 for a type the device does not draw.
std::uint64_t vertexCount(std::uint32_t primitiveType, std::uint32_t primitiveCount);
unsigned primitiveMode(std::uint32_t primitiveType);

} // namespace d3d::gl
