#include "editor/app_form.h"

#include "editor/about_dlg.h"
#include "editor/dialog_resources.h"
#include "editor/help_dlg.h"
#include "editor/resource_ids.h"
#include "platform/d3d/gl_surface_format.h"
#include "platform/ui/file_dialog.h"
#include "platform/win/codepage.h"
#include "platform/win/native_path.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QWindow>

using namespace d3d;

namespace {

CRenderHost::Platform formPlatform(RenderWindows& windows, DeviceChooser& chooser) {
    CRenderHost::Platform platform;
    platform.createDirect3D = [] { return direct3DCreate8(D3D_SDK_VERSION); };
    platform.windows = &windows;
    platform.chooser = &chooser;
    platform.timer = &frameTimer();
    return platform;
}

constexpr std::uint32_t kClearColour = 0x0000AAFF;

} // namespace

// The host is a base and comes first; it only keeps the addresses of the members it is given.
CAppForm::CAppForm(QWidget* parent)
    : QWidget(parent), CRenderHost(formPlatform(windows_, deviceChooser_)), preview_(new QWindow) {
    controls_ = ui::buildDialog(*this, FormTemplate());

    // The preview takes no input of its own: clicks and keys go to the form, as over a static control.
    auto* area = controls_.get<QFrame>(IDC_PREVIEW);
    d3d::prepareRenderWindow(*preview_);
    preview_->setFlag(Qt::WindowTransparentForInput);
    QWidget* container = QWidget::createWindowContainer(preview_, area);
    container->setFocusPolicy(Qt::NoFocus);
    container->setGeometry(area->contentsRect());

    // Before the first open the list is empty but enabled.
    model_.textureCombo.enabled = true;
    model_.findTextureEnabled = true;
    model_.messageOwner = this;
    model_.updateControls = [this] { UpdateData(false); };
    model_.rebuildPreview = [this] { rebuildPreview(); };
    connectControls();
}

CAppForm::~CAppForm() {
    destroyEnvironment();
}

void CAppForm::connectControls() {
    const auto onClick = [this](int id, void (CAppForm::*handler)()) {
        connect(controls_.get<QAbstractButton>(id), &QAbstractButton::clicked, this, [this, handler] {
            (this->*handler)();
        });
    };
    onClick(IDC_CHOOSE_PICTURE, &CAppForm::choosePicture);
    onClick(IDC_RESET_PICTURE, &CAppForm::resetPicture);
    onClick(IDC_ROTATE, &CAppForm::onRotateMode);
    onClick(IDC_REFRESH, &CAppForm::rebuildPreview);
    onClick(IDC_INSTALL, &CAppForm::installTextures);
    onClick(IDC_FIND_TEXTURE, &CAppForm::onFindTexture);
    connect(controls_.get<QComboBox>(IDC_TEXTURE_COMBO), &QComboBox::activated, this,
            &CAppForm::onTextureSelected);
}

void CAppForm::OnInitialUpdate(const std::optional<std::string>& firstArgument) {
    QWindow* top = window()->windowHandle();
    windows_.setMainWindow(window());
    fullscreen_ = std::make_unique<FullscreenWindow>(*this, windows_, top);
    d3d::prepareRenderWindow(*fullscreen_);
    setRenderWindow(preview_);
    setFocusWindow(fullscreen_.get());
    CRenderHost::create();
    if (firstArgument) {
        model_.openedPath = *firstArgument;
        openModel();
    }
}

bool CAppForm::onCommand(int command) {
    switch (command) {
    case ID_FILE_OPEN:
        onFileOpen();
        return true;
    case ID_APP_ABOUT:
        onAppAbout();
        return true;
    case ID_SHOW_HELP:
        onShowHelp();
        return true;
    case ID_TOGGLE_FULLSCREEN:
        switchWindowMode();
        return true;
    default:
        return false;
    }
}

