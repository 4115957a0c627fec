/*
 * Drives the device dialog against a host whose adapters are fakes, and checks both directions:
 * what the lists show from the host's records, and what confirming writes back into them. SetUp()
 * describes the adapters and lets the host enumerate them, open() builds a dialog on that host,
 * and choose() and press() stand in for the user. The host outlives each dialog within a test, so
 * a second open() starts from whatever an earlier confirmation stored. Button 1 confirms and
 * button 2 cancels, but confirming with nothing changed also counts as a rejection.
 */
#include "editor/render/device_dialog.h"
#include "tests/support/gui_application.h"
#include "tests/support/recording_host.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

using namespace d3d;

namespace {

// Two screens; the first has a hardware device with 2- and 4-sample buffers in 32 bits and 2-sample
// ones in 16 bits, and a reference device; the desktop runs in 32 bits.
class DeviceDialogTest : public testing::Test {
protected:
    // Runs before the first fixture object is constructed, because Qt widgets need an existing
    // application.
    static void SetUpTestSuite() { guiApplication(); }
    void SetUp() override {
        FakeAdapter first = typicalAdapter();
        first.description = "Bildschirm 1";
        first.types[D3DDEVTYPE_HAL].multiSampleTypes = {{D3DFMT_X8R8G8B8, {2, 4}}, {D3DFMT_R5G6B5, {2}}};
        // Copied after the hardware type has its sample lists, so the reference device shares its
        // other settings and differs only in the two lines below.
        FakeDeviceType reference = first.types[D3DDEVTYPE_HAL];
        reference.caps.deviceType = D3DDEVTYPE_REF;
        reference.multiSampleTypes.clear();
        first.types[D3DDEVTYPE_REF] = reference;
        FakeAdapter second = typicalAdapter();
        second.description = "Bildschirm 2";
        // The adapters have to be in place before create(), which fills the records that the tests
        // read through host.adapters().
        direct3D->adapters = {first, second};
        ASSERT_EQ(host.create(), S_OK);
    }
    // Runs while all fixture members are still alive. Afterwards they are destroyed in reverse
    // order, the dialog before the host it was built on.
    void TearDown() override { host.destroyEnvironment(); }

    QComboBox* list(int id) const { return dialog->controls().get<QComboBox>(id); }
    QRadioButton* option(int id) const { return dialog->controls().get<QRadioButton>(id); }
    QStringList texts(int id) const {
        QStringList out;
        for (int i = 0; i < list(id)->count(); ++i)
            out << list(id)->itemText(i);
        return out;
    }
    // Item data as numbers, in row order. An entry without data would read as 0, the same as a
    // real index 0.
    std::vector<std::uint32_t> data(int id) const {
        std::vector<std::uint32_t> out;
        for (int i = 0; i < list(id)->count(); ++i)
            out.push_back(list(id)->itemData(i).toUInt());
        return out;
    }
    // Shows the dialog without a modal loop, so the test goes on at once and reads result() after
    // a press. An earlier dialog is replaced, while the host keeps its state.
    void open() {
        dialog = std::make_unique<DeviceDialog>(host);
        dialog->show();
    }
    // Picks an entry as the user does.
    void choose(int id, int index) {
        // Setting the index from code does not emit activated(), which Qt reserves for user input,
        // so the signal is sent by hand. The index is a row, not a sample count: in {none, 2, 4},
        // row 2 means 4 samples.
        list(id)->setCurrentIndex(index);
        emit list(id)->activated(index);
    }
    // click() does nothing on a disabled button, just as for a user.
    void press(int id) { dialog->controls().get<QAbstractButton>(id)->click(); }

