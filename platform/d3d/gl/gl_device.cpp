/*
 * Carries out the Direct3D 8 device calls on an OpenGL 3.3 core context. Setters mostly record
 * values in States and raise dirty flags; drawPrimitive() then checks the call, uploads changed
 * vertices and textures, and applies what is dirty before it draws. Pictures are drawn into a
 * framebuffer of the device's own, which present() copies to the window and readBackBuffer()
 * reads. Draws are accepted only between beginScene() and endScene(). Once lost_ is set, present()
 * fails until reset() has rebuilt the framebuffer and restored the default states.
 */
#include "platform/d3d/gl/gl_device.h"

#include "platform/d3d/gl/gl_context.h"
#include "platform/d3d/gl/gl_fixed_function.h"
#include "platform/d3d/gl/gl_pipeline.h"
#include "platform/d3d/surface.h"

#include <QScreen>

#include <algorithm>
#include <new>
#include <vector>

namespace d3d {

// A vertex buffer with its copy in an OpenGL buffer object of the device that made it.
class GlVertexBuffer : public VertexBuffer {
public:
    GlVertexBuffer(GlDevice* device, std::uint32_t vertexFormat, Pool pool)
        : VertexBuffer(vertexFormat, pool), device(device) {}
    bool allocateBytes(std::uint32_t length) { return allocate(length); }

    // Not a reference. The device clears it when it goes first, and the destructor then makes no
    // OpenGL call.
    GlDevice* device;
    // Zero until uploadBuffer() first needs the buffer for a draw.
    unsigned name = 0;
    // Starts at the largest value, which no change count reaches in practice, so a new buffer
    // counts as stale.
    std::uint64_t uploadedChange = ~std::uint64_t{0};

private:
    // Private, so a buffer ends only through release(). It takes itself out of the device's set,
    // which holds bare pointers.
    ~GlVertexBuffer() override {
        if (device)
            device->forgetBuffer(this);
    }
};

// The recorded state, kept in Direct3D's values and translated when a draw needs it. Each dirty
// flag starts true, so the first draw after creation or reset() sends everything it uses to
// OpenGL, whatever was set there before.
struct GlDevice::States {
    std::uint32_t zEnable = 1;
    std::uint32_t zWriteEnable = 1;
    std::uint32_t zFunc = D3DCMP_LESSEQUAL;
    std::uint32_t alphaTestEnable = 0;
    std::uint32_t alphaRef = 0;
    std::uint32_t alphaFunc = D3DCMP_ALWAYS;
    std::uint32_t srcBlend = D3DBLEND_ONE;
    std::uint32_t destBlend = D3DBLEND_ZERO;
    std::uint32_t cullMode = D3DCULL_CCW;
    std::uint32_t ditherEnable = 0;
    std::uint32_t alphaBlendEnable = 0;
    std::uint32_t specularEnable = 0;
    std::uint32_t lighting = 1;
    bool rasterDirty = true;
    bool shadingDirty = true;

    Matrix4 world, view, projection;
    // Also covers the half-pixel offset, which usePipeline() sends together with the matrix.
    bool matrixDirty = true;

    std::uint32_t minFilter = D3DTEXF_POINT;
    std::uint32_t magFilter = D3DTEXF_POINT;
    std::uint32_t mipFilter = D3DTEXF_NONE;
    bool samplerDirty = true;
    Texture* texture = nullptr; // holds a reference

