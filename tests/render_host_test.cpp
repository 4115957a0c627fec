/*
 * Drives CRenderHost over a fake Direct3D object, recorded windows and a clock moved by hand, and
 * checks return codes, message texts and the order of calls. Hooks, devices, windows and the
 * device dialog write into one shared log, so a single comparison also covers the order between
 * them. Failures are arranged beforehand, as queued results of the fake or as a result stored
 * under a hook's name. Tests that start from createdHost() find an empty log, so what they compare
 * stems from their own calls. The host releases the Direct3D object it was given, and the fixture
 * does so when no host has.
 */
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

using namespace d3d;

namespace {

// The tail tells which way a failure went: this one follows a text that ends the program, the next
// one a text after which the reference device is tried.
constexpr const char* kExitTail = "\n\nThis sample will now exit.";
constexpr const char* kSwitchTail =
    "\n\nSwitching to the reference rasterizer,\na software device that implements "
    "the entire\nDirect3D feature set, but runs very slowly.";

// Tests adjust the fake before create() to shape what is enumerated and how creation goes, and the
// created device or the host's adapters afterwards to shape what comes later.
class RenderHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        direct3D->adapters = {typicalAdapter()};
        // The fake sets this flag when its last reference is gone, which is how tests and TearDown
        // learn whether a release is still due.
        direct3D->destroyed = &direct3DDestroyed;
    }
    // Also runs after a create() that failed, so destroyEnvironment() has to cope with a host that
    // has no device. A test that has destroyed the environment itself resets the host first, which
    // keeps this from happening twice.
    void TearDown() override {
        if (host)
            host->destroyEnvironment();
        // Reached with the object still alive when no host was given it, as in the tests that
        // build their own hosts.
        if (!direct3DDestroyed)
            direct3D->release();
        // The pause count belongs to the class and not to a host. A test that left it at another
        // value would disturb the tests after it.
        EXPECT_EQ(CRenderHost::pauseCount(), 0);
    }

    // Builds the host without creating anything, so a test can still set hook results or change
    // the adapters. A second call replaces the host and ends the reference returned before.
    RecordingHost& makeHost() {
        host = std::make_unique<RecordingHost>(log, direct3D, windows, timer, &chooser);
        return *host;
    }
    // Brings the host to a running windowed device and drops what creation logged and reported.
    RecordingHost& createdHost() {
        RecordingHost& h = makeHost();
        EXPECT_EQ(h.create(), S_OK);
        log.clear();
        messages.clear();
        return h;
    }
    // The typical adapter alone gives a failed hardware device nothing to fall back on, and
    // creation then ends the program. Tests of the switch to the reference device call this before
    // create().
    void addReferenceDevice(std::uint32_t adapter = 0) {
        FakeDeviceType ref;
        ref.caps = windowedHardwareCaps();
        ref.displayFormats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
        direct3D->adapters[adapter].types[D3DDEVTYPE_REF] = ref;
    }
    // Compares whole entries, so the text must match the log's wording exactly, with its size and
    // mode. Where it stands in the log does not matter.
    bool logged(const std::string& entry) const {
        return std::find(log.begin(), log.end(), entry) != log.end();
    }

    // Declared first because the members below keep referring to it: members are destroyed in
    // reverse order, so the host goes first and the log last.
    CallLog log;
    bool direct3DDestroyed = false;
    // A plain pointer, since ownership is by reference count: the host's release or the one in
    // TearDown ends the object.
    FakeDirect3D* direct3D = new FakeDirect3D(log);
    RecordingWindows windows{log};
    // 1000 ticks are one second: 250 ticks show up as an elapsed time of 0.25.
    ManualClock clock;
    FrameTimer timer{clock.source()};
    ScriptedChooser chooser{log};
    // It is not handed to the host and still records its messages, those of hosts built inside a
    // test included. Tests that report more than once therefore clear it in between.
    RecordedMessages messages{log};
    std::unique_ptr<RecordingHost> host;
};

