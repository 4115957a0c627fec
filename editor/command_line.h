#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// lackora's command line. "lackora [MODEL]" opens the window, Qt's own options allowed before MODEL;
// a first argument that names a command ("--info", ...) runs it without the window, each command in
// a file of its own. In every call "--" ends the options, so that a path beginning with "-" can be
// named.

// The window's call: Qt's options, which go to QApplication, and the model if one is named (a second
// path is not used).
struct WindowCall {
    std::vector<std::string> qtOptions;
    std::optional<std::string> model;
};

// The window's call; nothing when the arguments name a command or are a wrong call.
std::optional<WindowCall> readWindowCall(int argc, char** argv);

// Runs the command the first argument names and returns its exit status; a wrong call gives 2, with
// a line naming what is wrong and the usage on standard error.
int runCommandLine(int argc, char** argv);

// For the commands' readers. One argument: an option when it begins with "-" and stands before the
// "--" that ends the options (which is left out), else an operand (a MODEL, PATH or PICTURE).
struct CommandArgument {
    std::string_view text;
    bool isOption;
};
std::vector<CommandArgument> commandArguments(std::span<char* const> arguments);
// An argument a command does not take where it stands: "unknown option X" or "extra argument X".
std::string notTaken(const CommandArgument& argument);
// A wrong call of a command: "lackora --COMMAND: WHY" and the command's usage on standard error; 2.
int wrongCommandCall(std::string_view command, std::string_view why);
// The one path that a command takes and nothing else; after its wrong call nothing.
std::optional<std::string_view> readOnePath(std::string_view command, std::span<char* const> arguments);