    GlVertexBuffer* stream = nullptr; // holds a reference
    std::uint32_t stride = 0;
    std::uint32_t vertexFormat = 0;
    bool layoutDirty = true;
};

namespace {

// Both five-bit formats with a spare or alpha bit share GL_RGB5_A1; formats not listed get 32
// bits. getBackBuffer() relies on the same choice to work out the size in bytes.
unsigned colorBufferFormat(Format format) {
    switch (format) {
    case D3DFMT_R5G6B5:
        return GL_RGB565;
    case D3DFMT_X1R5G5B5:
    case D3DFMT_A1R5G5B5:
        return GL_RGB5_A1;
    default:
        return GL_RGBA8;
    }
}

// Formats not listed, D3DFMT_D24X8 among them, get 24 bits of depth without stencil. Only
// GL_DEPTH24_STENCIL8 has a stencil part, and createFramebuffer() picks the attachment point by
// comparing with it.
unsigned depthBufferFormat(Format format) {
    switch (format) {
    case D3DFMT_D16:
    case D3DFMT_D16_LOCKABLE:
        return GL_DEPTH_COMPONENT16;
    case D3DFMT_D24S8:
        return GL_DEPTH24_STENCIL8;
    case D3DFMT_D32:
        return GL_DEPTH_COMPONENT32F;
    default:
        return GL_DEPTH_COMPONENT24;
    }
}

// Takes eight bits of a colour word to the range 0 to 1: for 0xFF804000 a shift of 16 gives 0x80,
// and 128 / 255 is about 0.502.
float channel(std::uint32_t color, int shift) {
    return static_cast<float>((color >> shift) & 0xFF) / 255.0f;
}

} // namespace

Caps glDeviceCaps(std::uint32_t adapter, std::uint32_t maxTextureSize) {
    Caps caps;
    caps.deviceType = D3DDEVTYPE_HAL;
    caps.adapterOrdinal = adapter;
    caps.caps2 = D3DCAPS2_CANRENDERWINDOWED;
    caps.devCaps = D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    caps.primitiveMiscCaps = D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW | D3DPMISCCAPS_CULLCCW;
    caps.zCmpCaps = caps.alphaCmpCaps = 0xFF; // every comparison
    caps.srcBlendCaps = caps.destBlendCaps = 0x1FFF;
    caps.textureCaps = D3DPTEXTURECAPS_ALPHA | D3DPTEXTURECAPS_MIPMAP;
    caps.textureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                             D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    // createFramebuffer() also clamps the back buffer to these limits.
    caps.maxTextureWidth = caps.maxTextureHeight = maxTextureSize;
    // Even with three vertices to a primitive the vertex count stays within a signed 32-bit
    // integer, which glDrawArrays takes: 715827882 * 3 = 2147483646.
    caps.maxPrimitiveCount = 0x7FFFFFFF / 3;
    caps.maxVertexIndex = 0xFFFFFF;
    // Matches setStreamSource(), which refuses any stream but 0.
    caps.maxStreams = 1;
    caps.maxStreamStride = 255;
    caps.maxPointSize = 1;
    return caps;
}

// gl_ points into the object context_ owns, so context_ must be declared before gl_ in the class:
// members are initialised in the order of declaration, not of this list. The parameter context is
// already empty after the move.
GlDevice::GlDevice(QScreen* screen, WindowHandle focusWindow, const Caps& caps,
                   std::unique_ptr<GlContext> context)
    : screen_(screen), focusWindow_(focusWindow), caps_(caps), context_(std::move(context)),
      gl_(&context_->functions()), states_(std::make_unique<States>()) {}

// Needs a window from either source, because the device presents into one. The output pointer is
// cleared before anything can fail after the argument check, so a caller sees null on those
// errors.
HRESULT GlDevice::create(QScreen* screen, WindowHandle focusWindow, const Caps& caps,
                         PresentParameters* parameters, Device** device) {
    if (!device || !parameters)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (!parameters->deviceWindow && !focusWindow)
        return D3DERR_INVALIDCALL;
    std::unique_ptr<GlContext> context = createQtGlContext(screen);
    if (!context)
        return D3DERR_NOTAVAILABLE;
    auto* created = new (std::nothrow) GlDevice(screen, focusWindow, caps, std::move(context));
    return finishCreation(created, parameters, device);
}

// Accepts only windowed parameters without a device window. The device then has no screen and no
// focus window, so presentWindow() is null and present() succeeds without showing anything;
// pictures are fetched with readBackBuffer().
HRESULT GlDevice::createHeadless(PresentParameters* parameters, Device** device) {
    if (!device || !parameters)
        return D3DERR_INVALIDCALL;
    *device = nullptr;
    if (!parameters->windowed || parameters->deviceWindow)
        return D3DERR_INVALIDCALL;
    std::unique_ptr<GlContext> context = createHeadlessGlContext();
    if (!context)
        return D3DERR_NOTAVAILABLE;
    int maxTextureSize = 0;
    // The limit can be asked for here because createHeadlessGlContext() returns its context
    // current.
    context->functions().glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    const Caps caps = glDeviceCaps(0, static_cast<std::uint32_t>(maxTextureSize));
    auto* created = new (std::nothrow) GlDevice(nullptr, nullptr, caps, std::move(context));
    return finishCreation(created, parameters, device);
}

// Takes over the new object, null included, since both callers allocate with nothrow. On success
// the caller receives the first reference and the parameters as the device adjusted them.
HRESULT GlDevice::finishCreation(GlDevice* created, PresentParameters* parameters, Device** device) {
    if (!created)
        return E_OUTOFMEMORY;
    if (!created->initialize(*parameters)) {
        // Drops the only reference, so the destructor clears away whatever initialize() had made
        // up to the failure.
        created->release();
        return D3DERR_NOTAVAILABLE;
    }
    *parameters = created->parameters_;
    *device = created;
    return S_OK;
}

// Runs once, after construction, because it can fail. The context comes first, since everything
// after it calls OpenGL, and the parameters are stored before createFramebuffer(), which reads and
// corrects them.
bool GlDevice::initialize(const PresentParameters& parameters) {
    if (!makeCurrent())
        return false;
    info_.compressedTextures = context_->hasExtension("GL_EXT_texture_compression_s3tc");
    // Building the plainest shader variant now makes a driver that cannot compile it fail at
    // creation instead of at the first draw.
    if (!pipeline(0))
        return false;
    // A core profile draws only with a vertex array object bound. One is enough: it stays bound,
    // and bindVertexLayout() rewrites its attributes.
    gl_->glGenVertexArrays(1, &vertexArray_);
    gl_->glBindVertexArray(vertexArray_);
    gl_->glGenSamplers(1, &sampler_);
    // A sampler object on unit 0 overrides the filters stored in the texture bound there, so
    // filter settings need not be repeated for each texture.
    gl_->glBindSampler(0, sampler_);

    parameters_ = parameters;
    if (!createFramebuffer())
        return false;
    applyDefaultStates();
    rememberDesktop();
    if (!parameters_.windowed)
        enterFullscreen();
    return true;
}

GlDevice::~GlDevice() {
    if (!makeCurrent()) {
        // Buffers can outlive the device; without the back pointer their destructors will not call
        // into it.
        for (GlVertexBuffer* buffer : buffers_)
            buffer->device = nullptr;
        return;
    }
    // The states let go before the loop over buffers_: this release may destroy the buffer, whose
    // destructor erases it from buffers_, and that must not happen while the set is being walked.
    if (states_->stream)
        states_->stream->release();
    if (states_->texture)
        states_->texture->release();
    for (auto& [texture, uploaded] : textures_) {
        gl_->glDeleteTextures(1, &uploaded.name);
        // Gives back the reference bindTexture() took when it added the entry.
        texture->release();
    }
    // Buffers still here are held by callers. They keep their bytes but lose their OpenGL copy and
    // the link to the device.
    for (GlVertexBuffer* buffer : buffers_) {
        gl_->glDeleteBuffers(1, &buffer->name);
        buffer->device = nullptr;
    }
    destroyFramebuffer();
    for (auto& pipeline : pipelines_)
        if (pipeline)
            pipeline->destroy(*gl_);
    gl_->glDeleteVertexArrays(1, &vertexArray_);
    gl_->glDeleteSamplers(1, &sampler_);
    context_->doneCurrent();
}

bool GlDevice::makeCurrent() {
    return context_->makeCurrent();
}

// The device window has precedence over the focus window. The result can be null, as it is for a
// headless device, so callers must check it.
WindowHandle GlDevice::presentWindow() const {
    return parameters_.deviceWindow ? parameters_.deviceWindow : focusWindow_.data();
}

// Builds the drawing target from parameters_ and writes the corrected values back there, so later
// code can read the true size and format. On failure the names made so far stay in the members,
// where destroyFramebuffer() finds them.
bool GlDevice::createFramebuffer() {
    if (parameters_.windowed && (parameters_.backBufferWidth == 0 || parameters_.backBufferHeight == 0)) {
        // A windowed back buffer without a size takes the window's.
        if (WindowHandle window = presentWindow()) {
            // Qt measures windows in logical units: a width of 800 at a ratio of 1.5 makes a back
            // buffer 1200 pixels wide.
            const qreal ratio = window->devicePixelRatio();
            parameters_.backBufferWidth =
                static_cast<std::uint32_t>(std::max(1, qRound(window->width() * ratio)));
            parameters_.backBufferHeight =
                static_cast<std::uint32_t>(std::max(1, qRound(window->height() * ratio)));
        }
    }
    // A size of zero that was not filled in above becomes 1, and one beyond the device's limit is
    // cut to it, so storage is never requested for an empty or oversized picture.
    const int width =
        static_cast<int>(std::clamp<std::uint32_t>(parameters_.backBufferWidth, 1, caps_.maxTextureWidth));
    const int height =
        static_cast<int>(std::clamp<std::uint32_t>(parameters_.backBufferHeight, 1, caps_.maxTextureHeight));
    parameters_.backBufferWidth = static_cast<std::uint32_t>(width);
    parameters_.backBufferHeight = static_cast<std::uint32_t>(height);
    if (parameters_.backBufferFormat == D3DFMT_UNKNOWN)
        parameters_.backBufferFormat = D3DFMT_X8R8G8B8;
    parameters_.backBufferCount = std::max(1u, parameters_.backBufferCount);

    // Multisampled targets are resolved into a plain one before the picture is shown or read.
    const int samples = parameters_.multiSampleType >= 2 ? static_cast<int>(parameters_.multiSampleType) : 0;
    gl_->glGenFramebuffers(1, &framebuffer_);
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    if (parameters_.enableAutoDepthStencil) {
        const unsigned depthFormat = depthBufferFormat(parameters_.autoDepthStencilFormat);
        gl_->glGenRenderbuffers(1, &depthBuffer_);
        gl_->glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer_);
        // Zero samples gives ordinary storage, so one call serves both kinds of target. Depth and
        // colour must have the same sample count for the framebuffer to be complete.
        gl_->glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, depthFormat, width, height);
        // A packed depth and stencil buffer must be attached at the combined point for its stencil
        // bits to take part.
        gl_->glFramebufferRenderbuffer(GL_FRAMEBUFFER,
                                       depthFormat == GL_DEPTH24_STENCIL8 ? GL_DEPTH_STENCIL_ATTACHMENT
                                                                          : GL_DEPTH_ATTACHMENT,
                                       GL_RENDERBUFFER, depthBuffer_);
    }
    gl_->glGenRenderbuffers(1, &colorBuffer_);
    gl_->glBindRenderbuffer(GL_RENDERBUFFER, colorBuffer_);
    unsigned colorFormat = colorBufferFormat(parameters_.backBufferFormat);
    gl_->glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, colorFormat, width, height);
    gl_->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colorBuffer_);
    if (gl_->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE && colorFormat != GL_RGBA8) {
        // A driver that cannot render into 16-bit colour gets the 32-bit buffer; the picture is the same.
        colorFormat = GL_RGBA8;
        // New storage for a renderbuffer that is already attached, so it need not be attached
        // again before the second check.
        gl_->glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, colorFormat, width, height);
    }
    if (gl_->glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
        return false;
    if (samples) {
        gl_->glGenFramebuffers(1, &resolveFramebuffer_);
        gl_->glBindFramebuffer(GL_FRAMEBUFFER, resolveFramebuffer_);
        gl_->glGenRenderbuffers(1, &resolveBuffer_);
        gl_->glBindRenderbuffer(GL_RENDERBUFFER, resolveBuffer_);
        // Uses the colour format that was finally accepted, since resolving a multisampled buffer
        // needs matching formats on both sides.
        gl_->glRenderbufferStorage(GL_RENDERBUFFER, colorFormat, width, height);
        gl_->glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, resolveBuffer_);
        const bool complete = gl_->glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Rebound before the result is looked at: drawing expects framebuffer_ to be the bound
        // one.
        gl_->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
        if (!complete)
            return false;
    }
    // Set here once for each framebuffer; drawing relies on it, and copying between framebuffers
    // is not affected by it.
    gl_->glViewport(0, 0, width, height);
    return true;
}

