#pragma once
#include "platform/d3d/direct3d.h"
#include "platform/d3d/gl/gl_device.h"

#include <QGuiApplication>
#include <QWindow>

// The Qt application the OpenGL benchmarks run in (under a display: xvfb-run).
QGuiApplication& benchApplication();

// A windowed preview device of the given back-buffer size with a 16-bit depth buffer, on a window
// of its own that is never shown, as the form makes it.
class WindowDevice {
public:
    WindowDevice(int width, int height);
    ~WindowDevice();
    WindowDevice(const WindowDevice&) = delete;
    WindowDevice& operator=(const WindowDevice&) = delete;

    d3d::GlDevice* device() const { return device_; } // none when it could not be made

private:
    QWindow window_;
    d3d::Direct3D* direct3D_ = nullptr;
    d3d::GlDevice* device_ = nullptr;
};
