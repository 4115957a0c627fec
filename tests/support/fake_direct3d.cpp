/*
 * Stands in for Direct3D in tests: it answers capability queries from adapter tables and creates
 * devices that record calls instead of drawing. Selected calls take their results from queues a
 * test can fill, and succeed once these are empty. createDevice() passes its log on by reference,
 * so creation, resets, presents and deletion line up in one sequence. The finer drawing calls go
 * to the device's own drawCalls, with their arguments.
 */
#include "tests/support/fake_direct3d.h"

#include "platform/d3d/surface.h"
#include "platform/d3d/vertex_buffer.h"

#include <cstdio>

using namespace d3d;

namespace {

// Uses up one scripted result per call. With two failures queued, the first two calls fail and the
// third gets the fallback.
HRESULT takeOr(std::deque<HRESULT>& script, HRESULT otherwise) {
    if (script.empty())
        return otherwise;
    // Copied before pop_front(), which destroys the element that front() refers to.
    const HRESULT result = script.front();
    script.pop_front();
    return result;
}

const char* typeName(DeviceType type) {
    return type == D3DDEVTYPE_HAL ? "HAL" : "REF";
}

} // namespace

Caps windowedHardwareCaps() {
    Caps caps;
    caps.caps2 = D3DCAPS2_CANRENDERWINDOWED;
    caps.devCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    return caps;
}

// Modes are grouped by format: 0 to 2 are X8R8G8B8 in rising size, 3 to 5 the same sizes in
// R5G6B5. Only a HAL entry exists, so queries for another device type find nothing.
FakeAdapter typicalAdapter() {
    FakeAdapter adapter;
    for (Format format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
        for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}})
            adapter.modes.push_back({w, h, 60, format});
    FakeDeviceType hal;
    hal.caps = windowedHardwareCaps();
    hal.caps.deviceType = D3DDEVTYPE_HAL;
    hal.displayFormats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    // Stores a copy, so hal has to be complete by now.
    adapter.types[D3DDEVTYPE_HAL] = hal;
    return adapter;
}

// The device holds its own copy of the parameters; what the caller changes in its structure
// afterwards arrives only through a successful reset().
RecordingDevice::RecordingDevice(CallLog& log, const Caps& caps, const PresentParameters& parameters)
    : parameters(parameters), log_(log), caps_(caps) {}

RecordingDevice::~RecordingDevice() {
    log_.push_back("device deleted");
}

// Leaves no log entry, so polling doesn't disturb an expected sequence.
HRESULT RecordingDevice::testCooperativeLevel() {
    return takeOr(cooperativeLevels, S_OK);
}

// Logged before the result is taken, so failed attempts show up as well.
HRESULT RecordingDevice::reset(PresentParameters* p) {
    log_.push_back(std::string("reset ") + (p->windowed ? "windowed " : "fullscreen ") +
                   std::to_string(p->backBufferWidth) + "x" + std::to_string(p->backBufferHeight) +
                   " format " + std::to_string(p->backBufferFormat));
    const HRESULT result = takeOr(resetResults, S_OK);
    // After a failed reset the old parameters stay, and getBackBuffer() still reports the old
    // size.
    if (succeeded(result))
        parameters = *p;
    return result;
}

HRESULT RecordingDevice::present() {
    log_.push_back("present");
    return S_OK;
}

HRESULT RecordingDevice::getDeviceCaps(Caps* caps) {
    *caps = caps_;
    return S_OK;
}

// Makes a new surface on each call, whatever index and type are asked for, so two calls give
// different pointers. Size and format follow the last successful reset().
HRESULT RecordingDevice::getBackBuffer(std::uint32_t, BackBufferType, Surface** surface) {
    SurfaceDesc desc;
    desc.format = parameters.backBufferFormat;
    desc.width = parameters.backBufferWidth;
    desc.height = parameters.backBufferHeight;
    *surface = new Surface(desc);
    return S_OK;
}

HRESULT RecordingDevice::createVertexBuffer(std::uint32_t length, std::uint32_t usage,
                                            std::uint32_t vertexFormat, Pool pool, VertexBuffer** buffer) {
    // A scripted failure returns before *buffer is touched. Otherwise the caller gets a real
    // VertexBuffer.
    const HRESULT result = takeOr(vertexBufferResults, S_OK);
    if (failed(result))
        return result;
    return VertexBuffer::create(length, usage, vertexFormat, pool, buffer);
}

