/*
 * Turns the argument list into one Call, runs the command it names and maps the result to an exit
 * code. ReadDialogCall and RunCommandLine both go through readCall, so they agree on which
 * arguments belong to the dialog. A wrong call is carried as text inside the Call; that text keeps
 * the dialog closed and makes RunCommandLine print the usage. During an install or uninstall a
 * handler made from the options answers the message boxes, so the run needs no window.
 */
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
#include "platform/ui/qt/qt_options.h"
#include "project_version.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <optional>
#include <string_view>
#include <utility>

namespace {

// Goes to standard output for --help and to standard error after a wrong call. The exit codes
// described here come from exitCode, uninstall, listInstalled and RunCommandLine, so a change
// there has to be repeated in this text.
constexpr const char* usage =
    "Aufruf:\n"
    "  ruvinda [MODELLORDNER]\n"
    "      zeigt den Installationsdialog. Davor dürfen Qts eigene Optionen stehen (-platform NAME,\n"
    "      -style NAME, -reverse, ...). Ohne Anzeige (weder DISPLAY noch WAYLAND_DISPLAY gesetzt)\n"
    "      sagt das eine Zeile. Rückgabewert: 0 Dialog geschlossen, 1 keine Anzeige,\n"
    "      2 falscher Aufruf.\n"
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
    "      3 Vantrel nicht gefunden, 4 keine Installation verzeichnet, 5 Protokoll ungültig,\n"
    "      2 falscher Aufruf.\n"
    "  ruvinda --installed\n"
    "      listet die Protokolle: Nummer, Zeit, Modell, Anzahl der Dateien, Ordner, Texturen.\n"
    "      Rückgabewert: 0 gelistet, 3 Vantrel nicht gefunden, 2 falscher Aufruf.\n"
    "  ruvinda --help (oder -h)\n"
    "      zeigt diesen Text. Rückgabewert 0.\n"
    "  ruvinda --version\n"
    "      zeigt Namen und Version des Programms. Rückgabewert 0.\n"
    "Optionen stehen vor dem MODELLORDNER. \"--\" beendet sie: was danach kommt, ist der\n"
    "MODELLORDNER, auch wenn sein Name mit \"-\" beginnt (ruvinda --install -- -Ordner).\n"
    "Ein falscher Aufruf (eine unbekannte Option, eine Option an falscher Stelle, ein Argument\n"
    "zu viel) nennt in einer Zeile, was falsch ist, zeigt darunter diesen Text auf der\n"
    "Standardfehlerausgabe, öffnet keinen Dialog und endet mit Rückgabewert 2.\n";

// Fills the progress parameter that RunInstallation requires; on the command line the steps are
// dropped.
class NoProgress : public ProgressControl {
public:
    void SetRange(int, int) override {}
    void SetPos(int) override {}
};

// dialog has no entry in the table below: it is what remains when the first argument names no
// command.
enum class Command { dialog, install, uninstall, installed, help, version };

struct CommandName {
    std::string_view name;
    Command command;
};
constexpr CommandName commands[] = {{"--install", Command::install},
                                    {"--uninstall", Command::uninstall},
                                    {"--installed", Command::installed},
                                    {"--help", Command::help},
                                    {"-h", Command::help},
                                    {"--version", Command::version}};
// --dry-run is listed too, so isInstallOption alone does not tell it from the two options about
// newer files.
constexpr std::string_view installOptions[] = {"--dry-run", "--keep-newer", "--replace-newer"};

std::optional<Command> commandNamed(std::string_view argument) {
    for (const CommandName& command : commands)
        if (command.name == argument)
            return command.command;
    return std::nullopt;
}

bool isInstallOption(std::string_view argument) {
    return std::ranges::find(installOptions, argument) != std::end(installOptions);
}

// For the other commands a folder is a surplus argument and makes the call wrong.
bool takesModelDirectory(Command command) {
    return command == Command::dialog || command == Command::install || command == Command::uninstall;
}

// The defaults describe a start without arguments: the dialog, with no Qt options and no folder.
struct Call {
    Command command = Command::dialog;
    bool dryRun = false;
    // Stays empty until one of the two options is read, which lets readCall notice a
    // contradiction; install and dryRun turn empty into true.
    std::optional<bool> keepNewer; // --keep-newer when neither is given
    DialogCall dialog;             // the model folder of every command that takes one
    std::string wrong;             // what is wrong with the call, empty for a right one
};

// Drops whatever was read so far. The command falls back to dialog, so a caller must look at wrong
// before it trusts the command.
Call wrongCall(std::string why) {
    Call call;
    call.wrong = std::move(why);
    return call;
}

// The command first, then its options, then the model folder; "--" ends the options.
Call readCall(const std::vector<std::string>& arguments) {
    Call call;
    std::size_t i = 0;
    // Only the first argument can be a command. If it is something else, such as a folder or a Qt
    // option, i stays 0 and the loop reads it as part of a dialog call.
    if (!arguments.empty())
        if (const std::optional<Command> command = commandNamed(arguments[0])) {
            call.command = *command;
            i = 1;
        }
    // A filled value also serves as the mark that the folder has been seen, after which neither a
    // second folder nor a known option is accepted.
    std::optional<std::string>& folder = call.dialog.modelDirectory;
    bool optionsEnded = false;
    for (; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // Escaped before it is quoted in an error text, because an argument may hold control
        // characters.
        const std::string named = escapeForTerminal(argument);
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        // The number of arguments the Qt option takes up, itself included, or 0. After a command
        // it stays 0, so "--install -platform x" ends as an unknown option.
        const std::size_t qtLength = call.command == Command::dialog ? ui::qtOptionLength(argument) : 0;
        if (optionsEnded || !argument.starts_with('-')) {
            // An empty argument lands here as well and counts as a folder name. After "--" so does
            // anything that begins with a dash, even a second "--".
            if (!takesModelDirectory(call.command) || folder)
                return wrongCall("überzähliges Argument " + named);
            folder = argument;
        } else if (folder &&
                   (qtLength > 0 || (call.command == Command::install && isInstallOption(argument)))) {
            // Reached just for options that would have been right further forward. An unknown
            // option behind the folder falls through and is reported as unknown.
            return wrongCall(named + " muss vor dem Modellordner stehen");
        } else if (qtLength > 0) {
            // With a length of 2 and the option as the last of three arguments, i is 2 and 2 + 2
            // exceeds 3: the value is missing. Without this test the range copied below would run
            // past the end.
            if (i + qtLength > arguments.size())
                return wrongCall(named + " braucht einen Wert");
            call.dialog.qtOptions.insert(call.dialog.qtOptions.end(),
                                         arguments.begin() + static_cast<std::ptrdiff_t>(i),
                                         arguments.begin() + static_cast<std::ptrdiff_t>(i + qtLength));
            // The loop adds the last step itself: an option of length 2 at index 0 leaves i at 1,
            // and the next round starts at 2.
            i += qtLength - 1;
        } else if (call.command == Command::install && argument == "--dry-run") {
            // Has to be tested before the general install option branch, which would take
            // --dry-run for --replace-newer.
            call.dryRun = true;
        } else if (call.command == Command::install && isInstallOption(argument)) {
            const bool keepNewer = argument == "--keep-newer";
            // On first use value_or returns the new value itself, so there is no conflict, and
            // repeating the same option is harmless. After --keep-newer the stored true differs
            // from the false of --replace-newer, and the call is wrong.
            if (call.keepNewer.value_or(keepNewer) != keepNewer)
                return wrongCall("--keep-newer und --replace-newer schließen sich aus");
            call.keepNewer = keepNewer;
        } else if (commandNamed(argument)) {
            // Catches a command in a later place, as in "--install --help", before it would be
            // reported as unknown.
            return wrongCall(named + " nur als erstes Argument");
        } else if (isInstallOption(argument)) {
            return wrongCall(named + " nur nach --install");
        } else {
            return wrongCall("unbekannte Option " + named);
        }
    }
    return call;
}

// Messages go to standard error; questions take the answer given on the command line.
ui::MessageBoxHandler messagesOnStandardError(bool yes, bool silent = false) {
    // Captured by value, because the handler is used after this function has returned.
    return [yes, silent](const ui::MessageRequest& request) {
        if (!silent) {
            std::fprintf(stderr, "%s\n", escapeForTerminal(request.text).c_str());
            std::fflush(stderr);
        }
        // The low four bits select the buttons. Masking them out recognises a yes/no question
        // whatever flags are set above them.
        if ((request.style & 0x0F) == ui::MB_YESNO)
            return yes ? ui::IDYES : ui::IDNO;
        return ui::IDOK;
    };
}

// Shared by the real install and the dry run, so both report the same outcome with the same code.
int exitCode(InstallOutcome outcome) {
    switch (outcome) {
    case InstallOutcome::succeeded:
        return 0;
    case InstallOutcome::failed:
        return 1;
    case InstallOutcome::simulatorMissing:
        return 3;
    }
    // A value not listed above counts as failed.
    return 1;
}

int install(const Call& call) {
    // Yes means keep: InstallFiles asks whether a newer target should stay. With neither option
    // given, newer files are therefore kept.
    const ui::MessageRecorder messages(messagesOnStandardError(call.keepNewer.value_or(true)));
    NoProgress progress;
    return exitCode(RunInstallation(FindModelDirectory(call.dialog.modelDirectory), nullptr, progress));
}

// The install with the dry run's effects: the same decisions, nothing written, the plan printed.
int dryRun(const Call& call) {
    InstallJob job(FindModelDirectory(call.dialog.modelDirectory));
    // Must come before anything that calls Effects(), which would otherwise create the journaled
    // effects that really write.
    job.SetEffects(std::make_unique<DryRunEffects>());
    // The simulator is located here, before the silent handler exists, so a missing one is
    // reported directly on standard error.
    if (!Succeeded(job.LocateSimulator())) {
        std::fprintf(stderr, "%s\n", std::string(LoadString(IDS_SIMULATOR_MISSING)).c_str());
        return exitCode(InstallOutcome::simulatorMissing);
    }
    InstallOutcome outcome;
    {
        // Still answers the questions but prints nothing, since the plan printed afterwards lists
        // the refused and failed copies. The block ends the recorder before that output begins.
        const ui::MessageRecorder silent(messagesOnStandardError(call.keepNewer.value_or(true), true));
        NoProgress progress;
        outcome = RunInstallation(job, nullptr, progress);
    }
    // The plan contains paths taken from the script, so it is escaped before it reaches the
    // terminal.
    const std::string plan = escapeForTerminal(FormatPlan(job.Plan()));
    std::fputs(plan.c_str(), stdout);
    std::printf("Ergebnis: %s\n",
                std::string(LoadString(outcome == InstallOutcome::succeeded ? IDS_INSTALL_SUCCEEDED
                                                                            : IDS_INSTALL_FAILED))
                    .c_str());
    return exitCode(outcome);
}

int uninstall(const Call& call) {
    // Yes/no questions are answered with yes: giving --uninstall is taken as the consent.
    const ui::MessageRecorder messages(messagesOnStandardError(true));
    switch (RunUninstall(FindModelDirectory(call.dialog.modelDirectory), nullptr, false)) {
    case UninstallOutcome::done:
        return 0;
    case UninstallOutcome::partly:
    // A cancelled run has no code of its own and counts as not fully taken back.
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
    // The job serves just to locate the simulator, so its model folder can stay empty.
    InstallJob job({});
    if (!Succeeded(job.LocateSimulator())) {
        std::fprintf(stderr, "%s\n", std::string(LoadString(IDS_SIMULATOR_MISSING)).c_str());
        return 3;
    }
    std::fputs(escapeForTerminal(FormatInstalled(job.SimulatorDirectory())).c_str(), stdout);
    return 0;
}

} // namespace

// A wrong call yields nothing here, even though its command reads dialog. That sends it to
// RunCommandLine, which explains the error.
std::optional<DialogCall> ReadDialogCall(const std::vector<std::string>& arguments) {
    Call call = readCall(arguments);
    if (call.command != Command::dialog || !call.wrong.empty())
        return std::nullopt;
    // The move is written out because a member of a local variable is not moved by itself on
    // return.
    return std::move(call.dialog);
}

// The exact opposite of ReadDialogCall, so a call is never claimed by both sides or by neither.
bool WantsCommandLine(const std::vector<std::string>& arguments) {
    return !ReadDialogCall(arguments);
}

int RunCommandLine(const std::vector<std::string>& arguments) {
    const Call call = readCall(arguments);
    if (!call.wrong.empty()) {
        // The text needs no escaping here, as readCall has already escaped the argument it quotes.
        std::fprintf(stderr, "ruvinda: %s\n", call.wrong.c_str());
        std::fputs(usage, stderr);
        return 2;
    }
    switch (call.command) {
    case Command::install:
        return call.dryRun ? dryRun(call) : install(call);
    case Command::uninstall:
        return uninstall(call);
    case Command::installed:
        return listInstalled();
    case Command::help:
        std::fputs(usage, stdout);
        return 0;
    case Command::version:
        std::printf("ruvinda %s\n", projectVersion);
        return 0;
    case Command::dialog:
        break; // main opens the dialog; it is no command
    }
    // Reached when a plain dialog call is passed in, which callers sort out beforehand with
    // WantsCommandLine or ReadDialogCall.
    std::fputs(usage, stderr);
    return 2;
}
