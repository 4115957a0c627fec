/*
 * Finds out what each adapter and device type can run and selects the starting device. For each
 * adapter the display modes are scanned into a mode list and a format list; each device type is
 * tested against the formats, and modes whose format passed become its records. The format list
 * and the test results share their indices, with the desktop format at 0. HardwareMarks gathers
 * results across all adapters and is read only if the reference device ends up selected.
 */
#include "editor/render/render_host.h"

#include <algorithm>

using namespace d3d;

namespace {

struct DepthCandidate {
    Format format;
    std::uint32_t depthBits;
    std::uint32_t stencilBits;
};

// In the order of preference; a candidate fits when the host's minimum bits do not exceed its own.
constexpr DepthCandidate kDepthCandidates[] = {
    {D3DFMT_D16, 16, 0},   {D3DFMT_D15S1, 15, 1},   {D3DFMT_D24X8, 24, 0},
    {D3DFMT_D24S8, 24, 8}, {D3DFMT_D24X4S4, 24, 4}, {D3DFMT_D32, 32, 0},
};

struct DeviceTypeName {
    DeviceType type;
    const char* name;
};
// The hardware type comes first, so it also precedes the reference type in an adapter's device
// list.
constexpr DeviceTypeName kDeviceTypes[] = {{D3DDEVTYPE_HAL, "HAL"}, {D3DDEVTYPE_REF, "REF"}};

// What the hardware device offered, for the warning when only the reference device can be chosen.
struct HardwareMarks {
    // Set as soon as a hardware device runs one format, before the host's own check and the depth
    // buffer are considered.
    bool found = false;
    // Set only when a mode record was really added, so found can be true while this is false.
    bool hasMode = false;
    bool windowed = false;
    bool windowedOnDesktop = false;
};

// One entry per scanned format, at the same index. The other fields count only when usable is
// true, since a format can still fail after its behavior was stored.
struct UsableFormat {
    bool usable = false;
    std::uint32_t behavior = 0;
    Format depthFormat = D3DFMT_UNKNOWN;
};

bool is16Bit(Format format) {
    return format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5 || format == D3DFMT_A1R5G5B5;
}

// The listed modes from 640 x 400 up, one per size and format, and their formats after the desktop's.
void scanModes(Direct3D& direct3D, std::uint32_t adapter, Format desktopFormat,
               std::vector<DisplayMode>& modes, std::vector<Format>& formats) {
    // The desktop format takes index 0 even if no listed mode uses it; usableFormats() and the
    // windowed test in enumerateDevices() rely on that place.
    formats.assign(1, desktopFormat);
    modes.clear();
    const std::uint32_t count = direct3D.getAdapterModeCount(adapter);
    for (std::uint32_t i = 0; i < count; ++i) {
        DisplayMode mode;
        if (failed(direct3D.enumAdapterModes(adapter, i, &mode)))
            continue;
        if (mode.width < 640 || mode.height < 400)
            continue;
        // Refresh rates are not compared: 800 x 600 in one format at 60 and at 75 Hz gives a
        // single entry, whose rate is set to 0 below.
        const bool listed = std::any_of(modes.begin(), modes.end(), [&](const DisplayMode& m) {
            return m.width == mode.width && m.height == mode.height && m.format == mode.format;
        });
        if (listed || modes.size() >= kMaxScannedModes)
            continue;
        mode.refreshRate = 0;
        modes.push_back(mode);
        // A format beyond the capacity is not listed, and addModes() then finds no match for its
        // modes and leaves them out.
        if (std::find(formats.begin(), formats.end(), mode.format) == formats.end() &&
            formats.size() < kMaxScannedFormats)
            formats.push_back(mode.format);
    }
    // Groups the modes by format, higher format values first, and by rising size within a format:
    // 640 x 480, 800 x 600, 1024 x 768.
    std::sort(modes.begin(), modes.end(), [](const DisplayMode& a, const DisplayMode& b) {
        if (a.format != b.format)
            return a.format > b.format;
        if (a.width != b.width)
            return a.width < b.width;
        return a.height < b.height;
    });
}

// Prefers 640 x 480 in 16 bits, then the last 640 x 480 of another format, then the first mode.
// With 640 x 400 and 640 x 480 in 32 bits followed by 640 x 480 in 16 bits the result is 2;
// without the third it is 1. An empty list gives 0, which is no valid index then.
std::uint32_t initialMode(const std::vector<ModeRecord>& modes) {
    std::uint32_t chosen = 0;
    bool any640 = false;
    for (std::uint32_t i = 0; i < modes.size(); ++i) {
        if (modes[i].width != 640 || modes[i].height != 480)
            continue;
        if (is16Bit(modes[i].format))
            return i;
        chosen = i;
        any640 = true;
    }
    return any640 ? chosen : 0;
}

// The vertex processing kinds to try, the most capable first.
std::vector<std::uint32_t> vertexProcessingChoices(const Caps& caps) {
    std::vector<std::uint32_t> behaviors;
    if (caps.devCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT) {
        // A pure device is possible only together with hardware vertex processing, hence the
        // nested test.
        if (caps.devCaps & D3DDEVCAPS_PUREDEVICE)
            behaviors.push_back(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_PUREDEVICE);
        behaviors.push_back(D3DCREATE_HARDWARE_VERTEXPROCESSING);
        behaviors.push_back(D3DCREATE_MIXED_VERTEXPROCESSING);
    }
    // Listed for every device, so there is at least one kind to try.
    behaviors.push_back(D3DCREATE_SOFTWARE_VERTEXPROCESSING);
    return behaviors;
}

// Per scanned format (the desktop's first): whether the device runs it, with which vertex processing
// the host accepts, and with which depth buffer.
std::vector<UsableFormat> usableFormats(CRenderHost& host, std::uint32_t ordinal, const DeviceRecord& device,
                                        const std::vector<Format>& formats, HardwareMarks& marks) {
    const bool hardware = device.type == D3DDEVTYPE_HAL;
    const bool canWindow = (device.caps.caps2 & D3DCAPS2_CANRENDERWINDOWED) != 0;
    std::vector<UsableFormat> usable(formats.size());
    for (std::size_t f = 0; f < formats.size(); ++f) {
        const Format format = formats[f];
        // The same format is used for display and back buffer, and the test is for fullscreen
        // (false).
        if (failed(host.direct3D()->checkDeviceType(ordinal, device.type, format, format, false)))
            continue;
        if (hardware) {
            marks.found = true;
            if (canWindow) {
                marks.windowed = true;
                // Index 0 is the desktop's format.
                if (f == 0)
                    marks.windowedOnDesktop = true;
            }
        }
        bool accepted = false;
        // The first kind the host accepts is kept, so the order of the choices decides.
        for (std::uint32_t behavior : vertexProcessingChoices(device.caps))
            if (succeeded(host.acceptDevice(device.caps, behavior, format))) {
                usable[f].behavior = behavior;
                accepted = true;
                break;
            }
        if (!accepted)
            continue;
        // Without a depth buffer the format stays D3DFMT_UNKNOWN and does not count against the
        // device.
        if (host.settings().useDepthBuffer &&
            !host.pickDepthFormat(ordinal, device.type, format, &usable[f].depthFormat))
            continue;
        usable[f].usable = true;
    }
    return usable;
}

// The scanned modes whose format the device can use, in the scanned order, up to the capacity.
void addModes(DeviceRecord& device, const std::vector<DisplayMode>& modes, const std::vector<Format>& formats,
              const std::vector<UsableFormat>& usable, HardwareMarks& marks) {
    for (const DisplayMode& mode : modes)
        for (std::size_t f = 0; f < formats.size(); ++f) {
            // A format is listed once, so a mode yields at most one record.
            if (mode.format != formats[f] || !usable[f].usable)
                continue;
            // Leaves only the inner loop; the remaining modes are still visited but none is added.
            if (device.modes.size() >= kMaxModesPerDevice)
                break;
            device.modes.push_back({mode.width, mode.height, mode.format, usable[f].behavior, usable[f].depthFormat});
            if (device.type == D3DDEVTYPE_HAL)
                marks.hasMode = true;
        }
}

// Why only the reference device was chosen.
HRESULT referenceDeviceWarning(const HardwareMarks& marks) {
    // The marks are tested from the most basic upwards and the first one missing names the reason.
    // With all of them set, the hardware ran the desktop format but failed a later check, such as
    // acceptDevice() or the depth buffer.
    if (!marks.found)
        return render_error::noHardwareDevice;
    if (!marks.hasMode)
        return render_error::hardwareLacksFunctionality;
    if (!marks.windowed)
        return render_error::hardwareCannotRenderWindowed;
    if (!marks.windowedOnDesktop)
        return render_error::hardwareCannotWindowOnDesktop;
    return render_error::hardwareLacksFunctionalityOnDesktop;
}

} // namespace