// The framebuffer that holds the finished picture, resolved when the target is multisampled.
unsigned GlDevice::pictureFramebuffer() {
    // Without multisampling the drawing target is itself the picture, and no copy is made.
    if (!resolveFramebuffer_)
        return framebuffer_;
    const auto width = static_cast<int>(parameters_.backBufferWidth);
    const auto height = static_cast<int>(parameters_.backBufferHeight);
    gl_->glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    gl_->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, resolveFramebuffer_);
    // The scissor rectangle limits blits as well as draws, so a leftover one would cut the
    // picture.
    gl_->glDisable(GL_SCISSOR_TEST);
    // Both rectangles are the same size because a multisampled source cannot be scaled while it is
    // resolved.
    gl_->glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    // Callers get the name but not the binding: framebuffer_ is bound again here, so they must
    // bind the result for reading themselves.
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return resolveFramebuffer_;
}

// OpenGL ignores the name 0 in these deletions, so this also works without a depth or resolve
// buffer and after a creation that stopped halfway.
void GlDevice::destroyFramebuffer() {
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, 0);
    gl_->glDeleteFramebuffers(1, &framebuffer_);
    gl_->glDeleteRenderbuffers(1, &colorBuffer_);
    gl_->glDeleteRenderbuffers(1, &depthBuffer_);
    gl_->glDeleteFramebuffers(1, &resolveFramebuffer_);
    gl_->glDeleteRenderbuffers(1, &resolveBuffer_);
    // The zeros matter beyond deletion: clear() tests depthBuffer_ and pictureFramebuffer() tests
    // resolveFramebuffer_ to learn whether they exist.
    framebuffer_ = colorBuffer_ = depthBuffer_ = resolveFramebuffer_ = resolveBuffer_ = 0;
}

// Releases the bound stream and texture before overwriting the record, which would otherwise lose
// the only pointers to those references. The fresh record is dirty throughout, and an open scene
// is ended.
void GlDevice::applyDefaultStates() {
    if (states_->stream)
        states_->stream->release();
    if (states_->texture)
        states_->texture->release();
    *states_ = States{};
    // As in Direct3D 8, the depth test starts enabled only when the device made a depth buffer of
    // its own.
    states_->zEnable = parameters_.enableAutoDepthStencil ? 1 : 0;
    inScene_ = false;
}

