/*
 * Leads the user through an uninstall: finds the simulator, asks if wanted, calls Uninstall and
 * turns its report into messages and an outcome. Each early return comes with nothing changed;
 * only a finished run goes on to the lists of kept and failed items.
 */
#include "installer/uninstall_run.h"

#include "installer/install_job.h"
#include "installer/string_table.h"
#include "installer/uninstall.h"
#include "platform/ui/message_box.h"
#include "platform/win/native_path.h"

namespace {

// A message box is no place for thousands of lines.
constexpr std::size_t maxListedItems = 20;

// The report mixes paths with entries such as "Textur 42"; a backslash tells them apart, and only
// paths are converted.
std::string nativeIfPath(const std::string& item) {
    return item.find('\\') == std::string::npos ? item : win::toNative(item);
}

// With 23 items this gives 20 lines and "... und 3 weitere".
std::string itemList(const std::vector<std::string>& items) {
    std::string list;
    for (std::size_t i = 0; i < items.size() && i < maxListedItems; ++i)
        list += nativeIfPath(items[i]) + "\n";
    if (items.size() > maxListedItems)
        list += "... und " + std::to_string(items.size() - maxListedItems) + " weitere\n";
    return list;
}

} // namespace

UninstallOutcome RunUninstall(const std::string& modelDirectory, QWidget* owner, bool confirm) {
    InstallJob job(modelDirectory, owner);
    // Must succeed before SimulatorDirectory is used below.
    if (!Succeeded(job.LocateSimulator())) {
        ShowMessage(owner, LoadString(IDS_SIMULATOR_MISSING), ui::MB_OK);
        return UninstallOutcome::simulatorMissing;
    }
    const std::string model = win::toNative(modelDirectory);
    // Any answer but yes cancels.
    if (confirm && ShowMessage(owner, FormatString(IDS_UNINSTALL_CONFIRM, model, {}), ui::MB_YESNO) != ui::IDYES)
        return UninstallOutcome::cancelled;
    const UninstallReport report = Uninstall(job.SimulatorDirectory(), modelDirectory);
    switch (report.result) {
    case UninstallReport::Result::nothingInstalled:
        ShowMessage(owner, FormatString(IDS_NOT_INSTALLED, model, {}), ui::MB_OK);
        return UninstallOutcome::nothingInstalled;
    case UninstallReport::Result::refused:
        ShowMessage(owner, FormatString(IDS_JOURNAL_REFUSED, win::toNative(report.journal), report.refusal),
                    ui::MB_OK);
        return UninstallOutcome::refused;
    case UninstallReport::Result::done:
        break;
    }
    // Kept items share one box, while each failure gets its own.
    if (!report.kept.empty())
        ShowMessage(owner, FormatString(IDS_KEPT_CHANGED, itemList(report.kept), {}), ui::MB_OK);
    for (const std::string& file : report.failed)
        ShowMessage(owner, FormatString(IDS_RESTORE_FAILED, nativeIfPath(file), {}), ui::MB_OK);
    ShowMessage(owner, LoadString(report.failed.empty() ? IDS_UNINSTALL_SUCCEEDED : IDS_UNINSTALL_FAILED), ui::MB_OK);
    // Kept items alone already make the outcome partly, although the closing message then reports
    // success.
    return report.kept.empty() && report.failed.empty() ? UninstallOutcome::done : UninstallOutcome::partly;
}
