/*
 * Gives the device an OpenGL context on machines without a display server.
 * createHeadlessGlContext() tries two EGL displays in turn; for each, create() initialises the
 * display, makes a 3.3 core context, makes it current and loads the entry points, and a failure at
 * any step moves on to the next display. A context it returns is already current.
 */
#include "platform/d3d/gl/gl_context.h"

#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <cstring>

namespace d3d {
namespace {

// A context without any surface: the device draws into framebuffers of its own and has no window.
class EglContext : public GlContext {
public:
    ~EglContext() override {
        if (display_ == EGL_NO_DISPLAY)
            return;
        if (context_ != EGL_NO_CONTEXT) {
            // EGL only marks a context for deletion while it is current, so it is unbound first.
            if (eglGetCurrentContext() == context_)
                eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
            eglDestroyContext(display_, context_);
        }
        // The display is the process's, shared with every other user of it: left initialised.
    }

    bool create(EGLDisplay display) {
        display_ = display;
        EGLint major = 0, minor = 0;
        if (display_ == EGL_NO_DISPLAY || !eglInitialize(display_, &major, &minor)) {
            // Cleared so that the destructor leaves alone a display that never initialised.
            display_ = EGL_NO_DISPLAY;
            return false;
        }
        const char* extensions = eglQueryString(display_, EGL_EXTENSIONS);
        // makeCurrent() binds the context with no surface, which needs this extension. eglBindAPI
        // is needed because EGL otherwise creates OpenGL ES contexts.
        if (!extensions || !std::strstr(extensions, "EGL_KHR_surfaceless_context") ||
            !eglBindAPI(EGL_OPENGL_API))
            return false;
        const EGLint configAttributes[] = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
        EGLConfig config = nullptr;
        EGLint configs = 0;
        if (!eglChooseConfig(display_, configAttributes, &config, 1, &configs) || configs == 0)
            config = nullptr; // a context without a config, where the display allows it
        const EGLint contextAttributes[] = {EGL_CONTEXT_MAJOR_VERSION, 3, EGL_CONTEXT_MINOR_VERSION, 3,
                                            EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                            EGL_CONTEXT_OPENGL_CORE_PROFILE_BIT, EGL_NONE};
        context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, contextAttributes);
        if (context_ == EGL_NO_CONTEXT || !makeCurrent())
            return false;
        return functions_.load(
            [](const char* name, void*) { return reinterpret_cast<void*>(eglGetProcAddress(name)); }, nullptr);
    }

    // Compares first, so that repeated calls cost no context switch.
    bool makeCurrent() override {
        return eglGetCurrentContext() == context_ ||
               eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, context_) == EGL_TRUE;
    }
    void doneCurrent() override { eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT); }
    // A core profile lists its extensions one by one, not as a single string. The context must be
    // current.
    bool hasExtension(const char* name) const override {
        GLint count = 0;
        functions_.glGetIntegerv(GL_NUM_EXTENSIONS, &count);
        for (GLint i = 0; i < count; ++i) {
            const auto* extension =
                reinterpret_cast<const char*>(functions_.glGetStringi(GL_EXTENSIONS, static_cast<GLuint>(i)));
            if (extension && std::strcmp(extension, name) == 0)
                return true;
        }
        return false;
    }
    bool beginPresent(WindowHandle, unsigned*) override { return false; }
    void endPresent(WindowHandle) override {}

private:
    EGLDisplay display_ = EGL_NO_DISPLAY;
    EGLContext context_ = EGL_NO_CONTEXT;
};

EGLDisplay surfacelessDisplay() {
    // An extension function, so it is looked up at run time; the null check covers EGL libraries
    // without it.
    const auto getPlatformDisplay =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(eglGetProcAddress("eglGetPlatformDisplayEXT"));
    if (!getPlatformDisplay)
        return EGL_NO_DISPLAY;
    return getPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
}

EGLDisplay defaultDisplay() {
    return eglGetDisplay(EGL_DEFAULT_DISPLAY);
}

} // namespace

std::unique_ptr<GlContext> createHeadlessGlContext() {
    // Functions rather than displays, so the default display is opened only after the surfaceless
    // one has failed.
    for (EGLDisplay (*display)() : {surfacelessDisplay, defaultDisplay}) {
        auto context = std::make_unique<EglContext>();
        if (context->create(display()))
            return context;
    }
    return nullptr;
}

} // namespace d3d
