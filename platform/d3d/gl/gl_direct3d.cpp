/*
 * Answers Direct3D 8 adapter and capability queries from Qt's screens and one short-lived OpenGL
 * context, then hands device creation to GlDevice. The factory makes the context current on an
 * offscreen surface, copies its strings and limits into the object and lets the context go, so
 * later queries make no OpenGL calls. An adapter number is an index into the screen list taken at
 * that moment, and the methods that take one resolve it through the same lookup. Format questions
 * are settled by the small predicates at the top and by the texture upload table.
 */
#include "platform/d3d/gl/gl_direct3d.h"

#include "platform/d3d/gl/gl_device.h"
#include "platform/d3d/gl/gl_fixed_function.h"
#include "platform/d3d/gl/gl_surface_format.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>

#include <algorithm>
#include <cstdio>
#include <new>

namespace d3d {
namespace {

// A size in physical pixels, compared directly with the screen's size after its device pixel ratio
// is applied.
struct ModeSize {
    std::uint32_t width;
    std::uint32_t height;
};
// The common modes offered below the screen's own; a fullscreen mode renders at its size and is
// scaled to the screen.
constexpr ModeSize kCommonModes[] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864}, {1280, 720},
                                     {1280, 960},  {1280, 1024}, {1366, 768},  {1600, 900}, {1600, 1200},
                                     {1920, 1080}, {1920, 1200}, {2560, 1440}, {3840, 2160}};

// The screen's colour formats: 32-bit modes and their 16-bit counterparts.
constexpr Format kModeFormats[] = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};

// Searched by isDepthFormat, which serves both the format check and the depth-stencil match, so a
// format added here is accepted by both.
constexpr Format kDepthFormats[] = {D3DFMT_D16, D3DFMT_D24X8, D3DFMT_D24S8, D3DFMT_D32};

// Other depths, such as 24, 30 and 32 bits, are reported as the 32-bit format.
Format desktopFormat(const QScreen& screen) {
    switch (screen.depth()) {
    case 16:
        return D3DFMT_R5G6B5;
    case 15:
        return D3DFMT_X1R5G5B5;
    default:
        return D3DFMT_X8R8G8B8;
    }
}

bool isDisplayFormat(Format format) {
    return format == D3DFMT_X8R8G8B8 || format == D3DFMT_R5G6B5 || format == D3DFMT_X1R5G5B5;
}

// A back buffer may add alpha to the display format if the colour bits stay the same: A8R8G8B8
// goes with X8R8G8B8, but not with R5G6B5, which has no alpha twin.
bool matchesDisplay(Format display, Format backBuffer) {
    return backBuffer == display || (display == D3DFMT_X8R8G8B8 && backBuffer == D3DFMT_A8R8G8B8) ||
           (display == D3DFMT_X1R5G5B5 && backBuffer == D3DFMT_A1R5G5B5);
}

bool isDepthFormat(Format format) {
    for (Format depth : kDepthFormats)
        if (depth == format)
            return true;
    return false;
}

// Cuts text at 511 characters and always ends it with a null. The array reference makes a buffer
// of another size fail to compile, so sizeof is the real capacity and not that of a pointer.
void copyText(char (&target)[512], const std::string& text) {
    std::snprintf(target, sizeof target, "%s", text.c_str());
}

} // namespace

GlDirect3D* GlDirect3D::create() {
    // Qt needs its application object before surfaces and contexts can be made, so this check
    // comes first.
    if (!QGuiApplication::instance() || QGuiApplication::screens().isEmpty())
        return nullptr;
    QOffscreenSurface surface;
    surface.setFormat(glSurfaceFormat());
    surface.create();
    // Declared after the surface, so it is destroyed before the surface it was current on.
    QOpenGLContext context;
    context.setFormat(glSurfaceFormat());
    // The version is read after create() because the driver may give another one than was asked
    // for. The pair compares major before minor: 3.2 is refused, 3.3 and 4.1 pass.
    if (!surface.isValid() || !context.create() || context.format().version() < qMakePair(3, 3) ||
        !context.makeCurrent(&surface))
        return nullptr;
    auto* direct3D = new (std::nothrow) GlDirect3D;
    if (!direct3D)
        return nullptr;
    // The queries from here to doneCurrent() need the context current; the strings are copied into
    // the object because the driver's own memory is not ours to keep.
    QOpenGLFunctions* gl = context.functions();
    direct3D->renderer_ = reinterpret_cast<const char*>(gl->glGetString(GL_RENDERER));
    direct3D->version_ = reinterpret_cast<const char*>(gl->glGetString(GL_VERSION));
    int maxTextureSize = 0;
    gl->glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    direct3D->maxTextureSize_ = static_cast<std::uint32_t>(maxTextureSize);
    int maxSamples = 0;
    gl->glGetIntegerv(GL_MAX_SAMPLES, &maxSamples);
    direct3D->maxSamples_ = static_cast<std::uint32_t>(std::max(0, maxSamples));
    context.doneCurrent();
    for (QScreen* screen : QGuiApplication::screens())
        direct3D->screens_.append(screen);
    return direct3D;
}