TEST_F(RenderHostTest, CreateRunsEnumerationStartupAndFirstDeviceInOrder) {
    RecordingHost& h = makeHost();
    ASSERT_EQ(h.create(), S_OK);
    // The window mode is announced before the device exists. The preview is shown once the device
    // is there, and the two device hooks come last, so they can rely on both.
    const CallLog expected{
        "onStartup",       "onWindowModeChanged windowed", "createDevice HAL adapter 0 windowed 320x240",
        "showAt preview",  "confineCursor none",           "onDeviceCreated",
        "onDeviceRestored"};
    EXPECT_EQ(log, expected);
    EXPECT_TRUE(h.ready());
    EXPECT_TRUE(h.active());
    EXPECT_TRUE(h.windowed());
    const PresentParameters& p = h.presentParameters();
    EXPECT_TRUE(p.windowed);
    EXPECT_EQ(p.backBufferCount, 1u);
    EXPECT_EQ(p.backBufferFormat, D3DFMT_X8R8G8B8); // the desktop's
    EXPECT_EQ(p.swapEffect, D3DSWAPEFFECT_DISCARD);
    EXPECT_TRUE(p.enableAutoDepthStencil);
    EXPECT_EQ(p.autoDepthStencilFormat, D3DFMT_D16);
    EXPECT_EQ(p.deviceWindow, previewWindowTag());
    EXPECT_EQ(h.backBufferDesc().width, 320u);
    EXPECT_EQ(h.backBufferDesc().height, 240u);
    EXPECT_TRUE(messages.requests().empty());
}

// Every way create can fail ends the program with the code's text and the exit tail.
TEST_F(RenderHostTest, CreateFailuresReportAndEndTheProgram) {
    struct Case {
        const char* name;
        std::function<void(FakeDirect3D&, RecordingHost&)> arrange;
        HRESULT code;
        const char* text;
    };
    // Each case spoils one stage of create(), in the order the stages run: enumeration, choice of
    // a windowed device, startup hook, device creation.
    const Case cases[] = {
        {"no adapters", [](FakeDirect3D& d, RecordingHost&) { d.adapters.clear(); }, hr(0x82000003),
         "Could not find any compatible Direct3D\ndevices."},
        {"no windowed device",
         [](FakeDirect3D& d, RecordingHost&) { d.adapters[0].types[D3DDEVTYPE_HAL].caps.caps2 = 0; },
         hr(0x82000004),
         "This sample cannot run in a desktop\nwindow with the current display settings.\nPlease change your "
         "desktop settings to a\n16- or 32-bit display mode and re-run this\nsample."},
        {"startup hook", [](FakeDirect3D&, RecordingHost& h) { h.hookResults["onStartup"] = E_OUTOFMEMORY; },
         E_OUTOFMEMORY, "Not enough memory."},
        {"device creation",
         [](FakeDirect3D& d, RecordingHost&) { d.createResults = {D3DERR_OUTOFVIDEOMEMORY}; },
         D3DERR_OUTOFVIDEOMEMORY, "Not enough video memory."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case gets its own log, fake and host, because a failing create() uses up its
        // Direct3D object. The recorder of messages is shared and is cleared below.
        CallLog caseLog;
        bool destroyed = false;
        auto* fake = new FakeDirect3D(caseLog);
        fake->adapters = {typicalAdapter()};
        fake->destroyed = &destroyed;
        RecordingWindows caseWindows(caseLog);
        RecordingHost caseHost(caseLog, fake, caseWindows, timer);
        c.arrange(*fake, caseHost);
        messages.clear();
        EXPECT_EQ(caseHost.create(), c.code);
        ASSERT_EQ(messages.requests().size(), 1u);
        EXPECT_EQ(messages.requests()[0].text, std::string(c.text) + kExitTail);
        EXPECT_EQ(messages.requests()[0].caption, "show_mod2");
        EXPECT_EQ(messages.requests()[0].style, ui::MB_OK | ui::MB_ICONHAND);
        // Closing the window is the last thing that happens, after the message and all releases.
        EXPECT_EQ(caseLog.back(), "closeMainWindow");
        EXPECT_FALSE(caseHost.ready());
        // The host still lives at this point, so the release was done by the failing create() and
        // not by a destructor.
        EXPECT_TRUE(destroyed) << "the Direct3D object is released";
    }
}

TEST_F(RenderHostTest, NoDirect3DObjectReportsTheInstallationText) {
    // This host is local and has no Direct3D object. The fixture's own host stays empty, and
    // TearDown releases the fixture's object directly.
    RecordingHost h(log, nullptr, windows, timer);
    EXPECT_EQ(h.create(), hr(0x82000001));
    ASSERT_EQ(messages.requests().size(), 1u);
    // The first 30 characters are enough here; the whole text is compared in the error text test
    // at the end.
    EXPECT_EQ(messages.requests()[0].text.substr(0, 30), "Could not initialize Direct3D.");
    EXPECT_EQ(log.back(), "closeMainWindow");
}

TEST_F(RenderHostTest, FailedHardwareDeviceSwitchesToTheReferenceDeviceOnce) {
    addReferenceDevice();
    // Results are used up one per creation, and an empty queue means success. One entry therefore
    // fails the hardware device and lets the reference device through.
    direct3D->createResults = {D3DERR_OUTOFVIDEOMEMORY};
    RecordingHost& h = makeHost();
    ASSERT_EQ(h.create(), S_OK);
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests()[0].text, std::string("Not enough video memory.") + kSwitchTail);
    EXPECT_EQ(messages.requests()[0].style, ui::MB_OK | ui::MB_ICONEXCLAMATION);
    EXPECT_TRUE(logged("createDevice REF adapter 0 windowed 320x240"));
    EXPECT_EQ(h.currentAdapter().device().type, D3DDEVTYPE_REF);
    EXPECT_TRUE(h.ready());
}