// Starts a new watch for loss: clears the lost state and notes the desktop that
// testCooperativeLevel() compares with in windowed mode. Without a screen there is nothing to
// compare.
void GlDevice::rememberDesktop() {
    lost_ = false;
    fullscreenWindowSeen_ = false;
    if (screen_) {
        desktopSize_ = screen_->size();
        desktopDepth_ = screen_->depth();
    }
}

// Fullscreen takes the screen as the platform's exclusive mode does: the focus window covers it.
void GlDevice::enterFullscreen() {
    WindowHandle window = presentWindow();
    if (!window)
        return;
    if (screen_) {
        window->setScreen(screen_);
        // Also without a window manager that honours the fullscreen state.
        window->setGeometry(screen_->geometry());
    }
    window->showFullScreen();
    window->requestActivate();
}

// Finds out about loss by looking when it is called, so present() and drawPrimitive() know of it
// only after a caller has polled here. Only reset() ends the lost state.
HRESULT GlDevice::testCooperativeLevel() {
    if (!parameters_.windowed) {
        WindowHandle window = presentWindow();
        const bool shown = window && window->isExposed() && window->isActive() &&
                           !(window->windowStates() & Qt::WindowMinimized);
        // A new window is not exposed at once, so being hidden counts as loss only after it has
        // been seen. Not yet shown gives S_OK; shown and then minimised gives D3DERR_DEVICELOST;
        // shown again gives D3DERR_DEVICENOTRESET.
        if (shown)
            fullscreenWindowSeen_ = true;
        else if (fullscreenWindowSeen_)
            lost_ = true;
        if (lost_)
            return shown ? D3DERR_DEVICENOTRESET : D3DERR_DEVICELOST;
        return S_OK;
    }
    // In a window, a change of the desktop's size or depth loses the device. It can be reset right
    // away, so the answer is D3DERR_DEVICENOTRESET and not D3DERR_DEVICELOST.
    if (!lost_ && screen_ && (screen_->size() != desktopSize_ || screen_->depth() != desktopDepth_))
        lost_ = true;
    return lost_ ? D3DERR_DEVICENOTRESET : S_OK;
}

// Renews the framebuffer and the states but keeps the context, shaders, vertex buffers and
// uploaded textures. Callers must set their states, stream and texture again afterwards.
HRESULT GlDevice::reset(PresentParameters* parameters) {
    if (!parameters)
        return D3DERR_INVALIDCALL;
    if (!parameters->deviceWindow && !focusWindow_)
        return D3DERR_INVALIDCALL;
    if (!makeCurrent())
        return D3DERR_DRIVERINTERNALERROR;
    // The old buffers go first, while their names are still in the members that
    // createFramebuffer() fills anew.
    destroyFramebuffer();
    parameters_ = *parameters;
    if (!createFramebuffer())
        return D3DERR_NOTAVAILABLE;
    applyDefaultStates();
    rememberDesktop();
    if (!parameters_.windowed)
        enterFullscreen();
    *parameters = parameters_;
    return S_OK;
}

HRESULT GlDevice::present() {
    if (lost_)
        return D3DERR_DEVICELOST;
    WindowHandle window = presentWindow();
    if (!window || !window->isExposed())
        return S_OK; // nothing on the screen to show it in
    unsigned windowFramebuffer = 0;
    if (!context_->beginPresent(window, &windowFramebuffer))
        return D3DERR_DRIVERINTERNALERROR;
    // The window's framebuffer is measured in device pixels, so the logical size is scaled as in
    // createFramebuffer().
    const qreal ratio = window->devicePixelRatio();
    const int width = static_cast<int>(window->width() * ratio);
    const int height = static_cast<int>(window->height() * ratio);
    const int sourceWidth = static_cast<int>(parameters_.backBufferWidth);
    const int sourceHeight = static_cast<int>(parameters_.backBufferHeight);
    // Must come before the two bindings below, because resolving changes the read and draw
    // framebuffers itself.
    const unsigned picture = pictureFramebuffer();
    gl_->glBindFramebuffer(GL_READ_FRAMEBUFFER, picture);
    gl_->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, windowFramebuffer);
    gl_->glDisable(GL_SCISSOR_TEST);
    // Equal sizes are copied pixel for pixel; otherwise the picture is stretched to the window
    // with linear filtering.
    gl_->glBlitFramebuffer(0, 0, sourceWidth, sourceHeight, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                           width == sourceWidth && height == sourceHeight ? GL_NEAREST : GL_LINEAR);
    context_->endPresent(window);
    // Drawing goes into framebuffer_, whichever surface is current: staying on the window spares
    // two surface switches per frame.
    gl_->glBindFramebuffer(GL_FRAMEBUFFER, framebuffer_);
    return S_OK;
}

HRESULT GlDevice::getDeviceCaps(Caps* caps) {
    if (!caps)
        return D3DERR_INVALIDCALL;
    *caps = caps_;
    return S_OK;
}

// Hands out a new Surface on each call, built from the back buffer's description alone; the
// rendered pixels are not read here. The index is only checked against the count, and the type is
// ignored.
HRESULT GlDevice::getBackBuffer(std::uint32_t index, BackBufferType, Surface** surface) {
    if (!surface || index >= parameters_.backBufferCount)
        return D3DERR_INVALIDCALL;
    SurfaceDesc desc;
    desc.format = parameters_.backBufferFormat;
    desc.pool = D3DPOOL_DEFAULT;
    desc.usage = D3DUSAGE_RENDERTARGET;
    desc.width = parameters_.backBufferWidth;
    desc.height = parameters_.backBufferHeight;
    // A 640 by 480 picture comes to 1228800 bytes in a 32-bit format and 614400 in a 16-bit one.
    desc.size = desc.width * desc.height * (colorBufferFormat(desc.format) == GL_RGBA8 ? 4 : 2);
    *surface = new (std::nothrow) Surface(desc);
    return *surface ? S_OK : E_OUTOFMEMORY;
}

