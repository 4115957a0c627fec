/*
 * Builds the cube demo's window around a native preview surface and lets idle time drive the
 * rendering. The constructor wires the window, the host and the fullscreen window together but
 * leaves device creation to start(), which also installs the idle callback. From then on each idle
 * call draws one frame if the host is ready and the window is not minimized.
 */
#include "demo/cube_demo_window.h"

#include "platform/d3d/gl/gl_surface_format.h"

#include <QKeyEvent>

CubeDemoWindow::CubeDemoWindow() : preview_(new QWindow) {
    setWindowTitle("Cube");
    d3d::prepareRenderWindow(*preview_);
    QWidget* container = QWidget::createWindowContainer(preview_, this);
    container->setGeometry(10, 10, 480, 360);
    resize(500, 380);

    windows_.setMainWindow(this);
    CRenderHost::Platform platform;
    platform.createDirect3D = [] { return d3d::direct3DCreate8(d3d::D3D_SDK_VERSION); };
    platform.windows = &windows_;
    platform.timer = &frameTimer();
    host_ = std::make_unique<CubeHost>(*preview_, std::move(platform));
    fullscreen_ = std::make_unique<FullscreenWindow>(*host_, windows_);
    d3d::prepareRenderWindow(*fullscreen_);
    host_->setFullscreenWindow(*fullscreen_);

    // Keys go to whichever window has the focus: the preview, the fullscreen window or the frame.
    preview_->installEventFilter(this);
    fullscreen_->installEventFilter(this);
}

bool CubeDemoWindow::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            (key->modifiers() & Qt::AltModifier)) {
            host_->switchWindowMode();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void CubeDemoWindow::keyPressEvent(QKeyEvent* event) {
    // Key presses on the frame itself pass through no installed filter, so the filter is called by
    // hand; Alt+Enter then works here too.
    if (!eventFilter(this, event))
        QWidget::keyPressEvent(event);
}

CubeDemoWindow::~CubeDemoWindow() {
    // The idle callback uses host_, so it goes first.
    idle_.reset();
    host_->destroyEnvironment();
}

d3d::HRESULT CubeDemoWindow::start() {
    const d3d::HRESULT result = host_->create();
    // Set up even when create() failed; onIdle then draws nothing while ready() is false.
    idle_ = std::make_unique<IdleProcessing>(this, [this] { return onIdle(); });
    return result;
}

bool CubeDemoWindow::onIdle() {
    if (isMinimized())
        return false;
    if (host_->ready()) {
        host_->checkFullscreenDevice();
        host_->renderFrame();
        ++frames_;
    }
    return true;
}
