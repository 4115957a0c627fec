#pragma once
#include "platform/d3d/direct3d.h"
#include "platform/d3d/gl/gl_device.h"
#include "platform/d3d/texture.h"
#include "platform/d3d/vertex_buffer.h"

#include <QImage>
#include <QWindow>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

// Vertices of the preview's two formats.
struct TexturedVertex { // 0x142
    float x, y, z;
    std::uint32_t color;
    float u, v;
};
struct ColoredVertex { // 0x42
    float x, y, z;
    std::uint32_t color;
};

// The real device on a small windowed back buffer, for pixel tests under Xvfb.
class DeviceScene {
public:
    explicit DeviceScene(int width = 64, int height = 64, std::uint32_t multiSampleType = 0);
    ~DeviceScene();
    bool ok() const { return device_ != nullptr; }
    d3d::GlDevice& device() { return *device_; }
    QWindow& window() { return window_; }

    // A managed vertex buffer holding the vertices.
    d3d::VertexBuffer* buffer(std::initializer_list<TexturedVertex> vertices);
    d3d::VertexBuffer* buffer(std::initializer_list<ColoredVertex> vertices);
    // Two clockwise triangles covering the target, u and v from 0 at the top left to `repeat`.
    d3d::VertexBuffer* quad(std::uint32_t color, float repeat = 1, float z = 0.5f);

    void draw(d3d::VertexBuffer* buffer, d3d::PrimitiveType type, std::uint32_t count);
    QImage picture();

private:
    struct Application {
        Application();
    } application_; // before any Qt object
    QWindow window_;
    d3d::Direct3D* direct3D_ = nullptr;
    d3d::GlDevice* device_ = nullptr;
    std::vector<d3d::VertexBuffer*> buffers_;
};

// A texture whose levels are filled from 32-bit ARGB texel tables or raw bytes.
d3d::Texture* makeTexture(d3d::Format format, std::uint32_t width, std::uint32_t height,
                          std::initializer_list<std::initializer_list<std::uint8_t>> levelBytes);
d3d::Texture* makeArgbTexture(std::uint32_t width, std::uint32_t height,
                              std::initializer_list<std::initializer_list<std::uint32_t>> levels);
