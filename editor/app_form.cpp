/*
 * Joins the editor's form to the render host: the form is itself the host, and its device
 * callbacks hand the work to scene_. User actions change model_, which asks for fresh controls and
 * a new preview through the callbacks set in the constructor. rebuildPreview then renews the
 * scene, the list of watched files and the status line together. In the compressed view the
 * texture cache asks the form for converted pictures, and finished conversions come back through
 * showConversions. Frames are drawn on demand, with scene_.redrawNeeded marking that the last one
 * is out of date.
 */
#include "editor/app_form.h"

#include "editor/about_dlg.h"
#include "editor/dialog_resources.h"
#include "editor/help_dlg.h"
#include "editor/picture_choice.h"
#include "editor/preview_picture.h"
#include "editor/resource_ids.h"
#include "editor/texture_install.h"
#include "editor/render/texture_cache.h"
#include "editor/texture_conversion.h"
#include "platform/d3d/format_info.h"
#include "platform/d3dx/dds_file.h"
#include "platform/d3dx/image_info.h"
#include "platform/d3d/gl/gl_device.h"
#include "platform/d3dx/texture_creation.h"
#include "platform/d3d/gl/gl_surface_format.h"
#include "platform/ui/file_dialog.h"
#include "platform/ui/message_box.h"
#include "platform/win/codepage.h"
#include "platform/win/file_system.h"
#include "platform/win/native_path.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QStatusBar>
#include <QMouseEvent>
#include <QWindow>

#include <cmath>
#include <cstdio>
#include <filesystem>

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

// Positions as the window messages carry them: 16 bits each, read unsigned.
int messageCoordinate(qreal value) {
    // A position left of the form, at -1, becomes 65535 and not a negative number; 3.7 becomes 3.
    return static_cast<int>(value) & 0xFFFF;
}

// Whether a file the preview shows reads completely. A PNG's chunk checksums and a DDS file's level
// sizes prove that without decoding; other pictures are decoded (top level only).
bool canLoadPicture(const std::string& nativePath) {
    const std::string path = win::fromNative(nativePath);
    const std::optional<win::Bytes> file = win::readFile(path);
    if (!file)
        return false;
    const std::optional<d3dx::ImageFileFormat> kind = d3dx::detectFileFormat(*file);
    // An undetected format leaves kind empty, which equals neither constant, so such a file goes
    // on to the decoding below.
    if (kind == d3dx::D3DXIFF_PNG)
        return d3dx::readImageInfo(*file).has_value();
    if (kind == d3dx::D3DXIFF_DDS)
        return d3dx::readDds(*file).has_value();
    // Made only to see whether decoding succeeds: it lives in the scratch pool, needs no device
    // and is released at once.
    d3d::Texture* texture = nullptr;
    if (d3d::failed(d3dx::createTextureFromFileInMemoryEx(nullptr, *file, 0, 0, 1, 0, d3d::D3DFMT_UNKNOWN,
                                                          d3d::D3DPOOL_SCRATCH, d3dx::D3DX_DEFAULT,
                                                          d3dx::D3DX_DEFAULT, 0, nullptr, nullptr, &texture)))
        return false;
    texture->release();
    return true;
}

unsigned messageButtons(Qt::MouseButtons buttons) {
    // Other buttons are dropped: left and middle held together give just kLeftButton.
    return (buttons & Qt::LeftButton ? kLeftButton : 0u) | (buttons & Qt::RightButton ? kRightButton : 0u);
}

} // namespace

