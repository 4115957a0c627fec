#pragma once
#include "platform/d3d/device.h"
#include "platform/d3d/texture.h"
#include "platform/d3d/vertex_buffer.h"

#include <QImage>
#include <QPointer>
#include <QWindow>

#include <map>
#include <memory>
#include <set>


namespace d3d {

class GlContext;
struct GlFunctions;
class GlVertexBuffer;
struct GlPipeline;

// What the device knows of the OpenGL context it was made for.
struct GlContextInfo {
    bool compressedTextures = false; // S3TC uploads without decompressing
};

// The capabilities of the hardware device on a context whose textures may have maxTextureSize sides.
Caps glDeviceCaps(std::uint32_t adapter, std::uint32_t maxTextureSize);

// The hardware device on OpenGL 3.3 core. It draws into an offscreen framebuffer of the back buffer's
// size and shows it in the device window on present, reproducing the fixed-function results of the
// states the preview uses.
class GlDevice : public Device {
public:
    // Fails when there is no OpenGL 3.3 core context or no window to present into.
    static HRESULT create(QScreen* screen, WindowHandle focusWindow, const Caps& caps,
                          PresentParameters* parameters, Device** device);
    // A device without any display server or window (EGL): it draws into its back buffer, which is
    // only read back; present shows nothing. Fails when there is no such context.
    static HRESULT createHeadless(PresentParameters* parameters, Device** device);

    HRESULT testCooperativeLevel() override;
    HRESULT reset(PresentParameters* parameters) override;
    HRESULT present() override;
    HRESULT getDeviceCaps(Caps* caps) override;
    HRESULT getBackBuffer(std::uint32_t index, BackBufferType type, Surface** surface) override;
    HRESULT createVertexBuffer(std::uint32_t length, std::uint32_t usage, std::uint32_t vertexFormat,
                               Pool pool, VertexBuffer** buffer) override;
    HRESULT setRenderState(RenderState state, std::uint32_t value) override;
    HRESULT setTransform(TransformState state, const Matrix4& matrix) override;
    HRESULT setTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t value) override;
    HRESULT setTexture(std::uint32_t stage, Texture* texture) override;
    HRESULT setStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t stride) override;
    HRESULT setVertexShader(std::uint32_t vertexFormat) override;
    HRESULT drawPrimitive(PrimitiveType type, std::uint32_t startVertex,
                          std::uint32_t primitiveCount) override;
    HRESULT clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, std::uint32_t color, float z,
                  std::uint32_t stencil) override;
    HRESULT beginScene() override;
    HRESULT endScene() override;

    // The back buffer as it is now, top row first; for tests and screenshots.
    QImage readBackBuffer();
    // Waits until every command so far has been executed.
    void finish();

private:
    friend class GlVertexBuffer;
    struct States;
    struct GlTexture {
        unsigned name = 0;
        std::uint64_t changeCount = ~std::uint64_t{0};
    };

    GlDevice(QScreen* screen, WindowHandle focusWindow, const Caps& caps, std::unique_ptr<GlContext> context);
    static HRESULT finishCreation(GlDevice* created, PresentParameters* parameters, Device** device);
    ~GlDevice() override;

    bool initialize(const PresentParameters& parameters);
    bool makeCurrent();
    bool createFramebuffer();
    void destroyFramebuffer();
    unsigned pictureFramebuffer();
    void applyDefaultStates();
    void enterFullscreen();
    void rememberDesktop();
    WindowHandle presentWindow() const;
    bool uploadBuffer(GlVertexBuffer& buffer);
    void bindVertexLayout();
    GlPipeline* pipeline(unsigned features);
    // The steps of a draw.
    void applyRasterStates();
    void applySamplerStates();
    unsigned pipelineFeatures(bool textured) const;
    bool usePipeline(unsigned features); // false when its program cannot be built
    bool bindTexture();
    void uploadTexture(Texture& texture, GlTexture& uploaded);
    void releaseUnusedTextures();
    void forgetBuffer(GlVertexBuffer* buffer);

    QPointer<QScreen> screen_;
    QPointer<QWindow> focusWindow_;
    Caps caps_;
    PresentParameters parameters_;
    GlContextInfo info_;
    std::unique_ptr<GlContext> context_;
    const GlFunctions* gl_ = nullptr;
    std::unique_ptr<GlPipeline> pipelines_[32]; // by GlPipeline features, built when first needed
    GlPipeline* pipeline_ = nullptr;            // the one in use
    std::unique_ptr<States> states_;

    unsigned vertexArray_ = 0;
    unsigned sampler_ = 0;
    unsigned framebuffer_ = 0;
    unsigned colorBuffer_ = 0;
    unsigned depthBuffer_ = 0;
    unsigned resolveFramebuffer_ = 0; // only for a multisampled back buffer
    unsigned resolveBuffer_ = 0;
    bool inScene_ = false;

    // Lost-device tracking: a fullscreen device is lost once its window has stopped being shown and
    // active; a windowed device needs a reset after the desktop changed.
    bool fullscreenWindowSeen_ = false;
    bool lost_ = false;
    QSize desktopSize_;
    int desktopDepth_ = 0;

    std::set<GlVertexBuffer*> buffers_;
    // The device holds a reference to every texture it has uploaded and drops it once it is the
    // texture's only holder, so a freed texture's address never finds a stale copy.
    std::map<Texture*, GlTexture> textures_;
};

} // namespace d3d
