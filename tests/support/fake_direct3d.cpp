#include "tests/support/fake_direct3d.h"

#include "platform/d3d/surface.h"
#include "platform/d3d/vertex_buffer.h"

#include <cstdio>

using namespace d3d;

namespace {

HRESULT takeOr(std::deque<HRESULT>& script, HRESULT otherwise) {
    if (script.empty())
        return otherwise;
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

FakeAdapter typicalAdapter() {
    FakeAdapter adapter;
    for (Format format : {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5})
        for (auto [w, h] : {std::pair{640u, 480u}, {800u, 600u}, {1024u, 768u}})
            adapter.modes.push_back({w, h, 60, format});
    FakeDeviceType hal;
    hal.caps = windowedHardwareCaps();
    hal.caps.deviceType = D3DDEVTYPE_HAL;
    hal.displayFormats = {D3DFMT_X8R8G8B8, D3DFMT_R5G6B5};
    adapter.types[D3DDEVTYPE_HAL] = hal;
    return adapter;
}

RecordingDevice::RecordingDevice(CallLog& log, const Caps& caps, const PresentParameters& parameters)
    : parameters(parameters), log_(log), caps_(caps) {}

RecordingDevice::~RecordingDevice() {
    log_.push_back("device deleted");
}

HRESULT RecordingDevice::testCooperativeLevel() {
    return takeOr(cooperativeLevels, S_OK);
}

HRESULT RecordingDevice::reset(PresentParameters* p) {
    log_.push_back(std::string("reset ") + (p->windowed ? "windowed " : "fullscreen ") +
                   std::to_string(p->backBufferWidth) + "x" + std::to_string(p->backBufferHeight) +
                   " format " + std::to_string(p->backBufferFormat));
    const HRESULT result = takeOr(resetResults, S_OK);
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
    return VertexBuffer::create(length, usage, vertexFormat, pool, buffer);
}

HRESULT RecordingDevice::setRenderState(RenderState state, std::uint32_t value) {
    renderStates[state] = value;
    return S_OK;
}

HRESULT RecordingDevice::setTransform(TransformState, const Matrix4&) {
    return S_OK;
}
HRESULT RecordingDevice::setTextureStageState(std::uint32_t, TextureStageState, std::uint32_t) {
    return S_OK;
}
HRESULT RecordingDevice::setTexture(std::uint32_t, Texture*) {
    return S_OK;
}
HRESULT RecordingDevice::setStreamSource(std::uint32_t, VertexBuffer*, std::uint32_t) {
    return S_OK;
}
HRESULT RecordingDevice::setVertexShader(std::uint32_t) {
    return S_OK;
}

HRESULT RecordingDevice::drawPrimitive(PrimitiveType, std::uint32_t, std::uint32_t) {
    log_.push_back("drawPrimitive");
    return S_OK;
}

HRESULT RecordingDevice::clear(std::uint32_t, const Rect*, std::uint32_t, std::uint32_t, float,
                               std::uint32_t) {
    log_.push_back("clear");
    return S_OK;
}

HRESULT RecordingDevice::beginScene() {
    return S_OK;
}
HRESULT RecordingDevice::endScene() {
    return S_OK;
}

FakeDirect3D::~FakeDirect3D() {
    if (destroyed)
        *destroyed = true;
}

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
    std::snprintf(identifier->description, sizeof identifier->description, "%s",
                  adapters[adapter].description.c_str());
    return S_OK;
}

std::uint32_t FakeDirect3D::getAdapterModeCount(std::uint32_t adapter) {
    return adapter < adapters.size() ? static_cast<std::uint32_t>(adapters[adapter].modes.size()) : 0;
}

HRESULT FakeDirect3D::enumAdapterModes(std::uint32_t adapter, std::uint32_t mode, DisplayMode* displayMode) {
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
    return t && t->displayFormats.count(displayFormat) ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D::checkDeviceFormat(std::uint32_t adapter, DeviceType deviceType, Format, std::uint32_t,
                                        ResourceType, Format checkFormat) {
    const FakeDeviceType* t = type(adapter, deviceType);
    return t && t->depthFormats.count(checkFormat) ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D::checkDeviceMultiSampleType(std::uint32_t adapter, DeviceType deviceType, Format format,
                                                 bool, std::uint32_t multiSampleType) {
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
    return t && t->depthFormats.count(depthStencilFormat) ? S_OK : D3DERR_NOTAVAILABLE;
}

HRESULT FakeDirect3D::getDeviceCaps(std::uint32_t adapter, DeviceType deviceType, Caps* caps) {
    const FakeDeviceType* t = type(adapter, deviceType);
    *caps = t ? t->caps : Caps{};
    caps->deviceType = deviceType;
    return t ? S_OK : D3DERR_NOTAVAILABLE;
}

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
    getDeviceCaps(adapter, deviceType, &caps);
    lastDevice = new RecordingDevice(log_, caps, *parameters);
    *device = lastDevice;
    return S_OK;
}
