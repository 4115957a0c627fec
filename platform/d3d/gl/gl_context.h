#pragma once
#include "platform/d3d/display.h"
#include "platform/d3d/gl/gl_functions.h"

#include <memory>

class QScreen;

namespace d3d {

// An OpenGL 3.3 core context with a surface of its own to draw offscreen, and its entry points.
class GlContext {
public:
    virtual ~GlContext() = default;

    // Current on its own surface, or still on the window it last presented into.
    virtual bool makeCurrent() = 0;
    virtual void doneCurrent() = 0;
    virtual bool hasExtension(const char* name) const = 0;
    // Current on the window for showing a picture; framebuffer receives the window's framebuffer.
    // False where there is no window to show in.
    virtual bool beginPresent(WindowHandle window, unsigned* framebuffer) = 0;
    virtual void endPresent(WindowHandle window) = 0;

    const GlFunctions& functions() const { return functions_; }

protected:
    GlFunctions functions_;
};

// Through Qt, for the screen's windows; none without a 3.3 core context.
std::unique_ptr<GlContext> createQtGlContext(QScreen* screen);
// Without any display server: EGL on Mesa's surfaceless platform, else on the default display
// without a surface; none when neither gives a 3.3 core context.
std::unique_ptr<GlContext> createHeadlessGlContext();

} // namespace d3d
