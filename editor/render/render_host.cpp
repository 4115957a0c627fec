/*
 * Runs the life of a Direct3D 8 device for a render window: choosing, creating, resetting,
 * replacing and releasing it, and drawing frames with it. create enumerates the devices and hands
 * over to buildDevice; afterwards renderFrame tests the device, resets it when it was lost and
 * otherwise calls the hooks that advance and draw. The hooks come in pairs around the device:
 * created and restored after it exists, invalidated and released before it goes, with only the
 * inner pair run around a reset. The current adapter, device and mode records, windowed_ and
 * presentParameters_ are shared by these paths and must agree before a device is built or reset.
 */
#include "editor/render/render_host.h"

#include "editor/render/qt_render_windows.h"
#include "platform/d3d/surface.h"
#include "platform/ui/message_box.h"

using namespace d3d;

// One count for all hosts; 0 means that frames may run.
int CRenderHost::pauseCount_ = 0;

namespace {

struct ErrorMessage {
    HRESULT code;
    const char* text;
};

// Searched from the top by errorText; a code without an entry gets kGenericError.
constexpr ErrorMessage kErrorMessages[] = {
    {E_OUTOFMEMORY, "Not enough memory."},
    {render_error::noDirect3D,
     "Could not initialize Direct3D. You may\nwant to check that the latest version of\n"
     "DirectX is correctly installed on your\nsystem.  Also make sure that this program\n"
     "was compiled with header files that match\nthe installed DirectX DLLs."},
    {render_error::noCompatibleDevices, "Could not find any compatible Direct3D\ndevices."},
    {render_error::noWindowableDevices,
     "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease change your "
     "desktop settings to a\n16- or 32-bit display mode and re-run this\nsample."},
    {render_error::noHardwareDevice, "No hardware-accelerated Direct3D devices\nwere found."},
    {render_error::hardwareLacksFunctionality,
     "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator."},
    {render_error::hardwareCannotRenderWindowed,
     "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is running to "
     "see a\nlist of available devices and modes."},
    {render_error::hardwareCannotWindowOnDesktop,
     "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop display "
     "settings.\nPress F2 while the app is running to see a\nlist of available devices and modes."},
    {render_error::hardwareLacksFunctionalityOnDesktop,
     "This sample requires functionality that is\nnot available on your Direct3D hardware\naccelerator with "
     "the current desktop display\nsettings.\nPress F2 while the app is running to see a\nlist of available "
     "devices and modes."},
    {render_error::referencesRemain, "A D3D object has a non-zero reference\ncount (meaning things were not "
                                     "properly\ncleaned up)."},
    {render_error::resetFailed, "Could not reset the Direct3D device."},
    {render_error::nullReference,
     "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\ncomputer "
     "only has a reduced-functionality reference device\ninstalled.  Install the DirectX SDK to get the "
     "full\nreference device.\n"},
    {D3DERR_OUTOFVIDEOMEMORY, "Not enough video memory."},
};

constexpr const char* kGenericError =
    "Generic application error. Enable\ndebug output for detailed information.";

// Leaves windows unset, which makes the constructor supply the Qt ones.
CRenderHost::Platform productionPlatform() {
    CRenderHost::Platform platform;
    platform.createDirect3D = [] { return direct3DCreate8(D3D_SDK_VERSION); };
    platform.timer = &frameTimer();
    return platform;
}

} // namespace

CRenderHost::CRenderHost() : CRenderHost(productionPlatform()) {}

// The host owns only the window operations it makes itself; those passed in by the caller must
// outlive it.
CRenderHost::CRenderHost(Platform platform) : platform_(std::move(platform)) {
    if (!platform_.windows) {
        ownWindows_ = std::make_unique<QtRenderWindows>();
        platform_.windows = ownWindows_.get();
    }
    if (!platform_.timer)
        platform_.timer = &frameTimer();
}

// The device goes before the Direct3D object that created it. No hooks run here, so objects made
// by them have to be released through destroyEnvironment.
CRenderHost::~CRenderHost() {
    // A host that is torn down without destroyEnvironment still gives its objects back.
    if (device_)
        device_->release();
    releaseDirect3D();
}

std::string CRenderHost::errorText(HRESULT code) {
    for (const ErrorMessage& message : kErrorMessages)
        if (message.code == code)
            return message.text;
    return kGenericError;
}