    // Declaration order matters: the log is handed to the fakes below it, and the host takes four
    // of the members above it.
    CallLog log;
    FakeDirect3D* direct3D = new FakeDirect3D(log); // released by the host
    RecordingWindows windows{log};
    FrameTimer timer;
    RecordingHost host{log, direct3D, windows, timer};
    RecordedMessages messages{log};
    std::unique_ptr<DeviceDialog> dialog;
};

TEST_F(DeviceDialogTest, ListsTheCurrentChoiceWithItsIndexesAsItemData) {
    open();
    EXPECT_EQ(texts(IDC_ADAPTER_COMBO), (QStringList{"Bildschirm 1", "Bildschirm 2"}));
    EXPECT_EQ(list(IDC_ADAPTER_COMBO)->currentIndex(), 0);
    EXPECT_EQ(data(IDC_ADAPTER_COMBO), (std::vector<std::uint32_t>{0, 1}));
    EXPECT_EQ(texts(IDC_DEVICE_COMBO).size(), 2);
    EXPECT_EQ(list(IDC_DEVICE_COMBO)->currentIndex(), 0);
    const DeviceRecord& device = host.adapters()[0].devices[0];
    ASSERT_EQ(list(IDC_MODE_COMBO)->count(), static_cast<int>(device.modes.size()));
    // Row, item data and position in device.modes are the same number, so a chosen row leads
    // straight to its record.
    for (std::size_t i = 0; i < device.modes.size(); ++i) {
        const ModeRecord& mode = device.modes[i];
        EXPECT_EQ(list(IDC_MODE_COMBO)->itemText(static_cast<int>(i)),
                  QString("%1 x %2 x %3").arg(mode.width).arg(mode.height).arg(mode.format == D3DFMT_R5G6B5 ? 16 : 32));
        EXPECT_EQ(list(IDC_MODE_COMBO)->itemData(static_cast<int>(i)).toUInt(), i);
    }
    EXPECT_TRUE(texts(IDC_MODE_COMBO).contains("640 x 480 x 16"));
    EXPECT_TRUE(texts(IDC_MODE_COMBO).contains("1024 x 768 x 32"));
    EXPECT_EQ(list(IDC_MODE_COMBO)->currentIndex(), static_cast<int>(device.currentMode));

    // Windowed: the mode list is off and the multisample types are those of the desktop's format.
    EXPECT_TRUE(option(IDC_WINDOWED)->isChecked());
    EXPECT_FALSE(list(IDC_MODE_COMBO)->isEnabled());
    EXPECT_EQ(texts(IDC_MULTISAMPLE_COMBO), (QStringList{"none", "2 samples", "4 samples"}));
    EXPECT_EQ(data(IDC_MULTISAMPLE_COMBO), (std::vector<std::uint32_t>{0, 2, 4}));
    EXPECT_TRUE(list(IDC_MULTISAMPLE_COMBO)->isEnabled());
}

TEST_F(DeviceDialogTest, OkWithoutAChangeIsCancel) {
    for (const int button : {1, 2}) {
        SCOPED_TRACE(button);
        open();
        // Row 2 selects 4 samples and row 0 returns to the stored 0. The comparison is thus with
        // the stored values, not with whether the user touched a list.
        choose(IDC_MULTISAMPLE_COMBO, 2); // looked at, then put back
        choose(IDC_MULTISAMPLE_COMBO, 0);
        press(button);
        EXPECT_EQ(dialog->result(), QDialog::Rejected);
        EXPECT_EQ(host.adapters()[0].devices[0].windowedMultiSampleType, 0u);
    }
}

TEST_F(DeviceDialogTest, FullscreenEnablesTheModesAndTheirFormatsRuleTheMultisampling) {
    open();
    option(IDC_FULLSCREEN)->click();
    EXPECT_TRUE(list(IDC_MODE_COMBO)->isEnabled());
    const DeviceRecord& device = host.adapters()[0].devices[0];
    for (int i = 0; i < list(IDC_MODE_COMBO)->count(); ++i) {
        choose(IDC_MODE_COMBO, i);
        SCOPED_TRACE(list(IDC_MODE_COMBO)->currentText().toStdString());
        // The fixture gives R5G6B5 only 2-sample buffers, so a 16-bit mode loses the "4 samples"
        // entry that the 32-bit modes have.
        const bool sixteenBits = device.modes[static_cast<std::size_t>(i)].format == D3DFMT_R5G6B5;
        const QStringList expected =
            sixteenBits ? QStringList{"none", "2 samples"} : QStringList{"none", "2 samples", "4 samples"};
        EXPECT_EQ(texts(IDC_MULTISAMPLE_COMBO), expected);
    }
    // Back in windowed mode the desktop's 32-bit format decides again, whichever mode the loop
    // chose last.
    option(IDC_WINDOWED)->click();
    EXPECT_FALSE(list(IDC_MODE_COMBO)->isEnabled());
    EXPECT_EQ(texts(IDC_MULTISAMPLE_COMBO), (QStringList{"none", "2 samples", "4 samples"}));
}

TEST_F(DeviceDialogTest, AConfirmedChangeIsWrittenBack) {
    open();
    // Windowed and fullscreen sample counts are kept apart: row 2 here stores 4 for windowed, and
    // row 1 after the switch stores 2 for fullscreen. The mode is chosen before the second count
    // because its format determines which counts are listed.
    choose(IDC_MULTISAMPLE_COMBO, 2);
    option(IDC_FULLSCREEN)->click();
    choose(IDC_MODE_COMBO, 1);
    choose(IDC_MULTISAMPLE_COMBO, 1);
    press(1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    const DeviceRecord& device = host.adapters()[0].devices[0];
    EXPECT_FALSE(device.windowed);
    EXPECT_EQ(device.currentMode, 1u);
    EXPECT_EQ(device.windowedMultiSampleType, 4u);
    EXPECT_EQ(device.fullscreenMultiSampleType, 2u);

    // Another device brings its own mode and window mode; the reference device has no multisampling.
    open();
    // The device just edited is now fullscreen in mode 1. Choosing the other device must show that
    // device's own record and not carry these settings over.
    choose(IDC_DEVICE_COMBO, 1);
    const DeviceRecord& reference = host.adapters()[0].devices[1];
    EXPECT_EQ(list(IDC_MODE_COMBO)->currentIndex(), static_cast<int>(reference.currentMode));
    EXPECT_EQ(option(IDC_WINDOWED)->isChecked(), reference.windowed);
    EXPECT_EQ(texts(IDC_MULTISAMPLE_COMBO), QStringList{"none"});
    EXPECT_FALSE(list(IDC_MULTISAMPLE_COMBO)->isEnabled());
    press(1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(host.adapters()[0].currentDevice, 1u);

    // Another adapter: its current device.
    open();
    // Only the first adapter was given a reference device, so the list shrinks from two entries to
    // one.
    choose(IDC_ADAPTER_COMBO, 1);
    EXPECT_EQ(texts(IDC_DEVICE_COMBO).size(), 1);
    press(1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted);
    EXPECT_EQ(host.currentAdapterIndex(), 1u);
}

TEST_F(DeviceDialogTest, AnUnsupportedTypeFallsBackToNoneAndWindowedNeedsTheDevice) {
    // Set before open(), so the dialog meets a stored count of 8 that is not among the offered 0,
    // 2 and 4.
    host.adapters()[0].devices[0].windowedMultiSampleType = 8;
    host.adapters()[0].devices[0].canRenderWindowed = false;
    open();
    EXPECT_EQ(list(IDC_MULTISAMPLE_COMBO)->currentText(), "none");
    EXPECT_FALSE(option(IDC_WINDOWED)->isEnabled());
    press(1);
    EXPECT_EQ(dialog->result(), QDialog::Accepted) << "the type fell back, which is a change";
    EXPECT_EQ(host.adapters()[0].devices[0].windowedMultiSampleType, 0u);
}

TEST_F(DeviceDialogTest, TheChooserReportsTheAnswer) {
    DeviceDialogChooser chooser;
    for (const int button : {1, 2}) {
        // Queued before the call below, because chooseDevice() does not return until the dialog is
        // answered. The timer fires inside that modal loop, while the captured references are
        // still valid.
        QTimer::singleShot(0, [&] {
            auto* shown = dynamic_cast<DeviceDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(shown, nullptr);
            // Another adapter is picked in both rounds: confirming needs a change to report true,
            // and cancelling must report false despite one.
            emit shown->controls().get<QComboBox>(IDC_ADAPTER_COMBO)->activated(1);
            shown->controls().get<QPushButton>(button)->click();
        });
        EXPECT_EQ(chooser.chooseDevice(host, nullptr), button == 1);
    }
}

} // namespace