// The host is a base and comes first; it only keeps the addresses of the members it is given.
CAppForm::CAppForm(QWidget* parent)
    : QWidget(parent), CRenderHost(formPlatform(windows_, deviceChooser_)), preview_(new QWindow),
      watcher_(canLoadPicture, [this] { rebuildPreview(); }, {}), compressed_([this] {
          // With the compressed view off the preview shows no converted pictures, so a finished
          // conversion changes nothing on screen.
          if (compressedView_)
              showConversions();
      }) {
    controls_ = ui::buildDialog(*this, FormTemplate());

    // The preview takes no input of its own: clicks and keys go to the form, as over a static control.
    auto* area = controls_.get<QFrame>(IDC_PREVIEW);
    d3d::prepareRenderWindow(*preview_);
    preview_->setFlag(Qt::WindowTransparentForInput);
    QWidget* container = QWidget::createWindowContainer(preview_, area);
    container->setFocusPolicy(Qt::NoFocus);
    container->setGeometry(area->contentsRect());
    // Neither the read-only fields (text) nor the preview's container (which hands drops to the
    // window it holds) take drops, so a file dropped on them reaches the frame.
    container->setAcceptDrops(false);
    for (QLineEdit* field : findChildren<QLineEdit*>())
        field->setAcceptDrops(false);

    // Before the first open the list is empty but enabled.
    model_.textureCombo.enabled = true;
    model_.findTextureEnabled = true;
    model_.messageOwner = this;
    // openModel relies on these two callbacks: it sets the window title itself but refreshes
    // neither the controls nor the preview.
    model_.updateControls = [this] { UpdateData(false); };
    model_.rebuildPreview = [this] { rebuildPreview(); };
    connectControls();
}

// The texture cache outlives the form: it must not keep asking a form that is gone.
CAppForm::~CAppForm() {
    if (compressedView_)
        textureCache().setSubstitute(nullptr);
    // Called here because the members the host points at are destroyed before the host base is. A
    // virtual call from the host's own destructor would also no longer reach the overrides in this
    // class.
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
    // activated reports choices by the user, not changes made by code, so filling the list in
    // UpdateData selects no texture. Picking the current entry again does run the handler.
    connect(controls_.get<QComboBox>(IDC_TEXTURE_COMBO), &QComboBox::activated, this,
            &CAppForm::onTextureSelected);
}

// Must run once the form sits in its frame: before that window() is not the frame, and
// windowHandle() is null until the frame has a native window.
void CAppForm::OnInitialUpdate(const std::optional<std::string>& firstArgument) {
    QWindow* top = window()->windowHandle();
    windows_.setMainWindow(window());
    fullscreen_ = std::make_unique<FullscreenWindow>(*this, windows_, top);
    d3d::prepareRenderWindow(*fullscreen_);
    setRenderWindow(preview_);
    setFocusWindow(fullscreen_.get());
    // The render and focus windows are set before this call. A model from the command line is
    // opened after it, because rebuilding the preview passes device() on to the scene.
    CRenderHost::create();
    if (firstArgument) {
        model_.openedPath = *firstArgument;
        openModel();
    }
}