// Returns the code it was given, so that a caller can report and return in one statement. Only the
// exit kind asks the main window to close, and it does so after the message box has been
// dismissed.
HRESULT CRenderHost::reportError(HRESULT code, ErrorKind kind) {
    std::string text = errorText(code);
    unsigned style = ui::MB_OK;
    switch (kind) {
    case ErrorKind::exit:
        text += "\n\nThis sample will now exit.";
        style |= ui::MB_ICONHAND;
        break;
    case ErrorKind::switchToReference:
        text += "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
                "Direct3D feature set, but runs very slowly.";
        style |= ui::MB_ICONEXCLAMATION;
        break;
    case ErrorKind::warn:
        style |= ui::MB_ICONEXCLAMATION;
        break;
    }
    ui::messageBox(nullptr, text, settings_.title, style);
    if (kind == ErrorKind::exit)
        platform_.windows->closeMainWindow();
    return code;
}

// Clearing the pointer lets a failed create be followed by destroyEnvironment or the destructor
// without a second release.
void CRenderHost::releaseDirect3D() {
    if (direct3D_)
        direct3D_->release();
    direct3D_ = nullptr;
}

// True when this was the last reference, or when there was no device. False means that some object
// still holds the device; the host has given up its own pointer all the same.
bool CRenderHost::releaseDevice() {
    if (!device_)
        return true;
    const unsigned long remaining = device_->release();
    device_ = nullptr;
    return remaining == 0;
}

HRESULT CRenderHost::create() {
    direct3D_ = platform_.createDirect3D ? platform_.createDirect3D() : nullptr;
    if (!direct3D_)
        return reportError(render_error::noDirect3D, ErrorKind::exit);

    HRESULT result = enumerateDevices();
    if (failed(result)) {
        releaseDirect3D();
        return reportError(result, ErrorKind::exit);
    }
    if (!focusWindow_)
        focusWindow_ = renderWindow_;
    // Taken before buildDevice, which sizes a windowed back buffer from the saved client size and
    // puts the window back at the saved placement.
    savedPlacement_ = platform_.windows->placement(renderWindow_);
    platform_.windows->clientSize(renderWindow_, &savedClientWidth_, &savedClientHeight_);
    platform_.timer->start();

    result = onStartup();
    if (failed(result)) {
        releaseDirect3D();
        return reportError(result, ErrorKind::exit);
    }
    result = buildDevice();
    if (failed(result)) {
        releaseDirect3D();
        return reportError(result, ErrorKind::exit);
    }
    ready_ = true;
    return S_OK;
}

// The back buffer of the current window mode.
void CRenderHost::fillBackBuffer() {
    AdapterRecord& adapter = currentAdapter();
    const ModeRecord& mode = adapter.device().mode();
    // A windowed back buffer takes the desktop's format, as Direct3D 8 requires, and the client
    // size in device pixels: an 800 x 600 window at a pixel ratio of 1.5 gives 1200 x 900. Full
    // screen takes all three values from the chosen mode.
    if (windowed_) {
        presentParameters_.backBufferWidth = static_cast<std::uint32_t>(savedClientWidth_);
        presentParameters_.backBufferHeight = static_cast<std::uint32_t>(savedClientHeight_);
        presentParameters_.backBufferFormat = adapter.desktopMode.format;
    } else {
        presentParameters_.backBufferWidth = mode.width;
        presentParameters_.backBufferHeight = mode.height;
        presentParameters_.backBufferFormat = mode.format;
    }
}

void CRenderHost::readBackBufferDesc() {
    Surface* backBuffer = nullptr;
    if (succeeded(device_->getBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &backBuffer)) && backBuffer) {
        backBuffer->getDesc(&backBufferDesc_);
        // getBackBuffer added a reference; if it were kept, the next device reset would fail.
        backBuffer->release();
    }
}

void CRenderHost::applyCursorConfinement() {
    if (!windowed_ && settings_.confineCursorInFullscreen)
        platform_.windows->confineCursor(renderWindow_);
    else
        platform_.windows->confineCursor(nullptr);
}

