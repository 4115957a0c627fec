#pragma once
#include "platform/d3d/gl/gl_fixed_function.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions_3_3_Core>

#include <cstdint>
#include <span>
#include <vector>

// What the preview device is measured against: a minimal OpenGL program with one buffer of
// textured vertices, its textures and one draw call per batch, into a framebuffer of its own.

// The preview's triangle vertex: position, D3DCOLOR (blue in the lowest byte), texture coordinates.
struct DirectVertex {
    float x, y, z;
    std::uint32_t colour;
    float u, v;
};

// Every level of a texture, uploaded as the device uploads it (DXT levels compressed).
struct DirectTexture {
    d3d::gl::TextureUpload upload;
    std::vector<std::pair<int, int>> levelSizes;
    std::vector<std::vector<std::uint8_t>> levels;
};

// One glDrawArrays of triangles with its clip transform (row vectors, as the device's
// world x view x projection) and its texture (an index into the program's textures).
struct DirectDraw {
    std::uint32_t firstVertex = 0;
    std::uint32_t vertexCount = 0;
    float transform[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::size_t texture = 0;
};

class DirectGlProgram {
public:
    // Makes the context and uploads everything; ok() tells whether it worked.
    DirectGlProgram(int width, int height, std::span<const DirectVertex> vertices,
                    std::span<const DirectTexture> textures);
    ~DirectGlProgram();
    DirectGlProgram(const DirectGlProgram&) = delete;
    DirectGlProgram& operator=(const DirectGlProgram&) = delete;

    bool ok() const { return ok_; }
    // Clears, draws and waits until the picture is finished.
    void frame(std::span<const DirectDraw> draws);

private:
    void buildProgram();
    void uploadTexture(const DirectTexture& texture);

    QOffscreenSurface surface_;
    QOpenGLContext context_;
    QOpenGLFunctions_3_3_Core* gl_ = nullptr;
    unsigned framebuffer_ = 0, renderbuffers_[2] = {}, program_ = 0, vertexArray_ = 0, buffer_ = 0;
    std::vector<unsigned> textures_;
    int transform_ = -1;
    bool ok_ = false;
};