// A reference device that fails as well ends the attempt instead of retrying forever.
TEST_F(RenderHostTest, FailedReferenceDeviceIsNotRetried) {
    addReferenceDevice();
    // Three failures are queued although two attempts are expected: a third attempt would fail as
    // well and show up in the count below.
    direct3D->createResults = {E_FAIL, E_FAIL, E_FAIL};
    RecordingHost& h = makeHost();
    EXPECT_EQ(h.create(), E_FAIL);
    ASSERT_EQ(messages.requests().size(), 2u); // the switch, then the exit
    EXPECT_NE(messages.requests()[0].text.find(kSwitchTail), std::string::npos);
    EXPECT_NE(messages.requests()[1].text.find(kExitTail), std::string::npos);
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& e) { return e.rfind("createDevice", 0) == 0; }),
              2);
}

TEST_F(RenderHostTest, FailingRestoreHookReleasesTheDeviceBeforeTheFallback) {
    RecordingHost& h = makeHost();
    h.hookResults["onDeviceRestored"] = E_OUTOFMEMORY;
    EXPECT_EQ(h.create(), E_OUTOFMEMORY);
    const auto created = std::find(log.begin(), log.end(), "onDeviceRestored");
    ASSERT_NE(created, log.end());
    // The three entries right after the failing hook. Both teardown hooks run although restoring
    // never finished, so they must cope with objects that were only partly restored.
    const CallLog tail(created + 1, created + 4);
    EXPECT_EQ(tail, (CallLog{"onDeviceInvalidated", "onDeviceReleased", "device deleted"}));
    EXPECT_FALSE(h.active());
}

TEST_F(RenderHostTest, NullReferenceDeviceWarnsAndGoesOn) {
    // The hardware device itself gets this capability bit, and no reference device exists: the
    // warning depends on the bit and not on the device type.
    direct3D->adapters[0].types[D3DDEVTYPE_HAL].caps.primitiveMiscCaps = D3DPMISCCAPS_NULLREFERENCE;
    RecordingHost& h = makeHost();
    ASSERT_EQ(h.create(), S_OK);
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests()[0].text.substr(0, 34), "Warning: Nothing will be rendered.");
    EXPECT_EQ(messages.requests()[0].text.back(), '\n'); // no tail
    // The exclamation mark goes with messages after which the program continues; those that end it
    // use MB_ICONHAND.
    EXPECT_EQ(messages.requests()[0].style, ui::MB_OK | ui::MB_ICONEXCLAMATION);
}

TEST_F(RenderHostTest, FrameAdvancesDrawsAndPresents) {
    RecordingHost& h = createdHost();
    clock.ticks += 250;
    EXPECT_EQ(h.renderFrame(), S_OK);
    EXPECT_EQ(log, (CallLog{"onAdvanceFrame", "onDrawScene", "present"}));
    EXPECT_FLOAT_EQ(h.elapsedTime(), 0.25f);
}

TEST_F(RenderHostTest, FrameWithoutElapsedTimeIsSkippedEntirely) {
    RecordingHost& h = createdHost();
    clock.ticks += 10;
    // This frame uses up the 10 ticks, so the next one finds no time passed.
    h.renderFrame();
    log.clear();
    EXPECT_EQ(h.renderFrame(), S_OK); // the clock has not moved
    EXPECT_TRUE(log.empty());
}