// Builds a device from the current records. Success ends with active_ set; on failure device_ is
// null again, and a hardware device is given one more try as a reference device. Callers must have
// released the previous device, since device_ is overwritten.
HRESULT CRenderHost::buildDevice() {
    AdapterRecord& adapter = currentAdapter();
    DeviceRecord& deviceRecord = adapter.device();
    const ModeRecord& mode = deviceRecord.mode();
    onWindowModeChanged();

    presentParameters_ = PresentParameters{};
    presentParameters_.windowed = deviceRecord.windowed;
    presentParameters_.backBufferCount = 1;
    presentParameters_.multiSampleType =
        deviceRecord.windowed ? deviceRecord.windowedMultiSampleType : deviceRecord.fullscreenMultiSampleType;
    // Multisampling is allowed only with the discard swap effect, so the two settings belong
    // together.
    presentParameters_.swapEffect = D3DSWAPEFFECT_DISCARD;
    presentParameters_.enableAutoDepthStencil = settings_.useDepthBuffer;
    presentParameters_.autoDepthStencilFormat = mode.depthStencilFormat;
    presentParameters_.deviceWindow = renderWindow_;
    fillBackBuffer();

    // Only a warning: creation goes on with this device.
    if (deviceRecord.caps.primitiveMiscCaps & D3DPMISCCAPS_NULLREFERENCE)
        reportError(render_error::nullReference, ErrorKind::warn);

    HRESULT result = direct3D_->createDevice(currentAdapter_, deviceRecord.type, focusWindow_, mode.behavior,
                                             &presentParameters_, &device_);
    if (succeeded(result)) {
        if (windowed_)
            platform_.windows->showAt(renderWindow_, savedPlacement_);
        device_->getDeviceCaps(&deviceCaps_);
        behaviorFlags_ = mode.behavior;
        readBackBufferDesc();
        applyCursorConfinement();

        // Restoring follows creation here just as it follows a reset later, so objects that a
        // reset destroys are made in one place, onDeviceRestored.
        result = onDeviceCreated();
        if (succeeded(result))
            result = onDeviceRestored();
        if (succeeded(result)) {
            active_ = true;
            return S_OK;
        }
        // Undoes both steps in reverse order, even if onDeviceCreated was the one that failed; the
        // two hooks must therefore cope with objects that were never made.
        onDeviceInvalidated();
        onDeviceReleased();
        releaseDevice();
    } else {
        device_ = nullptr;
    }

    // A hardware device that failed gives way to the first adapter's reference device, once.
    if (deviceRecord.type == D3DDEVTYPE_HAL) {
        currentAdapter_ = 0;
        AdapterRecord& first = adapters_[0];
        for (std::uint32_t i = 0; i < first.devices.size(); ++i)
            if (first.devices[i].type == D3DDEVTYPE_REF) {
                // The reference device becomes the adapter's current one, and windowed_ follows
                // its record, so that the retry reads matching settings.
                first.currentDevice = i;
                windowed_ = first.devices[i].windowed;
                break;
            }
        if (first.device().type == D3DDEVTYPE_REF) {
            platform_.windows->showAt(renderWindow_, savedPlacement_);
            onWindowModeChanged();
            reportError(result, ErrorKind::switchToReference);
            // Recurses at most once, because the current device is now of the reference type and
            // skips this branch.
            return buildDevice();
        }
    }
    return result;
}

// Keeps the device and applies presentParameters_, which the caller must have brought up to date.
// Objects that cannot survive a reset have to be gone first, or reset fails; hence the invalidate
// hook ahead of it and the restore hook after it. A failed reset leaves device_ in place, so
// onDeviceInvalidated can be called again with nothing restored in between.
HRESULT CRenderHost::resetDevice() {
    if (!device_)
        return E_FAIL;
    HRESULT result = onDeviceInvalidated();
    if (failed(result))
        return result;
    result = device_->reset(&presentParameters_);
    if (failed(result))
        return result;
    readBackBufferDesc();
    applyCursorConfinement();
    return onDeviceRestored();
}

// Toggles between window and full screen by a reset of the same device. A device that cannot
// render in a window is replaced through fallBackToWindowed instead, as is one whose reset to
// windowed fails. A failed change to full screen returns E_FAIL and leaves ready_ false.
HRESULT CRenderHost::switchWindowMode() {
    DeviceRecord& deviceRecord = currentAdapter().device();
    if (!windowed_ && !deviceRecord.canRenderWindowed)
        return fallBackToWindowed();
    if (!device_)
        return E_FAIL;

    ready_ = false;
    windowed_ = !windowed_;
    // The record has to follow windowed_, since buildDevice takes the mode and multisampling from
    // the record.
    deviceRecord.windowed = windowed_;
    onWindowModeChanged();

    presentParameters_.windowed = windowed_;
    presentParameters_.multiSampleType =
        windowed_ ? deviceRecord.windowedMultiSampleType : deviceRecord.fullscreenMultiSampleType;
    presentParameters_.autoDepthStencilFormat = deviceRecord.mode().depthStencilFormat;
    presentParameters_.deviceWindow = renderWindow_;
    fillBackBuffer();

    if (failed(resetDevice())) {
        if (windowed_)
            return fallBackToWindowed();
        return E_FAIL;
    }
    // Leaving full screen puts the window back where it was when create ran.
    if (windowed_)
        platform_.windows->showAt(renderWindow_, savedPlacement_);
    ready_ = true;
    return S_OK;
}