// A caller built for another interface version gets null, just as when there is no usable screen
// or context.
Direct3D* direct3DCreate8(std::uint32_t sdkVersion) {
    if (sdkVersion != D3D_SDK_VERSION)
        return nullptr;
    return GlDirect3D::create();
}

// Null for a number past the end and also for a screen that has since been unplugged, whose
// QPointer has cleared itself. Callers must test the result on each call and not rely on an
// earlier one.
QScreen* GlDirect3D::screen(std::uint32_t adapter) const {
    return adapter < static_cast<std::uint32_t>(screens_.size()) ? screens_[static_cast<int>(adapter)].data()
                                                                 : nullptr;
}

// Counts entries, not live screens: an unplugged screen keeps its number, so the numbers of the
// others do not shift.
std::uint32_t GlDirect3D::getAdapterCount() {
    return static_cast<std::uint32_t>(screens_.size());
}

// The flags are ignored. The whole structure is cleared first, so fields other than the two texts
// read as zero.
HRESULT GlDirect3D::getAdapterIdentifier(std::uint32_t adapter, std::uint32_t,
                                         AdapterIdentifier* identifier) {
    QScreen* s = screen(adapter);
    if (!s || !identifier)
        return D3DERR_INVALIDCALL;
    *identifier = AdapterIdentifier{};
    copyText(identifier->driver, "OpenGL " + version_);
    copyText(identifier->description, s->name().toStdString() + " (" + renderer_ + ")");
    return S_OK;
}

HRESULT GlDirect3D::getAdapterDisplayMode(std::uint32_t adapter, DisplayMode* displayMode) {
    QScreen* s = screen(adapter);
    if (!s || !displayMode)
        return D3DERR_INVALIDCALL;
    // Qt gives the size in device-independent pixels; the ratio turns it into physical ones. A
    // 1280x720 screen at ratio 1.5 is reported as 1920x1080.
    const QSize size = s->size() * s->devicePixelRatio();
    displayMode->width = static_cast<std::uint32_t>(size.width());
    displayMode->height = static_cast<std::uint32_t>(size.height());
    // Rounded, so 59.94 Hz is reported as 60.
    displayMode->refreshRate = static_cast<std::uint32_t>(qRound(s->refreshRate()));
    displayMode->format = desktopFormat(*s);
    return S_OK;
}

// Lists the modes format by format, the screen's own size last in each group. A 1920x1080 screen
// fits nine smaller common modes, so with its own there are ten per format: indices 0 to 9 are
// 32-bit and 10 to 19 are 16-bit. A bad adapter gives an empty list.
std::vector<DisplayMode> GlDirect3D::modes(std::uint32_t adapter) const {
    std::vector<DisplayMode> list;
    QScreen* s = screen(adapter);
    if (!s)
        return list;
    const QSize size = s->size() * s->devicePixelRatio();
    const auto width = static_cast<std::uint32_t>(size.width());
    const auto height = static_cast<std::uint32_t>(size.height());
    const auto refresh = static_cast<std::uint32_t>(qRound(s->refreshRate()));
    for (Format format : kModeFormats) {
        // Both sides must fit, so 1600x1200 is left out on a 1920x1080 screen. The screen's own
        // size is skipped here because it is added after the loop and would otherwise appear
        // twice.
        for (const ModeSize& mode : kCommonModes)
            if (mode.width <= width && mode.height <= height &&
                (mode.width != width || mode.height != height))
                list.push_back({mode.width, mode.height, refresh, format});
        list.push_back({width, height, refresh, format});
    }
    return list;
}

std::uint32_t GlDirect3D::getAdapterModeCount(std::uint32_t adapter) {
    return static_cast<std::uint32_t>(modes(adapter).size());
}

// The list is rebuilt on each call, so an index matches an earlier count as long as the screen has
// not changed. A bad adapter needs no test of its own: its empty list refuses any index.
HRESULT GlDirect3D::enumAdapterModes(std::uint32_t adapter, std::uint32_t mode, DisplayMode* displayMode) {
    const std::vector<DisplayMode> list = modes(adapter);
    if (mode >= list.size() || !displayMode)
        return D3DERR_INVALIDCALL;
    *displayMode = list[mode];
    return S_OK;
}