TEST_F(RenderHostTest, FailedDrawIsReturnedWithoutPresenting) {
    RecordingHost& h = createdHost();
    h.hookResults["onDrawScene"] = E_FAIL;
    clock.ticks += 10;
    // The code goes back to the caller without a message box, and the frame stops before present.
    EXPECT_EQ(h.renderFrame(), E_FAIL);
    EXPECT_FALSE(logged("present"));
    EXPECT_TRUE(messages.requests().empty());
}

TEST_F(RenderHostTest, LostWindowedDeviceWaitsThenResetsWithTheNewDesktopFormat) {
    RecordingHost& h = createdHost();
    // Taken one per frame: two frames find the device lost and do nothing, the third may reset it.
    // A lost device counts as S_OK, so the caller simply keeps calling.
    direct3D->lastDevice->cooperativeLevels = {D3DERR_DEVICELOST, D3DERR_DEVICELOST, D3DERR_DEVICENOTRESET};
    // The desktop changes while the device is lost. The reset has to read the mode again; with the
    // one remembered from creation it would ask for format 22, not 23.
    direct3D->adapters[0].desktop = {1280, 1024, 75, D3DFMT_R5G6B5};
    clock.ticks += 10;
    EXPECT_EQ(h.renderFrame(), S_OK);
    EXPECT_EQ(h.renderFrame(), S_OK);
    EXPECT_TRUE(log.empty()) << "nothing drawn or presented while lost";
    EXPECT_EQ(h.renderFrame(), S_OK);
    EXPECT_EQ(log, (CallLog{"onDeviceInvalidated", "reset windowed 320x240 format 23", "confineCursor none",
                            "onDeviceRestored"}));
    // The desktop is now 1280 wide while the reset kept 320x240: in a window the back buffer takes
    // its format from the desktop, but not its size.
    EXPECT_EQ(h.currentAdapter().desktopMode.width, 1280u);
    EXPECT_EQ(h.backBufferDesc().format, D3DFMT_R5G6B5);
}

TEST_F(RenderHostTest, OtherCooperativeFailuresAreReturned) {
    RecordingHost& h = createdHost();
    direct3D->lastDevice->cooperativeLevels = {D3DERR_DRIVERINTERNALERROR};
    EXPECT_EQ(h.renderFrame(), D3DERR_DRIVERINTERNALERROR);
    EXPECT_TRUE(messages.requests().empty());
}