HRESULT CRenderHost::fallBackToWindowed() {
    // The current device is kept if it can render in a window; only otherwise does the search
    // change the selection. With no such device anywhere, nothing is altered.
    if (!currentAdapter().device().canRenderWindowed && !selectFirstDevice(&DeviceRecord::canRenderWindowed))
        return E_FAIL;
    currentAdapter().device().windowed = true;
    windowed_ = true;
    ready_ = false;

    const HRESULT result = rebuildDevice();
    if (failed(result))
        return result;
    ready_ = true;
    return S_OK;
}

// The flag is a pointer to a bool member, so one search serves different abilities. Adapters are
// tried in order, then their devices: if only device 1 of adapter 0 and device 0 of adapter 1 have
// it, the former wins.
bool CRenderHost::selectFirstDevice(bool DeviceRecord::*flag) {
    for (std::uint32_t a = 0; a < adapters_.size(); ++a)
        for (std::uint32_t d = 0; d < adapters_[a].devices.size(); ++d)
            if (adapters_[a].devices[d].*flag) {
                currentAdapter_ = a;
                adapters_[a].currentDevice = d;
                return true;
            }
    return false;
}

// A new device for the changed choice; a failure ends the program.
HRESULT CRenderHost::rebuildDevice() {
    // The hooks let go of their objects first, as each may hold a reference to the device; one
    // left over makes releaseDevice return false and stops the rebuild.
    onDeviceInvalidated();
    onDeviceReleased();
    if (!releaseDevice())
        return reportError(render_error::referencesRemain, ErrorKind::exit);
    const HRESULT result = buildDevice();
    if (failed(result))
        return reportError(result, ErrorKind::exit);
    return S_OK;
}

HRESULT CRenderHost::chooseDevice() {
    // The choice is made from windowed mode, so full screen is left before the chooser opens.
    if (!windowed_ && failed(switchWindowMode())) {
        reportError(render_error::resetFailed, ErrorKind::exit);
        return E_FAIL;
    }
    // Without a chooser, or when it returns false, the present device stays and this counts as
    // success.
    if (!platform_.chooser || !platform_.chooser->chooseDevice(*this, renderWindow_))
        return S_OK;

    // The chooser has changed the records; windowed_ must match them before the rebuild.
    windowed_ = currentAdapter().device().windowed;
    return rebuildDevice();
}

HRESULT CRenderHost::renderFrame() {
    if (!device_)
        return E_FAIL;
    HRESULT result = device_->testCooperativeLevel();
    // Still lost, so it cannot be reset yet; the frame is skipped without an error and the next
    // call tests again.
    if (result == D3DERR_DEVICELOST)
        return S_OK;
    if (result == D3DERR_DEVICENOTRESET) {
        // The desktop format may have changed while the device was lost, and a windowed back
        // buffer has to match it.
        if (windowed_) {
            AdapterRecord& adapter = currentAdapter();
            direct3D_->getAdapterDisplayMode(currentAdapter_, &adapter.desktopMode);
            presentParameters_.backBufferFormat = adapter.desktopMode.format;
        }
        // This call only resets; drawing resumes with the next one.
        return resetDevice();
    }
    if (failed(result))
        return result;

    const double elapsed = platform_.timer->elapsedTime();
    // No time has passed, so there is nothing to advance and the frame is left out.
    if (elapsed == 0)
        return S_OK;
    elapsedTime_ = static_cast<float>(elapsed);
    onAdvanceFrame();
    result = onDrawScene();
    if (failed(result))
        return result;
    // The result is not needed here: a device lost while presenting shows up in the next call's
    // testCooperativeLevel.
    device_->present();
    return S_OK;
}

// Pauses nest: two pauses and one resume leave the count at 1 and ready_ false, and the second
// resume brings it to 0 and starts the timer. Only the first pause stops the timer.
void CRenderHost::pause(bool paused) {
    pauseCount_ += paused ? 1 : -1;
    ready_ = pauseCount_ == 0;
    if (paused && pauseCount_ == 1)
        platform_.timer->stop();
    // Also when an unbalanced resume is made good by a pause: frames run again from now.
    if (pauseCount_ == 0)
        platform_.timer->start();
}

// Both flags fall before anything is released. The device hooks run while the device still exists
// and are left out without one, whereas onShutdown runs in either case, last, when the Direct3D
// object is already gone.
void CRenderHost::destroyEnvironment() {
    active_ = false;
    ready_ = false;
    if (device_) {
        onDeviceInvalidated();
        onDeviceReleased();
        releaseDevice();
    }
    // Also without a device: a failed rebuild must not leak the Direct3D object.
    releaseDirect3D();
    onShutdown();
}