HRESULT GlDirect3D::checkDeviceType(std::uint32_t adapter, DeviceType type, Format displayFormat,
                                    Format backBufferFormat, bool windowed) {
    QScreen* s = screen(adapter);
    if (!s)
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL || !isDisplayFormat(displayFormat) ||
        !matchesDisplay(displayFormat, backBufferFormat))
        return D3DERR_NOTAVAILABLE;
    // A window shares the desktop's format, whereas fullscreen may pick another: on a 32-bit
    // desktop R5G6B5 is refused windowed and accepted fullscreen.
    if (windowed && displayFormat != desktopFormat(*s))
        return D3DERR_NOTAVAILABLE;
    return S_OK;
}

HRESULT GlDirect3D::checkDeviceFormat(std::uint32_t adapter, DeviceType type, Format, std::uint32_t usage,
                                      ResourceType resourceType, Format checkFormat) {
    if (!screen(adapter))
        return D3DERR_INVALIDCALL;
    if (type != D3DDEVTYPE_HAL)
        return D3DERR_NOTAVAILABLE;
    // The usage flags are tested before the resource type, so a depth-stencil request is never
    // answered by the texture table.
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        return resourceType == D3DRTYPE_SURFACE && isDepthFormat(checkFormat) ? S_OK : D3DERR_NOTAVAILABLE;
    if (usage & D3DUSAGE_RENDERTARGET)
        return isDisplayFormat(checkFormat) || checkFormat == D3DFMT_A8R8G8B8 ? S_OK : D3DERR_NOTAVAILABLE;
    if (resourceType == D3DRTYPE_TEXTURE)
        return gl::textureUpload(checkFormat) ? S_OK : D3DERR_NOTAVAILABLE;
    return D3DERR_NOTAVAILABLE;
}

// The multisample type is itself the sample count, with none as a separate case and 1 refused. If
// the context offers 8 samples, 4 passes and 16 does not.
bool GlDirect3D::supportsSamples(std::uint32_t multiSampleType) const {
    return multiSampleType == D3DMULTISAMPLE_NONE ||
           (multiSampleType >= 2 && multiSampleType <= 16 && multiSampleType <= maxSamples_);
}

HRESULT GlDirect3D::checkDeviceMultiSampleType(std::uint32_t adapter, DeviceType type, Format, bool,
                                               std::uint32_t multiSampleType) {
    if (!screen(adapter))
        return D3DERR_INVALIDCALL;
    return type == D3DDEVTYPE_HAL && supportsSamples(multiSampleType) ? S_OK : D3DERR_NOTAVAILABLE;
}

// Neither colour format is looked at: a listed depth format is accepted with whichever render
// target is named.
HRESULT GlDirect3D::checkDepthStencilMatch(std::uint32_t adapter, DeviceType type, Format, Format,
                                           Format depthStencilFormat) {
    if (!screen(adapter))
        return D3DERR_INVALIDCALL;
    return type == D3DDEVTYPE_HAL && isDepthFormat(depthStencilFormat) ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT GlDirect3D::getDeviceCaps(std::uint32_t adapter, DeviceType type, Caps* caps) {
    if (!screen(adapter) || !caps)
        return D3DERR_INVALIDCALL;
    // Another device type still gets a cleared structure carrying its type and adapter number,
    // along with the error.
    if (type != D3DDEVTYPE_HAL) {
        *caps = Caps{};
        caps->deviceType = type;
        caps->adapterOrdinal = adapter;
        return D3DERR_NOTAVAILABLE;
    }
    *caps = glDeviceCaps(adapter, maxTextureSize_);
    return S_OK;
}

HRESULT GlDirect3D::createDevice(std::uint32_t adapter, DeviceType type, WindowHandle focusWindow,
                                 std::uint32_t, PresentParameters* parameters, Device** device) {
    QScreen* s = screen(adapter);
    // Tested before the other arguments so that the output can be cleared first; failures found
    // after that leave the caller with a null device and not a stale pointer.
    if (!device)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (!s || !parameters || type != D3DDEVTYPE_HAL)
        return D3DERR_INVALIDCALL;
    if ((!parameters->windowed && !isDisplayFormat(parameters->backBufferFormat)) ||
        !supportsSamples(parameters->multiSampleType))
        return D3DERR_INVALIDCALL;
    Caps caps;
    // The result can be ignored, since the adapter and type were checked above and the pointer is
    // that of a local.
    getDeviceCaps(adapter, type, &caps);
    return GlDevice::create(s, focusWindow, caps, parameters, device);
}

} // namespace d3d
