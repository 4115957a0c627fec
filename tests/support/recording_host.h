#pragma once
#include "editor/render/render_host.h"
#include "platform/ui/message_recorder.h"
#include "tests/support/fake_direct3d.h"

#include <map>
#include <string>
#include <vector>

// Window operations that only record; the handles are tags, never dereferenced.
class RecordingWindows : public RenderWindows {
public:
    // Keeps a reference, so the log must outlive this object.
    explicit RecordingWindows(CallLog& log) : log_(log) {}
    // Answers for whichever window is asked about, both as placement and as client size. A test
    // that changes it resizes the preview and the fullscreen window alike.
    WindowPlacement placementOfPreview{10, 20, 320, 240};

    WindowPlacement placement(d3d::WindowHandle) override { return placementOfPreview; }
    void clientSize(d3d::WindowHandle, int* width, int* height) override {
        *width = placementOfPreview.width;
        *height = placementOfPreview.height;
    }
    void showAt(d3d::WindowHandle window, const WindowPlacement&) override;
    void confineCursor(d3d::WindowHandle window) override;
    void closeMainWindow() override { log_.push_back("closeMainWindow"); }
    static std::string nameOf(d3d::WindowHandle window);

private:
    CallLog& log_;
};

// The tags are fixed for the whole run, so they can be compared across hosts.
d3d::WindowHandle previewWindowTag();
d3d::WindowHandle fullscreenWindowTag();

// A device dialog that answers at once with the scripted choice; as set up here it cancels.
class ScriptedChooser : public DeviceChooser {
public:
    explicit ScriptedChooser(CallLog& log) : log_(log) {}
    bool confirm = false;
    // May be left empty, in which case confirming changes nothing.
    std::function<void(CRenderHost&)> change; // what the user picks before confirming
    bool chooseDevice(CRenderHost& host, d3d::WindowHandle) override;

private:
    CallLog& log_;
};

// A host whose hooks log themselves and answer as scripted, switching render windows as the form does.
class RecordingHost : public CRenderHost {
public:
    // The Direct3D pointer is captured as given and returned whenever the platform asks for it.
    // Windows, timer and log are not owned and must outlive the host.
    RecordingHost(CallLog& log, FakeDirect3D* direct3D, RenderWindows& windows, FrameTimer& timer,
                  DeviceChooser* chooser = nullptr);

    std::map<std::string, d3d::HRESULT> hookResults; // by hook name; missing ones succeed
    // Erase a name to keep a frequent hook such as onDrawScene from filling the log.
    std::set<std::string> logged{"onWindowModeChanged", "onStartup",        "onDeviceCreated",
                                 "onDeviceRestored",    "onAdvanceFrame",   "onDrawScene",
                                 "onDeviceInvalidated", "onDeviceReleased", "onShutdown"};

    void onWindowModeChanged() override;
    d3d::HRESULT acceptDevice(const d3d::Caps& caps, std::uint32_t behavior, d3d::Format format) override;
    // This and the overrides below pass their own name to hook, which must match the key used in
    // hookResults exactly; a misspelt key there simply leaves the hook succeeding.
    d3d::HRESULT onStartup() override { return hook("onStartup"); }
    d3d::HRESULT onDeviceCreated() override { return hook("onDeviceCreated"); }
    d3d::HRESULT onDeviceRestored() override { return hook("onDeviceRestored"); }
    d3d::HRESULT onAdvanceFrame() override { return hook("onAdvanceFrame"); }
    d3d::HRESULT onDrawScene() override { return hook("onDrawScene"); }
    d3d::HRESULT onDeviceInvalidated() override { return hook("onDeviceInvalidated"); }
    d3d::HRESULT onDeviceReleased() override { return hook("onDeviceReleased"); }
    d3d::HRESULT onShutdown() override { return hook("onShutdown"); }

    // Decides whether a device is acceptable; while empty, each one is accepted.
    std::function<d3d::HRESULT(const d3d::Caps&, std::uint32_t, d3d::Format)> accept;

private:
    d3d::HRESULT hook(const std::string& name);
    CallLog& log_;
};

// Messages of the host, recorded instead of shown, each also logged.
class RecordedMessages : public ui::MessageRecorder {
public:
    // The answering function holds a reference to the log, so the log must outlive this object.
    explicit RecordedMessages(CallLog& log);
};

// A clock the test moves by hand.
struct ManualClock {
    std::int64_t ticks = 1000;
    FrameTimer::TimeSource source() {
        // Captures this, so the clock must neither move nor end while a timer uses the source.
        // Changing ticks shows at the next reading.
        return {[this] { return ticks; }, 1000};
    }
};
