#pragma once
#include "editor/render/render_host.h"

#include <QWindow>

// A render host that draws a turning textured cube, switching render windows as the form does.
class CubeHost : public CRenderHost {
public:
    CubeHost(QWindow& preview, Platform platform);
    // The fullscreen window is made for the host, so it comes after it.
    void setFullscreenWindow(QWindow& fullscreen);

    void onWindowModeChanged() override;
    d3d::HRESULT onDeviceCreated() override;
    d3d::HRESULT onDeviceRestored() override;
    d3d::HRESULT onAdvanceFrame() override;
    d3d::HRESULT onDrawScene() override;
    d3d::HRESULT onDeviceReleased() override;

    // The lost-device check of fullscreen mode, run before every frame.
    void checkFullscreenDevice();
    float angle() const { return angle_; }

private:
    QWindow& preview_;
    QWindow* fullscreen_ = nullptr;
    d3d::VertexBuffer* cube_ = nullptr;
    d3d::Texture* texture_ = nullptr;
    float angle_ = 0.6f;
};
