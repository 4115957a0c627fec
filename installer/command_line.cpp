#include "installer/command_line.h"

#include "installer/installation_run.h"
#include "installer/model_directory.h"
#include "installer/progress_control.h"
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
    "  ruvinda --help\n"
    "      zeigt diesen Text.\n";

class NoProgress : public ProgressControl {
public:
    void SetRange(int, int) override {}
    void SetPos(int) override {}
};

} // namespace

bool WantsCommandLine(const std::vector<std::string>& arguments) {
    // The options of --install alone are a wrong call, not a model folder of that name.
    static const std::string ownOptions[] = {"--install", "--help", "-h", "--keep-newer", "--replace-newer"};
    return !arguments.empty() && std::ranges::find(ownOptions, arguments[0]) != std::end(ownOptions);
}

int RunCommandLine(const std::vector<std::string>& arguments) {
    if (arguments.size() == 1 && (arguments[0] == "--help" || arguments[0] == "-h")) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (arguments.empty() || arguments[0] != "--install") {
        std::fputs(usage, stderr);
        return 2;
    }
    bool keepNewer = true;
    std::optional<std::string> modelDirectory;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const std::string& a = arguments[i];
        if (a == "--keep-newer" || a == "--replace-newer") {
            keepNewer = a == "--keep-newer";
        } else if (!a.starts_with("-") && !modelDirectory) {
            modelDirectory = a;
        } else {
            std::fputs(usage, stderr);
            return 2;
        }
    }
    // Every message goes to standard error; the question about a newer file is answered by the option.
    const ui::MessageRecorder messages([keepNewer](const ui::MessageRequest& request) {
        std::fprintf(stderr, "%s\n", request.text.c_str());
        std::fflush(stderr);
        if ((request.style & 0x0F) == ui::MB_YESNO)
            return keepNewer ? ui::IDYES : ui::IDNO;
        return ui::IDOK;
    });
    NoProgress progress;
    const InstallOutcome outcome = RunInstallation(FindModelDirectory(modelDirectory), nullptr, progress);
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
