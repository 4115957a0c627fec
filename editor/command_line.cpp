#include "editor/command_line.h"

#include "editor/convert_command.h"
#include "editor/info_command.h"
#include "editor/install_command.h"
#include "editor/render_command.h"
#include "platform/base/terminal_text.h"

#include <cstdio>
#include <exception>
#include <new>
#include <span>
#include <string_view>

namespace {

using CommandFunction = int (*)(std::span<char* const> arguments);

struct Command {
    std::string_view name;
    std::string_view arguments;
    std::string_view what;
    CommandFunction run;
};

int runHelpCommand(std::span<char* const> arguments);

// One row per command; a new command adds its row and its own file.
constexpr Command commands[] = {
    {"--info", "PATH", "open a model by any of its files and print what was read as JSON", runInfoCommand},
    {"--convert", "PICTURE --to OUT.dds [--format TEXT] [--transparency N] [--key RRGGBB]",
     "convert a picture into a DDS texture", runConvertCommand},
    {"--image-info", "PICTURE", "print the width, height and format of a picture", runImageInfoCommand},
    {"--render", "MODEL --out FILE.png [--size WxH] [--pose RX,RY,X,Y,Z] [--texture NAME] [--find-texture] [--compressed] [--picture ID=FILE]...",
     "draw the preview of a model into a PNG file, without a display; --compressed: chosen pictures as installed", runRenderCommand},
    {"--install", "MODEL [--picture ID=FILE]... [--no-installer]",
     "convert the chosen pictures into the model's DDS files and start the installer", runInstallCommand},
    {"--help", "", "print this text", runHelpCommand},
};

// A command that runs out of memory, or fails in a way nothing below caught, ends with a message and
// status 1 rather than by an uncaught exception.
int runGuarded(CommandFunction run, std::span<char* const> arguments) {
    try {
        return run(arguments);
    } catch (const std::bad_alloc&) {
        std::fputs("lackora: not enough memory\n", stderr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lackora: %s\n", escapeForTerminal(error.what()).c_str());
    }
    return 1;
}

void printUsage(std::FILE* out) {
    std::fprintf(out, "usage: lackora [MODEL]\n"
                      "  opens the editor window, with the model named by any of its files (body, scene, mesh)\n");
    for (const Command& command : commands)
        std::fprintf(out, "usage: lackora %.*s%s%.*s\n  %.*s\n", static_cast<int>(command.name.size()),
                     command.name.data(), command.arguments.empty() ? "" : " ",
                     static_cast<int>(command.arguments.size()), command.arguments.data(),
                     static_cast<int>(command.what.size()), command.what.data());
}

int runHelpCommand(std::span<char* const>) {
    printUsage(stdout);
    return 0;
}

} // namespace

bool isCommandLineCommand(int argc, char** argv) {
    return argc >= 2 && std::string_view(argv[1]).starts_with("--");
}

int runCommandLine(int argc, char** argv) {
    if (argc >= 2) {
        const std::string_view name = argv[1];
        for (const Command& command : commands)
            if (command.name == name)
                return runGuarded(command.run,
                                  std::span<char* const>(argv + 2, static_cast<std::size_t>(argc - 2)));
    }
    printUsage(stderr);
    return 2;
}
