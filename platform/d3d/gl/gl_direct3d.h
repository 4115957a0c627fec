/*
 * Declares the adapter object whose state is a list of screens plus the strings and limits read
 * once from OpenGL. Construction goes through the static factory, which fills that state before
 * handing the object out; the queries then only read it.
 */
#pragma once
#include "platform/d3d/direct3d.h"

#include <QList>
#include <QPointer>
#include <QScreen>

#include <string>

namespace d3d {

// The Direct3D object on OpenGL: the adapters are the screens, the one device type is the hardware
// device, and the answers come from what the OpenGL context offers.
class GlDirect3D : public Direct3D {
public:
    // None when there is no screen or no OpenGL 3.3 core context.
    static GlDirect3D* create();

    std::uint32_t getAdapterCount() override;
    HRESULT getAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags,
                                 AdapterIdentifier* identifier) override;
    std::uint32_t getAdapterModeCount(std::uint32_t adapter) override;
    HRESULT enumAdapterModes(std::uint32_t adapter, std::uint32_t mode, DisplayMode* displayMode) override;
    HRESULT getAdapterDisplayMode(std::uint32_t adapter, DisplayMode* displayMode) override;
    HRESULT checkDeviceType(std::uint32_t adapter, DeviceType type, Format displayFormat,
                            Format backBufferFormat, bool windowed) override;
    HRESULT checkDeviceFormat(std::uint32_t adapter, DeviceType type, Format adapterFormat,
                              std::uint32_t usage, ResourceType resourceType, Format checkFormat) override;
    HRESULT checkDeviceMultiSampleType(std::uint32_t adapter, DeviceType type, Format surfaceFormat,
                                       bool windowed, std::uint32_t multiSampleType) override;
    HRESULT checkDepthStencilMatch(std::uint32_t adapter, DeviceType type, Format adapterFormat,
                                   Format renderTargetFormat, Format depthStencilFormat) override;
    HRESULT getDeviceCaps(std::uint32_t adapter, DeviceType type, Caps* caps) override;
    HRESULT createDevice(std::uint32_t adapter, DeviceType type, WindowHandle focusWindow,
                         std::uint32_t behaviorFlags, PresentParameters* parameters,
                         Device** device) override;

private:
    GlDirect3D() = default;
    // Private like the constructor, so outside code can neither put one on the stack nor delete it
    // through this type.
    ~GlDirect3D() override = default;
    QScreen* screen(std::uint32_t adapter) const;
    // Built afresh for both the count and the enumeration, so the two follow the same order.
    std::vector<DisplayMode> modes(std::uint32_t adapter) const;
    bool supportsSamples(std::uint32_t multiSampleType) const;

    // Filled once by create(); the position is the adapter number, so entries must not be removed
    // or reordered. The pointers do not own the screens and turn null when Qt deletes one.
    QList<QPointer<QScreen>> screens_;
    std::string renderer_;
    std::string version_;
    // Passed on to the device caps as the OpenGL texture size limit.
    std::uint32_t maxTextureSize_ = 0;
    // Upper bound for supportsSamples; a negative answer from the driver is stored as 0, which
    // leaves just the unsampled case.
    std::uint32_t maxSamples_ = 0;
};

} // namespace d3d
