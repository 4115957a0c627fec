/*
 * Sorts the program's calls into window calls and commands. readWindowCall returns a value just
 * for a call that opens the window; runCommandLine takes the others, running the row of the
 * commands table that the first argument names or reporting what is wrong. Both go through the
 * same helpers, so they judge a call alike. The table also supplies the usage texts, and
 * commandArguments applies the "--" rule for the window's call and for the readers here.
 */
#include "editor/command_line.h"

#include "editor/convert_command.h"
#include "editor/info_command.h"
#include "editor/install_command.h"
#include "editor/graphics_part.h"
#include "platform/base/terminal_text.h"
#include "platform/ui/qt/qt_options.h"
#include "project_version.h"

#include <cstdio>
#include <exception>
#include <new>

namespace {

using CommandFunction = int (*)(std::span<char* const> arguments);

// A row of the table. The function gets the arguments after the command's name and returns the
// exit status.
struct Command {
    std::string_view name;
    std::string_view arguments; // a second line lined up under the first
    std::string_view what;      // lines after the first indented by two blanks
    std::string_view exits;
    CommandFunction run;
};

// Declared ahead because the table refers to them, while the help command in turn prints the
// table.
int runHelpCommand(std::span<char* const> arguments);
int runVersionCommand(std::span<char* const> arguments);

// One row per command; a new command adds its row and its own file.
constexpr Command commands[] = {
    {"--info", "PATH", "open a model by any of its files and print what was read as JSON",
     "exit 0 printed, 2 a wrong call", runInfoCommand},
    {"--convert", "PICTURE --to OUT.dds [--format TEXT] [--transparency N] [--key RRGGBB]",
     "convert a picture into a DDS texture; --format, --transparency and --key as a body file's\n"
     "  Format, transparent and TransFarbe (the colour key, RRGGBB in hexadecimal)",
     "exit 0 converted, 1 not converted (OUT.dds stays as it was), 2 a wrong call", runConvertCommand},
    {"--image-info", "PICTURE", "print the width, height and format of a picture",
     "exit 0 printed, 1 not a picture it can read, 2 a wrong call", runImageInfoCommand},
    {"--render",
     "MODEL --out FILE.png [--size WxH] [--pose RX,RY,X,Y,Z] [--texture NAME] [--find-texture]\n"
     "                        [--compressed] [--picture ID=FILE]...",
     "draw the preview of a model into a PNG file, without a display; --size: the picture's pixels\n"
     "  (else the window's preview), --pose: the view in radians and preview units (else\n"
     "  0,-0.45,0,-3,-18), --texture: the texture selected in the list, --find-texture: its polygons in\n"
     "  their colours only, --compressed: chosen pictures as installed, --picture: a picture chosen for\n"
     "  the texture of number ID",
     "exit 0 written, 1 not drawn or not written, 2 a wrong call", runRenderInGraphicsPart},
    {"--install", "MODEL [--picture ID=FILE]... [--no-installer]",
     "convert the chosen pictures into the model's DDS files and start the installer; --picture: a\n"
     "  picture chosen for the texture of number ID, --no-installer: the installer is not started",
     "exit 0 every picture taken and converted, 1 otherwise, 2 a wrong call", runInstallCommand},
    {"--help", "", "print this text", "exit 0", runHelpCommand},
    {"--version", "", "print the program's name and version", "exit 0", runVersionCommand},
};

// The match is exact, with no abbreviations. The pointer leads into the constant table and stays
// valid; null means no such command.
const Command* commandNamed(std::string_view name) {
    for (const Command& command : commands)
        if (command.name == name)
            return &command;
    return nullptr;
}

// A command that runs out of memory, or fails in a way nothing below caught, ends with a message and
// status 1 rather than by an uncaught exception.
int runGuarded(CommandFunction run, std::span<char* const> arguments) {
    try {
        return run(arguments);
    } catch (const std::bad_alloc&) {
        // A fixed text needs no formatting or string of its own when memory has run out. This
        // handler must stand before the one for std::exception, the base class of bad_alloc.
        std::fputs("lackora: not enough memory\n", stderr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lackora: %s\n", escapeForTerminal(error.what()).c_str());
    }
    return 1;
}

void printCommandUsage(std::FILE* out, const Command& command) {
    // The views carry no promise of a closing zero, so each is printed with its length, which
    // printf expects as an int. The blank is left out for a command without arguments.
    std::fprintf(out, "usage: lackora %.*s%s%.*s\n", static_cast<int>(command.name.size()),
                 command.name.data(), command.arguments.empty() ? "" : " ",
                 static_cast<int>(command.arguments.size()), command.arguments.data());
}

void printUsage(std::FILE* out) {
    std::fputs(
        "usage: lackora [MODEL]\n"
        "  open the editor window, with the model named by any of its files (body, scene, mesh); Qt's\n"
        "  own options (-platform NAME, -style NAME, -reverse, ...) may stand beside it\n"
        "  exit 0 closed, 1 no display or the window could not start, 2 a wrong call\n",
        out);
    for (const Command& command : commands) {
        printCommandUsage(out, command);
        std::fprintf(out, "  %.*s\n  %.*s\n", static_cast<int>(command.what.size()), command.what.data(),
                     static_cast<int>(command.exits.size()), command.exits.data());
    }
    std::fputs(
        "\"--\" ends the options: an argument after it is a MODEL, PATH or PICTURE even when it begins\n"
        "with \"-\". A wrong call (an unknown option, an option in the wrong place, an argument too\n"
        "many) says in one line what is wrong, then gives the usage on standard error; exit 2.\n",
        out);
}

// Commands that take no arguments.
int noArguments(std::string_view command, std::span<char* const> arguments) {
    const std::vector<CommandArgument> given = commandArguments(arguments);
    // 0 lets the command go on; otherwise the message is already printed and the result is the
    // exit status. Just the first surplus argument is named.
    return given.empty() ? 0 : wrongCommandCall(command, notTaken(given.front()));
}

int runHelpCommand(std::span<char* const> arguments) {
    if (const int wrong = noArguments("--help", arguments))
        return wrong;
    printUsage(stdout);
    return 0;
}

int runVersionCommand(std::span<char* const> arguments) {
    if (const int wrong = noArguments("--version", arguments))
        return wrong;
    std::printf("lackora %s\n", projectVersion);
    return 0;
}

std::span<char* const> afterProgramName(int argc, char** argv) {
    // Without this test an argc of 0 would turn argc - 1 into a huge size.
    return argc > 1 ? std::span<char* const>(argv + 1, static_cast<std::size_t>(argc - 1))
                    : std::span<char* const>();
}

// The result of reading a window call; call is to be used only while wrong is empty.
struct WindowReading {
    WindowCall call;
    std::string wrong; // what is wrong with the call, empty for a right one
};

// Qt's options anywhere before "--"; the first path is the model, later ones are not used.
WindowReading readWindow(std::span<char* const> arguments) {
    WindowReading reading;
    const std::vector<CommandArgument> given = commandArguments(arguments);
    for (std::size_t i = 0; i < given.size(); ++i) {
        // The number of arguments the option takes up, itself included; 0 marks an option that is
        // not Qt's.
        const std::size_t qtLength = given[i].isOption ? ui::qtOptionLength(given[i].text) : 0;
        if (!given[i].isOption) {
            if (!reading.call.model)
                reading.call.model = std::string(given[i].text);
        } else if (qtLength == 0) {
            // The callers have already looked for a command in first place, so one found here
            // stands too late: "MODEL --info" gives "--info must come first".
            reading.wrong = commandNamed(given[i].text)
                                ? escapeForTerminal(given[i].text) + " must come first"
                                : notTaken(given[i]);
            return reading;
        } else if (i + qtLength > given.size()) {
            // The option's value would lie past the end: an option of length 2 at index 1 of two
            // arguments gives 1 + 2 > 2.
            reading.wrong = escapeForTerminal(given[i].text) + " needs a value";
            return reading;
        } else {
            for (std::size_t j = i; j < i + qtLength; ++j)
                reading.call.qtOptions.emplace_back(given[j].text);
            // The loop's own ++i makes the last step. The value is skipped unexamined, so it may
            // begin with "-".
            i += qtLength - 1;
        }
    }
    return reading;
}

} // namespace

// The texts are views into the argument strings, which must outlive the result. Just the first
// "--" is dropped: "a -b -- -c --" gives the operand a, the option -b and the operands -c and
// "--". A lone "-" before it counts as an option.
std::vector<CommandArgument> commandArguments(std::span<char* const> arguments) {
    std::vector<CommandArgument> given;
    bool optionsEnded = false;
    for (const std::string_view argument : arguments) {
        if (!optionsEnded && argument == "--")
            optionsEnded = true;
        else
            given.push_back({argument, !optionsEnded && argument.starts_with('-')});
    }
    return given;
}

std::string notTaken(const CommandArgument& argument) {
    return (argument.isOption ? "unknown option " : "extra argument ") + escapeForTerminal(argument.text);
}

// The reason is printed as it stands, so a caller that quotes an argument must escape it first, as
// notTaken does. For a name not in the table the usage is left out.
int wrongCommandCall(std::string_view command, std::string_view why) {
    std::fprintf(stderr, "lackora %.*s: %.*s\n", static_cast<int>(command.size()), command.data(),
                 static_cast<int>(why.size()), why.data());
    if (const Command* named = commandNamed(command))
        printCommandUsage(stderr, *named);
    return 2;
}

std::optional<std::string_view> readOnePath(std::string_view command, std::span<char* const> arguments) {
    const std::vector<CommandArgument> given = commandArguments(arguments);
    // Comparing addresses finds the arguments after the first, even when their text is the same:
    // "a a" is refused as an extra argument.
    for (const CommandArgument& argument : given)
        if (argument.isOption || &argument != &given.front()) {
            wrongCommandCall(command, notTaken(argument));
            return std::nullopt;
        }
    if (given.empty() || given.front().text.empty()) {
        wrongCommandCall(command, "expected one path");
        return std::nullopt;
    }
    // The view points into the caller's argument strings, not into the local vector, so it remains
    // valid after the return.
    return given.front().text;
}

std::optional<WindowCall> readWindowCall(int argc, char** argv) {
    const std::span<char* const> arguments = afterProgramName(argc, argv);
    if (!arguments.empty() && commandNamed(arguments[0]))
        return std::nullopt;
    WindowReading reading = readWindow(arguments);
    // The message is dropped here; runCommandLine reads the arguments again and prints it.
    if (!reading.wrong.empty())
        return std::nullopt;
    return std::move(reading.call);
}

int runCommandLine(int argc, char** argv) {
    const std::span<char* const> arguments = afterProgramName(argc, argv);
    if (!arguments.empty())
        if (const Command* command = commandNamed(arguments[0]))
            return runGuarded(command->run, arguments.subspan(1));
    // For a right window call this is empty, and the usage is still printed with status 2, so
    // readWindowCall has to be tried first.
    const std::string wrong = readWindow(arguments).wrong;
    if (!wrong.empty())
        std::fprintf(stderr, "lackora: %s\n", wrong.c_str());
    printUsage(stderr);
    return 2;
}
