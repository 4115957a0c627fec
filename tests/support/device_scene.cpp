/*
 * Puts a Direct3D device on a window, draws vertex buffers with it and reads the result back as an
 * image. The constructor creates the Direct3D object and then the device; if either fails, device_
 * stays null, so ok() must be checked before anything is drawn or created. Vertex buffers belong
 * to the scene and live as long as it does, while textures from the two free functions are left to
 * the caller.
 */
#include "tests/support/device_scene.h"

#include "platform/d3d/gl/gl_surface_format.h"
#include "tests/support/gui_application.h"

#include <cstring>

using namespace d3d;

namespace {

// Copies the vertices byte for byte, so the layout of Vertex has to match the format code. Six
// TexturedVertex of 24 bytes make a buffer of 144.
template <typename Vertex>
VertexBuffer* fill(Device& device, std::initializer_list<Vertex> vertices, std::uint32_t format) {
    VertexBuffer* buffer = nullptr;
    const auto length = static_cast<std::uint32_t>(vertices.size() * sizeof(Vertex));
    if (failed(device.createVertexBuffer(length, 0, format, D3DPOOL_MANAGED, &buffer)))
        return nullptr;
    std::uint8_t* data = nullptr;
    // In Direct3D 8, offset 0 with size 0 locks the whole buffer.
    buffer->lock(0, 0, &data, 0);
    std::memcpy(data, vertices.begin(), length);
    buffer->unlock();
    return buffer;
}

} // namespace

// Members are built in declaration order, so this runs before window_ exists. With application_
// declared after it, the QWindow would be constructed first.
DeviceScene::Application::Application() {
    guiApplication();
}

DeviceScene::DeviceScene(int width, int height, std::uint32_t multiSampleType) {
    prepareRenderWindow(window_);
    window_.resize(width, height);
    direct3D_ = direct3DCreate8(D3D_SDK_VERSION);
    // Leaves device_ null, which the destructor allows for.
    if (!direct3D_)
        return;
    PresentParameters parameters;
    parameters.windowed = true;
    parameters.backBufferWidth = static_cast<std::uint32_t>(width);
    parameters.backBufferHeight = static_cast<std::uint32_t>(height);
    parameters.backBufferFormat = D3DFMT_X8R8G8B8;
    parameters.backBufferCount = 1;
    parameters.swapEffect = D3DSWAPEFFECT_DISCARD;
    parameters.multiSampleType = multiSampleType;
    parameters.deviceWindow = &window_;
    parameters.enableAutoDepthStencil = true;
    parameters.autoDepthStencilFormat = D3DFMT_D16;
    Device* device = nullptr;
    // The cast is unchecked: it relies on createDevice() delivering a GlDevice, whose
    // readBackBuffer() picture() needs.
    if (succeeded(direct3D_->createDevice(0, D3DDEVTYPE_HAL, &window_, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                          &parameters, &device)))
        device_ = static_cast<GlDevice*>(device);
    if (device_) {
        // Lighting is on by default in Direct3D and these vertices carry no normals; switched off,
        // their own colors count. Without culling, triangles of either winding are drawn.
        device_->setRenderState(D3DRS_LIGHTING, 0);
        device_->setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        // Starts from opaque black and the farthest depth, so that a quad at its default z of 0.5
        // lies in front.
        device_->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    }
}

// Releases in reverse order of creation: buffers, then their device, then the object that made it.
DeviceScene::~DeviceScene() {
    for (VertexBuffer* buffer : buffers_)
        buffer->release();
    if (device_)
        device_->release();
    if (direct3D_)
        direct3D_->release();
}

// The scene keeps the buffer, so callers must not release it. The code passed here is what draw()
// later reads to choose the stride.
VertexBuffer* DeviceScene::buffer(std::initializer_list<TexturedVertex> vertices) {
    buffers_.push_back(fill(*device_, vertices, 0x142));
    return buffers_.back();
}

VertexBuffer* DeviceScene::buffer(std::initializer_list<ColoredVertex> vertices) {
    buffers_.push_back(fill(*device_, vertices, 0x42));
    return buffers_.back();
}

// Corners at -1 and 1 fill the target as long as the transforms are identity. With repeat 2, u and
// v run from 0 to 2, which shows a wrapping texture twice in each direction.
VertexBuffer* DeviceScene::quad(std::uint32_t color, float repeat, float z) {
    const float r = repeat;
    return buffer({TexturedVertex{-1, 1, z, color, 0, 0},
                   {1, 1, z, color, r, 0},
                   {-1, -1, z, color, 0, r},
                   {-1, -1, z, color, 0, r},
                   {1, 1, z, color, r, 0},
                   {1, -1, z, color, r, r}});
}

// The stride follows from the buffer's format: 24 bytes for 0x142, otherwise 16. The count is in
// primitives, not vertices, so a quad() is a triangle list with count 2.
void DeviceScene::draw(VertexBuffer* buffer, PrimitiveType type, std::uint32_t count) {
    const std::uint32_t format = buffer->vertexFormat();
    device_->setStreamSource(0, buffer, format == 0x142 ? sizeof(TexturedVertex) : sizeof(ColoredVertex));
    device_->setVertexShader(format);
    device_->beginScene();
    device_->drawPrimitive(type, 0, count);
    device_->endScene();
}

// Reads the back buffer without a present before it; after one, D3DSWAPEFFECT_DISCARD would leave
// its contents undefined.
QImage DeviceScene::picture() {
    return device_->readBackBuffer();
}

// Each inner list fills one level, the largest first, and the number of lists sets the number of
// levels.
Texture* makeTexture(Format format, std::uint32_t width, std::uint32_t height,
                     std::initializer_list<std::initializer_list<std::uint8_t>> levelBytes) {
    Texture* texture = nullptr;
    if (failed(Texture::create(width, height, static_cast<std::uint32_t>(levelBytes.size()), 0, format,
                               D3DPOOL_MANAGED, &texture)))
        return nullptr;
    std::uint32_t level = 0;
    for (const auto& bytes : levelBytes) {
        LockedRect locked;
        texture->lockRect(level, &locked);
        // Copies at most the size of the level, so surplus bytes are dropped and a short list
        // leaves the rest as it was. The rows go over as one block, which needs them to follow
        // each other without padding.
        std::memcpy(locked.bits, bytes.begin(),
                    std::min<std::size_t>(bytes.size(), texture->levelBytes(level).size()));
        texture->unlockRect(level);
        ++level;
    }
    return texture;
}

Texture* makeArgbTexture(std::uint32_t width, std::uint32_t height,
                         std::initializer_list<std::initializer_list<std::uint32_t>> levels) {
    Texture* texture = nullptr;
    if (failed(Texture::create(width, height, static_cast<std::uint32_t>(levels.size()), 0, D3DFMT_A8R8G8B8,
                               D3DPOOL_MANAGED, &texture)))
        return nullptr;
    std::uint32_t level = 0;
    for (const auto& texels : levels) {
        LockedRect locked;
        texture->lockRect(level, &locked);
        // Texels are counted in 4 bytes: a 2x2 level takes four of them, 16 bytes.
        std::memcpy(locked.bits, texels.begin(),
                    std::min<std::size_t>(texels.size() * 4, texture->levelBytes(level).size()));
        texture->unlockRect(level);
        ++level;
    }
    return texture;
}