// False tells the caller that the command was not handled here. The switches for automatic refresh
// and the compressed view carry a state and go through setOption instead.
bool CAppForm::onCommand(int command) {
    switch (command) {
    case ID_FILE_OPEN:
        onFileOpen();
        return true;
    case ID_SAVE_PREVIEW:
        savePreview();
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

// Moves data one way per call: true reads the two check boxes into rotateMode_ and findTexture_,
// false writes the model and both flags to the controls. A caller that reacts to a click must read
// first, or the old flags would overwrite the new check marks.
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
    // Refilling the list changes its current index along the way; blocked signals keep those steps
    // from any listener until the function returns.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const std::string& item : model_.textureCombo.items())
        combo->addItem(QString::fromStdString(win::toUtf8(item)));
    combo->setCurrentIndex(model_.textureCombo.current());
    combo->setEnabled(model_.textureCombo.enabled);
    controls_.get<QLineEdit>(IDC_PICTURE_NAME)->setText(QString::fromStdString(win::toUtf8(model_.pictureName)));
    // The hint is taken as UTF-8 as it stands, while the item and picture names are converted
    // first.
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
    // The dialog works with native paths in UTF-8 and the model with Windows-style ones, so the
    // name is converted on the way in and again on the way out.
    const std::string initialName = model_.openedPath.empty() ? "" : win::toUtf8(win::toNative(model_.openedPath));
    const std::optional<std::string> chosen = ui::fileOpenDialog(
        nullptr, "Body", initialName, "Lackora-Modelle (*.Body)|*.body|Modelle (*.gsb)|*.gsb|Alle Dateien|*.*|");
    if (chosen && !chosen->empty()) {
        model_.openedPath = win::fromNative(*chosen);
        openModel();
    }
    // Cleared only after openModel, so mouse moves that arrive during loading still count as made
    // with a dialog open.
    fileDialogOpen_ = false;
}

// The picture the preview shows, at the back buffer's size: the preview's device pixels.
void CAppForm::savePreview() {
    // The picture can be read back from a GlDevice only. With no device, or another kind, the cast
    // gives null and the dialog does not even open.
    auto* glDevice = dynamic_cast<d3d::GlDevice*>(device());
    if (!glDevice)
        return;
    fileDialogOpen_ = true;
    const std::optional<std::string> chosen = ui::fileSaveDialog(nullptr, "png", "", "PNG-Bilder (*.png)|*.png|");
    fileDialogOpen_ = false;
    if (!chosen || chosen->empty())
        return;
    // Changes not yet drawn are brought into the back buffer first; otherwise the file would show
    // the previous frame.
    if (scene_.redrawNeeded)
        renderFrame();
    if (!writePreviewPng(glDevice->readBackBuffer(), win::fromNative(*chosen)))
        ui::messageBox(this, "Die Vorschau konnte nicht gespeichert werden!", "Lackora", ui::MB_ICONHAND | ui::MB_OK);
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
    // Needs no rebuild: the flag takes effect at the next mouse move, whereas findTexture_ is an
    // input of the scene's rebuild.
    UpdateData(true);
}

void CAppForm::onFindTexture() {
    UpdateData(true);
    rebuildPreview();
}

void CAppForm::choosePicture() {
    // A negative index means that no texture is selected; the cast below would turn -1 into a huge
    // position.
    if (model_.selectedTexture < 0)
        return;
    const auto index = static_cast<std::size_t>(model_.selectedTexture);
    const std::optional<std::string>& file = model_.textures[index].file;
    fileDialogOpen_ = true;
    const std::optional<std::string> chosen =
        ui::fileOpenDialog(nullptr, "bmp", file ? win::toUtf8(win::toNative(*file)) : std::string(),
                           "Alle unterstützen Grafikdateien|*.bmp;*.png;*.jpg;*.tga|");
    // The chain stops at a cancelled dialog, before takePicture can touch the model. The controls
    // are refreshed only when the picture was taken.
    const bool taken = chosen && !chosen->empty() && takePicture(model_, index, win::fromNative(*chosen));
    fileDialogOpen_ = false;
    if (taken)
        UpdateData(false);
}

void CAppForm::openDroppedModel(const std::string& path) {
    model_.openedPath = win::fromNative(path);
    openModel();
}

void CAppForm::chooseDroppedPicture(const std::string& path) {
    if (model_.selectedTexture >= 0 && takePicture(model_, static_cast<std::size_t>(model_.selectedTexture), win::fromNative(path)))
        UpdateData(false);
}

void CAppForm::resetPicture() {
    if (model_.selectedTexture < 0)
        return;
    removePicture(model_, static_cast<std::size_t>(model_.selectedTexture));
    UpdateData(false);
}

void CAppForm::installTextures() {
    // The installer starts only after the conversion has reported success.
    if (convertChosenPictures(model_, device()))
        startInstaller();
}

void CAppForm::rebuildPreview() {
    // The order matters: the rebuild loads the textures, and watchShownFiles then reads from the
    // cache which files those were.
    scene_.rebuild(model_.meshes, model_.textures, model_.selectedTexture, findTexture_, device(),
                   model_.modelDirectory);
    watchShownFiles();
    showStatus();
}

// The pictures and DDS files the preview loaded (or tried to), as the texture cache names them.
void CAppForm::watchShownFiles() {
    std::vector<std::string> files;
    // Made absolute now, so that a later change of the current directory does not redirect the
    // watch.
    for (const std::string& name : textureCache().fileNames())
        files.push_back(std::filesystem::absolute(win::toNative(name)).string());
    watcher_.watch(files);
}

void CAppForm::setOption(int command, bool on) {
    if (command == ID_AUTO_REFRESH)
        watcher_.setEnabled(on);
    else if (command == ID_COMPRESSED_VIEW)
        showCompressed(on);
}

// Chosen pictures are shown as the install would write them, once converted; the status line
// below the form names the selected texture's format and its distance from the picture.
void CAppForm::showCompressed(bool on) {
    // Set before the rebuild at the end, whose showStatus reads it to choose between the text and
    // an empty line.
    compressedView_ = on;
    if (on)
        textureCache().setSubstitute([this](const TextureEntry& shown) { return compressedPicture(shown); },
                                     [this](const TextureEntry& shown, d3d::Texture& texture) {
                                         givePainted(shown, texture);
                                     });
    else
        textureCache().setSubstitute(nullptr);
    // Under a top-level window that is not a QMainWindow the cast gives null; status_ is then not
    // created here and showStatus has nothing to fill.
    if (auto* frame = qobject_cast<QMainWindow*>(window())) {
        // Made on first use and kept afterwards; the status bar takes ownership, and later calls
        // only show or hide the bar.
        if (!status_) {
            status_ = new QLabel;
            frame->statusBar()->addWidget(status_, 1);
            frame->statusBar()->setSizeGripEnabled(false); // the window keeps its size
        }
        frame->statusBar()->setVisible(on);
    }
    rebuildPreview();
}

d3d::Format CAppForm::installFormat(const TextureEntry& chosen) const {
    return textureFormatFromText(installFormatText(model_.bodyFile, chosen.id));
}

const std::vector<std::uint8_t>* CAppForm::compressedPicture(const TextureEntry& shown) {
    // Null covers three cases: the texture shows no chosen picture, its conversion is still
    // running, or it failed and left dds empty. Otherwise the result points into the entry held by
    // compressed_, so it must not be kept longer than that entry.
    const TextureEntry* chosen = chosenPictureOf(model_, shown);
    if (!chosen)
        return nullptr;
    const CompressedPicture* picture = compressed_.find(*chosen, installFormat(*chosen));
    return picture && !picture->dds.empty() ? &picture->dds : nullptr;
}

// The picture as painted, shown while its conversion runs, is the one the conversion compares with.
void CAppForm::givePainted(const TextureEntry& shown, d3d::Texture& texture) {
    if (const TextureEntry* chosen = chosenPictureOf(model_, shown))
        compressed_.givePainted(*chosen, installFormat(*chosen), texture);
}

// A finished conversion replaces the picture it was made of in the batches showing it, and that
// frame is drawn at once instead of at the next idle call.
void CAppForm::showConversions() {
    // If the finished pictures cannot be put in place, a full rebuild takes over. It updates the
    // status line itself, hence the early return.
    if (!scene_.takeSubstitutes(device())) {
        rebuildPreview();
        return;
    }
    showStatus();
    if (scene_.redrawNeeded)
        drawFrame();
}

std::string CAppForm::statusText() {
    if (model_.selectedTexture < 0)
        return {};
    const TextureEntry& entry = model_.textures[static_cast<std::size_t>(model_.selectedTexture)];
    char text[160];
    // With no picture to install, the line describes the DDS file in the model's directory. An
    // unreadable file and a format without a formatInfo entry both leave format null and give the
    // same text.
    if (!installsPicture(entry)) {
        d3dx::ImageInfo info;
        const bool read = d3d::succeeded(d3dx::getImageInfoFromFile(ddsFileName(model_.modelDirectory, entry.id), &info));
        const d3d::FormatInfo* format = read ? d3d::formatInfo(info.format) : nullptr;
        if (format)
            std::snprintf(text, sizeof text, "Textur %d: %.*s, DDS-Datei", static_cast<int>(entry.id),
                          static_cast<int>(format->name.size()), format->name.data());
        else
            std::snprintf(text, sizeof text, "Textur %d: keine lesbare DDS-Datei", static_cast<int>(entry.id));
        return text;
    }
    const d3d::Format format = installFormat(entry);
    const std::string_view name = d3d::formatInfo(format)->name;
    const CompressedPicture* picture = compressed_.find(entry, format);
    const int id = static_cast<int>(entry.id);
    // A string_view need not end in a zero, so %.*s is given the length as well, as an int.
    const int length = static_cast<int>(name.size());
    // The order of the tests carries the meaning: no entry yet is a running conversion, an empty
    // dds a failed one. Infinite PSNR means no difference from the picture and is caught before
    // the last branch, which would print it as a number; 38.24 appears as 38.2 dB.
    if (!picture)
        std::snprintf(text, sizeof text, "Textur %d: %.*s, wird umgewandelt ...", id, length, name.data());
    else if (picture->dds.empty())
        std::snprintf(text, sizeof text, "Textur %d: %.*s, nicht umwandelbar", id, length, name.data());
    else if (std::isinf(picture->psnr))
        std::snprintf(text, sizeof text, "Textur %d: %.*s, verlustfrei", id, length, name.data());
    else
        std::snprintf(text, sizeof text, "Textur %d: %.*s, %.1f dB", id, length, name.data(), picture->psnr);
    return text;
}

void CAppForm::showStatus() {
    if (status_)
        status_->setText(QString::fromStdString(compressedView_ ? statusText() : std::string()));
}

void CAppForm::checkFullscreenDevice() {
    // A lost device is not waited for in fullscreen mode; the host goes back to the window.
    // device() is tested before it is used, as it can be null.
    if (!windowed() && device() && failed(device()->testCooperativeLevel()))
        fallBackToWindowed();
}

void CAppForm::onWindowModeChanged() {
    // Before OnInitialUpdate there is no fullscreen window to switch to.
    if (!fullscreen_)
        return;
    // windowed() already gives the new mode here. The render window has to follow the visible one,
    // or frames would go to a hidden window.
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
    scene_.restoreDevice(*device(), backBufferDesc().width, backBufferDesc().height);
    scene_.redrawNeeded = true;
    return S_OK;
}

HRESULT CAppForm::onAdvanceFrame() {
    scene_.advanceFrame(*device(), pollArrowKeys(), elapsedTime());
    return S_OK;
}

HRESULT CAppForm::onDrawScene() {
    scene_.drawScene(*device());
    return S_OK;
}

HRESULT CAppForm::onDeviceReleased() {
    scene_.releaseMeshes();
    return S_OK;
}

KeyState CAppForm::pollArrowKeys() const {
    // Arrow keys count only while the form's window is active and the hint field has the focus.
    // Otherwise the keys are reported as not held, so moving through the texture list does not
    // move the view as well.
    if (QApplication::activeWindow() != window() || !controls_.get<QLineEdit>(IDC_HINT)->hasFocus())
        return {};
    return arrowKeys_.held();
}

void CAppForm::mousePressEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // Left and right presses end here. The base class would ignore them, and they would travel on
    // to the parent widget.
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        mouse_.press(event->button() == Qt::LeftButton ? kLeftButton : kRightButton,
                     messageCoordinate(at.x()), messageCoordinate(at.y()));
        return;
    }
    QWidget::mousePressEvent(event);
}

void CAppForm::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
        mouse_.release(event->button() == Qt::LeftButton ? kLeftButton : kRightButton);
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void CAppForm::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    // A move event carries no single button, so the set of held ones is passed, unlike at press
    // and release. A true result means that viewPose changed; the frame itself is left to a later
    // draw.
    if (mouse_.move(messageCoordinate(at.x()), messageCoordinate(at.y()), messageButtons(event->buttons()),
                    modifiers & Qt::ControlModifier, modifiers & Qt::ShiftModifier, rotateMode_, fileDialogOpen_,
                    scene_.viewPose))
        scene_.redrawNeeded = true;
    QWidget::mouseMoveEvent(event);
}

void CAppForm::drawFrame() {
    if (ready()) {
        // Checked right before drawing, since it can change the mode and with it the window that
        // the frame goes to.
        checkFullscreenDevice();
        renderFrame();
    }
}

void CAppForm::paintEvent(QPaintEvent* event) {
    QWidget::paintEvent(event);
    // A paint event can arrive before the device exists; the ready() test in drawFrame covers
    // that.
    drawFrame();
}