// Each step of a reset that fails stops it there and hands its code back.
TEST_F(RenderHostTest, ResetStopsAtTheFirstFailingStep) {
    struct Case {
        const char* name;
        const char* failingHook; // or none: the device's reset fails
        CallLog expected;
    };
    // Each expected log ends with the step that failed, which proves that nothing after it ran.
    const Case cases[] = {
        {"invalidation hook", "onDeviceInvalidated", {"onDeviceInvalidated"}},
        {"device reset", nullptr, {"onDeviceInvalidated", "reset windowed 320x240 format 22"}},
        {"restore hook",
         "onDeviceRestored",
         {"onDeviceInvalidated", "reset windowed 320x240 format 22", "confineCursor none",
          "onDeviceRestored"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // In the first round no host exists yet, so the object made by SetUp is released here. In
        // later rounds the previous host still owns its object.
        if (host)
            host->destroyEnvironment(); // gives the previous case's object back
        else
            direct3D->release();
        // The release has just set the flag; from here on it has to speak for the new object.
        direct3DDestroyed = false;
        direct3D = new FakeDirect3D(log);
        direct3D->adapters = {typicalAdapter()};
        direct3D->destroyed = &direct3DDestroyed;
        RecordingHost& h = createdHost();
        if (c.failingHook)
            h.hookResults[c.failingHook] = E_OUTOFMEMORY;
        else
            direct3D->lastDevice->resetResults = {E_OUTOFMEMORY};
        EXPECT_EQ(h.resetDevice(), E_OUTOFMEMORY);
        EXPECT_EQ(log, c.expected);
        EXPECT_TRUE(messages.requests().empty()) << "a reset reports nothing itself";
        // The hook would otherwise fail again when the environment is destroyed, in the next round
        // or in TearDown.
        h.hookResults.clear();
    }
}

TEST_F(RenderHostTest, SwitchFromADeviceThatCannotRenderWindowedFallsBack) {
    direct3D->adapters.push_back(typicalAdapter());
    RecordingHost& h = createdHost();
    ASSERT_EQ(h.switchWindowMode(), S_OK);
    // Changed after creation, because create() needs a device that can render windowed. The way
    // back to the window then finds adapter 0 unusable and moves on to adapter 1.
    h.adapters()[0].devices[0].canRenderWindowed = false;
    log.clear();
    EXPECT_EQ(h.switchWindowMode(), S_OK);
    EXPECT_TRUE(h.windowed());
    EXPECT_EQ(h.currentAdapterIndex(), 1u);
    // A reset keeps the device on its adapter, so changing the adapter needs a new device.
    EXPECT_FALSE(std::any_of(log.begin(), log.end(), [](const std::string& e) {
        return e.rfind("reset", 0) == 0;
    })) << "rebuilt, not reset";
    EXPECT_TRUE(logged("createDevice HAL adapter 1 windowed 320x240"));
}

TEST_F(RenderHostTest, SwitchToFullscreenAndBackResetsForEachMode) {
    RecordingHost& h = createdHost();
    ASSERT_EQ(h.switchWindowMode(), S_OK);
    EXPECT_FALSE(h.windowed());
    EXPECT_EQ(h.renderWindow(), fullscreenWindowTag());
    // The initial mode is the first 640 x 480 in 16 bits.
    EXPECT_EQ(
        log, (CallLog{"onWindowModeChanged fullscreen", "onDeviceInvalidated",
                      "reset fullscreen 640x480 format 23", "confineCursor fullscreen", "onDeviceRestored"}));
    EXPECT_TRUE(h.ready());
    log.clear();
    ASSERT_EQ(h.switchWindowMode(), S_OK);
    EXPECT_TRUE(h.windowed());
    // The way back uses format 22 of the desktop again and ends with placing the preview window.
    // The way to fullscreen logs no such step.
    EXPECT_EQ(log, (CallLog{"onWindowModeChanged windowed", "onDeviceInvalidated",
                            "reset windowed 320x240 format 22", "confineCursor none", "onDeviceRestored",
                            "showAt preview"}));
}

TEST_F(RenderHostTest, FailedSwitchToFullscreenStaysNotReadyUntilAPauseEnds) {
    RecordingHost& h = createdHost();
    direct3D->lastDevice->resetResults = {E_FAIL};
    EXPECT_EQ(h.switchWindowMode(), E_FAIL);
    EXPECT_FALSE(h.ready());
    EXPECT_TRUE(messages.requests().empty());
    h.pause(true);
    // The count goes to 1 and back to 0, and reaching 0 sets ready again, although it was the
    // failed reset that had cleared it.
    h.pause(false);
    EXPECT_TRUE(h.ready());
}

TEST_F(RenderHostTest, FailedSwitchToWindowedRebuildsTheDeviceWindowed) {
    RecordingHost& h = createdHost();
    ASSERT_EQ(h.switchWindowMode(), S_OK);
    // A reset keeps the same device, so lastDevice is still the one made by create(), now in
    // fullscreen. Its next reset is the one back to the window.
    direct3D->lastDevice->resetResults = {E_FAIL};
    log.clear();
    // The failed reset does not reach the caller: the device is deleted and a new windowed one
    // created, and the result is that of the rebuild.
    EXPECT_EQ(h.switchWindowMode(), S_OK);
    EXPECT_TRUE(h.windowed());
    EXPECT_TRUE(h.ready());
    EXPECT_TRUE(logged("device deleted"));
    EXPECT_TRUE(logged("createDevice HAL adapter 0 windowed 320x240"));
}

// In fullscreen a device that cannot render windowed is replaced by the first one that can.
TEST_F(RenderHostTest, FallBackFindsTheFirstWindowedDevice) {
    direct3D->adapters.push_back(typicalAdapter());
    RecordingHost& h = createdHost();
    ASSERT_EQ(h.switchWindowMode(), S_OK);
    h.currentAdapter().device().canRenderWindowed = false;
    // Ruling out the current device is not enough to reach adapter 1 if adapter 0 offers its first
    // device as windowed, so both are marked.
    h.adapters()[0].devices[0].canRenderWindowed = false;
    log.clear();
    EXPECT_EQ(h.fallBackToWindowed(), S_OK);
    EXPECT_EQ(h.currentAdapterIndex(), 1u);
    EXPECT_TRUE(logged("createDevice HAL adapter 1 windowed 320x240"));
    EXPECT_EQ(log.front(), "onDeviceInvalidated");
}

TEST_F(RenderHostTest, FallBackWithoutAnyWindowedDeviceFailsSilently) {
    RecordingHost& h = createdHost();
    h.currentAdapter().device().canRenderWindowed = false;
    // The search for a windowed device comes before any teardown. When it finds none, the empty
    // log shows that the running device was left alone.
    EXPECT_EQ(h.fallBackToWindowed(), E_FAIL);
    EXPECT_TRUE(messages.requests().empty());
    EXPECT_TRUE(log.empty());
}

TEST_F(RenderHostTest, RemainingReferencesAfterReleaseEndTheProgram) {
    RecordingHost& h = createdHost();
    RecordingDevice* device = direct3D->lastDevice;
    // The host's release then leaves a count of 1 instead of 0, which is reported as an error of
    // its own, and no new device is made.
    device->addRef(); // someone still holds the device
    EXPECT_EQ(h.fallBackToWindowed(), hr(0x8200000A));
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests()[0].text,
              std::string("A D3D object has a non-zero reference\ncount (meaning things "
                          "were not properly\ncleaned up).") +
                  kExitTail);
    EXPECT_EQ(log.back(), "closeMainWindow");
    // Drops the reference taken above. A result of 0 shows that the host had given back its own.
    EXPECT_EQ(device->release(), 0u);
}

TEST_F(RenderHostTest, FailedRebuildInFallBackEndsTheProgram) {
    RecordingHost& h = createdHost();
    // Queued after creation, so it hits the rebuild: the old device is already gone and nothing is
    // left to return to.
    direct3D->createResults = {E_OUTOFMEMORY};
    EXPECT_EQ(h.fallBackToWindowed(), E_OUTOFMEMORY);
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests()[0].text, std::string("Not enough memory.") + kExitTail);
    EXPECT_FALSE(h.ready());
}

