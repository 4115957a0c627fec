/*
 * Declares the Direct3D 8 device as an abstract interface, so callers set states, draw and present
 * without seeing the graphics library underneath. Failures come back as HRESULT, and results go
 * out through pointer parameters. Draws belong between beginScene() and endScene(); a lost device
 * is noticed with testCooperativeLevel() and brought back with reset().
 */
#pragma once
#include "platform/d3d/caps.h"
#include "platform/d3d/d3d_types.h"
#include "platform/d3d/display.h"
#include "platform/d3d/render_state.h"

#include <cstdint>

namespace d3d {

class Surface;
class Texture;
class VertexBuffer;

// The device calls of the preview and the conversion.
class Device : public Unknown {
public:
    virtual HRESULT testCooperativeLevel() = 0;
    // The parameters go both ways: GlDevice writes back the size, format and count it settled on.
    virtual HRESULT reset(PresentParameters* parameters) = 0;
    // Shows the whole back buffer in the device window; no rectangles or dirty region.
    virtual HRESULT present() = 0;
    virtual HRESULT getDeviceCaps(Caps* caps) = 0;
    // The surface arrives with a reference that the caller must release.
    virtual HRESULT getBackBuffer(std::uint32_t index, BackBufferType type, Surface** surface) = 0;

    virtual HRESULT createVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t vertexFormat,
                                       Pool pool, VertexBuffer** buffer) = 0;

    virtual HRESULT setRenderState(RenderState state, std::uint32_t value) = 0;
    virtual HRESULT setTransform(TransformState state, const Matrix4& matrix) = 0;
    virtual HRESULT setTextureStageState(std::uint32_t stage, TextureStageState state,
                                         std::uint32_t value) = 0;
    // GlDevice accepts stage 0 only and holds a reference to the texture; null unbinds it.
    virtual HRESULT setTexture(std::uint32_t stage, Texture* texture) = 0;
    virtual HRESULT setStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t stride) = 0;
    virtual HRESULT setVertexShader(std::uint32_t vertexFormat) = 0;
    virtual HRESULT drawPrimitive(PrimitiveType type, std::uint32_t startVertex,
                                  std::uint32_t primitiveCount) = 0;
    // rects none: the whole target.
    virtual HRESULT clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, std::uint32_t color,
                          float z, std::uint32_t stencil) = 0;
    virtual HRESULT beginScene() = 0;
    virtual HRESULT endScene() = 0;
};

} // namespace d3d
