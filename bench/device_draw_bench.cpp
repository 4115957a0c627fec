// Frame time of the preview device drawing one vertex buffer in batches, next to a minimal direct
// OpenGL program drawing the same buffer into the same kind of framebuffer. Run under a display
// (xvfb-run); the counters give both frame times and their ratio per triangle count.
#include "bench/support/direct_gl_program.h"
#include "bench/support/window_device.h"
#include "platform/d3d/direct3d.h"
#include "platform/d3d/gl/gl_device.h"
#include "platform/d3d/texture.h"
#include "platform/d3d/vertex_buffer.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using namespace d3d;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
// The batch size sets how many draw calls a frame has: 10000 triangles make 5 batches, 1000000
// make 500.
constexpr std::uint32_t kTrianglesPerBatch = 2000; // a submesh of a typical model

using Vertex = DirectVertex;

// Small triangles spread over the view, so that both sides rasterise the same pixels.
std::vector<Vertex> mesh(std::uint32_t triangles) {
    std::vector<Vertex> vertices;
    vertices.reserve(triangles * 3);
    // The smallest square grid that has a cell for each triangle: 10000 triangles give 100 cells a
    // side, 100000 give 317 with the last rows unfilled. The cell size shrinks to match, so the
    // grid spans -0.9 to 0.9 at any count.
    const auto side = static_cast<std::uint32_t>(std::ceil(std::sqrt(static_cast<double>(triangles))));
    const float cell = 1.8f / static_cast<float>(side);
    for (std::uint32_t i = 0; i < triangles; ++i) {
        const float x = -0.9f + cell * static_cast<float>(i % side);
        const float y = -0.9f + cell * static_cast<float>(i / side);
        // Seven depths in turn, from 0.5 to about 0.84, stay within the 0 to 1 depth range.
        const float z = 0.5f + 0.4f * static_cast<float>(i % 7) / 7.0f;
        // Three vertices of its own per triangle and no index buffer, so triangle n begins at
        // vertex 3n. Both sides use this to find a batch.
        vertices.push_back({x, y, z, 0xFFFFFFFF, 0, 0});
        vertices.push_back({x, y + cell, z, 0xFFFF8080, 0, 1});
        vertices.push_back({x + cell, y, z, 0xFF8080FF, 1, 0});
    }
    return vertices;
}

std::vector<std::uint32_t> checkerTexels() {
    // Squares of 8 by 8 texels: texel 0 is dark, texel 8 is white, and texel 520 (column 8, row 8)
    // is dark again because both square indices are 1.
    std::vector<std::uint32_t> texels(64 * 64);
    for (int i = 0; i < 64 * 64; ++i)
        texels[i] = ((i % 64 / 8 + i / 64 / 8) % 2) ? 0xFFFFFFFF : 0xFF404040;
    return texels;
}

// The preview device, drawing as the preview's batches do.
class DeviceSide {
public:
    explicit DeviceSide(std::uint32_t triangles) : triangles_(triangles), windowDevice_(kWidth, kHeight) {
        // Without a device the constructor stops here with buffer and texture still null. ok()
        // then reports false, and frame() must not be called.
        device_ = windowDevice_.device();
        if (!device_)
            return;
        const std::vector<Vertex> vertices = mesh(triangles);
        // The 0x142 given here is the same value frame() passes to setVertexShader. It goes with
        // the layout of Vertex, so the three have to change together.
        device_->createVertexBuffer(static_cast<std::uint32_t>(vertices.size() * sizeof(Vertex)), 0, 0x142,
                                    D3DPOOL_MANAGED, &buffer_);
        std::uint8_t* data = nullptr;
        buffer_->lock(0, 0, &data, 0);
        std::memcpy(data, vertices.data(), vertices.size() * sizeof(Vertex));
        buffer_->unlock();
        Texture::create(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture_);
        LockedRect locked;
        texture_->lockRect(0, &locked);
        const std::vector<std::uint32_t> texels = checkerTexels();
        std::memcpy(locked.bits, texels.data(), texels.size() * 4);
        texture_->unlockRect(0);
        // These states are set once and hold for all frames; what a batch sets again is in
        // frame().
        device_->setRenderState(D3DRS_LIGHTING, 0);
        device_->setRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device_->setRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    ~DeviceSide() {
        // The destructor body runs before the members are destroyed, so texture and buffer are
        // released while windowDevice_ still exists. device_ is only borrowed from it and is not
        // released here.
        if (texture_)
            texture_->release();
        if (buffer_)
            buffer_->release();
    }
    bool ok() const { return device_ && buffer_ && texture_; }

    void frame() {
        device_->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x0000AAFF, 1.0f, 0);
        device_->beginScene();
        Matrix4 world;
        // Each batch sets its full state again although most values repeat, so the cost of
        // redundant state calls is part of the device's measured time.
        for (std::uint32_t first = 0; first < triangles_; first += kTrianglesPerBatch) {
            world.m[3][0] = first % 2 ? 0.001f : 0.0f; // a placement per batch
            device_->setTransform(D3DTS_WORLD, world);
            device_->setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
            device_->setTexture(0, texture_);
            device_->setTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
            device_->setTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
            device_->setTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_NONE);
            device_->setStreamSource(0, buffer_, sizeof(Vertex));
            device_->setVertexShader(0x142);
            // The start is counted in vertices and the length in triangles. The minimum shortens
            // the last batch when the total is not a multiple of 2000.
            device_->drawPrimitive(D3DPT_TRIANGLELIST, first * 3,
                                   std::min(kTrianglesPerBatch, triangles_ - first));
        }
        device_->endScene();
        device_->finish();
    }

