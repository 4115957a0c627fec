#include "editor/command_line.h"
#include "installer/command_line.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Both programs' readers of their arguments; the input's NUL bytes part one argument from the next.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> arguments(1);
    for (std::size_t i = 0; i < size; ++i)
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back().push_back(static_cast<char>(data[i]));
    (void)ReadDialogCall(arguments);
    std::string program = "lackora";
    std::vector<char*> argv{program.data()};
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    (void)readWindowCall(static_cast<int>(argv.size() - 1), argv.data());
    return 0;
}