// Allocates only the bytes in memory; the OpenGL buffer follows at the first draw. The usage
// argument is ignored.
HRESULT GlDevice::createVertexBuffer(std::uint32_t length, std::uint32_t, std::uint32_t vertexFormat,
                                     Pool pool, VertexBuffer** buffer) {
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    if (length == 0)
        return D3DERR_INVALIDCALL;
    auto* created = new (std::nothrow) GlVertexBuffer(this, vertexFormat, pool);
    if (!created)
        return E_OUTOFMEMORY;
    if (!created->allocateBytes(length)) {
        // Unlinked first, so that the destructor does not report to the device a buffer that was
        // never entered in buffers_.
        created->device = nullptr;
        created->release();
        return E_OUTOFMEMORY;
    }
    // The set holds no reference: it lets the device reach its buffers when it is destroyed,
    // without keeping them alive.
    buffers_.insert(created);
    *buffer = created;
    return S_OK;
}

// Called from the buffer's destructor. A name of zero means the buffer was never drawn from, so
// there is no OpenGL object to delete.
void GlDevice::forgetBuffer(GlVertexBuffer* buffer) {
    buffers_.erase(buffer);
    if (buffer->name && makeCurrent())
        gl_->glDeleteBuffers(1, &buffer->name);
}

// Marks a state dirty only when it changes: the preview sets the same states for every batch.
HRESULT GlDevice::setRenderState(RenderState state, std::uint32_t value) {
    // Ties a render state to its field and to the flag that a change raises, so supporting another
    // plain state takes a field and a row.
    struct Entry {
        RenderState state;
        std::uint32_t States::*field;
        bool States::*dirty;
    };
    static constexpr Entry kEntries[] = {
        {D3DRS_ZENABLE, &States::zEnable, &States::rasterDirty},
        {D3DRS_ZWRITEENABLE, &States::zWriteEnable, &States::rasterDirty},
        {D3DRS_ZFUNC, &States::zFunc, &States::rasterDirty},
        {D3DRS_SRCBLEND, &States::srcBlend, &States::rasterDirty},
        {D3DRS_DESTBLEND, &States::destBlend, &States::rasterDirty},
        {D3DRS_CULLMODE, &States::cullMode, &States::rasterDirty},
        {D3DRS_DITHERENABLE, &States::ditherEnable, &States::rasterDirty},
        {D3DRS_ALPHABLENDENABLE, &States::alphaBlendEnable, &States::rasterDirty},
        {D3DRS_ALPHATESTENABLE, &States::alphaTestEnable, &States::shadingDirty},
        {D3DRS_ALPHAREF, &States::alphaRef, &States::shadingDirty},
        {D3DRS_ALPHAFUNC, &States::alphaFunc, &States::shadingDirty},
        {D3DRS_SPECULARENABLE, &States::specularEnable, &States::shadingDirty},
        {D3DRS_LIGHTING, &States::lighting, &States::shadingDirty},
    };
    if (state == D3DRS_AMBIENT)
        return S_OK; // with the default material there is nothing for ambient light to light
    // Masked before the comparison, so 0x180 and 0x80 count as the same value and the second does
    // not raise the flag.
    if (state == D3DRS_ALPHAREF)
        value &= 0xFF;
    for (const Entry& entry : kEntries)
        if (entry.state == state) {
            States& s = *states_;
            if (s.*entry.field != value) {
                s.*entry.field = value;
                s.*entry.dirty = true;
            }
            return S_OK;
        }
    // A state outside the table is refused, so a caller that checks results learns of it.
    return D3DERR_INVALIDCALL;
}

HRESULT GlDevice::setTransform(TransformState state, const Matrix4& matrix) {
    switch (state) {
    case D3DTS_WORLD:
        states_->world = matrix;
        break;
    case D3DTS_VIEW:
        states_->view = matrix;
        break;
    case D3DTS_PROJECTION:
        states_->projection = matrix;
        break;
    default:
        return D3DERR_INVALIDCALL;
    }
    // Raised without comparing matrices; the product is formed once, at the next draw, however
    // many of the three were set.
    states_->matrixDirty = true;
    return S_OK;
}

HRESULT GlDevice::setTextureStageState(std::uint32_t stage, TextureStageState state, std::uint32_t value) {
    // One texture stage is supported; a request for any other fails instead of being dropped
    // silently.
    if (stage != 0)
        return D3DERR_INVALIDCALL;
    std::uint32_t* field = nullptr;
    switch (state) {
    case D3DTSS_MINFILTER:
        field = &states_->minFilter;
        break;
    case D3DTSS_MAGFILTER:
        field = &states_->magFilter;
        break;
    case D3DTSS_MIPFILTER:
        field = &states_->mipFilter;
        break;
    default:
        return D3DERR_INVALIDCALL;
    }
    if (*field != value) {
        *field = value;
        // One flag serves the three filters, because applySamplerStates() sends them together.
        states_->samplerDirty = true;
    }
    return S_OK;
}

HRESULT GlDevice::setTexture(std::uint32_t stage, Texture* texture) {
    if (stage != 0)
        return D3DERR_INVALIDCALL;
    // Setting the bound texture again must not take a second reference, since only one is released
    // later.
    if (texture == states_->texture)
        return S_OK;
    if (texture)
        texture->addRef();
    if (states_->texture)
        states_->texture->release();
    states_->texture = texture;
    states_->shadingDirty = true;
    return S_OK;
}

HRESULT GlDevice::setStreamSource(std::uint32_t stream, VertexBuffer* buffer, std::uint32_t stride) {
    if (stream != 0)
        return D3DERR_INVALIDCALL;
    // Only a buffer made by this device will do, as its OpenGL name means nothing elsewhere. A
    // null buffer passes the check and unbinds the stream.
    auto* own = dynamic_cast<GlVertexBuffer*>(buffer);
    if (buffer && (!own || own->device != this))
        return D3DERR_INVALIDCALL;
    if (own == states_->stream && stride == states_->stride)
        return S_OK;
    // The new reference is taken before the old one is dropped: when only the stride changes both
    // are the same buffer, and if the device holds its last reference, the other order would
    // destroy it.
    if (own)
        own->addRef();
    if (states_->stream)
        states_->stream->release();
    states_->stream = own;
    states_->stride = stride;
    states_->layoutDirty = true;
    return S_OK;
}

HRESULT GlDevice::setVertexShader(std::uint32_t vertexFormat) {
    // Formats without a known layout are refused here, so the recorded one can be translated at
    // draw time.
    if (!gl::vertexLayout(vertexFormat))
        return D3DERR_INVALIDCALL;
    if (vertexFormat != states_->vertexFormat) {
        states_->vertexFormat = vertexFormat;
        states_->layoutDirty = true;
    }
    return S_OK;
}

