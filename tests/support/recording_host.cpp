/*
 * Test doubles for what surrounds a render host, writing to a call log that the test passes in.
 * Sharing one log puts window operations, dialogs, hooks and messages in a single sequence, so a
 * test can check their order across objects.
 */
#include "tests/support/recording_host.h"

namespace {
// Only the addresses matter: two separate objects give two different handles that are not null,
// and the alignment keeps their low three bits zero.
alignas(8) char previewTag;
alignas(8) char fullscreenTag;
} // namespace

d3d::WindowHandle previewWindowTag() {
    return reinterpret_cast<d3d::WindowHandle>(&previewTag);
}
d3d::WindowHandle fullscreenWindowTag() {
    return reinterpret_cast<d3d::WindowHandle>(&fullscreenTag);
}

std::string RecordingWindows::nameOf(d3d::WindowHandle window) {
    if (!window)
        return "none";
    return window == previewWindowTag()      ? "preview"
           : window == fullscreenWindowTag() ? "fullscreen"
                                             : "other";
}

void RecordingWindows::showAt(d3d::WindowHandle window, const WindowPlacement&) {
    log_.push_back("showAt " + nameOf(window));
}

void RecordingWindows::confineCursor(d3d::WindowHandle window) {
    log_.push_back("confineCursor " + nameOf(window));
}

bool ScriptedChooser::chooseDevice(CRenderHost& host, d3d::WindowHandle) {
    log_.push_back(confirm ? "dialog confirmed" : "dialog cancelled");
    // The change is applied before returning, so the host already has the new settings when it
    // learns of the confirmation. A cancelled dialog leaves the host alone.
    if (confirm && change)
        change(host);
    return confirm;
}

RecordingHost::RecordingHost(CallLog& log, FakeDirect3D* direct3D, RenderWindows& windows, FrameTimer& timer,
                             DeviceChooser* chooser)
    : CRenderHost(Platform{[direct3D]() -> d3d::Direct3D* { return direct3D; }, &windows, chooser, &timer}),
      log_(log) {
    setRenderWindow(previewWindowTag());
    setFocusWindow(fullscreenWindowTag());
}

void RecordingHost::onWindowModeChanged() {
    // The window is switched before the log line is written, and both follow the same windowed()
    // state.
    setRenderWindow(windowed() ? previewWindowTag() : fullscreenWindowTag());
    log_.push_back(std::string("onWindowModeChanged ") + (windowed() ? "windowed" : "fullscreen"));
}

d3d::HRESULT RecordingHost::acceptDevice(const d3d::Caps& caps, std::uint32_t behavior, d3d::Format format) {
    return accept ? accept(caps, behavior, format) : d3d::S_OK;
}

d3d::HRESULT RecordingHost::hook(const std::string& name) {
    // The set filters only the log; a hook left out of it still returns its scripted result.
    if (logged.count(name))
        log_.push_back(name);
    const auto found = hookResults.find(name);
    return found == hookResults.end() ? d3d::S_OK : found->second;
}

RecordedMessages::RecordedMessages(CallLog& log)
    : ui::MessageRecorder([&log](const ui::MessageRequest& request) {
          // Logs the first line only: "Failed\nDetails" becomes "message Failed". Without a line
          // break, find gives npos and substr keeps the whole text.
          log.push_back("message " + request.text.substr(0, request.text.find('\n')));
          return static_cast<int>(ui::IDOK);
      }) {}
