/*
 * Runs the host's device enumeration against a fake Direct3D and checks which adapters, devices,
 * modes and depth formats it records and which of them it makes current. A test first edits the
 * fake's adapters, then builds a RecordingHost and calls create(), and last reads the host's
 * records. Changes to the adapters, the settings or the accept hook that are meant to shape those
 * records must therefore come before create(). The fixture shares one call log among the fakes and
 * tracks in a flag whether the Direct3D object still needs a release.
 */
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <memory>

using namespace d3d;

namespace {

// Members are built in declaration order: log comes before the fakes that take it, and clock
// before the timer that reads it. The host is declared last, so it would also be the first to go.
class DeviceEnumerationTest : public ::testing::Test {
protected:
    void SetUp() override { replaceDirect3D(); }
    void TearDown() override {
        // The host goes first because it was given the Direct3D pointer. Only after that does the
        // flag tell whether a release is still owed here; releasing without asking could touch an
        // object that is already gone.
        host.reset();
        if (!destroyed)
            direct3D->release();
    }

    // A fresh object with the typical adapter, for the next case of a table.
    void replaceDirect3D() {
        // The host of the previous case goes before the object it points to is replaced. In the
        // first call, from SetUp, both pointers are still null and nothing is released.
        host.reset();
        if (direct3D && !destroyed)
            direct3D->release();
        // One flag serves each object in turn. Left at true from the last one, it would make the
        // next cleanup skip the release of the new object.
        destroyed = false;
        direct3D = new FakeDirect3D(log);
        // The flag lives in the fixture, so it can still be read once the object is gone.
        direct3D->destroyed = &destroyed;
        direct3D->adapters = {typicalAdapter()};
    }

    HRESULT enumerate() { return host->enumerateDevices(); }
    // For tests content with the default settings and hook. Those that change either build the
    // host themselves, since the change has to be in place when create() runs.
    RecordingHost& makeHost() {
        host = std::make_unique<RecordingHost>(log, direct3D, windows, timer);
        // enumerateDevices works on the object create would have made.
        EXPECT_EQ(host->create(), S_OK);
        return *host;
    }
    // Indexes without a check, so create() must have recorded at least one adapter with a device.
    // The reference goes stale when the host is replaced.
    const DeviceRecord& hal() { return host->adapters()[0].devices[0]; }