bool GlDevice::uploadBuffer(GlVertexBuffer& buffer) {
    // The change count tells whether the bytes were altered since the last upload; an unchanged
    // buffer costs nothing further.
    if (buffer.uploadedChange == buffer.changeCount() && buffer.name)
        return true;
    if (!buffer.name) {
        gl_->glGenBuffers(1, &buffer.name);
        // Attributes remember the buffer they were set up with, so a new name means setting them
        // up again.
        states_->layoutDirty = true;
    }
    gl_->glBindBuffer(GL_ARRAY_BUFFER, buffer.name);
    // Replaces the whole content, even when only a few bytes have changed.
    gl_->glBufferData(GL_ARRAY_BUFFER, buffer.length(), buffer.data(), GL_STATIC_DRAW);
    buffer.uploadedChange = buffer.changeCount();
    return true;
}

// Expects a stream that uploadBuffer() has given a name and a format with a layout;
// drawPrimitive() sees to both, so neither is checked here.
void GlDevice::bindVertexLayout() {
    const States& s = *states_;
    const gl::VertexLayout layout = *gl::vertexLayout(s.vertexFormat);
    // glVertexAttribPointer takes the buffer bound at the time of the call, so this binding must
    // precede the attributes.
    gl_->glBindBuffer(GL_ARRAY_BUFFER, s.stream->name);
    // With a buffer bound, OpenGL reads the pointer argument as a byte offset into it, hence the
    // cast from a number.
    const auto offset = [](int bytes) {
        return reinterpret_cast<const void*>(static_cast<std::uintptr_t>(bytes));
    };
    const auto stride = static_cast<int>(s.stride);
    gl_->glEnableVertexAttribArray(GlPipeline::position);
    gl_->glVertexAttribPointer(GlPipeline::position, 3, GL_FLOAT, GL_FALSE, stride, offset(layout.position));
    // Colours are D3DCOLOR words, blue in the lowest byte: OpenGL reads them as BGRA.
    if (layout.diffuse >= 0) {
        gl_->glEnableVertexAttribArray(GlPipeline::diffuse);
        gl_->glVertexAttribPointer(GlPipeline::diffuse, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                   offset(layout.diffuse));
    } else {
        gl_->glDisableVertexAttribArray(GlPipeline::diffuse);
        // Vertices without a diffuse colour get opaque white as a constant value for the whole
        // draw.
        gl_->glVertexAttrib4f(GlPipeline::diffuse, 1, 1, 1, 1);
    }
    if (layout.specular >= 0) {
        gl_->glEnableVertexAttribArray(GlPipeline::specular);
        gl_->glVertexAttribPointer(GlPipeline::specular, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                   offset(layout.specular));
    } else {
        gl_->glDisableVertexAttribArray(GlPipeline::specular);
        // Black as the constant, so a missing specular colour adds nothing.
        gl_->glVertexAttrib4f(GlPipeline::specular, 0, 0, 0, 0);
    }
    if (layout.texCoord >= 0) {
        gl_->glEnableVertexAttribArray(GlPipeline::texCoord);
        gl_->glVertexAttribPointer(GlPipeline::texCoord, 2, GL_FLOAT, GL_FALSE, stride,
                                   offset(layout.texCoord));
    } else {
        gl_->glDisableVertexAttribArray(GlPipeline::texCoord);
        gl_->glVertexAttrib4f(GlPipeline::texCoord, 0, 0, 0, 1);
    }
}

void GlDevice::uploadTexture(Texture& texture, GlTexture& uploaded) {
    // A format that cannot be uploaded leaves the name at zero, which bindTexture() reports as no
    // texture.
    const std::optional<gl::TextureUpload> upload = gl::textureUpload(texture.format());
    if (!upload)
        return;
    if (!uploaded.name)
        gl_->glGenTextures(1, &uploaded.name);
    gl_->glBindTexture(GL_TEXTURE_2D, uploaded.name);
    // Rows are packed without padding. With OpenGL's default alignment of 4, a row of three 16-bit
    // pixels would be read as 8 bytes instead of 6.
    gl_->glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    for (std::uint32_t level = 0; level < texture.levelCount(); ++level) {
        const auto width = static_cast<int>(texture.levelWidth(level));
        const auto height = static_cast<int>(texture.levelHeight(level));
        const std::span<const std::uint8_t> bytes = texture.levelBytes(level);
        const auto target = static_cast<int>(level);
        // Three ways for a level: single pixels go up as stored, blocks go up as stored where the
        // driver takes S3TC, and otherwise they are decoded to RGBA first.
        if (!upload->compressed) {
            gl_->glTexImage2D(GL_TEXTURE_2D, target, static_cast<int>(upload->internalFormat), width, height,
                              0, upload->format, upload->type, bytes.data());
        } else if (info_.compressedTextures) {
            gl_->glCompressedTexImage2D(GL_TEXTURE_2D, target, upload->internalFormat, width, height, 0,
                                        static_cast<int>(bytes.size()), bytes.data());
        } else {
            const std::vector<std::uint8_t> decompressed =
                gl::decompressToRgba(texture.format(), static_cast<std::uint32_t>(width),
                                     static_cast<std::uint32_t>(height), bytes);
            if (decompressed.empty())
                continue;
            gl_->glTexImage2D(GL_TEXTURE_2D, target, GL_RGBA8, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                              decompressed.data());
        }
    }
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_BASE_LEVEL, 0);
    // Limits sampling to the levels that exist. Without it, OpenGL expects a chain down to 1 by 1
    // and treats a shorter one as incomplete. With three levels the last is 2.
    gl_->glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, static_cast<int>(texture.levelCount()) - 1);
    // Records which state of the texture was sent, so bindTexture() skips the upload until it
    // changes again.
    uploaded.changeCount = texture.changeCount();
}

