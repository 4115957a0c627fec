/*
 * Holds the plain records that pass between callers, the Direct3D object and the device: adapter
 * identity, display modes and the parameters a device is created or reset with.
 */
#pragma once
#include "platform/d3d/d3d_types.h"

#include <cstdint>

// Declared only, so that including this header does not pull in Qt.
class QWindow;

namespace d3d {

// A window the device presents into or takes its focus from.
using WindowHandle = QWindow*;

constexpr std::uint32_t D3D_SDK_VERSION = 220;
constexpr std::uint32_t D3DENUM_NO_WHQL_LEVEL = 2;

struct AdapterIdentifier {
    char driver[512] = {};
    char description[512] = {};
    std::uint64_t driverVersion = 0;
    std::uint32_t vendorId = 0;
    std::uint32_t deviceId = 0;
    std::uint32_t subSysId = 0;
    std::uint32_t revision = 0;
    std::uint8_t deviceIdentifier[16] = {};
    std::uint32_t whqlLevel = 0;
};

struct DisplayMode {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t refreshRate = 0;
    Format format = D3DFMT_UNKNOWN;
};

enum MultisampleType : std::uint32_t { D3DMULTISAMPLE_NONE = 0 };
enum SwapEffect : std::uint32_t { D3DSWAPEFFECT_DISCARD = 1, D3DSWAPEFFECT_FLIP = 2, D3DSWAPEFFECT_COPY = 3 };
enum BackBufferType : std::uint32_t { D3DBACKBUFFER_TYPE_MONO = 0 };
enum ResourceType : std::uint32_t { D3DRTYPE_SURFACE = 1, D3DRTYPE_TEXTURE = 3 };

// GlDevice reads these and writes back what it settled on: a windowed size of zero becomes the
// window's, an unknown format X8R8G8B8 and a count of zero one.
struct PresentParameters {
    std::uint32_t backBufferWidth = 0;
    std::uint32_t backBufferHeight = 0;
    Format backBufferFormat = D3DFMT_UNKNOWN;
    std::uint32_t backBufferCount = 0;
    std::uint32_t multiSampleType = D3DMULTISAMPLE_NONE;
    SwapEffect swapEffect = D3DSWAPEFFECT_DISCARD;
    // Null falls back to the focus window given at creation.
    WindowHandle deviceWindow = nullptr;
    bool windowed = false;
    bool enableAutoDepthStencil = false;
    Format autoDepthStencilFormat = D3DFMT_UNKNOWN;
    std::uint32_t flags = 0;
    std::uint32_t fullScreenRefreshRateInHz = 0;
    std::uint32_t fullScreenPresentationInterval = 0;
};

} // namespace d3d
