#pragma once
#include "editor/render/device_chooser.h"
#include "platform/ui/qt/dialog_builder.h"

#include <QDialog>

#include <cstdint>

class CRenderHost;

// Template 144's controls.
enum DeviceDialogControl : int {
    IDC_DEVICE_COMBO = 1000,
    IDC_ADAPTER_COMBO = 1002,
    IDC_MODE_COMBO = 1003,
    IDC_MULTISAMPLE_COMBO = 1005,
    IDC_WINDOWED = 1016,
    IDC_FULLSCREEN = 1018,
};

// The device dialog on the host's adapter list: adapter, device type, display mode, window mode and
// multisample type. Accepted only when the choice was changed, and then written back into the list.
class DeviceDialog : public QDialog {
public:
    explicit DeviceDialog(CRenderHost& host, QWidget* parent = nullptr);

    const ui::BuiltDialog& controls() const { return controls_; }

private:
    struct Choice {
        std::uint32_t adapter = 0;
        std::uint32_t device = 0;
        std::uint32_t mode = 0;
        bool windowed = false;
        std::uint32_t windowedMultiSampleType = 0;
        std::uint32_t fullscreenMultiSampleType = 0;
        bool operator==(const Choice&) const = default;
    };

    // Every command: the window mode from the option buttons first, then the command's own step, then
    // the lists filled again. selection is the chosen entry's item data for a list.
    void onCommand(int id, std::uint32_t selection = 0);
    void takeDeviceDefaults();
    void fill();
    void fillMultiSampleList();
    void writeBack();

    CRenderHost& host_;
    ui::BuiltDialog controls_;
    Choice working_;
    Choice start_;
};

// Shows the device dialog for the host: the chooser the form gives its render host.
class DeviceDialogChooser : public DeviceChooser {
public:
    bool chooseDevice(CRenderHost& host, d3d::WindowHandle owner) override;
};
