#pragma once
#include "editor/render/device_chooser.h"
#include "editor/render/device_records.h"
#include "editor/render/frame_timer.h"
#include "editor/render/render_windows.h"
#include "platform/d3d/device.h"
#include "platform/d3d/direct3d.h"
#include "platform/d3d/texture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// The host's own status codes.
namespace render_error {
constexpr d3d::HRESULT noDirect3D = d3d::hr(0x82000001);
constexpr d3d::HRESULT noCompatibleDevices = d3d::hr(0x82000003);
constexpr d3d::HRESULT noWindowableDevices = d3d::hr(0x82000004);
constexpr d3d::HRESULT noHardwareDevice = d3d::hr(0x82000005);
constexpr d3d::HRESULT hardwareLacksFunctionality = d3d::hr(0x82000006);
constexpr d3d::HRESULT hardwareCannotRenderWindowed = d3d::hr(0x82000007);
constexpr d3d::HRESULT hardwareCannotWindowOnDesktop = d3d::hr(0x82000008);
constexpr d3d::HRESULT hardwareLacksFunctionalityOnDesktop = d3d::hr(0x82000009);
constexpr d3d::HRESULT referencesRemain = d3d::hr(0x8200000A);
constexpr d3d::HRESULT resetFailed = d3d::hr(0x8200000C);
constexpr d3d::HRESULT nullReference = d3d::hr(0x8200000D);
} // namespace render_error

// Owns the preview's Direct3D device: builds it for the render window, keeps it usable across lost
// devices and window-mode switches, runs one frame per idle call and reports device failures. What is
// drawn is left to the hooks, which a derived class overrides.
class CRenderHost {
public:
    struct Settings {
        std::string title = "show_mod2";
        bool useDepthBuffer = true;
        std::uint32_t minDepthBits = 16;
        std::uint32_t minStencilBits = 0;
        bool confineCursorInFullscreen = true;
    };

    // How the host reaches the platform; the defaults are the production ones.
    struct Platform {
        std::function<d3d::Direct3D*()> createDirect3D;
        RenderWindows* windows = nullptr;
        DeviceChooser* chooser = nullptr; // none: the dialog cannot be shown
        FrameTimer* timer = nullptr;
    };

    enum class ErrorKind { exit, switchToReference, warn };

    CRenderHost();
    explicit CRenderHost(Platform platform);
    virtual ~CRenderHost();
    CRenderHost(const CRenderHost&) = delete;
    CRenderHost& operator=(const CRenderHost&) = delete;

    // The hooks, in slot order.
    virtual void onWindowModeChanged() {}
    virtual d3d::HRESULT acceptDevice(const d3d::Caps&, std::uint32_t /*behavior*/, d3d::Format) {
        return d3d::S_OK;
    }
    virtual d3d::HRESULT onStartup() { return d3d::S_OK; }
    virtual d3d::HRESULT onDeviceCreated() { return d3d::S_OK; }
    virtual d3d::HRESULT onDeviceRestored() { return d3d::S_OK; }
    virtual d3d::HRESULT onAdvanceFrame() { return d3d::S_OK; }
    virtual d3d::HRESULT onDrawScene() { return d3d::S_OK; }
    virtual d3d::HRESULT onDeviceInvalidated() { return d3d::S_OK; }
    virtual d3d::HRESULT onDeviceReleased() { return d3d::S_OK; }
    virtual d3d::HRESULT onShutdown() { return d3d::S_OK; }

    virtual d3d::HRESULT create();
    virtual void pause(bool paused);

    d3d::HRESULT renderFrame();
    d3d::HRESULT switchWindowMode();
    d3d::HRESULT fallBackToWindowed();
    d3d::HRESULT chooseDevice();
    void destroyEnvironment();
    d3d::HRESULT reportError(d3d::HRESULT code, ErrorKind kind);
    d3d::HRESULT buildDevice();
    d3d::HRESULT resetDevice();

    d3d::HRESULT enumerateDevices();
    bool pickDepthFormat(std::uint32_t adapter, d3d::DeviceType type, d3d::Format format,
                         d3d::Format* depthFormat);

    // The message text of a code, without a tail.
    static std::string errorText(d3d::HRESULT code);

    Settings& settings() { return settings_; }
    void setRenderWindow(d3d::WindowHandle window) { renderWindow_ = window; }
    void setFocusWindow(d3d::WindowHandle window) { focusWindow_ = window; }
    d3d::WindowHandle renderWindow() const { return renderWindow_; }
    d3d::WindowHandle focusWindow() const { return focusWindow_; }

    bool windowed() const { return windowed_; }
    bool active() const { return active_; }
    bool ready() const { return ready_; }
    static int pauseCount() { return pauseCount_; }

    d3d::Direct3D* direct3D() const { return direct3D_; }
    d3d::Device* device() const { return device_; }
    const d3d::Caps& deviceCaps() const { return deviceCaps_; }
    std::uint32_t behaviorFlags() const { return behaviorFlags_; }
    const d3d::SurfaceDesc& backBufferDesc() const { return backBufferDesc_; }
    const d3d::PresentParameters& presentParameters() const { return presentParameters_; }
    float elapsedTime() const { return elapsedTime_; }

    // The adapter list; the device dialog changes the current choice in it.
    std::vector<AdapterRecord>& adapters() { return adapters_; }
    std::uint32_t currentAdapterIndex() const { return currentAdapter_; }
    void setCurrentAdapterIndex(std::uint32_t index) { currentAdapter_ = index; }
    AdapterRecord& currentAdapter() { return adapters_[currentAdapter_]; }

private:
    void fillBackBuffer();
    void readBackBufferDesc();
    void applyCursorConfinement();
    bool releaseDevice(); // false when references remain
    // Makes the first device, adapters in order, that has the flag set the current one; false when none has.
    bool selectFirstDevice(bool DeviceRecord::*flag);
    d3d::HRESULT rebuildDevice();
    void releaseDirect3D();

    Settings settings_;
    Platform platform_;
    std::unique_ptr<RenderWindows> ownWindows_;

    std::vector<AdapterRecord> adapters_;
    std::uint32_t currentAdapter_ = 0;

    bool windowed_ = false;
    bool active_ = false;
    bool ready_ = false;

    d3d::PresentParameters presentParameters_;
    d3d::WindowHandle renderWindow_ = nullptr;
    d3d::WindowHandle focusWindow_ = nullptr;
    d3d::Direct3D* direct3D_ = nullptr;
    d3d::Device* device_ = nullptr;
    d3d::Caps deviceCaps_;
    std::uint32_t behaviorFlags_ = 0;
    d3d::SurfaceDesc backBufferDesc_;
    WindowPlacement savedPlacement_;
    int savedClientWidth_ = 0;
    int savedClientHeight_ = 0;
    float elapsedTime_ = 0;

    static int pauseCount_;
};