// Takes the first candidate that has enough bits, exists as a depth surface and matches the render
// format. With minimums of 16 depth and 8 stencil bits, D16, D15S1 and D24X8 are skipped and D24S8
// is the first one put to the device. On false, *depthFormat is left untouched.
bool CRenderHost::pickDepthFormat(std::uint32_t adapter, DeviceType type, Format format,
                                  Format* depthFormat) {
    for (const DepthCandidate& candidate : kDepthCandidates) {
        if (settings_.minDepthBits > candidate.depthBits || settings_.minStencilBits > candidate.stencilBits)
            continue;
        if (failed(direct3D_->checkDeviceFormat(adapter, type, format, D3DUSAGE_DEPTHSTENCIL,
                                                D3DRTYPE_SURFACE, candidate.format)))
            continue;
        if (failed(direct3D_->checkDepthStencilMatch(adapter, type, format, format, candidate.format)))
            continue;
        *depthFormat = candidate.format;
        return true;
    }
    return false;
}

HRESULT CRenderHost::enumerateDevices() {
    adapters_.clear();
    currentAdapter_ = 0;
    // Declared outside the loop because the warning concerns the hardware of all adapters
    // together.
    HardwareMarks marks;
    std::vector<DisplayMode> modes;
    std::vector<Format> formats;

    const std::uint32_t adapterCount = direct3D_->getAdapterCount();
    for (std::uint32_t ordinal = 0; ordinal < adapterCount && adapters_.size() < kMaxAdapters; ++ordinal) {
        AdapterRecord adapter;
        direct3D_->getAdapterIdentifier(ordinal, D3DENUM_NO_WHQL_LEVEL, &adapter.identifier);
        direct3D_->getAdapterDisplayMode(ordinal, &adapter.desktopMode);
        scanModes(*direct3D_, ordinal, adapter.desktopMode.format, modes, formats);

        for (const DeviceTypeName& deviceType : kDeviceTypes) {
            if (adapter.devices.size() >= kMaxDevicesPerAdapter)
                break;
            DeviceRecord device;
            device.type = deviceType.type;
            device.name = deviceType.name;
            direct3D_->getDeviceCaps(ordinal, device.type, &device.caps);
            const std::vector<UsableFormat> usable = usableFormats(*this, ordinal, device, formats, marks);
            addModes(device, modes, formats, usable, marks);
            device.currentMode = initialMode(device.modes);
            // usable has at least the desktop's entry, so index 0 exists. A window shares the
            // desktop's format, so only that entry decides.
            if (usable[0].usable && (device.caps.caps2 & D3DCAPS2_CANRENDERWINDOWED)) {
                device.canRenderWindowed = true;
                device.windowed = true;
            }
            // A device without modes is dropped, so a recorded device has an entry for currentMode
            // to name.
            if (!device.modes.empty())
                adapter.devices.push_back(std::move(device));
        }
        // Likewise an adapter without devices is dropped, which keeps device() on a valid entry.
        if (!adapter.devices.empty())
            adapters_.push_back(std::move(adapter));
    }
    if (adapters_.empty())
        return render_error::noCompatibleDevices;

    // On failure the adapter list stays filled; only the selection is missing.
    if (!selectFirstDevice(&DeviceRecord::windowed))
        return render_error::noWindowableDevices;
    windowed_ = true;

    // Only a warning: enumeration still succeeds with the reference device.
    if (currentAdapter().device().type == D3DDEVTYPE_REF)
        reportError(referenceDeviceWarning(marks), ErrorKind::switchToReference);
    return S_OK;
}
