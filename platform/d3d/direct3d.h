/*
 * Declares the entry object of the Direct3D layer as an abstract interface. A caller picks an
 * adapter and mode, asks the check methods whether a combination of formats works, reads the
 * capabilities, and then has createDevice() make the Device that draws. Adapters and modes are
 * named by index, counted from zero as in Direct3D 8.
 */
#pragma once
#include "platform/d3d/caps.h"
#include "platform/d3d/d3d_types.h"
#include "platform/d3d/display.h"

#include <cstdint>

namespace d3d {

// The Direct3D object: adapters, their modes, the format checks and device creation.
class Direct3D : public Unknown {
public:
    virtual std::uint32_t getAdapterCount() = 0;
    virtual HRESULT getAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags,
                                         AdapterIdentifier* identifier) = 0;
    virtual std::uint32_t getAdapterModeCount(std::uint32_t adapter) = 0;
    virtual HRESULT enumAdapterModes(std::uint32_t adapter, std::uint32_t mode, DisplayMode* displayMode) = 0;
    virtual HRESULT getAdapterDisplayMode(std::uint32_t adapter, DisplayMode* displayMode) = 0;
    // The check methods answer through the HRESULT, so test them with succeeded(): S_OK is zero
    // and would read as false in a plain condition.
    virtual HRESULT checkDeviceType(std::uint32_t adapter, DeviceType type, Format displayFormat,
                                    Format backBufferFormat, bool windowed) = 0;
    virtual HRESULT checkDeviceFormat(std::uint32_t adapter, DeviceType type, Format adapterFormat,
                                      std::uint32_t usage, ResourceType resourceType, Format checkFormat) = 0;
    virtual HRESULT checkDeviceMultiSampleType(std::uint32_t adapter, DeviceType type, Format surfaceFormat,
                                               bool windowed, std::uint32_t multiSampleType) = 0;
    virtual HRESULT checkDepthStencilMatch(std::uint32_t adapter, DeviceType type, Format adapterFormat,
                                           Format renderTargetFormat, Format depthStencilFormat) = 0;
    virtual HRESULT getDeviceCaps(std::uint32_t adapter, DeviceType type, Caps* caps) = 0;
    // On success the caller owns the device's first reference and ends it with release().
    virtual HRESULT createDevice(std::uint32_t adapter, DeviceType type, WindowHandle focusWindow,
                                 std::uint32_t behaviorFlags, PresentParameters* parameters,
                                 Device** device) = 0;
};

// The production object on OpenGL, or none when the SDK version differs or there is no screen.
Direct3D* direct3DCreate8(std::uint32_t sdkVersion);

} // namespace d3d