// Binds stage 0's texture, uploading it when the device's copy is missing or stale.
bool GlDevice::bindTexture() {
    Texture* texture = states_->texture;
    // False is no error here: drawPrimitive() then draws with a shader variant that uses no
    // texture.
    if (!texture || !gl::textureUpload(texture->format()) || texture->levelCount() == 0)
        return false;
    auto [entry, added] = textures_.try_emplace(texture);
    // The map keeps its own reference, so a key cannot dangle or have its address taken over by
    // another texture while the entry exists.
    if (added)
        texture->addRef();
    if (entry->second.changeCount != texture->changeCount())
        uploadTexture(*texture, entry->second);
    gl_->glActiveTexture(GL_TEXTURE0);
    gl_->glBindTexture(GL_TEXTURE_2D, entry->second.name);
    return entry->second.name != 0;
}

// Drops the copies of textures that nobody but the map still holds. The context must be current,
// because OpenGL objects are deleted; endScene() makes sure of it.
void GlDevice::releaseUnusedTextures() {
    for (auto it = textures_.begin(); it != textures_.end();) {
        Texture* texture = it->first;
        // The count is not readable directly, so it is taken from addRef() and put back. For a
        // texture its owner has let go, addRef() returns 2 and holders is 1, the map's own.
        const unsigned long holders = texture->addRef() - 1;
        texture->release();
        if (holders == 1 && texture != states_->texture) {
            gl_->glDeleteTextures(1, &it->second.name);
            texture->release();
            // erase() returns the next entry; the iterator it was given is no longer valid.
            it = textures_.erase(it);
        } else {
            ++it;
        }
    }
}

// Builds each shader variant when it is first wanted and keeps it until the device ends; callers
// do not own the pointer. A failed build leaves the slot empty, so the next request tries again.
GlPipeline* GlDevice::pipeline(unsigned features) {
    std::unique_ptr<GlPipeline>& slot = pipelines_[features % GlPipeline::kVariants];
    if (!slot) {
        auto built = std::make_unique<GlPipeline>();
        if (!built->build(*gl_, features))
            return nullptr;
        slot = std::move(built);
    }
    return slot.get();
}

void GlDevice::applyRasterStates() {
    States& s = *states_;
    const gl::CullSetting cull = gl::cullSetting(s.cullMode);
    if (cull.enabled) {
        gl_->glEnable(GL_CULL_FACE);
        // Back faces are the ones culled in either mode; the choice between clockwise and
        // counter-clockwise is made through which winding counts as the front.
        gl_->glCullFace(GL_BACK);
        gl_->glFrontFace(cull.frontFace);
    } else {
        gl_->glDisable(GL_CULL_FACE);
    }
    if (s.zEnable)
        gl_->glEnable(GL_DEPTH_TEST);
    else
        gl_->glDisable(GL_DEPTH_TEST);
    // Has an effect only with the depth test enabled, since OpenGL writes no depth while it is
    // off.
    gl_->glDepthMask(s.zWriteEnable ? GL_TRUE : GL_FALSE);
    gl_->glDepthFunc(gl::compareFunction(s.zFunc));
    if (s.alphaBlendEnable)
        gl_->glEnable(GL_BLEND);
    else
        gl_->glDisable(GL_BLEND);
    const gl::BlendFactors blend = gl::blendFactors(s.srcBlend, s.destBlend);
    gl_->glBlendFunc(blend.source, blend.destination);
    if (s.ditherEnable)
        gl_->glEnable(GL_DITHER);
    else
        gl_->glDisable(GL_DITHER);
}

void GlDevice::applySamplerStates() {
    const States& s = *states_;
    // OpenGL combines the minification and mip filters in one setting, so both recorded values go
    // into it. The sampler serves whichever texture is bound, so changing the texture does not
    // make this stale.
    gl_->glSamplerParameteri(sampler_, GL_TEXTURE_MIN_FILTER,
                             static_cast<int>(gl::minificationFilter(s.minFilter, s.mipFilter)));
    gl_->glSamplerParameteri(sampler_, GL_TEXTURE_MAG_FILTER, static_cast<int>(gl::magnificationFilter(s.magFilter)));
}

// The shader variant for the states: texture (opaque or not), specular, lighting, alpha test.
unsigned GlDevice::pipelineFeatures(bool textured) const {
    const States& s = *states_;
    unsigned features = 0;
    // textured must come from bindTexture(): only then is the texture known to be set and its
    // format to have an upload, which are used here unchecked.
    if (textured)
        features |= GlPipeline::textured |
                    (gl::textureUpload(s.texture->format())->opaque ? unsigned{GlPipeline::opaqueTexture} : 0u);
    if (s.specularEnable)
        features |= GlPipeline::specularAdded;
    if (s.lighting)
        features |= GlPipeline::lit;
    if (s.alphaTestEnable)
        features |= GlPipeline::alphaTested;
    return features;
}

// Uniforms belong to their program: a change of program sets them all again.
bool GlDevice::usePipeline(unsigned features) {
    States& s = *states_;
    GlPipeline* wanted = pipeline(features);
    if (!wanted)
        return false;
    if (wanted != pipeline_) {
        gl_->glUseProgram(wanted->program);
        pipeline_ = wanted;
        s.matrixDirty = s.shadingDirty = true;
    }
    if (s.matrixDirty) {
        // World comes first because the matrices follow Direct3D's row-vector order; changing the
        // order would apply the projection before the camera.
        const Matrix4 combined = s.world * s.view * s.projection;
        gl_->glUniformMatrix4fv(pipeline_->worldViewProjection, 1, GL_FALSE, &combined.m[0][0]);
        // Clip space is 2 wide, so 1 / width is half a pixel: at 800 pixels, 0.00125 of 0.0025.
        // The value depends on the back buffer's size, and reset() gets it sent again by raising
        // matrixDirty.
        gl_->glUniform2f(pipeline_->pixelOffset, 1.0f / static_cast<float>(parameters_.backBufferWidth),
                         -1.0f / static_cast<float>(parameters_.backBufferHeight));
        s.matrixDirty = false;
    }
    // While the alpha test is off the flag stays raised, so the function and reference value are
    // sent by the first draw that tests alpha.
    if (s.shadingDirty && s.alphaTestEnable) {
        gl_->glUniform1i(pipeline_->alphaFunc, static_cast<int>(s.alphaFunc));
        gl_->glUniform1i(pipeline_->alphaRef, static_cast<int>(s.alphaRef));
        s.shadingDirty = false;
    }
    return true;
}