TEST_F(RenderHostTest, CancelledDeviceDialogChangesNothing) {
    RecordingHost& h = createdHost();
    chooser.confirm = false;
    EXPECT_EQ(h.chooseDevice(), S_OK);
    // The dialog's own entry is the only one: no hook ran, and the device was neither reset nor
    // replaced.
    EXPECT_EQ(log, (CallLog{"dialog cancelled"}));
}

TEST_F(RenderHostTest, ChooseDeviceInFullscreenReturnsToWindowedFirstThenRebuilds) {
    RecordingHost& h = createdHost();
    ASSERT_EQ(h.switchWindowMode(), S_OK);
    chooser.confirm = true;
    // Runs in place of a user picking another mode while the dialog is open.
    chooser.change = [](CRenderHost& host) { host.currentAdapter().device().currentMode = 1; };
    log.clear();
    EXPECT_EQ(h.chooseDevice(), S_OK);
    const auto dialog = std::find(log.begin(), log.end(), "dialog confirmed");
    ASSERT_NE(dialog, log.end());
    // Searches the part before the dialog, where a result equal to the end of the range means not
    // found. The switch to the window must come first, so that the dialog does not open in
    // fullscreen.
    EXPECT_NE(std::find(log.begin(), dialog, "reset windowed 320x240 format 22"), dialog);
    // The four entries after the dialog: a confirmed choice takes the old device down completely,
    // with no reset, before the windowed mode is announced for the new one.
    EXPECT_EQ(CallLog(dialog + 1, dialog + 5), (CallLog{"onDeviceInvalidated", "onDeviceReleased",
                                                        "device deleted", "onWindowModeChanged windowed"}));
    EXPECT_TRUE(h.windowed());
}

