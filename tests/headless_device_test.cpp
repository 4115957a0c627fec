/*
 * Draws one triangle through a GlDevice created without a window and checks two pixels of the
 * picture read back. The calls go in Direct3D order: fill a vertex buffer, set states, clear, draw
 * between beginScene and endScene, present, read back. The test is skipped when no device can be
 * made.
 */
#include "platform/d3d/gl/gl_device.h"
#include "platform/d3d/vertex_buffer.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace d3d;

namespace {

// The member order has to match the vertex format given below, position and then diffuse colour,
// because the bytes are copied into the buffer unchanged.
struct Vertex {
    float x, y, z;
    std::uint32_t colour;
};

// The device without any display server: EGL without a surface draws into the back buffer, which
// is read back; presenting shows nothing and succeeds.
TEST(HeadlessDevice, DrawsAndReadsBackWithoutADisplay) {
    PresentParameters parameters;
    parameters.windowed = true;
    parameters.backBufferWidth = 32;
    parameters.backBufferHeight = 16;
    parameters.enableAutoDepthStencil = true;
    parameters.autoDepthStencilFormat = D3DFMT_D24X8;
    Device* created = nullptr;
    if (failed(GlDevice::createHeadless(&parameters, &created)))
        GTEST_SKIP() << "no headless OpenGL 3.3 core context";
    auto* device = static_cast<GlDevice*>(created);
    Caps caps;
    device->getDeviceCaps(&caps);
    EXPECT_GE(caps.maxTextureWidth, 2048u);

    // A triangle over the left half, in clip coordinates (identity transforms).
    const Vertex vertices[] = {{-1, -1, 0.5f, 0xFFFF0000}, {-1, 3, 0.5f, 0xFFFF0000}, {0, -1, 0.5f, 0xFFFF0000}};
    VertexBuffer* buffer = nullptr;
    ASSERT_EQ(device->createVertexBuffer(sizeof vertices, 0, D3DFVF_XYZ | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &buffer),
              S_OK);
    std::uint8_t* data = nullptr;
    buffer->lock(0, 0, &data, 0);
    std::memcpy(data, vertices, sizeof vertices);
    buffer->unlock();

    device->setRenderState(D3DRS_LIGHTING, 0);
    device->setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x0000AAFF, 1.0f, 0);
    ASSERT_EQ(device->beginScene(), S_OK);
    device->setStreamSource(0, buffer, sizeof(Vertex));
    device->setVertexShader(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    EXPECT_EQ(device->drawPrimitive(D3DPT_TRIANGLELIST, 0, 1), S_OK);
    device->endScene();
    EXPECT_EQ(device->present(), S_OK);

    const QImage picture = device->readBackBuffer();
    ASSERT_EQ(picture.size(), QSize(32, 16));
    // Pixel 4 of 32 has its centre at x = -0.72 in clip space, left of the sloping edge, which
    // crosses mid-height near -0.25. Pixel 28 lies at 0.78 and keeps the clear colour.
    EXPECT_EQ(picture.pixel(4, 8) & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(picture.pixel(28, 8) & 0xFFFFFF, 0x00AAFFu);
    // The stream is unbound first, so that the device no longer refers to the buffer when both are
    // released.
    device->setStreamSource(0, nullptr, 0);
    buffer->release();
    EXPECT_EQ(device->release(), 0u);
}

} // namespace
