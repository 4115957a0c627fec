/*
 * Holds the constants and the record through which a device describes what it can do: createDevice
 * takes a DeviceType and CreateFlags, and getDeviceCaps copies out a Caps. The bit constants are
 * for testing the matching words of Caps, where several of them can be combined in one word.
 */
#pragma once
#include "platform/d3d/d3d_types.h"

#include <cstdint>

namespace d3d {

enum DeviceType : std::uint32_t { D3DDEVTYPE_HAL = 1, D3DDEVTYPE_REF = 2, D3DDEVTYPE_SW = 3 };

// Behaviour flags of createDevice.
enum CreateFlags : std::uint32_t {
    D3DCREATE_PUREDEVICE = 0x10,
    D3DCREATE_SOFTWARE_VERTEXPROCESSING = 0x20,
    D3DCREATE_HARDWARE_VERTEXPROCESSING = 0x40,
    D3DCREATE_MIXED_VERTEXPROCESSING = 0x80,
};

constexpr std::uint32_t D3DCAPS2_CANRENDERWINDOWED = 0x00080000;
constexpr std::uint32_t D3DDEVCAPS_HWTRANSFORMANDLIGHT = 0x00010000;
constexpr std::uint32_t D3DDEVCAPS_PUREDEVICE = 0x00100000;
constexpr std::uint32_t D3DPMISCCAPS_CULLNONE = 0x00000010;
constexpr std::uint32_t D3DPMISCCAPS_CULLCW = 0x00000020;
constexpr std::uint32_t D3DPMISCCAPS_CULLCCW = 0x00000040;
constexpr std::uint32_t D3DPMISCCAPS_NULLREFERENCE = 0x00001000;
// Three kinds of filter share textureFilterCaps: the MINF bits start at 0x100, the MIPF bits at
// 0x10000 and the MAGF bits at 0x1000000, so one kind can be tested without the others.
constexpr std::uint32_t D3DPTFILTERCAPS_MINFPOINT = 0x00000100;
constexpr std::uint32_t D3DPTFILTERCAPS_MINFLINEAR = 0x00000200;
constexpr std::uint32_t D3DPTFILTERCAPS_MIPFPOINT = 0x00010000;
constexpr std::uint32_t D3DPTFILTERCAPS_MIPFLINEAR = 0x00020000;
constexpr std::uint32_t D3DPTFILTERCAPS_MAGFPOINT = 0x01000000;
constexpr std::uint32_t D3DPTFILTERCAPS_MAGFLINEAR = 0x02000000;
constexpr std::uint32_t D3DPTEXTURECAPS_ALPHA = 0x00000004;
constexpr std::uint32_t D3DPTEXTURECAPS_MIPMAP = 0x00004000;

// The capabilities the programs look at, in the platform's bit values.
struct Caps {
    // The zero defaults claim nothing: a field left unfilled reads as an absent capability or a
    // limit of zero, so whoever fills the record must set each word a caller tests.
    DeviceType deviceType = D3DDEVTYPE_HAL;
    std::uint32_t adapterOrdinal = 0;
    std::uint32_t caps = 0;
    std::uint32_t caps2 = 0;
    std::uint32_t caps3 = 0;
    std::uint32_t presentationIntervals = 0;
    std::uint32_t devCaps = 0;
    std::uint32_t primitiveMiscCaps = 0;
    std::uint32_t rasterCaps = 0;
    std::uint32_t zCmpCaps = 0;
    std::uint32_t srcBlendCaps = 0;
    std::uint32_t destBlendCaps = 0;
    std::uint32_t alphaCmpCaps = 0;
    std::uint32_t textureCaps = 0;
    std::uint32_t textureFilterCaps = 0;
    std::uint32_t maxTextureWidth = 0;
    std::uint32_t maxTextureHeight = 0;
    std::uint32_t maxPrimitiveCount = 0;
    std::uint32_t maxVertexIndex = 0;
    std::uint32_t maxStreams = 0;
    std::uint32_t maxStreamStride = 0;
    float maxPointSize = 0;
};

} // namespace d3d
