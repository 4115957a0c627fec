/*
 * Keeps the properties of each known format in one constant table, which formatTable() hands out
 * whole and formatInfo() searches. Both return views of the same static storage, so nothing is
 * copied or freed.
 */
#include "platform/d3d/format_info.h"

#include <algorithm>
#include <array>
#include <squish.h>

namespace d3d {
namespace {

// Plain numbers instead of an OpenGL header, so the table can be used where OpenGL is not. The Rev
// types put alpha in the top bits, as A1R5G5B5 and A4R4G4B4 have it.
constexpr unsigned kBgra = 0x80E1, kRgb = 0x1907, kUnsignedByte = 0x1401, kShort565 = 0x8363,
                   kShort1555Rev = 0x8366, kShort4444Rev = 0x8365, kRgba8 = 0x8058, kRgb5A1 = 0x8057,
                   kRgba4 = 0x8056, kRgb565 = 0x8D62;
using gl::kCompressedDxt1, gl::kCompressedDxt3, gl::kCompressedDxt5;

// Rows fill FormatInfo by position, so their values must follow the order of its fields. The size
// must equal the number of rows: a larger one would add zeroed rows whose format is
// D3DFMT_UNKNOWN, and formatInfo() would then find that format.
constexpr std::array<FormatInfo, 15> kFormats{{
    // format, name, texture, body file, block bytes, bits, red, green, blue, alpha masks, squish, premultiplied, GL
    {D3DFMT_A8R8G8B8, "A8R8G8B8", true, true, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000, 0, false,
     {kRgba8, kBgra, kUnsignedByte}},
    {D3DFMT_X8R8G8B8, "X8R8G8B8", true, false, 0, 32, 0xFF0000, 0xFF00, 0xFF, 0, 0, false,
     {kRgba8, kBgra, kUnsignedByte}},
    {D3DFMT_R5G6B5, "R5G6B5", true, false, 0, 16, 0xF800, 0x07E0, 0x001F, 0, 0, false, {kRgb565, kRgb, kShort565}},
    {D3DFMT_X1R5G5B5, "X1R5G5B5", true, false, 0, 16, 0x7C00, 0x03E0, 0x001F, 0, 0, false,
     {kRgb5A1, kBgra, kShort1555Rev}},
    {D3DFMT_A1R5G5B5, "A1R5G5B5", true, true, 0, 16, 0x7C00, 0x03E0, 0x001F, 0x8000, 0, false,
     {kRgb5A1, kBgra, kShort1555Rev}},
    {D3DFMT_A4R4G4B4, "A4R4G4B4", true, false, 0, 16, 0x0F00, 0x00F0, 0x000F, 0xF000, 0, false,
     {kRgba4, kBgra, kShort4444Rev}},
    {D3DFMT_DXT1, "DXT1", true, true, 8, 0, 0, 0, 0, 0, squish::kDxt1, false, {kCompressedDxt1, 0, 0}},
    {D3DFMT_DXT2, "DXT2", true, true, 16, 0, 0, 0, 0, 0, squish::kDxt3, true, {kCompressedDxt3, 0, 0}},
    {D3DFMT_DXT3, "DXT3", true, true, 16, 0, 0, 0, 0, 0, squish::kDxt3, false, {kCompressedDxt3, 0, 0}},
    {D3DFMT_DXT4, "DXT4", true, true, 16, 0, 0, 0, 0, 0, squish::kDxt5, true, {kCompressedDxt5, 0, 0}},
    {D3DFMT_DXT5, "DXT5", true, true, 16, 0, 0, 0, 0, 0, squish::kDxt5, false, {kCompressedDxt5, 0, 0}},
    // Formats that only pictures report (DXT2 and DXT4 above are sampled as stored, premultiplied).
    {D3DFMT_R8G8B8, "R8G8B8", false, false, 0, 24, 0, 0, 0, 0, 0, false, {}},
    {D3DFMT_P8, "P8", false, false, 0, 8, 0, 0, 0, 0, 0, false, {}},
    {D3DFMT_L8, "L8", false, false, 0, 8, 0, 0, 0, 0, 0, false, {}},
    {D3DFMT_A8L8, "A8L8", false, false, 0, 16, 0, 0, 0, 0, 0, false, {}},
}};

} // namespace

std::span<const FormatInfo> formatTable() {
    return kFormats;
}

// A linear search over fifteen rows; depth formats such as D3DFMT_D16 are not among them and give
// nullptr.
const FormatInfo* formatInfo(Format format) {
    const auto found = std::find_if(kFormats.begin(), kFormats.end(),
                                    [format](const FormatInfo& info) { return info.format == format; });
    return found == kFormats.end() ? nullptr : &*found;
}

} // namespace d3d