void CAppForm::UpdateData(bool saveAndValidate) {
    auto* combo = controls_.get<QComboBox>(IDC_TEXTURE_COMBO);
    auto* rotate = controls_.get<QAbstractButton>(IDC_ROTATE);
    auto* find = controls_.get<QAbstractButton>(IDC_FIND_TEXTURE);
    if (saveAndValidate) {
        // The picture name's edit is read-only: only the check boxes come back.
        rotateMode_ = rotate->isChecked();
        findTexture_ = find->isChecked();
        return;
    }
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const std::string& item : model_.textureCombo.items())
        combo->addItem(QString::fromStdString(win::toUtf8(item)));
    combo->setCurrentIndex(model_.textureCombo.current());
    combo->setEnabled(model_.textureCombo.enabled);
    controls_.get<QLineEdit>(IDC_PICTURE_NAME)->setText(QString::fromStdString(win::toUtf8(model_.pictureName)));
    controls_.get<QLineEdit>(IDC_HINT)->setText(QString::fromStdString(model_.hintText));
    rotate->setChecked(rotateMode_);
    find->setChecked(findTexture_);
    find->setEnabled(model_.findTextureEnabled);
}

void CAppForm::openModel() {
    model_.openModel();
    window()->setWindowTitle(QString::fromStdString(win::toUtf8(model_.caption)));
}

void CAppForm::onFileOpen() {
    fileDialogOpen_ = true;
    const std::optional<std::string> chosen =
        ui::fileOpenDialog(nullptr, "Body", win::toUtf8(win::toNative(model_.openedPath)),
                           "Lackora-Modelle (*.Body)|*.body|Modelle (*.gsb)|*.gsb|Alle Dateien|*.*|");
    if (chosen && !chosen->empty()) {
        model_.openedPath = win::fromNative(*chosen);
        openModel();
    }
    fileDialogOpen_ = false;
}

void CAppForm::onAppAbout() {
    CAboutDlg about(window());
    about.exec();
}

void CAppForm::onShowHelp() {
    CHelpDlg help(window());
    help.helpText = HelpText();
    help.exec();
}

void CAppForm::onTextureSelected(int index) {
    model_.textureCombo.setCurrent(index);
    model_.selectTexture();
    rebuildPreview();
}

void CAppForm::onRotateMode() {
    UpdateData(true);
}

void CAppForm::onFindTexture() {
    UpdateData(true);
    rebuildPreview();
}

// The picture choice, its reset and the install are not built yet; their buttons are routed here.
void CAppForm::choosePicture() {}
void CAppForm::resetPicture() {}
void CAppForm::installTextures() {}

// Until the model's meshes are drawn, a rebuild only asks for the next frame to draw the scene.
void CAppForm::rebuildPreview() {
    redrawNeeded_ = true;
}

void CAppForm::checkFullscreenDevice() {
    if (!windowed() && device() && failed(device()->testCooperativeLevel()))
        fallBackToWindowed();
}

void CAppForm::onWindowModeChanged() {
    if (!fullscreen_)
        return;
    if (windowed()) {
        fullscreen_->hide();
        setRenderWindow(preview_);
    } else {
        if (fullscreen_->windowStates() & Qt::WindowMinimized)
            fullscreen_->setWindowStates(Qt::WindowNoState);
        fullscreen_->showFullScreen();
        setRenderWindow(fullscreen_.get());
    }
}

HRESULT CAppForm::onStartup() {
    fileDialogOpen_ = false;
    return S_OK;
}

// A new or reset back buffer holds no picture yet, so the scene is drawn again.
HRESULT CAppForm::onDeviceRestored() {
    redrawNeeded_ = true;
    return S_OK;
}

HRESULT CAppForm::onDrawScene() {
    if (!redrawNeeded_)
        return S_OK;
    device()->clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kClearColour, 1.0f, 0);
    if (succeeded(device()->beginScene()))
        device()->endScene();
    redrawNeeded_ = false;
    return S_OK;
}

void CAppForm::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    if (ready()) {
        checkFullscreenDevice();
        renderFrame();
    }
}