    CallLog log;
    bool destroyed = false;
    FakeDirect3D* direct3D = nullptr;
    RecordingWindows windows{log};
    ManualClock clock;
    FrameTimer timer{clock.source()};
    RecordedMessages messages{log};
    std::unique_ptr<RecordingHost> host;
};

TEST_F(DeviceEnumerationTest, ModesFromSixFortyByFourHundredOncePerSizeAndFormatSorted) {
    FakeAdapter& adapter = direct3D->adapters[0];
    // Of the eight modes three remain: 320x200, 640x350 and 639x480 are too small in one
    // direction, and 800x600 and 640x400 each appear at two refresh rates that count as one mode.
    adapter.modes = {{800, 600, 60, D3DFMT_R5G6B5},   {320, 200, 60, D3DFMT_X8R8G8B8},
                     {640, 400, 70, D3DFMT_X8R8G8B8}, {640, 350, 70, D3DFMT_X8R8G8B8},
                     {800, 600, 75, D3DFMT_R5G6B5},   {640, 480, 60, D3DFMT_X8R8G8B8},
                     {639, 480, 60, D3DFMT_X8R8G8B8}, {640, 400, 85, D3DFMT_X8R8G8B8}};
    makeHost();
    const std::vector<ModeRecord>& modes = hal().modes;
    // Stops the test here on a wrong count, since the lines below index up to 2.
    ASSERT_EQ(modes.size(), 3u);
    // Format descending (R5G6B5 = 23 before X8R8G8B8 = 22), then width, then height.
    EXPECT_EQ(modes[0].format, D3DFMT_R5G6B5);
    EXPECT_EQ(modes[0].width, 800u);
    EXPECT_EQ(modes[1].width, 640u);
    EXPECT_EQ(modes[1].height, 400u);
    EXPECT_EQ(modes[2].height, 480u);
    for (const ModeRecord& mode : modes) {
        EXPECT_EQ(mode.behavior, D3DCREATE_HARDWARE_VERTEXPROCESSING);
        EXPECT_EQ(mode.depthStencilFormat, D3DFMT_D16);
    }
}

TEST_F(DeviceEnumerationTest, InitialModeIsTheFirstSixFortyBySixteenBitElseTheLastSixForty) {
    struct Case {
        const char* name;
        std::vector<DisplayMode> modes;
        std::uint32_t width, height;
        Format format;
    };
    // Which mode is first or last depends on the sorting, not on the order listed here. In the
    // second case X8R8G8B8 (22) sorts before A8R8G8B8 (21), so the A8R8G8B8 mode comes last
    // although it is listed second. In the third, 800x600 sorts ahead of 1024x768 and becomes mode
    // 0.
    const Case cases[] = {
        {"16-bit 640x480 present",
         {{640, 480, 60, D3DFMT_X8R8G8B8}, {640, 480, 60, D3DFMT_R5G6B5}, {800, 600, 60, D3DFMT_R5G6B5}},
         640,
         480,
         D3DFMT_R5G6B5},
        {"only 32-bit: the last 640x480 in sort order",
         {{800, 600, 60, D3DFMT_X8R8G8B8},
          {640, 480, 60, D3DFMT_A8R8G8B8},
          {640, 480, 60, D3DFMT_X8R8G8B8},
          {1024, 768, 60, D3DFMT_X8R8G8B8}},
         640,
         480,
         D3DFMT_A8R8G8B8},
        {"no 640x480: mode 0",
         {{1024, 768, 60, D3DFMT_X8R8G8B8}, {800, 600, 60, D3DFMT_X8R8G8B8}},
         800,
         600,
         D3DFMT_X8R8G8B8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replaceDirect3D();
        direct3D->adapters[0].modes = c.modes;
        // The second case expects a mode in A8R8G8B8, so the device has to accept that display
        // format. The other cases list no such mode and are not affected.
        direct3D->adapters[0].types[D3DDEVTYPE_HAL].displayFormats.insert(D3DFMT_A8R8G8B8);
        makeHost();
        const ModeRecord& mode = hal().mode();
        EXPECT_EQ(mode.width, c.width);
        EXPECT_EQ(mode.height, c.height);
        EXPECT_EQ(mode.format, c.format);
    }
}

TEST_F(DeviceEnumerationTest, FirstAcceptedVertexProcessingIsRecorded) {
    struct Case {
        const char* name;
        std::uint32_t devCaps;
        std::uint32_t rejected; // behaviours the hook declines
        std::uint32_t expected;
    };
    // The hook compares the whole value, so declining this combination still leaves plain hardware
    // processing acceptable.
    constexpr std::uint32_t pure = D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE;
    // The order tried is pure, hardware, mixed, software. A rejected value of 0 equals none of
    // these and declines nothing. The third case lacks the pure device capability; if pure were
    // tried all the same, the hook would accept it and the result would not be mixed.
    const Case cases[] = {
        {"pure device first", D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, 0, pure},
        {"hardware when pure is declined", D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE, pure,
         D3DCREATE_HARDWARE_VERTEXPROCESSING},
        {"mixed after hardware", D3DDEVCAPS_HWTRANSFORMANDLIGHT, D3DCREATE_HARDWARE_VERTEXPROCESSING,
         D3DCREATE_MIXED_VERTEXPROCESSING},
        {"software without transform and lighting", 0, 0, D3DCREATE_SOFTWARE_VERTEXPROCESSING},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replaceDirect3D();
        direct3D->adapters[0].types[D3DDEVTYPE_HAL].caps.devCaps = c.devCaps;
        host = std::make_unique<RecordingHost>(log, direct3D, windows, timer);
        // Holds a reference to the table entry, which outlives the create() call below.
        host->accept = [&c](const Caps&, std::uint32_t behavior, Format) {
            return behavior == c.rejected ? E_FAIL : S_OK;
        };
        ASSERT_EQ(host->create(), S_OK);
        EXPECT_EQ(hal().mode().behavior, c.expected);
    }
}

TEST_F(DeviceEnumerationTest, FormatWhoseEveryBehaviourIsDeclinedIsNotUsable) {
    host = std::make_unique<RecordingHost>(log, direct3D, windows, timer);
    // The answer depends on the format alone, so whichever behaviour is tried for R5G6B5 fails,
    // and the format must leave no mode behind.
    host->accept = [](const Caps&, std::uint32_t, Format format) {
        return format == D3DFMT_R5G6B5 ? E_FAIL : S_OK;
    };
    ASSERT_EQ(host->create(), S_OK);
    for (const ModeRecord& mode : hal().modes)
        EXPECT_EQ(mode.format, D3DFMT_X8R8G8B8);
}

TEST_F(DeviceEnumerationTest, DepthFormatIsTheFirstThatFitsTheMinimumBitsAndPassesBothChecks) {
    struct Case {
        const char* name;
        std::uint32_t minDepth, minStencil;
        std::set<Format> supported;
        bool found;
        Format expected;
    };
    // The cases also pin the order of preference: D16 before D24X8, D24X8 before D32, D15S1 before
    // D24S8, and D24S8 before D24X4S4. In the last case D32 has the depth but no stencil, and
    // D24S8 has the stencil but only 24 bits of depth.
    const Case cases[] = {
        {"16 bits", 16, 0, {D3DFMT_D16, D3DFMT_D24X8}, true, D3DFMT_D16},
        {"D16 missing", 16, 0, {D3DFMT_D32, D3DFMT_D24X8}, true, D3DFMT_D24X8},
        {"D15S1 never meets 16 bits", 16, 0, {D3DFMT_D15S1, D3DFMT_D32}, true, D3DFMT_D32},
        {"stencil asked", 16, 1, {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8}, true, D3DFMT_D24S8},
        {"stencil 4 takes D24S8 before D24X4S4", 24, 4, {D3DFMT_D24X4S4, D3DFMT_D24S8}, true, D3DFMT_D24S8},
        {"15 bits with stencil", 15, 1, {D3DFMT_D15S1, D3DFMT_D24S8}, true, D3DFMT_D15S1},
        {"32 bits", 32, 0, {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D32}, true, D3DFMT_D32},
        {"none fits", 32, 8, {D3DFMT_D16, D3DFMT_D24S8, D3DFMT_D32}, false, D3DFMT_UNKNOWN},
    };
    // One host serves all cases, because pickDepthFormat reads the settings and asks the fake at
    // the time of the call.
    makeHost();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        direct3D->adapters[0].types[D3DDEVTYPE_HAL].depthFormats = c.supported;
        host->settings().minDepthBits = c.minDepth;
        host->settings().minStencilBits = c.minStencil;
        // Set afresh for each case, so that a format found by an earlier one cannot pass for this
        // one's result.
        Format depth = D3DFMT_UNKNOWN;
        EXPECT_EQ(host->pickDepthFormat(0, D3DDEVTYPE_HAL, D3DFMT_X8R8G8B8, &depth), c.found);
        EXPECT_EQ(depth, c.expected);
    }
}

TEST_F(DeviceEnumerationTest, WithoutDepthBufferNoDepthFormatIsNeeded) {
    // With no depth format at all, a host that still wanted one would find no usable mode on this
    // device.
    direct3D->adapters[0].types[D3DDEVTYPE_HAL].depthFormats.clear();
    host = std::make_unique<RecordingHost>(log, direct3D, windows, timer);
    host->settings().useDepthBuffer = false;
    ASSERT_EQ(host->create(), S_OK);
    EXPECT_EQ(hal().mode().depthStencilFormat, D3DFMT_UNKNOWN);
    EXPECT_FALSE(host->presentParameters().enableAutoDepthStencil);
}

// Only a reference device can be chosen: the warning says what the hardware lacked.
TEST_F(DeviceEnumerationTest, ReferenceOnlyChoiceWarnsWithTheFirstRuleThatApplies) {
    struct Case {
        const char* name;
        std::function<void(FakeAdapter&)> breakHardware;
        std::function<HRESULT(const Caps&, std::uint32_t, Format)> accept;
        HRESULT warning;
    };
    const auto acceptAll = [](const Caps&, std::uint32_t, Format) { return S_OK; };
    // Each case breaks the hardware at a later stage than the one before, and the expected code
    // rises with it from 0x82000005 to 0x82000009. The last two turn on X8R8G8B8 as the desktop
    // format.
    const Case cases[] = {
        {"no hardware device type check passes",
         [](FakeAdapter& a) { a.types[D3DDEVTYPE_HAL].displayFormats.clear(); }, acceptAll, hr(0x82000005)},
        {"hardware without a depth format has no mode",
         [](FakeAdapter& a) { a.types[D3DDEVTYPE_HAL].depthFormats.clear(); }, acceptAll, hr(0x82000006)},
        {"hardware cannot render windowed", [](FakeAdapter& a) { a.types[D3DDEVTYPE_HAL].caps.caps2 = 0; },
         acceptAll, hr(0x82000007)},
        {"desktop format fails the hardware check",
         [](FakeAdapter& a) { a.types[D3DDEVTYPE_HAL].displayFormats = {D3DFMT_R5G6B5}; }, acceptAll,
         hr(0x82000008)},
        {"desktop format passes the check but not the behaviour test", [](FakeAdapter&) {},
         [](const Caps& caps, std::uint32_t, Format format) {
             // Declines only the hardware device, so the reference device stays available for the
             // same format.
             return caps.deviceType == D3DDEVTYPE_HAL && format == D3DFMT_X8R8G8B8 ? E_FAIL : S_OK;
         },
         hr(0x82000009)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        replaceDirect3D();
        FakeAdapter adapter = typicalAdapter();
        // The reference device can render windowed and takes both formats, so it remains a choice
        // once the hardware is ruled out.
        FakeDeviceType ref;
        ref.caps = windowedHardwareCaps();
        ref.displayFormats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
        adapter.types[D3DDEVTYPE_REF] = ref;
        c.breakHardware(adapter);
        direct3D->adapters = {adapter};
        host = std::make_unique<RecordingHost>(log, direct3D, windows, timer);
        host->accept = c.accept;
        // Drops the messages of earlier cases, so that the first request below belongs to this
        // one.
        messages.clear();
        ASSERT_EQ(host->create(), S_OK);
        ASSERT_GE(messages.requests().size(), 1u);
        EXPECT_EQ(
            messages.requests()[0].text,
            CRenderHost::errorText(c.warning) +
                "\n\nSwitching to the reference rasterizer,\na software device that implements the entire\n"
                "Direct3D feature set, but runs very slowly.");
        EXPECT_EQ(messages.requests()[0].style, ui::MB_OK | ui::MB_ICONEXCLAMATION);
        EXPECT_EQ(host->currentAdapter().device().type, D3DDEVTYPE_REF);
        EXPECT_TRUE(host->ready());
    }
}

TEST_F(DeviceEnumerationTest, FirstAdapterWithAWindowedDeviceBecomesCurrent) {
    FakeAdapter fullscreenOnly = typicalAdapter();
    // Without this capability the device is still recorded, but only for full screen. The adapter
    // therefore counts in the list and is passed over as the current one.
    fullscreenOnly.types[D3DDEVTYPE_HAL].caps.caps2 = 0;
    direct3D->adapters = {fullscreenOnly, typicalAdapter()};
    makeHost();
    EXPECT_EQ(host->adapters().size(), 2u);
    EXPECT_EQ(host->currentAdapterIndex(), 1u);
    EXPECT_FALSE(host->adapters()[0].devices[0].canRenderWindowed);
    EXPECT_TRUE(host->windowed());
    EXPECT_TRUE(messages.requests().empty()) << "a hardware device needs no warning";
}

TEST_F(DeviceEnumerationTest, AdapterWithoutUsableDeviceIsNotRecorded) {
    FakeAdapter unusable = typicalAdapter();
    unusable.types.clear();
    direct3D->adapters = {unusable, typicalAdapter()};
    makeHost();
    ASSERT_EQ(host->adapters().size(), 1u);
    // The index counts recorded adapters: the usable one is second in the fake but first in the
    // host's list.
    EXPECT_EQ(host->currentAdapterIndex(), 0u);
}

TEST_F(DeviceEnumerationTest, NothingIsRecordedBeyondTheCapacities) {
    FakeAdapter many = typicalAdapter();
    many.modes.clear();
    // Widths run from 640 to 939, so no two modes are equal and none is too small. Only the
    // capacity can shorten the list.
    for (std::uint32_t i = 0; i < 300; ++i)
        many.modes.push_back({640 + i, 480, 60, i % 2 ? D3DFMT_X8R8G8B8 : D3DFMT_R5G6B5});
    direct3D->adapters.assign(12, many);
    makeHost();
    EXPECT_EQ(host->adapters().size(), kMaxAdapters);
    EXPECT_EQ(hal().modes.size(), kMaxScannedModes);
}

} // namespace