// Checks the call against the recorded state, then brings OpenGL up to date in a fixed order and
// draws. Invalid calls are refused before any OpenGL call is made.
HRESULT GlDevice::drawPrimitive(PrimitiveType type, std::uint32_t startVertex, std::uint32_t primitiveCount) {
    States& s = *states_;
    const std::optional<gl::VertexLayout> layout = gl::vertexLayout(s.vertexFormat);
    const std::uint64_t count = gl::vertexCount(type, primitiveCount);
    if (!inScene_ || !layout || !s.stream || s.stride < layout->size || primitiveCount == 0 || count == 0)
        return D3DERR_INVALIDCALL;
    // Every vertex read must lie inside the buffer.
    const std::uint64_t end = (std::uint64_t{startVertex} + count - 1) * s.stride + layout->size;
    // The last vertex needs only its layout, not a full stride: three vertices from 0 with a
    // stride of 32 and a layout of 24 bytes end at 2 * 32 + 24 = 88.
    if (end > s.stream->length() || count > 0x7FFFFFFF)
        return D3DERR_INVALIDCALL;
    // A valid draw on a lost device succeeds without drawing; the loss itself is reported by
    // testCooperativeLevel() and present().
    if (lost_)
        return S_OK;
    if (!makeCurrent())
        return D3DERR_DRIVERINTERNALERROR;

    // Goes before the layout, because giving the buffer its name raises layoutDirty.
    uploadBuffer(*s.stream);
    if (s.layoutDirty) {
        bindVertexLayout();
        s.layoutDirty = false;
    }
    if (s.rasterDirty) {
        applyRasterStates();
        s.rasterDirty = false;
    }
    // A bound texture is used only when the vertices have coordinates for it.
    const bool textured = layout->texCoord >= 0 && bindTexture();
    // An untextured draw leaves the flag raised, so the filters are sent when a texture is next
    // used.
    if (textured && s.samplerDirty) {
        applySamplerStates();
        s.samplerDirty = false;
    }
    if (!usePipeline(pipelineFeatures(textured)))
        return D3DERR_DRIVERINTERNALERROR;
    gl_->glDrawArrays(gl::primitiveMode(type), static_cast<int>(startVertex), static_cast<int>(count));
    return S_OK;
}

HRESULT GlDevice::clear(std::uint32_t count, const Rect* rects, std::uint32_t flags, std::uint32_t color,
                        float z, std::uint32_t stencil) {
    if (!makeCurrent())
        return D3DERR_DRIVERINTERNALERROR;
    unsigned mask = 0;
    if (flags & D3DCLEAR_TARGET) {
        mask |= GL_COLOR_BUFFER_BIT;
        // The colour word is ARGB, from alpha in the top byte to blue in the lowest, while OpenGL
        // wants red, green, blue, alpha.
        gl_->glClearColor(channel(color, 16), channel(color, 8), channel(color, 0), channel(color, 24));
    }
    if ((flags & D3DCLEAR_ZBUFFER) && depthBuffer_) {
        mask |= GL_DEPTH_BUFFER_BIT;
        gl_->glClearDepth(std::clamp(z, 0.0f, 1.0f));
        // glClear obeys the depth mask, so with depth writes off the buffer would keep its old
        // values.
        gl_->glDepthMask(GL_TRUE);
        states_->rasterDirty = true; // the depth mask returns to the state's value at the next draw
    }
    if ((flags & D3DCLEAR_STENCIL) && depthBuffer_) {
        mask |= GL_STENCIL_BUFFER_BIT;
        gl_->glClearStencil(static_cast<int>(stencil));
    }
    // Flags that name only buffers the device lacks are an error. If at least one is present, it
    // is cleared and the rest are ignored.
    if (mask == 0)
        return flags ? D3DERR_INVALIDCALL : S_OK;
    if (count == 0 || !rects) {
        // A scissor rectangle would limit glClear too, so it is switched off to reach the whole
        // target.
        gl_->glDisable(GL_SCISSOR_TEST);
        gl_->glClear(mask);
        return S_OK;
    }
    // Rectangles count from the top left; OpenGL's scissor from the bottom left.
    const auto height = static_cast<long>(parameters_.backBufferHeight);
    gl_->glEnable(GL_SCISSOR_TEST);
    for (std::uint32_t i = 0; i < count; ++i) {
        const Rect& r = rects[i];
        // Empty and inverted rectangles are skipped; glScissor rejects negative sizes and would
        // leave the previous rectangle in force.
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        // The bottom edge becomes the origin: in a picture 480 high, a rectangle from top 20 to
        // bottom 100 starts at y = 380 and is 80 high.
        gl_->glScissor(static_cast<int>(r.left), static_cast<int>(height - r.bottom),
                       static_cast<int>(r.right - r.left), static_cast<int>(r.bottom - r.top));
        gl_->glClear(mask);
    }
    // Draws do not set the scissor test themselves and would be cut to the last rectangle.
    gl_->glDisable(GL_SCISSOR_TEST);
    return S_OK;
}

HRESULT GlDevice::beginScene() {
    // Scenes do not nest; a second begin is refused and leaves the first one open.
    if (inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = true;
    return S_OK;
}

HRESULT GlDevice::endScene() {
    if (!inScene_)
        return D3DERR_INVALIDCALL;
    inScene_ = false;
    // The scene counts as ended even if the context cannot be made current; the flush and the
    // texture sweep then wait for a later scene.
    if (makeCurrent()) {
        gl_->glFlush();
        releaseUnusedTextures();
    }
    return S_OK;
}

QImage GlDevice::readBackBuffer() {
    const auto width = static_cast<int>(parameters_.backBufferWidth);
    const auto height = static_cast<int>(parameters_.backBufferHeight);
    // On a little-endian machine this format lies in memory as blue, green, red, alpha, the order
    // glReadPixels is asked for, so rows need no conversion.
    QImage image(width, height, QImage::Format_ARGB32);
    if (!makeCurrent())
        return {};
    gl_->glBindFramebuffer(GL_READ_FRAMEBUFFER, pictureFramebuffer());
    // Four bytes to a pixel keep each row a multiple of 4, which agrees with the row alignment of
    // QImage.
    gl_->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl_->glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, image.bits());
    // OpenGL's rows run bottom up.
    return image.mirrored();
}

// Waits until the driver has carried out all commands, whereas the flush in endScene() only sends
// them on.
void GlDevice::finish() {
    if (makeCurrent())
        gl_->glFinish();
}

} // namespace d3d