private:
    std::uint32_t triangles_;
    // Declared ahead of the pointers that depend on it; the order also makes it ready before the
    // constructor body asks for the device.
    WindowDevice windowDevice_;
    GlDevice* device_ = nullptr;
    VertexBuffer* buffer_ = nullptr;
    Texture* texture_ = nullptr;
};

// Both sides in turns within one loop, so that the load of a shared machine falls on both alike.
void compareFrames(benchmark::State& state) {
    // Called before either side sets up its window and OpenGL objects.
    benchApplication();
    const auto triangles = static_cast<std::uint32_t>(state.range(0));
    DeviceSide device(triangles);
    // The direct program gets the same vertices and texels from the same two functions, so a
    // change to mesh() or checkerTexels() reaches both sides.
    const std::vector<Vertex> vertices = mesh(triangles);
    const std::vector<std::uint32_t> texels = checkerTexels();
    const DirectTexture texture{*gl::textureUpload(D3DFMT_A8R8G8B8), {{64, 64}},
                                {std::vector<std::uint8_t>(reinterpret_cast<const std::uint8_t*>(texels.data()),
                                                           reinterpret_cast<const std::uint8_t*>(texels.data() + texels.size()))}};
    DirectGlProgram direct(kWidth, kHeight, vertices, std::span(&texture, 1));
    // The same batches with their placements.
    std::vector<DirectDraw> draws;
    for (std::uint32_t first = 0; first < triangles; first += kTrianglesPerBatch) {
        DirectDraw& draw = draws.emplace_back();
        draw.firstVertex = first * 3;
        // Counted in vertices here, whereas drawPrimitive takes triangles: a full batch is 6000.
        draw.vertexCount = std::min(kTrianglesPerBatch, triangles - first) * 3;
        draw.transform[12] = first % 2 ? 0.001f : 0.0f;
    }
    if (!device.ok() || !direct.ok()) {
        state.SkipWithError("no OpenGL 3.3 core context");
        return;
    }
    // One untimed frame on each side also takes first-use costs out of the figures.
    device.frame(); // uploads happen outside the measurement
    direct.frame(draws);
    double deviceSeconds = 0, directSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        device.frame();
        // The middle stamp ends one side and starts the other, so no time falls between them. The
        // benchmark's own time is the sum of both; the separate figures are in the counters.
        const auto middle = std::chrono::steady_clock::now();
        direct.frame(draws);
        const auto end = std::chrono::steady_clock::now();
        deviceSeconds += std::chrono::duration<double>(middle - start).count();
        directSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    // The iteration count is read after the loop, when it is final. A ratio above 1 means the
    // device is slower: 6 ms against 4 ms gives 1.5.
    const auto frames = static_cast<double>(state.iterations());
    state.counters["device_ms"] = deviceSeconds * 1000 / frames;
    state.counters["direct_ms"] = directSeconds * 1000 / frames;
    state.counters["ratio"] = deviceSeconds / directSeconds;
    state.counters["device_Mtri/s"] = triangles * frames / deviceSeconds / 1e6;
}

BENCHMARK(compareFrames)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace

BENCHMARK_MAIN();
