#pragma once
#include "editor/model/growable_array.h"
#include "platform/d3d/device.h"
#include "platform/d3d/texture.h"
#include "platform/d3d/vertex_buffer.h"

#include <cstdint>
#include <string_view>

struct PlacedMesh;
class TextureTable;
class PreviewMesh;

// Triangle vertex, format 0x142.
struct PreviewVertexTextured {
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};
static_assert(sizeof(PreviewVertexTextured) == 24);

// Line and point vertex, format 0x42.
struct PreviewVertexPlain {
    float x, y, z;
    std::uint32_t colour;
};
static_assert(sizeof(PreviewVertexPlain) == 16);

constexpr std::uint32_t kTexturedVertexFormat = d3d::D3DFVF_XYZ | d3d::D3DFVF_DIFFUSE | d3d::D3DFVF_TEX1;
constexpr std::uint32_t kPlainVertexFormat = d3d::D3DFVF_XYZ | d3d::D3DFVF_DIFFUSE;

// Texture numbers from this one on never get a pass of their own.
constexpr std::int32_t kFirstUnpassedTextureNumber = 2147483639;

// Model coordinates have z up, the preview y up: (x, y, z) becomes (x, z, -y).
Matrix4 displayTransformation();

// One draw of vertex ranges of a preview mesh with its own world matrix, texture and states.
struct PreviewBatch {
    std::uint32_t firstTriangleVertex = 0;
    std::uint32_t triangleCount = 0;
    std::uint32_t firstLineVertex = 0;
    std::uint32_t lineCount = 0;
    std::uint32_t firstPointVertex = 0;
    std::uint32_t pointCount = 0;
    Matrix4 world;
    d3d::Texture* texture = nullptr; // one reference of the batch's own
    std::uint32_t minFilter = d3d::D3DTEXF_POINT;
    std::uint32_t magFilter = d3d::D3DTEXF_POINT;
    std::uint32_t mipFilter = d3d::D3DTEXF_POINT;
    std::int32_t transparency = 0; // 0 none, 1 alpha test, 2 alpha blend
    std::uint32_t cullMode = d3d::D3DCULL_NONE;

    // Issues the device calls of this batch; between beginScene and endScene.
    void draw(const PreviewMesh& mesh) const;
};

// The render-ready form of one placed mesh: its vertices in up to three buffers, written once, and
// one batch per submesh, texture number and placement.
class PreviewMesh {
public:
    explicit PreviewMesh(d3d::Device* device) : device_(device) {}
    ~PreviewMesh() { release(); }
    PreviewMesh(const PreviewMesh&) = delete;
    PreviewMesh& operator=(const PreviewMesh&) = delete;

    // Fills the buffers and batches; a texture without a file of its own shows its DDS file in
    // modelDirectory. False when a buffer cannot be created or locked: then nothing is drawn.
    bool build(const PlacedMesh& placed, const TextureTable& table, std::string_view modelDirectory);
    // Releases the buffers and every batch's texture reference.
    void release();
    // Every batch showing old shows now instead (which may be none).
    void replaceTexture(const d3d::Texture& old, d3d::Texture* now);

    d3d::Device* device() const { return device_; }
    d3d::VertexBuffer* triangleBuffer() const { return triangleBuffer_; }
    d3d::VertexBuffer* lineBuffer() const { return lineBuffer_; }
    d3d::VertexBuffer* pointBuffer() const { return pointBuffer_; }
    const GrowableArray<PreviewBatch>& batches() const { return batches_; }
    std::int32_t triangleCount() const { return triangleCount_; }
    std::int32_t lineCount() const { return lineCount_; }
    std::int32_t pointCount() const { return pointCount_; }

    void draw() const;

private:
    d3d::VertexBuffer* triangleBuffer_ = nullptr;
    d3d::VertexBuffer* lineBuffer_ = nullptr;
    d3d::VertexBuffer* pointBuffer_ = nullptr;
    d3d::Device* device_;
    GrowableArray<PreviewBatch> batches_{8};
    std::int32_t triangleCount_ = 0;
    std::int32_t lineCount_ = 0;
    std::int32_t pointCount_ = 0;
};
