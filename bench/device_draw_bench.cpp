// Frame time of the preview device drawing one vertex buffer in batches, next to a minimal direct
// OpenGL program drawing the same buffer into the same kind of framebuffer. Run under a display
// (xvfb-run); the counters give both frame times and their ratio per triangle count.
#include "platform/d3d/direct3d.h"
#include "platform/d3d/gl/gl_device.h"
#include "platform/d3d/gl/gl_surface_format.h"
#include "platform/d3d/texture.h"
#include "platform/d3d/vertex_buffer.h"

#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>
#include <QOpenGLVersionFunctionsFactory>
#include <QWindow>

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
constexpr std::uint32_t kTrianglesPerBatch = 2000; // a submesh of a typical model

struct Vertex {
    float x, y, z;
    std::uint32_t color;
    float u, v;
};

// Small triangles spread over the view, so that both sides rasterise the same pixels.
std::vector<Vertex> mesh(std::uint32_t triangles) {
    std::vector<Vertex> vertices;
    vertices.reserve(triangles * 3);
    const auto side = static_cast<std::uint32_t>(std::ceil(std::sqrt(static_cast<double>(triangles))));
    const float cell = 1.8f / static_cast<float>(side);
    for (std::uint32_t i = 0; i < triangles; ++i) {
        const float x = -0.9f + cell * static_cast<float>(i % side);
        const float y = -0.9f + cell * static_cast<float>(i / side);
        const float z = 0.5f + 0.4f * static_cast<float>(i % 7) / 7.0f;
        vertices.push_back({x, y, z, 0xFFFFFFFF, 0, 0});
        vertices.push_back({x, y + cell, z, 0xFFFF8080, 0, 1});
        vertices.push_back({x + cell, y, z, 0xFF8080FF, 1, 0});
    }
    return vertices;
}

std::vector<std::uint32_t> checkerTexels() {
    std::vector<std::uint32_t> texels(64 * 64);
    for (int i = 0; i < 64 * 64; ++i)
        texels[i] = ((i % 64 / 8 + i / 64 / 8) % 2) ? 0xFFFFFFFF : 0xFF404040;
    return texels;
}

QGuiApplication& application() {
    static int argc = 1;
    static char name[] = "device_draw_bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

// The preview device, drawing as the preview's batches do.
class DeviceSide {
public:
    explicit DeviceSide(std::uint32_t triangles) : triangles_(triangles) {
        d3d::prepareRenderWindow(window_);
        window_.resize(kWidth, kHeight);
        direct3D_ = direct3DCreate8(D3D_SDK_VERSION);
        PresentParameters parameters;
        parameters.windowed = true;
        parameters.backBufferWidth = kWidth;
        parameters.backBufferHeight = kHeight;
        parameters.backBufferFormat = D3DFMT_X8R8G8B8;
        parameters.deviceWindow = &window_;
        parameters.enableAutoDepthStencil = true;
        parameters.autoDepthStencilFormat = D3DFMT_D16;
        Device* device = nullptr;
        if (!direct3D_ ||
            failed(direct3D_->createDevice(0, D3DDEVTYPE_HAL, &window_, D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                           &parameters, &device)))
            return;
        device_ = static_cast<GlDevice*>(device);
        const std::vector<Vertex> vertices = mesh(triangles);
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
        device_->setRenderState(D3DRS_LIGHTING, 0);
        device_->setRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
        device_->setRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    }
    ~DeviceSide() {
        if (texture_)
            texture_->release();
        if (buffer_)
            buffer_->release();
        if (device_)
            device_->release();
        if (direct3D_)
            direct3D_->release();
    }
    bool ok() const { return device_ && buffer_ && texture_; }

    void frame() {
        device_->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x0000AAFF, 1.0f, 0);
        device_->beginScene();
        Matrix4 world;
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
            device_->drawPrimitive(D3DPT_TRIANGLELIST, first * 3,
                                   std::min(kTrianglesPerBatch, triangles_ - first));
        }
        device_->endScene();
        device_->finish();
    }

private:
    std::uint32_t triangles_;
    QWindow window_;
    Direct3D* direct3D_ = nullptr;
    GlDevice* device_ = nullptr;
    VertexBuffer* buffer_ = nullptr;
    Texture* texture_ = nullptr;
};

constexpr const char* kVertexShader = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec4 colour;
layout(location = 3) in vec2 texCoord;
uniform mat4 transform;
out vec4 vertexColour;
out vec2 vertexTexCoord;
void main() {
    gl_Position = transform * vec4(position, 1.0);
    vertexColour = colour;
    vertexTexCoord = texCoord;
}
)";
constexpr const char* kFragmentShader = R"(#version 330 core
in vec4 vertexColour;
in vec2 vertexTexCoord;
uniform sampler2D picture;
out vec4 fragment;
void main() {
    vec4 texel = texture(picture, vertexTexCoord);
    fragment = vec4(texel.rgb * vertexColour.rgb, texel.a);
}
)";