HRESULT RecordingDevice::setRenderState(RenderState state, std::uint32_t value) {
    // The map holds the last value per state, drawCalls the history: setting a state twice leaves
    // one map entry and two lines.
    renderStates[state] = value;
    drawCalls.push_back("setRenderState " + std::to_string(state) + " " + std::to_string(value));
    return S_OK;
}

HRESULT RecordingDevice::setTransform(TransformState state, const Matrix4& matrix) {
    // The matrix is kept only here; the recorded line names just the state.
    transforms[state] = matrix;
    drawCalls.push_back("setTransform " + std::to_string(state));
    return S_OK;
}
HRESULT RecordingDevice::setTextureStageState(std::uint32_t stage, TextureStageState state,
                                              std::uint32_t value) {
    drawCalls.push_back("setTextureStageState " + std::to_string(stage) + " " + std::to_string(state) + " " +
                        std::to_string(value));
    return S_OK;
}
// Records whether a texture was set, not which one.
HRESULT RecordingDevice::setTexture(std::uint32_t stage, Texture* texture) {
    drawCalls.push_back("setTexture " + std::to_string(stage) + (texture ? " texture" : " none"));
    return S_OK;
}
// Writes the buffer's format in decimal: a buffer of format 0x142 with a stride of 24 on stream 0
// gives "setStreamSource 0 322 24".
HRESULT RecordingDevice::setStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t stride) {
    drawCalls.push_back("setStreamSource " + std::to_string(stream) + " " +
                        (buffer ? std::to_string(buffer->vertexFormat()) : "none") + " " +
                        std::to_string(stride));
    return S_OK;
}
HRESULT RecordingDevice::setVertexShader(std::uint32_t vertexFormat) {
    drawCalls.push_back("setVertexShader " + std::to_string(vertexFormat));
    return S_OK;
}

// Goes into both lists: the shared log shows its place among clears and presents, drawCalls its
// arguments.
HRESULT RecordingDevice::drawPrimitive(PrimitiveType type, std::uint32_t startVertex,
                                       std::uint32_t primitiveCount) {
    log_.push_back("drawPrimitive");
    drawCalls.push_back("drawPrimitive " + std::to_string(type) + " " + std::to_string(startVertex) + " " +
                        std::to_string(primitiveCount));
    return S_OK;
}

HRESULT RecordingDevice::clear(std::uint32_t count, const Rect*, std::uint32_t flags, std::uint32_t color,
                               float z, std::uint32_t stencil) {
    log_.push_back("clear");
    char text[80];
    // The color is in hexadecimal and %g shortens the depth, so clearing target and depth to
    // opaque black and 1.0f gives "clear 0 3 0xFF000000 1 0". Even the longest numbers fit into 80
    // characters. Rectangles are counted but not listed.
    std::snprintf(text, sizeof text, "clear %u %u 0x%08X %g %u", count, flags, color, z, stencil);
    drawCalls.push_back(text);
    return S_OK;
}

HRESULT RecordingDevice::beginScene() {
    drawCalls.push_back("beginScene");
    // The line is already recorded when a scripted failure is returned, so a refused beginScene()
    // can be seen too.
    return takeOr(beginSceneResults, S_OK);
}
HRESULT RecordingDevice::endScene() {
    drawCalls.push_back("endScene");
    return S_OK;
}

FakeDirect3D::~FakeDirect3D() {
    // Optional: a test that sets the pointer can see when this object is deleted, and must keep
    // the bool alive until then.
    if (destroyed)
        *destroyed = true;
}

// Null for an unknown adapter as well as for a device type it lacks, so callers need one check for
// both. The pointer leads into the adapter's table and holds only while that entry exists.
const FakeDeviceType* FakeDirect3D::type(std::uint32_t adapter, DeviceType deviceType) const {
    if (adapter >= adapters.size())
        return nullptr;
    const auto found = adapters[adapter].types.find(deviceType);
    return found == adapters[adapter].types.end() ? nullptr : &found->second;
}

std::uint32_t FakeDirect3D::getAdapterCount() {
    return static_cast<std::uint32_t>(adapters.size());
}

HRESULT FakeDirect3D::getAdapterIdentifier(std::uint32_t adapter, std::uint32_t,
                                           AdapterIdentifier* identifier) {
    if (adapter >= adapters.size())
        return D3DERR_INVALIDCALL;
    // Cuts a description that is too long for the field and still terminates it.
    std::snprintf(identifier->description, sizeof identifier->description, "%s",
                  adapters[adapter].description.c_str());
    return S_OK;
}

