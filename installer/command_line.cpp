#include "installer/command_line.h"

#include "installer/dry_run_effects.h"
#include "installer/install_job.h"
#include "installer/installation_run.h"
#include "installer/installed_list.h"
#include "installer/model_directory.h"
#include "installer/progress_control.h"
#include "installer/string_table.h"
#include "installer/uninstall_run.h"
#include "platform/base/terminal_text.h"
#include "platform/ui/message_recorder.h"

#include <algorithm>
#include <cstdio>
#include <optional>

namespace {

constexpr const char* usage =
    "Aufruf:\n"
    "  ruvinda [MODELLORDNER]\n"
    "      zeigt den Installationsdialog.\n"
    "  ruvinda --install [--keep-newer | --replace-newer] [MODELLORDNER]\n"
    "      installiert das Modell ohne Dialog: sucht Vantrel in der Registry des Wine-Prefix\n"
    "      ($WINEPREFIX, sonst ~/.wine), kopiert die Dateien des Installationsskripts und trägt\n"
    "      die Texturen in Resourcen\\Parallels\\Texturen.txt ein. Jede Meldung erscheint auf der\n"
    "      Standardfehlerausgabe. Ist eine installierte Datei neuer als die des Modells, behält\n"
    "      --keep-newer (Vorgabe) sie bei, --replace-newer ersetzt sie.\n"
    "      Ohne MODELLORDNER: der Ordner des Programms, wenn dort InstSkript.txt liegt,\n"
    "      sonst das aktuelle Verzeichnis.\n"
    "      Rückgabewert: 0 erfolgreich, 1 fehlgeschlagen, 3 Vantrel nicht gefunden,\n"
    "      2 falscher Aufruf.\n"
    "      Jede Installation führt ein Protokoll in Ruvinda\\Journal im Ordner von Vantrel.\n"
    "  ruvinda --install --dry-run [--keep-newer | --replace-newer] [MODELLORDNER]\n"
    "      zeigt, was --install täte, ohne etwas zu schreiben: jede Kopie mit Quelle, Ziel und\n"
    "      ob das Ziel neu, älter oder neuer ist, die neuen Ordner, abgelehnte Zeilen des Skripts\n"
    "      und die Änderungen an Texturen.txt. Rückgabewert wie bei --install.\n"
    "  ruvinda --uninstall [MODELLORDNER]\n"
    "      nimmt die letzte Installation des Modells zurück. Was seither verändert wurde, bleibt\n"
    "      erhalten und wird genannt. Rückgabewert: 0 zurückgenommen, 1 teilweise,\n"
    "      3 Vantrel nicht gefunden, 4 keine Installation verzeichnet, 5 Protokoll ungültig.\n"
    "  ruvinda --installed\n"
    "      listet die Protokolle: Nummer, Zeit, Modell, Anzahl der Dateien, Ordner, Texturen.\n"
    "  ruvinda --help\n"
    "      zeigt diesen Text.\n";

class NoProgress : public ProgressControl {
public:
    void SetRange(int, int) override {}
    void SetPos(int) override {}
};

} // namespace

bool WantsCommandLine(const std::vector<std::string>& arguments) {
    // The options alone are a wrong call, not a model folder of that name.
    static const std::string ownOptions[] = {"--install",    "--uninstall",     "--installed", "--help", "-h",
                                             "--keep-newer", "--replace-newer", "--dry-run"};
    return !arguments.empty() && std::ranges::find(ownOptions, arguments[0]) != std::end(ownOptions);
}

namespace {

struct Options {
    bool keepNewer = true;
    bool dryRun = false;
    std::optional<std::string> modelDirectory;
};

// The options after the command; false for one that the command does not take.
bool readOptions(const std::vector<std::string>& arguments, bool installOptions, Options& options) {
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (installOptions && (a == "--keep-newer" || a == "--replace-newer"))
            options.keepNewer = a == "--keep-newer";
        else if (installOptions && a == "--dry-run")
            options.dryRun = true;
        else if (!a.starts_with("-") && !options.modelDirectory)
            options.modelDirectory = a;
        else
            return false;
    }
    return true;
}

