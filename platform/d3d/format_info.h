#pragma once
#include "platform/d3d/d3d_types.h"

#include <cstdint>
#include <span>
#include <string_view>

namespace d3d {

namespace gl {
constexpr unsigned kCompressedDxt1 = 0x83F1; // S3TC RGBA DXT1
constexpr unsigned kCompressedDxt3 = 0x83F2;
constexpr unsigned kCompressedDxt5 = 0x83F3;
} // namespace gl

// How a texture format goes to OpenGL: uncompressed as internal format, pixel format and type
// (rows as they are in memory), or compressed with its block format. OpenGL's numbers, no OpenGL.
struct GlUpload {
    unsigned internalFormat = 0;
    unsigned format = 0;
    unsigned type = 0;
};

// The facts of one format that the textures, the DDS reader and writer, the pixel codec, the device
// and the commands read, so that reading and writing a file cannot disagree.
struct FormatInfo {
    Format format;
    std::string_view name;        // as the commands print it and a body file's "Format" names it
    bool texture;                 // a texture can hold it in memory
    bool bodyFileFormat;          // a body file's "Format" may ask for it
    std::uint32_t blockBytes;     // bytes of a 4x4 block; 0 for formats of single pixels
    std::uint32_t bitsPerPixel;   // of formats of single pixels
    std::uint32_t redMask, greenMask, blueMask, alphaMask; // as a DDS pixel format holds them
    int squishFlags;              // libsquish's kind of block; 0 for formats of single pixels
    bool premultiplied;           // colour stored multiplied by alpha
    GlUpload glUpload;
};

// Every format the programs name, textures first; nothing for a format it does not hold.
std::span<const FormatInfo> formatTable();
const FormatInfo* formatInfo(Format format);

} // namespace d3d