std::uint32_t FakeDirect3D::getAdapterModeCount(std::uint32_t adapter) {
    // An unknown adapter has 0 modes, so a loop over them simply doesn't run.
    return adapter < adapters.size() ? static_cast<std::uint32_t>(adapters[adapter].modes.size()) : 0;
}

HRESULT FakeDirect3D::enumAdapterModes(std::uint32_t adapter, std::uint32_t mode, DisplayMode* displayMode) {
    // The adapter has to be checked first because the second test indexes with it. For
    // typicalAdapter(), mode 5 is the last valid one and 6 is refused.
    if (adapter >= adapters.size() || mode >= adapters[adapter].modes.size())
        return D3DERR_INVALIDCALL;
    *displayMode = adapters[adapter].modes[mode];
    return S_OK;
}

HRESULT FakeDirect3D::getAdapterDisplayMode(std::uint32_t adapter, DisplayMode* displayMode) {
    if (adapter >= adapters.size())
        return D3DERR_INVALIDCALL;
    *displayMode = adapters[adapter].desktop;
    return S_OK;
}

HRESULT FakeDirect3D::checkDeviceType(std::uint32_t adapter, DeviceType deviceType, Format displayFormat,
                                      Format, bool) {
    const FakeDeviceType* t = type(adapter, deviceType);
    // Only the display format decides; the back buffer format and the windowed flag are ignored.
    return t && t->displayFormats.count(displayFormat) ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D::checkDeviceFormat(std::uint32_t adapter, DeviceType deviceType, Format, std::uint32_t,
                                        ResourceType, Format checkFormat) {
    const FakeDeviceType* t = type(adapter, deviceType);
    // Looks in the depth formats whatever usage or resource type is asked for, so any other format
    // must be listed there to be accepted.
    return t && t->depthFormats.count(checkFormat) ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D::checkDeviceMultiSampleType(std::uint32_t adapter, DeviceType deviceType, Format format,
                                                 bool, std::uint32_t multiSampleType) {
    // Type 0 is accepted before any lookup, even for an unknown adapter. Other types must be
    // listed under the format in question.
    if (multiSampleType == 0)
        return S_OK;
    const FakeDeviceType* t = type(adapter, deviceType);
    if (!t)
        return D3DERR_NOTAVAILABLE;
    const auto listed = t->multiSampleTypes.find(format);
    return listed != t->multiSampleTypes.end() && listed->second.count(multiSampleType) ? S_OK
                                                                                      : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D::checkDepthStencilMatch(std::uint32_t adapter, DeviceType deviceType, Format, Format,
                                             Format depthStencilFormat) {
    const FakeDeviceType* t = type(adapter, deviceType);
    // Ignores the display and render target formats: a listed depth format matches all of them.
    return t && t->depthFormats.count(depthStencilFormat) ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D::getDeviceCaps(std::uint32_t adapter, DeviceType deviceType, Caps* caps) {
    const FakeDeviceType* t = type(adapter, deviceType);
    *caps = t ? t->caps : Caps{};
    // Set even when the type is missing, so a failed call still fills *caps with defaults and the
    // requested type.
    caps->deviceType = deviceType;
    return t ? S_OK : D3DERR_NOTAVAILABLE;
}

// The attempt is logged first and *device cleared, so a failure leaves a log line and a null
// pointer. Only the script decides the outcome; adapter and device type aren't checked.
HRESULT FakeDirect3D::createDevice(std::uint32_t adapter, DeviceType deviceType, WindowHandle, std::uint32_t,
                                   PresentParameters* parameters, Device** device) {
    log_.push_back(std::string("createDevice ") + typeName(deviceType) + " adapter " +
                   std::to_string(adapter) + (parameters->windowed ? " windowed " : " fullscreen ") +
                   std::to_string(parameters->backBufferWidth) + "x" +
                   std::to_string(parameters->backBufferHeight));
    *device = nullptr;
    const HRESULT result = takeOr(createResults, S_OK);
    if (failed(result))
        return result;
    Caps caps;
    // The status can be ignored because caps is filled either way; an unlisted type gives a device
    // with default caps.
    getDeviceCaps(adapter, deviceType, &caps);
    // The caller receives this same object, so lastDevice is valid only until that device is
    // deleted.
    lastDevice = new RecordingDevice(log_, caps, *parameters);
    *device = lastDevice;
    return S_OK;
}
