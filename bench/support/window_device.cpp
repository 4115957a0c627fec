/*
 * Sets up the Qt application and a hardware preview device on its own window. The application must
 * exist before a WindowDevice is made, because Qt windows depend on it.
 */
#include "bench/support/window_device.h"

#include "platform/d3d/gl/gl_surface_format.h"

// QGuiApplication keeps references to argc and argv, so they are static and constructed before it.
QGuiApplication& benchApplication() {
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    static QGuiApplication app(argc, argv);
    return app;
}

WindowDevice::WindowDevice(int width, int height) {
    d3d::prepareRenderWindow(window_);
    window_.resize(width, height);
    direct3D_ = d3d::direct3DCreate8(d3d::D3D_SDK_VERSION);
    d3d::PresentParameters parameters;
    parameters.windowed = true;
    parameters.backBufferWidth = static_cast<std::uint32_t>(width);
    parameters.backBufferHeight = static_cast<std::uint32_t>(height);
    parameters.backBufferFormat = d3d::D3DFMT_X8R8G8B8;
    parameters.deviceWindow = &window_;
    parameters.enableAutoDepthStencil = true;
    parameters.autoDepthStencilFormat = d3d::D3DFMT_D16;
    d3d::Device* device = nullptr;
    // On failure device_ stays null, which callers see through device().
    if (direct3D_ && d3d::succeeded(direct3D_->createDevice(0, d3d::D3DDEVTYPE_HAL, &window_,
                                                            d3d::D3DCREATE_HARDWARE_VERTEXPROCESSING,
                                                            &parameters, &device)))
        device_ = static_cast<d3d::GlDevice*>(device);
}

// The device goes before the Direct3D object that made it, and both before window_, which is
// destroyed after this body.
WindowDevice::~WindowDevice() {
    if (device_)
        device_->release();
    if (direct3D_)
        direct3D_->release();
}