// A confirmed choice that cannot be built, or a device someone still holds, ends the program.
TEST_F(RenderHostTest, ConfirmedChoiceThatFailsEndsTheProgram) {
    RecordingHost& h = createdHost();
    chooser.confirm = true;
    direct3D->createResults = {D3DERR_OUTOFVIDEOMEMORY};
    EXPECT_EQ(h.chooseDevice(), D3DERR_OUTOFVIDEOMEMORY);
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_EQ(messages.requests()[0].text, std::string("Not enough video memory.") + kExitTail);
    EXPECT_EQ(log.back(), "closeMainWindow");

    direct3D->createResults.clear();
    // The failed choice left no device. This builds a new one for the second half, now that the
    // queued failure is gone.
    ASSERT_EQ(h.fallBackToWindowed(), S_OK);
    RecordingDevice* held = direct3D->lastDevice;
    held->addRef();
    messages.clear();
    log.clear();
    EXPECT_EQ(h.chooseDevice(), hr(0x8200000A));
    ASSERT_EQ(messages.requests().size(), 1u);
    EXPECT_NE(messages.requests()[0].text.find(kExitTail), std::string::npos);
    // While the old device is still held, no new one may be attempted.
    EXPECT_FALSE(std::any_of(log.begin(), log.end(),
                             [](const std::string& e) { return e.rfind("createDevice", 0) == 0; }));
    EXPECT_EQ(held->release(), 0u);
}

TEST_F(RenderHostTest, FailedSwitchBeforeTheDialogEndsTheProgram) {
    RecordingHost& h = createdHost();
    ASSERT_EQ(h.switchWindowMode(), S_OK);
    direct3D->lastDevice->resetResults = {E_FAIL};
    // The switch to the window fails twice: first the reset, then the rebuild that replaces it.
    direct3D->createResults = {E_FAIL};
    messages.clear();
    EXPECT_EQ(h.chooseDevice(), E_FAIL);
    ASSERT_FALSE(messages.requests().empty());
    // The last message is compared, since the failed rebuild may report before it. Its text
    // belongs to 0x8200000C, although the caller gets E_FAIL.
    EXPECT_EQ(messages.requests().back().text, std::string("Could not reset the Direct3D device.") + kExitTail);
    EXPECT_FALSE(logged("dialog confirmed"));
    EXPECT_FALSE(logged("dialog cancelled"));
}

TEST_F(RenderHostTest, PausesNestAndTheTimerSkipsPausedTime) {
    RecordingHost& h = createdHost();
    clock.ticks += 100;
    h.renderFrame();
    h.pause(true);
    h.pause(true);
    clock.ticks += 5000;
    h.pause(false);
    // One of two pauses is still open, so the count is 1 and the host keeps waiting.
    EXPECT_FALSE(h.ready());
    clock.ticks += 5000;
    h.pause(false);
    EXPECT_TRUE(h.ready());
    EXPECT_FALSE(timer.isStopped());
    clock.ticks += 40;
    log.clear();
    h.renderFrame();
    // 40 ticks, not 10040: both stretches of 5000 fell into the pause, the second one with a
    // single pause left.
    EXPECT_FLOAT_EQ(h.elapsedTime(), 0.04f);
}

// A resume without a pause is made good by the next pause; the count reaching 0 restarts the timer.
TEST_F(RenderHostTest, UnbalancedResumeThenPauseRestartsTheTimer) {
    RecordingHost& h = createdHost();
    clock.ticks += 100;
    h.renderFrame();
    h.pause(false);
    EXPECT_EQ(CRenderHost::pauseCount(), -1);
    // A count of -1 blocks frames just as 1 does; being ready takes exactly 0.
    EXPECT_FALSE(h.ready());
    clock.ticks += 5000;
    h.pause(true);
    EXPECT_TRUE(h.ready());
    clock.ticks += 40;
    h.renderFrame();
    EXPECT_FLOAT_EQ(h.elapsedTime(), 0.04f) << "the time before the count came back to 0 is not counted";
}

TEST_F(RenderHostTest, DestroyEnvironmentReleasesEverythingThenShutsDown) {
    RecordingHost& h = createdHost();
    h.destroyEnvironment();
    // The device goes before the shutdown hook, so onShutdown can no longer use it.
    EXPECT_EQ(log, (CallLog{"onDeviceInvalidated", "onDeviceReleased", "device deleted", "onShutdown"}));
    EXPECT_TRUE(direct3DDestroyed);
    EXPECT_FALSE(h.ready());
    EXPECT_FALSE(h.active());
    // Keeps TearDown from destroying the environment again.
    host.reset();
}

