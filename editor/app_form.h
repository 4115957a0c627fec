#pragma once
#include "editor/arrow_keys.h"
#include "editor/compressed_preview.h"
#include "editor/model_state.h"
#include "editor/preview_file_watcher.h"
#include "editor/render/mouse_control.h"
#include "editor/render/preview_scene.h"
#include "editor/render/device_dialog.h"
#include "editor/render/fullscreen_window.h"
#include "editor/render/qt_render_windows.h"
#include "editor/render/render_host.h"
#include "platform/ui/qt/dialog_builder.h"

#include <QWidget>

#include <memory>
#include <optional>
#include <string>

class QWindow;

// The form on dialog 102: the controls, the open model, and the render host drawing the preview into
// control 2002. Commands reach it from the frame through onCommand, the controls' own through their
// signals.
class CAppForm : public QWidget, public CRenderHost {
public:
    explicit CAppForm(QWidget* parent = nullptr);
    ~CAppForm() override;

    // Once the frame is shown: the fullscreen window, the device, then the model named by the first
    // argument (Windows-style path).
    void OnInitialUpdate(const std::optional<std::string>& firstArgument);
    // The form's rows of the command table; false for a command it does not handle.
    bool onCommand(int command);
    // A checkable item of the menu "Ansicht" was turned on or off.
    void setOption(int command, bool on);
    // false: the members into the controls; true: the check boxes into the members.
    void UpdateData(bool saveAndValidate);
    // A file dropped on the window (native path): a model opens as through "Öffnen", a picture is
    // taken for the selected texture as through "Auswählen".
    void openDroppedModel(const std::string& path);
    void chooseDroppedPicture(const std::string& path);
    // In fullscreen a lost or reset-needing device is rebuilt windowed; run before every frame.
    void checkFullscreenDevice();

    // The render host's hooks.
    void onWindowModeChanged() override;
    d3d::HRESULT onStartup() override;
    d3d::HRESULT onDeviceRestored() override;
    d3d::HRESULT onAdvanceFrame() override;
    d3d::HRESULT onDrawScene() override;
    d3d::HRESULT onDeviceReleased() override;
    // The arrow keys, when the main window is in front and the hint edit has the focus.
    KeyState pollArrowKeys() const;

    ModelState& model() { return model_; }
    const ui::BuiltDialog& controls() const { return controls_; }
    QWindow& preview() { return *preview_; }
    QWindow* fullscreenWindow() { return fullscreen_.get(); }
    bool fileDialogOpen() const { return fileDialogOpen_; }
    bool rotateMode() const { return rotateMode_; }
    bool findTexture() const { return findTexture_; }
    bool redrawNeeded() const { return scene_.redrawNeeded; }
    const PreviewScene& scene() const { return scene_; }
    const PreviewFileWatcher& watcher() const { return watcher_; }
    bool compressedView() const { return compressedView_; }
    bool conversionsPending() const { return compressed_.busy(); }
    // What the status line says about the selected texture while compressed.
    std::string statusText();
    PreviewScene& scene() { return scene_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    // Dragging over the form moves or turns the model (the preview itself takes no input).
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void connectControls();
    void openModel();
    void onFileOpen();
    void savePreview();
    void onAppAbout();
    void onShowHelp();
    void onTextureSelected(int index);
    void onRotateMode();
    void onFindTexture();
    void choosePicture();
    void resetPicture();
    void installTextures();
    void rebuildPreview();
    void watchShownFiles();
    void showCompressed(bool on);
    d3d::Format installFormat(const TextureEntry& chosen) const;
    const std::vector<std::uint8_t>* compressedPicture(const TextureEntry& shown);
    void givePainted(const TextureEntry& shown, d3d::Texture& texture);
    void showConversions();
    void showStatus();
    void drawFrame();

    QtRenderWindows windows_;
    DeviceDialogChooser deviceChooser_;
    ModelState model_;
    ui::BuiltDialog controls_;
    QWindow* preview_; // owned by its container
    std::unique_ptr<FullscreenWindow> fullscreen_;

    PreviewScene scene_;
    PreviewFileWatcher watcher_;
    CompressedPreview compressed_;
    bool compressedView_ = false;
    class QLabel* status_ = nullptr; // in the frame's status line, while compressed
    MouseControl mouse_;
    ArrowKeys arrowKeys_;
    bool fileDialogOpen_ = true;
    bool rotateMode_ = false;
    bool findTexture_ = false;
};