// The limit: the same buffer, shader work and framebuffer with nothing in between.
class DirectSide {
public:
    explicit DirectSide(std::uint32_t triangles) : triangles_(triangles) {
        surface_.setFormat(glSurfaceFormat());
        surface_.create();
        context_.setFormat(glSurfaceFormat());
        if (!context_.create() || !context_.makeCurrent(&surface_))
            return;
        gl_ = QOpenGLVersionFunctionsFactory::get<QOpenGLFunctions_3_3_Core>(&context_);
        gl_->glGenFramebuffers(1, &framebuffer_);
        gl_->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        gl_->glGenRenderbuffers(2, renderbuffers_);
        gl_->glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[0]);
        gl_->glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
        gl_->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                       renderbuffers_[0]);
        gl_->glBindRenderbuffer(GL_RENDERBUFFER, renderbuffers_[1]);
        gl_->glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT16, kWidth, kHeight);
        gl_->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER,
                                       renderbuffers_[1]);
        gl_->glViewport(0, 0, kWidth, kHeight);

        program_ = gl_->glCreateProgram();
        for (auto [kind, source] :
             {std::pair{GL_VERTEX_SHADER, kVertexShader}, {GL_FRAGMENT_SHADER, kFragmentShader}}) {
            const unsigned shader = gl_->glCreateShader(kind);
            gl_->glShaderSource(shader, 1, &source, nullptr);
            gl_->glCompileShader(shader);
            gl_->glAttachShader(program_, shader);
            gl_->glDeleteShader(shader);
        }
        gl_->glLinkProgram(program_);
        gl_->glUseProgram(program_);
        transform_ = gl_->glGetUniformLocation(program_, "transform");

        const std::vector<Vertex> vertices = mesh(triangles);
        gl_->glGenVertexArrays(1, &vertexArray_);
        gl_->glBindVertexArray(vertexArray_);
        gl_->glGenBuffers(1, &buffer_);
        gl_->glBindBuffer(GL_ARRAY_BUFFER, buffer_);
        gl_->glBufferData(GL_ARRAY_BUFFER, static_cast<long>(vertices.size() * sizeof(Vertex)),
                          vertices.data(), GL_STATIC_DRAW);
        gl_->glEnableVertexAttribArray(0);
        gl_->glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), nullptr);
        gl_->glEnableVertexAttribArray(1);
        gl_->glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(Vertex),
                                   reinterpret_cast<const void*>(12));
        gl_->glEnableVertexAttribArray(3);
        gl_->glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex),
                                   reinterpret_cast<const void*>(16));

        const std::vector<std::uint32_t> texels = checkerTexels();
        gl_->glGenTextures(1, &texture_);
        gl_->glBindTexture(GL_TEXTURE_2D, texture_);
        gl_->glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_BGRA, GL_UNSIGNED_BYTE, texels.data());
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl_->glEnable(GL_DEPTH_TEST);
        gl_->glDepthFunc(GL_LEQUAL);
        ok_ = true;
    }
    ~DirectSide() {
        if (!gl_ || !context_.makeCurrent(&surface_))
            return;
        gl_->glDeleteTextures(1, &texture_);
        gl_->glDeleteBuffers(1, &buffer_);
        gl_->glDeleteVertexArrays(1, &vertexArray_);
        gl_->glDeleteProgram(program_);
        gl_->glDeleteRenderbuffers(2, renderbuffers_);
        gl_->glDeleteFramebuffers(1, &framebuffer_);
    }
    bool ok() const { return ok_; }

    void frame() {
        context_.makeCurrent(&surface_);
        gl_->glClearColor(0, 0.667f, 1, 0);
        gl_->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        for (std::uint32_t first = 0; first < triangles_; first += kTrianglesPerBatch) {
            matrix[12] = first % 2 ? 0.001f : 0.0f;
            gl_->glUniformMatrix4fv(transform_, 1, GL_FALSE, matrix);
            gl_->glDrawArrays(GL_TRIANGLES, static_cast<int>(first * 3),
                              static_cast<int>(std::min(kTrianglesPerBatch, triangles_ - first) * 3));
        }
        gl_->glFinish();
    }

private:
    std::uint32_t triangles_;
    QOffscreenSurface surface_;
    QOpenGLContext context_;
    QOpenGLFunctions_3_3_Core* gl_ = nullptr;
    unsigned framebuffer_ = 0, renderbuffers_[2] = {}, program_ = 0, vertexArray_ = 0, buffer_ = 0,
             texture_ = 0;
    int transform_ = -1;
    bool ok_ = false;
};

// Both sides in turns within one loop, so that the load of a shared machine falls on both alike.
void compareFrames(benchmark::State& state) {
    application();
    const auto triangles = static_cast<std::uint32_t>(state.range(0));
    DeviceSide device(triangles);
    DirectSide direct(triangles);
    if (!device.ok() || !direct.ok()) {
        state.SkipWithError("no OpenGL 3.3 core context");
        return;
    }
    device.frame(); // uploads happen outside the measurement
    direct.frame();
    double deviceSeconds = 0, directSeconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        device.frame();
        const auto middle = std::chrono::steady_clock::now();
        direct.frame();
        const auto end = std::chrono::steady_clock::now();
        deviceSeconds += std::chrono::duration<double>(middle - start).count();
        directSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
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
