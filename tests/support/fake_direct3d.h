#pragma once
#include "platform/d3d/device.h"
#include "platform/d3d/direct3d.h"

#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

// One ordered log of everything the doubles and the test host see, so a test can check the order.
using CallLog = std::vector<std::string>;

// A device type of a scripted adapter: its capabilities and which formats its checks accept.
struct FakeDeviceType {
    d3d::Caps caps;
    std::set<d3d::Format> displayFormats;                // checkDeviceType succeeds
    std::set<d3d::Format> depthFormats{d3d::D3DFMT_D16}; // checkDeviceFormat / checkDepthStencilMatch
    std::map<d3d::Format, std::set<std::uint32_t>> multiSampleTypes; // by surface format; type 0 always
};

struct FakeAdapter {
    std::string description = "Fake adapter";
    d3d::DisplayMode desktop{1024, 768, 60, d3d::D3DFMT_X8R8G8B8};
    std::vector<d3d::DisplayMode> modes;
    std::map<d3d::DeviceType, FakeDeviceType> types;
};

// An adapter with a hardware device that can render windowed and the usual modes in 16 and 32 bits.
FakeAdapter typicalAdapter();
// Capabilities of a hardware device that can render into a window.
d3d::Caps windowedHardwareCaps();

// A device that records its calls and answers as scripted.
class RecordingDevice : public d3d::Device {
public:
    RecordingDevice(CallLog& log, const d3d::Caps& caps, const d3d::PresentParameters& parameters);

    std::deque<d3d::HRESULT> cooperativeLevels; // answers of testCooperativeLevel, then S_OK
    std::deque<d3d::HRESULT> resetResults;      // answers of reset, then S_OK
    d3d::PresentParameters parameters;
    std::map<std::uint32_t, std::uint32_t> renderStates;
    std::map<std::uint32_t, Matrix4> transforms;
    std::deque<d3d::HRESULT> beginSceneResults;   // answers of beginScene, then S_OK
    std::deque<d3d::HRESULT> vertexBufferResults; // answers of createVertexBuffer, then S_OK
    // The state, transform, texture, stream and draw calls in order, as text ("setRenderState 22 2",
    // "setTexture 0 none", "drawPrimitive 4 0 2"); kept apart from the host's log.
    CallLog drawCalls;

    d3d::HRESULT testCooperativeLevel() override;
    d3d::HRESULT reset(d3d::PresentParameters* parameters) override;
    d3d::HRESULT present() override;
    d3d::HRESULT getDeviceCaps(d3d::Caps* caps) override;
    d3d::HRESULT getBackBuffer(std::uint32_t index, d3d::BackBufferType type,
                               d3d::Surface** surface) override;
    d3d::HRESULT createVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t vertexFormat,
                                    d3d::Pool pool, d3d::VertexBuffer** buffer) override;
    d3d::HRESULT setRenderState(d3d::RenderState state, std::uint32_t value) override;
    d3d::HRESULT setTransform(d3d::TransformState state, const Matrix4& matrix) override;
    d3d::HRESULT setTextureStageState(std::uint32_t stage, d3d::TextureStageState state,
                                      std::uint32_t value) override;
    d3d::HRESULT setTexture(std::uint32_t stage, d3d::Texture* texture) override;
    d3d::HRESULT setStreamSource(std::uint32_t stream, d3d::VertexBuffer* buffer,
                                 std::uint32_t stride) override;
    d3d::HRESULT setVertexShader(std::uint32_t vertexFormat) override;
    d3d::HRESULT drawPrimitive(d3d::PrimitiveType type, std::uint32_t startVertex,
                               std::uint32_t primitiveCount) override;
    d3d::HRESULT clear(std::uint32_t count, const d3d::Rect* rects, std::uint32_t flags, std::uint32_t color,
                       float z, std::uint32_t stencil) override;
    d3d::HRESULT beginScene() override;
    d3d::HRESULT endScene() override;

private:
    ~RecordingDevice() override;
    CallLog& log_;
    d3d::Caps caps_;
};

// A Direct3D object whose adapters, checks and device creations are scripted.
class FakeDirect3D : public d3d::Direct3D {
public:
    explicit FakeDirect3D(CallLog& log) : log_(log) {}

    std::vector<FakeAdapter> adapters;
    std::deque<d3d::HRESULT> createResults; // answers of createDevice, then S_OK
    RecordingDevice* lastDevice = nullptr;  // the last device created (not owned)
    bool* destroyed = nullptr;              // set when the object is deleted

    std::uint32_t getAdapterCount() override;
    d3d::HRESULT getAdapterIdentifier(std::uint32_t adapter, std::uint32_t flags,
                                      d3d::AdapterIdentifier* identifier) override;
    std::uint32_t getAdapterModeCount(std::uint32_t adapter) override;
    d3d::HRESULT enumAdapterModes(std::uint32_t adapter, std::uint32_t mode,
                                  d3d::DisplayMode* displayMode) override;
    d3d::HRESULT getAdapterDisplayMode(std::uint32_t adapter, d3d::DisplayMode* displayMode) override;
    d3d::HRESULT checkDeviceType(std::uint32_t adapter, d3d::DeviceType type, d3d::Format displayFormat,
                                 d3d::Format backBufferFormat, bool windowed) override;
    d3d::HRESULT checkDeviceFormat(std::uint32_t adapter, d3d::DeviceType type, d3d::Format adapterFormat,
                                   std::uint32_t usage, d3d::ResourceType resourceType,
                                   d3d::Format checkFormat) override;
    d3d::HRESULT checkDeviceMultiSampleType(std::uint32_t adapter, d3d::DeviceType type,
                                            d3d::Format surfaceFormat, bool windowed,
                                            std::uint32_t multiSampleType) override;
    d3d::HRESULT checkDepthStencilMatch(std::uint32_t adapter, d3d::DeviceType type,
                                        d3d::Format adapterFormat, d3d::Format renderTargetFormat,
                                        d3d::Format depthStencilFormat) override;
    d3d::HRESULT getDeviceCaps(std::uint32_t adapter, d3d::DeviceType type, d3d::Caps* caps) override;
    d3d::HRESULT createDevice(std::uint32_t adapter, d3d::DeviceType type, d3d::WindowHandle focusWindow,
                              std::uint32_t behaviorFlags, d3d::PresentParameters* parameters,
                              d3d::Device** device) override;

private:
    ~FakeDirect3D() override;
    const FakeDeviceType* type(std::uint32_t adapter, d3d::DeviceType type) const;
    CallLog& log_;
};
