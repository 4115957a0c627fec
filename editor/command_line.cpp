#include "editor/command_line.h"

#include "editor/convert_command.h"
#include "editor/info_command.h"

#include <cstdio>
#include <exception>
#include <new>
#include <span>
#include <string_view>

namespace {

using CommandFunction = int (*)(std::span<char* const> arguments);

struct Command {
    std::string_view name;
    CommandFunction run;
};

// One row per command; a new command adds its row and its own file.
constexpr Command commands[] = {
    {"--info", runInfoCommand},
    {"--convert", runConvertCommand},
    {"--image-info", runImageInfoCommand},
};

// A command that runs out of memory, or fails in a way nothing below caught, ends with a message and
// status 1 rather than by an uncaught exception.
int runGuarded(CommandFunction run, std::span<char* const> arguments) {
    try {
        return run(arguments);
    } catch (const std::bad_alloc&) {
        std::fputs("lackora: not enough memory\n", stderr);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "lackora: %s\n", error.what());
    }
    return 1;
}

} // namespace

int runCommandLine(int argc, char** argv) {
    if (argc >= 2) {
        const std::string_view name = argv[1];
        for (const Command& command : commands)
            if (command.name == name)
                return runGuarded(command.run,
                                  std::span<char* const>(argv + 2, static_cast<std::size_t>(argc - 2)));
    }
    std::fprintf(stderr, "usage: lackora");
    for (const Command& command : commands)
        std::fprintf(stderr, "%s%.*s", &command == commands ? " " : " | ",
                     static_cast<int>(command.name.size()), command.name.data());
    std::fprintf(stderr, " ...\n");
    return 2;
}
