/*
 * Runs an OpenGL context on Qt: an offscreen surface lets it be current without a window,
 * beginPresent moves it onto a window, and endPresent swaps that window's buffers. The factory
 * returns it only once create has made it current and loaded its functions; any failure gives
 * null.
 */
#include "platform/d3d/gl/gl_context.h"

#include "platform/d3d/gl/gl_surface_format.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QScreen>
#include <QWindow>

namespace d3d {
namespace {

class QtGlContext : public GlContext {
public:
    explicit QtGlContext(QScreen* screen) : surface_(screen) {}

    bool create(QScreen* screen) {
        const QSurfaceFormat format = glSurfaceFormat();
        surface_.setFormat(format);
        surface_.create();
        if (!surface_.isValid())
            return false;
        context_.setFormat(format);
        if (screen)
            context_.setScreen(screen);
        // Qt may deliver another version than the one requested, so the actual one is checked;
        // pairs compare the major number first, so 3.2 fails and 4.1 passes.
        if (!context_.create() || context_.format().version() < qMakePair(3, 3) ||
            !context_.makeCurrent(&surface_))
            return false;
        return functions_.load(
            [](const char* name, void* context) {
                return reinterpret_cast<void*>(static_cast<QOpenGLContext*>(context)->getProcAddress(name));
            },
            &context_);
    }

    bool makeCurrent() override {
        // Also current on the window it last presented into: the device draws into framebuffers
        // of its own whichever surface is current.
        if (QOpenGLContext::currentContext() == &context_ && context_.surface())
            return true;
        return context_.makeCurrent(&surface_);
    }
    void doneCurrent() override { context_.doneCurrent(); }
    bool hasExtension(const char* name) const override { return context_.hasExtension(name); }
    // The default framebuffer belongs to the current surface, so it is read after the switch; on
    // failure the output stays untouched.
    bool beginPresent(WindowHandle window, unsigned* framebuffer) override {
        if (!context_.makeCurrent(window))
            return false;
        *framebuffer = context_.defaultFramebufferObject();
        return true;
    }
    void endPresent(WindowHandle window) override { context_.swapBuffers(window); }

private:
    // Declared before the context, so it is destroyed after it.
    QOffscreenSurface surface_;
    QOpenGLContext context_;
};

} // namespace

std::unique_ptr<GlContext> createQtGlContext(QScreen* screen) {
    auto context = std::make_unique<QtGlContext>(screen);
    if (!context->create(screen))
        return nullptr;
    return context;
}

} // namespace d3d