TEST_F(RenderHostTest, DestroyEnvironmentWithoutDeviceStillReleasesTheDirect3DObject) {
    RecordingHost& h = createdHost();
    direct3D->createResults = {E_FAIL};
    h.fallBackToWindowed(); // the rebuild fails: no device is left
    ASSERT_EQ(h.device(), nullptr);
    log.clear();
    h.destroyEnvironment();
    // Without a device the two device hooks must not run, as they already ran when it was taken
    // down; the shutdown hook still does.
    EXPECT_EQ(log, (CallLog{"onShutdown"}));
    EXPECT_TRUE(direct3DDestroyed);
    host.reset();
}

TEST_F(RenderHostTest, HookOrderOverARun) {
    RecordingHost& h = makeHost();
    h.create();
    clock.ticks += 16;
    h.renderFrame();
    direct3D->lastDevice->cooperativeLevels = {D3DERR_DEVICENOTRESET};
    // The clock has not moved since the last frame, yet the reset runs: the device's state is
    // checked before the elapsed time.
    h.renderFrame();
    h.switchWindowMode();
    // From fullscreen, this takes the device down and builds a windowed one, which gives the five
    // entries from the last but one onDeviceInvalidated on.
    h.fallBackToWindowed();
    h.destroyEnvironment();
    CallLog hooks;
    // Keeps entries beginning with "on", the hooks, and drops those of windows and devices.
    std::copy_if(log.begin(), log.end(), std::back_inserter(hooks),
                 [](const std::string& e) { return e.rfind("on", 0) == 0; });
    // A reset shows as onDeviceInvalidated and onDeviceRestored alone. Only a new device adds
    // onDeviceReleased and onDeviceCreated, so what a hook makes in onDeviceCreated has to outlive
    // resets.
    const CallLog expected{"onStartup",
                           "onWindowModeChanged windowed",
                           "onDeviceCreated",
                           "onDeviceRestored",
                           "onAdvanceFrame",
                           "onDrawScene",
                           "onDeviceInvalidated",
                           "onDeviceRestored",
                           "onWindowModeChanged fullscreen",
                           "onDeviceInvalidated",
                           "onDeviceRestored",
                           "onDeviceInvalidated",
                           "onDeviceReleased",
                           "onWindowModeChanged windowed",
                           "onDeviceCreated",
                           "onDeviceRestored",
                           "onDeviceInvalidated",
                           "onDeviceReleased",
                           "onShutdown"};
    EXPECT_EQ(hooks, expected);
    host.reset();
}

TEST(RenderHostErrorText, EveryCodeHasItsTextAndOthersTheGenericOne) {
    // The texts for 0x82000003, 0x82000004 and 0x8200000A are compared in the failure tests above.
    // The last entry stands for a code without a text of its own, which gets the same text as
    // E_FAIL.
    const std::pair<HRESULT, const char*> cases[] = {
        {E_OUTOFMEMORY, "Not enough memory."},
        {hr(0x82000005), "No hardware-accelerated Direct3D devices\nwere found."},
        {hr(0x82000006),
         "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
         "accelerator."},
        {hr(0x82000007),
         "Your Direct3D hardware accelerator cannot\nrender into a window.\nPress F2 while the app is "
         "running to see a\nlist of available devices and modes."},
        {hr(0x82000008),
         "Your Direct3D hardware accelerator cannot\nrender into a window with the current\ndesktop "
         "display settings.\nPress F2 while the app is running to see a\nlist of available devices "
         "and modes."},
        {hr(0x82000009),
         "This sample requires functionality that is\nnot available on your Direct3D hardware\n"
         "accelerator with the current desktop display\nsettings.\nPress F2 while the app is running "
         "to see a\nlist of available devices and modes."},
        {hr(0x8200000C), "Could not reset the Direct3D device."},
        {hr(0x82000001),
         "Could not initialize Direct3D. You may\nwant to check that the latest version of\nDirectX is "
         "correctly installed on your\nsystem.  Also make sure that this program\nwas compiled with header "
         "files that match\nthe installed DirectX DLLs."},
        {hr(0x8200000D),
         "Warning: Nothing will be rendered.\nThe reference rendering device was selected, but your\n"
         "computer only has a reduced-functionality reference device\ninstalled.  Install the DirectX SDK to "
         "get the full\nreference device.\n"},
        {D3DERR_OUTOFVIDEOMEMORY, "Not enough video memory."},
        {E_FAIL, "Generic application error. Enable\ndebug output for detailed information."},
        {hr(0x82000002), "Generic application error. Enable\ndebug output for detailed information."},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(CRenderHost::errorText(code), text) << std::hex << code;
}

} // namespace
