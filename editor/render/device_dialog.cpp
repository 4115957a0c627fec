/*
 * Builds the device dialog from a template and runs it on a working copy of the host's current
 * choice. A command from a control changes that copy and then refills the controls from it, so the
 * lists follow the adapter and device just chosen. The host's records are written only when OK is
 * pressed on a changed choice; that is also the one case in which chooseDevice() returns true.
 * Acting on the new choice is left to the caller.
 */
#include "editor/render/device_dialog.h"

#include "editor/render/render_host.h"

#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QWindow>

using ui::ControlKind;
using ui::WS_TABSTOP;

namespace {

enum : int { IDD_SELECT_DEVICE = 144, IDOK_BUTTON = 1, IDCANCEL_BUTTON = 2 };

const ui::DialogTemplate& DeviceDialogTemplate() {
    static const ui::DialogTemplate dialog{
        IDD_SELECT_DEVICE,
        "Grafikgerät wählen",
        "MS Shell Dlg",
        8,
        267,
        131,
        {
            {ui::IDC_STATIC, ControlKind::staticText, 0, "&Grafikkarte:", 7, 9, 60, 8},
            {IDC_ADAPTER_COMBO, ControlKind::comboBox, ui::WS_VSCROLL | WS_TABSTOP, "", 70, 7, 190, 100},
            {ui::IDC_STATIC, ControlKind::staticText, 0, "G&erät:", 7, 27, 60, 8},
            {IDC_DEVICE_COMBO, ControlKind::comboBox, ui::WS_VSCROLL | WS_TABSTOP, "", 70, 25, 190, 100},
            {IDC_WINDOWED, ControlKind::radioButton, ui::WS_GROUP | WS_TABSTOP, "Im &Fenster", 70, 44, 90, 10},
            {IDC_FULLSCREEN, ControlKind::radioButton, 0, "&Vollbild", 165, 44, 90, 10},
            {ui::IDC_STATIC, ControlKind::staticText, 0, "&Anzeigemodus:", 7, 63, 60, 8},
            {IDC_MODE_COMBO, ControlKind::comboBox, ui::WS_VSCROLL | WS_TABSTOP, "", 70, 61, 190, 150},
            {ui::IDC_STATIC, ControlKind::staticText, 0, "&Multisampling:", 7, 81, 60, 8},
            {IDC_MULTISAMPLE_COMBO, ControlKind::comboBox, ui::WS_VSCROLL | WS_TABSTOP, "", 70, 79, 190, 100},
            {IDOK_BUTTON, ControlKind::pushButton, ui::BS_DEFPUSHBUTTON | WS_TABSTOP, "OK", 151, 109, 50, 14},
            {IDCANCEL_BUTTON, ControlKind::pushButton, WS_TABSTOP, "Abbrechen", 210, 109, 50, 14},
        }};
    return dialog;
}

// Sample counts to offer, each tested against the device before it is listed. 0 stands for no
// multisampling; 1 is left out.
constexpr std::uint32_t kMultiSampleTypes[] = {0, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

// Used for the text of the mode list. Formats not named here count as 16.
int bitsOf(d3d::Format format) {
    return format == d3d::D3DFMT_R8G8B8 || format == d3d::D3DFMT_A8R8G8B8 || format == d3d::D3DFMT_X8R8G8B8
               ? 32
               : 16;
}

} // namespace

// The host's adapter list must be filled and its current indices valid, because device() indexes
// without a check.
DeviceDialog::DeviceDialog(CRenderHost& host, QWidget* parent) : QDialog(parent), host_(host) {
    controls_ = ui::buildDialog(*this, DeviceDialogTemplate());
    const AdapterRecord& adapter = host_.currentAdapter();
    const DeviceRecord& device = adapter.device();
    working_ = {host_.currentAdapterIndex(),        adapter.currentDevice,
                device.currentMode,                 device.windowed,
                device.windowedMultiSampleType,     device.fullscreenMultiSampleType};
    // Kept unchanged, so that OK can tell whether the user ended on a different choice.
    start_ = working_;

    // activated comes from the user's choice and not from setCurrentIndex(), so refilling does not
    // call back into onCommand(). The item data is passed instead of the row because the
    // multisample list has gaps: row 1 may stand for 4 samples.
    for (const int id : {IDC_ADAPTER_COMBO, IDC_DEVICE_COMBO, IDC_MODE_COMBO, IDC_MULTISAMPLE_COMBO}) {
        auto* combo = controls_.get<QComboBox>(id);
        connect(combo, &QComboBox::activated, this,
                [this, id, combo](int index) { onCommand(id, combo->itemData(index).toUInt()); });
    }
    // clicked is not emitted by setChecked(), so fill() can set the option buttons freely.
    for (const int id : {int{IDC_WINDOWED}, int{IDC_FULLSCREEN}, int{IDOK_BUTTON}, int{IDCANCEL_BUTTON}})
        connect(controls_.get<QAbstractButton>(id), &QAbstractButton::clicked, this, [this, id] { onCommand(id); });
    fill();
}

void DeviceDialog::onCommand(int id, std::uint32_t selection) {
    // Read before the switch, which is how a click on an option button takes effect: its id falls
    // through to default, and the refill does the rest.
    working_.windowed = controls_.get<QRadioButton>(IDC_WINDOWED)->isChecked();
    switch (id) {
    case IDOK_BUTTON:
        // OK without a change closes like a cancel, so the caller has nothing to apply.
        if (working_ == start_) {
            reject();
        } else {
            writeBack();
            accept();
        }
        return;
    case IDCANCEL_BUTTON:
        reject();
        return;
    case IDC_ADAPTER_COMBO:
        working_.adapter = selection;
        // The old device index may not exist on the new adapter, so the one recorded there is
        // taken.
        working_.device = host_.adapters()[selection].currentDevice;
        takeDeviceDefaults();
        break;
    case IDC_DEVICE_COMBO:
        working_.device = selection;
        takeDeviceDefaults();
        break;
    case IDC_MODE_COMBO:
        working_.mode = selection;
        break;
    // Each window mode has its own multisample type; only the one in force is changed.
    case IDC_MULTISAMPLE_COMBO:
        (working_.windowed ? working_.windowedMultiSampleType : working_.fullscreenMultiSampleType) = selection;
        break;
    default:
        break;
    }
    fill();
}

// A mode index has meaning only in one device's list, so it must be replaced whenever the adapter
// or device changes. The multisample types are kept; fillMultiSampleList() checks the one in force
// against the new device.
void DeviceDialog::takeDeviceDefaults() {
    const DeviceRecord& device = host_.adapters()[working_.adapter].devices[working_.device];
    working_.mode = device.currentMode;
    working_.windowed = device.windowed;
}

void DeviceDialog::fill() {
    const AdapterRecord& adapter = host_.adapters()[working_.adapter];
    const DeviceRecord& device = adapter.devices[working_.device];
    const auto refill = [this](int id, const QStringList& texts, std::uint32_t selected) {
        auto* combo = controls_.get<QComboBox>(id);
        // Holds back the index signals while the list is empty or half filled.
        const QSignalBlocker blocker(combo);
        combo->clear();
        // In these lists the item data equals the row, so selected can serve as the row below.
        for (qsizetype i = 0; i < texts.size(); ++i)
            combo->addItem(texts[i], static_cast<std::uint32_t>(i));
        combo->setCurrentIndex(static_cast<int>(selected));
    };
    QStringList adapters, devices, modes;
    for (const AdapterRecord& a : host_.adapters())
        adapters << QString::fromUtf8(a.identifier.description);
    for (const DeviceRecord& d : adapter.devices)
        devices << QString::fromUtf8(d.name);
    for (const ModeRecord& m : device.modes)
        modes << QStringLiteral("%1 x %2 x %3").arg(m.width).arg(m.height).arg(bitsOf(m.format));
    refill(IDC_ADAPTER_COMBO, adapters, working_.adapter);
    refill(IDC_DEVICE_COMBO, devices, working_.device);
    refill(IDC_MODE_COMBO, modes, working_.mode);
    fillMultiSampleList();

    auto* windowedButton = controls_.get<QRadioButton>(IDC_WINDOWED);
    windowedButton->setEnabled(device.canRenderWindowed);
    windowedButton->setChecked(working_.windowed);
    controls_.get<QRadioButton>(IDC_FULLSCREEN)->setChecked(!working_.windowed);
    // A windowed device uses the desktop's format, so the display mode matters only in fullscreen.
    controls_.get<QComboBox>(IDC_MODE_COMBO)->setEnabled(!working_.windowed);
}

void DeviceDialog::fillMultiSampleList() {
    const AdapterRecord& adapter = host_.adapters()[working_.adapter];
    const DeviceRecord& device = adapter.devices[working_.device];
    // The desktop format also stands in when the device has no modes, which keeps the index off an
    // empty list.
    const d3d::Format format = working_.windowed || device.modes.empty() ? adapter.desktopMode.format
                                                                         : device.modes[working_.mode].format;
    // A reference, so that the correction at the end lands in the working choice.
    std::uint32_t& type =
        working_.windowed ? working_.windowedMultiSampleType : working_.fullscreenMultiSampleType;
    auto* combo = controls_.get<QComboBox>(IDC_MULTISAMPLE_COMBO);
    const QSignalBlocker blocker(combo);
    combo->clear();
    // If the device passes only 0 and 4, the rows are "none" and "4 samples" with the data 0 and
    // 4.
    for (const std::uint32_t candidate : kMultiSampleTypes)
        if (d3d::succeeded(host_.direct3D()->checkDeviceMultiSampleType(working_.adapter, device.type, format,
                                                                        working_.windowed, candidate)))
            combo->addItem(candidate == 0 ? QStringLiteral("none") : QStringLiteral("%1 samples").arg(candidate),
                           candidate);
    combo->setCurrentIndex(0);
    // findData() gives -1 for a type that is not listed. With 8 stored and only 0 and 4 listed,
    // row 0 stays selected and the stored type becomes 0.
    if (const int listed = combo->findData(type); listed >= 0)
        combo->setCurrentIndex(listed);
    type = combo->count() > 0 ? combo->currentData().toUInt() : 0; // an unsupported type falls back to none
    // A single entry leaves nothing to choose.
    combo->setEnabled(combo->count() > 1);
}

// The order matters: currentAdapter() follows the index set just before it, and device() follows
// currentDevice. Writing the fields earlier would change the record of the previous device.
void DeviceDialog::writeBack() {
    host_.setCurrentAdapterIndex(working_.adapter);
    AdapterRecord& adapter = host_.currentAdapter();
    adapter.currentDevice = working_.device;
    DeviceRecord& device = adapter.device();
    device.currentMode = working_.mode;
    device.windowed = working_.windowed;
    device.windowedMultiSampleType = working_.windowedMultiSampleType;
    device.fullscreenMultiSampleType = working_.fullscreenMultiSampleType;
}

bool DeviceDialogChooser::chooseDevice(CRenderHost& host, d3d::WindowHandle owner) {
    DeviceDialog dialog(host);
    // A transient parent has to be a top-level window, so the walk goes up from the owner to the
    // outermost one. A null owner leaves the dialog without a parent window.
    QWindow* top = owner;
    while (top && top->parent())
        top = top->parent();
    if (top) {
        dialog.winId(); // the dialog's window, so that it can be owned
        dialog.windowHandle()->setTransientParent(top);
    }
    return dialog.exec() == QDialog::Accepted;
}
