#include "platform/d3d/gl/gl_surface_format.h"

#include <QWindow>

namespace d3d {

QSurfaceFormat glSurfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setVersion(3, 3);
    format.setProfile(QSurfaceFormat::CoreProfile);
    format.setRedBufferSize(8);
    format.setGreenBufferSize(8);
    format.setBlueBufferSize(8);
    format.setDepthBufferSize(0); // the device draws into its own framebuffer
    format.setSwapBehavior(QSurfaceFormat::DoubleBuffer);
    format.setSwapInterval(1); // frames follow the display's refresh
    return format;
}

void prepareRenderWindow(QWindow& window) {
    window.setSurfaceType(QSurface::OpenGLSurface);
    window.setFormat(glSurfaceFormat());
}

} // namespace d3d
