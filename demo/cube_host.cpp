/*
 * Draws a turning, textured cube through the render host's callbacks. onDeviceCreated makes the
 * vertex buffer and the checkerboard, and onDeviceRestored sets the states and matrices, which
 * depend on the back buffer's shape. onAdvanceFrame only moves the angle from which onDrawScene
 * builds the world matrix. onDeviceReleased drops both resources and clears their pointers, so
 * that they can be made again.
 */
#include "demo/cube_host.h"

#include "platform/d3d/vertex_buffer.h"
#include "platform/d3dx/matrix.h"

#include <cstring>

using namespace d3d;

namespace {

// Copied into the vertex buffer as raw bytes with sizeof(Vertex) as the stride, so the order and
// size of the fields must agree with the format code 0x142.
struct Vertex {
    float x, y, z;
    std::uint32_t color;
    float u, v;
};

constexpr int kFaceCount = 6;
// Two triangles per face with no shared vertices: 6 * 6 = 36 vertices, drawn as 12 triangles.
constexpr std::uint32_t kVertexCount = kFaceCount * 6;
constexpr std::uint32_t kFaceColors[kFaceCount] = {0xFFFF8080, 0xFF80FF80, 0xFF8080FF,
                                                   0xFFFFFF80, 0xFF80FFFF, 0xFFFF80FF};

// Each face as its centre axis and the two axes spanning it.
void writeCube(Vertex* out) {
    const float axes[kFaceCount][3][3] = {
        {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    // Two triangles that share the diagonal from (-1, -1) to (1, 1). On face 0 the corner (1, -1)
    // gives the position (1, 1, -1) and the texture coordinates (1, 0).
    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (int face = 0; face < kFaceCount; ++face)
        for (int i = 0; i < 6; ++i) {
            const float s = corners[i][0], t = corners[i][1];
            const auto& a = axes[face];
            *out++ = {a[0][0] + s * a[1][0] + t * a[2][0],
                      a[0][1] + s * a[1][1] + t * a[2][1],
                      a[0][2] + s * a[1][2] + t * a[2][2],
                      kFaceColors[face],
                      (s + 1) / 2,
                      (t + 1) / 2};
        }
}

// A checkerboard with its mip chain, each level the 2x2 average of the one above.
Texture* makeCheckerboard() {
    constexpr std::uint32_t side = 64;
    Texture* texture = nullptr;
    if (failed(Texture::create(side, side, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture)))
        return nullptr;
    std::vector<std::uint32_t> above;
    for (std::uint32_t level = 0; level < texture->levelCount(); ++level) {
        const std::uint32_t width = texture->levelWidth(level), height = texture->levelHeight(level);
        std::vector<std::uint32_t> texels(width * height);
        for (std::uint32_t y = 0; y < height; ++y)
            for (std::uint32_t x = 0; x < width; ++x) {
                if (level == 0) {
                    // Squares of 8 texels: at x = 8, y = 0 the sum is 1, odd, so white; at x = 8,
                    // y = 8 it is 2, so dark.
                    texels[y * width + x] = ((x / 8 + y / 8) % 2) ? 0xFFFFFFFF : 0xFF303030;
                    continue;
                }
                const std::uint32_t w = width * 2;
                std::uint32_t sum[4] = {};
                for (std::uint32_t k = 0; k < 4; ++k) {
                    // k / 2 picks the row of the 2x2 block and k % 2 the column. For x = 3, y = 1
                    // and w = 16 the indices are 38, 39, 54 and 55.
                    const std::uint32_t texel = above[(2 * y + k / 2) * w + 2 * x + k % 2];
                    // Each 8-bit channel is summed apart, so no carry spills into its neighbour.
                    // The largest sum, 4 * 255 = 1020, fits 8 bits again after the division.
                    for (int c = 0; c < 4; ++c)
                        sum[c] += (texel >> (8 * c)) & 0xFF;
                }
                std::uint32_t average = 0;
                for (int c = 0; c < 4; ++c)
                    average |= (sum[c] / 4) << (8 * c);
                texels[y * width + x] = average;
            }
        LockedRect locked;
        texture->lockRect(level, &locked);
        std::memcpy(locked.bits, texels.data(), texels.size() * 4);
        texture->unlockRect(level);
        above = std::move(texels);
    }
    return texture;
}

} // namespace

CubeHost::CubeHost(QWindow& preview, Platform platform)
    : CRenderHost(std::move(platform)), preview_(preview) {
    setRenderWindow(&preview_);
}

void CubeHost::setFullscreenWindow(QWindow& fullscreen) {
    fullscreen_ = &fullscreen;
    setFocusWindow(fullscreen_);
}

void CubeHost::onWindowModeChanged() {
    if (!fullscreen_)
        return;
    if (windowed()) {
        fullscreen_->hide();
        setRenderWindow(&preview_);
    } else {
        if (fullscreen_->windowStates() & Qt::WindowMinimized)
            fullscreen_->setWindowStates(Qt::WindowNoState);
        fullscreen_->showFullScreen();
        setRenderWindow(fullscreen_);
    }
}

HRESULT CubeHost::onDeviceCreated() {
    HRESULT result =
        device()->createVertexBuffer(kVertexCount * sizeof(Vertex), 0, 0x142, D3DPOOL_MANAGED, &cube_);
    // After a failure, whatever was made so far stays in cube_ and texture_; onDeviceReleased
    // frees those that are not null.
    if (failed(result))
        return result;
    std::uint8_t* data = nullptr;
    result = cube_->lock(0, 0, &data, 0);
    if (failed(result))
        return result;
    writeCube(reinterpret_cast<Vertex*>(data));
    cube_->unlock();
    texture_ = makeCheckerboard();
    return texture_ ? S_OK : E_OUTOFMEMORY;
}

HRESULT CubeHost::onDeviceRestored() {
    Device& d = *device();
    d.setRenderState(D3DRS_LIGHTING, 0);
    d.setRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d.setTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    d.setTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    d.setTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    // Without the casts, 480 / 360 would be 1 instead of 1.33 and the cube would look stretched.
    const float aspect =
        static_cast<float>(backBufferDesc().width) / static_cast<float>(backBufferDesc().height);
    Matrix4 projection;
    d3dx::matrixPerspectiveFovRH(&projection, 3.14159265f / 4, aspect, 0.3f, 300.0f);
    d.setTransform(D3DTS_PROJECTION, projection);
    Matrix4 view;
    // The translation stands in the last row, as vectors are rows here. A right-handed view looks
    // along negative z, so -6 puts the cube in front of the eye, well within the depth range 0.3
    // to 300.
    view.m[3][2] = -6;
    d.setTransform(D3DTS_VIEW, view);
    return S_OK;
}

HRESULT CubeHost::onAdvanceFrame() {
    // Adding time rather than a fixed step keeps the turning speed independent of the frame rate.
    angle_ += elapsedTime();
    return S_OK;
}

HRESULT CubeHost::onDrawScene() {
    Device& d = *device();
    d.clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x0000AAFF, 1.0f, 0);
    if (failed(d.beginScene()))
        return S_OK;
    Matrix4 turnY, turnX, world;
    d3dx::matrixRotationY(&turnY, angle_);
    d3dx::matrixRotationX(&turnX, angle_ * 0.7f);
    // With row vectors the left factor acts first: the cube turns about Y, then about X.
    d3dx::matrixMultiply(&world, &turnY, &turnX);
    d.setTransform(D3DTS_WORLD, world);
    d.setTexture(0, texture_);
    d.setStreamSource(0, cube_, sizeof(Vertex));
    d.setVertexShader(0x142);
    d.drawPrimitive(D3DPT_TRIANGLELIST, 0, kVertexCount / 3);
    d.endScene();
    return S_OK;
}

HRESULT CubeHost::onDeviceReleased() {
    if (device()) {
        // Unbound before the release, so that the device is not left pointing at resources that
        // are gone.
        device()->setTexture(0, nullptr);
        device()->setStreamSource(0, nullptr, 0);
    }
    if (cube_)
        cube_->release();
    if (texture_)
        texture_->release();
    cube_ = nullptr;
    texture_ = nullptr;
    return S_OK;
}

void CubeHost::checkFullscreenDevice() {
    if (!windowed() && device() && failed(device()->testCooperativeLevel()))
        fallBackToWindowed();
}
