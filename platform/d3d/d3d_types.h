/*
 * Defines the result codes, formats and reference-counted base that the Direct3D layer is built
 * on. Calls report through HRESULT, where the sign alone separates success from failure, and
 * objects derived from Unknown live until their last reference is released.
 */
#pragma once
#include <cstdint>

// Values of the Direct3D 8 subset that reach files, records and messages keep the platform's numbers.
namespace d3d {

using HRESULT = std::int32_t;

// Codes from 0x80000000 up turn negative: 0x80004005 becomes -2147467259, which failed() reports.
constexpr HRESULT hr(std::uint32_t code) { return static_cast<HRESULT>(code); }
constexpr bool succeeded(HRESULT result) { return result >= 0; }
constexpr bool failed(HRESULT result) { return result < 0; }

constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = hr(0x80004005);
constexpr HRESULT E_OUTOFMEMORY = hr(0x8007000E);
constexpr HRESULT D3DERR_WRONGTEXTUREFORMAT = hr(0x88760818);
constexpr HRESULT D3DERR_DRIVERINTERNALERROR = hr(0x88760827);
constexpr HRESULT D3DERR_OUTOFVIDEOMEMORY = hr(0x8876017C);
constexpr HRESULT D3DERR_NOTFOUND = hr(0x88760866);
constexpr HRESULT D3DERR_MOREDATA = hr(0x88760867);
constexpr HRESULT D3DERR_DEVICELOST = hr(0x88760868);
constexpr HRESULT D3DERR_DEVICENOTRESET = hr(0x88760869);
constexpr HRESULT D3DERR_NOTAVAILABLE = hr(0x8876086A);
constexpr HRESULT D3DERR_INVALIDDEVICE = hr(0x88760865);
constexpr HRESULT D3DERR_INVALIDCALL = hr(0x8876086C);
constexpr HRESULT D3DXERR_INVALIDDATA = hr(0x88760B59);

// The first character lands in the lowest byte, so 'D', 'X', 'T', '1' gives 0x31545844 and a
// little-endian file spells DXT1. Going through uint8_t stops a negative char from filling the
// upper bytes with ones.
constexpr std::uint32_t makeFourCC(char a, char b, char c, char d) {
    return static_cast<std::uint32_t>(static_cast<std::uint8_t>(a)) |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(b)) << 8 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(c)) << 16 |
           static_cast<std::uint32_t>(static_cast<std::uint8_t>(d)) << 24;
}

enum Format : std::uint32_t {
    D3DFMT_UNKNOWN = 0,
    D3DFMT_R8G8B8 = 20,
    D3DFMT_A8R8G8B8 = 21,
    D3DFMT_X8R8G8B8 = 22,
    D3DFMT_R5G6B5 = 23,
    D3DFMT_X1R5G5B5 = 24,
    D3DFMT_A1R5G5B5 = 25,
    D3DFMT_A4R4G4B4 = 26,
    D3DFMT_D16_LOCKABLE = 70,
    D3DFMT_D32 = 71,
    D3DFMT_D15S1 = 73,
    D3DFMT_D24S8 = 75,
    D3DFMT_D16 = 80,
    D3DFMT_D24X8 = 77,
    D3DFMT_D24X4S4 = 79,
    D3DFMT_DXT1 = makeFourCC('D', 'X', 'T', '1'),
    D3DFMT_DXT2 = makeFourCC('D', 'X', 'T', '2'),
    D3DFMT_DXT3 = makeFourCC('D', 'X', 'T', '3'),
    D3DFMT_DXT4 = makeFourCC('D', 'X', 'T', '4'),
    D3DFMT_DXT5 = makeFourCC('D', 'X', 'T', '5'),
};

enum Pool : std::uint32_t { D3DPOOL_DEFAULT = 0, D3DPOOL_MANAGED = 1, D3DPOOL_SYSTEMMEM = 2, D3DPOOL_SCRATCH = 3 };

enum Usage : std::uint32_t { D3DUSAGE_RENDERTARGET = 1, D3DUSAGE_DEPTHSTENCIL = 2 };

class Device;

// Reference-counted like the platform's objects: created with one reference, deleted when release()
// brings the count to zero; both return the new count.
class Unknown {
public:
    Unknown() = default;
    // Copying is barred because a count belongs to the holders of one object.
    Unknown(const Unknown&) = delete;
    Unknown& operator=(const Unknown&) = delete;

    unsigned long addRef() { return ++references_; }
    unsigned long release() {
        // The count is neither atomic nor locked, so threads sharing an object must order their
        // calls. After the last release the object is gone, and only the local left can still be
        // read.
        const unsigned long left = --references_;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    // Protected, so that outside code cannot delete an object past its count.
    virtual ~Unknown() = default;

private:
    unsigned long references_ = 1;
};

} // namespace d3d

// Formats that only pictures report (image information), never a texture in memory.
namespace d3d {
// Not enumerators of Format; the casts are well defined because the enum has a fixed underlying
// type.
constexpr Format D3DFMT_A8 = static_cast<Format>(28);
constexpr Format D3DFMT_P8 = static_cast<Format>(41);
constexpr Format D3DFMT_L8 = static_cast<Format>(50);
constexpr Format D3DFMT_A8L8 = static_cast<Format>(51);
} // namespace d3d