// Messages go to standard error; questions take the answer given on the command line.
ui::MessageBoxHandler messagesOnStandardError(bool yes, bool silent = false) {
    return [yes, silent](const ui::MessageRequest& request) {
        if (!silent) {
            std::fprintf(stderr, "%s\n", escapeForTerminal(request.text).c_str());
            std::fflush(stderr);
        }
        if ((request.style & 0x0F) == ui::MB_YESNO)
            return yes ? ui::IDYES : ui::IDNO;
        return ui::IDOK;
    };
}

int exitCode(InstallOutcome outcome) {
    switch (outcome) {
    case InstallOutcome::succeeded:
        return 0;
    case InstallOutcome::failed:
        return 1;
    case InstallOutcome::simulatorMissing:
        return 3;
    }
    return 1;
}

int install(const Options& options) {
    const ui::MessageRecorder messages(messagesOnStandardError(options.keepNewer));
    NoProgress progress;
    return exitCode(RunInstallation(FindModelDirectory(options.modelDirectory), nullptr, progress));
}

// The install with the dry run's effects: the same decisions, nothing written, the plan printed.
int dryRun(const Options& options) {
    InstallJob job(FindModelDirectory(options.modelDirectory));
    job.SetEffects(std::make_unique<DryRunEffects>());
    if (!Succeeded(job.LocateSimulator())) {
        std::fprintf(stderr, "%s\n", std::string(LoadString(IDS_SIMULATOR_MISSING)).c_str());
        return exitCode(InstallOutcome::simulatorMissing);
    }
    InstallOutcome outcome;
    {
        const ui::MessageRecorder silent(messagesOnStandardError(options.keepNewer, true));
        NoProgress progress;
        outcome = RunInstallation(job, nullptr, progress);
    }
    const std::string plan = escapeForTerminal(FormatPlan(job.Plan()));
    std::fputs(plan.c_str(), stdout);
    std::printf("Ergebnis: %s\n",
                std::string(LoadString(outcome == InstallOutcome::succeeded ? IDS_INSTALL_SUCCEEDED
                                                                             : IDS_INSTALL_FAILED))
                    .c_str());
    return exitCode(outcome);
}

int uninstall(const Options& options) {
    const ui::MessageRecorder messages(messagesOnStandardError(true));
    switch (RunUninstall(FindModelDirectory(options.modelDirectory), nullptr, false)) {
    case UninstallOutcome::done:
        return 0;
    case UninstallOutcome::partly:
    case UninstallOutcome::cancelled:
        return 1;
    case UninstallOutcome::simulatorMissing:
        return 3;
    case UninstallOutcome::nothingInstalled:
        return 4;
    case UninstallOutcome::refused:
        return 5;
    }
    return 1;
}

int listInstalled() {
    InstallJob job({});
    if (!Succeeded(job.LocateSimulator())) {
        std::fprintf(stderr, "%s\n", std::string(LoadString(IDS_SIMULATOR_MISSING)).c_str());
        return 3;
    }
    std::fputs(escapeForTerminal(FormatInstalled(job.SimulatorDirectory())).c_str(), stdout);
    return 0;
}

} // namespace

int RunCommandLine(const std::vector<std::string>& arguments) {
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    const std::string command = arguments.empty() ? std::string() : arguments[0];
    Options options;
    if (command == "--installed" && arguments.size() == 1)
        return listInstalled();
    if (command == "--install" && readOptions(arguments, true, options))
        return options.dryRun ? dryRun(options) : install(options);
    if (command == "--uninstall" && readOptions(arguments, false, options))
        return uninstall(options);
    std::fputs(usage, stderr);
    return 2;
}
