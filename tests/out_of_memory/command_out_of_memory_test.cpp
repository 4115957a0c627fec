// The lackora commands under an address-space limit, each in a child process: running out of memory
// ends a command with a message and status 1, never with an uncaught exception.
#include "editor/command_line.h"
#include "samples/model_file_writer.h"
#include "tests/support/picture_files.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The address space this process holds now (the sanitizer's reservations included).
std::uint64_t addressSpaceBytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmSize:", 0) == 0)
            return std::stoull(line.substr(7)) * 1024;
    return 0;
}

struct Outcome {
    int status = -1;
    std::string errors;
};

// Runs the command line in a child allowed `room` bytes of address space beyond what it starts with.
Outcome runLimited(std::vector<std::string> arguments, std::uint64_t room,
                   const std::filesystem::path& errors) {
    arguments.insert(arguments.begin(), "lackora");
    const pid_t child = fork();
    if (child == 0) {
        const int errorFile = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(errorFile, 2);
        const int out = open("/dev/null", O_WRONLY);
        dup2(out, 1);
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        const rlimit limit{addressSpaceBytes() + room, RLIM_INFINITY};
        if (setrlimit(RLIMIT_AS, &limit) != 0)
            _exit(99);
        _exit(runCommandLine(static_cast<int>(argv.size() - 1), argv.data()));
    }
    int status = 0;
    waitpid(child, &status, 0);
    std::ifstream in(errors);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status),
            {std::istreambuf_iterator<char>(in), {}}};
}

TEST(CommandOutOfMemory, IsAMessageAndStatus1) {
    TempDir dir;
    // A mesh of 400 000 points: 8 MB in the file, about 20 MB once read.
    Mod2SubmeshData submesh;
    submesh.points.resize(400'000);
    const std::vector<std::uint8_t> mesh = writeMod2(std::vector{submesh});
    const auto meshPath = dir.write("gross.mod2", std::string(mesh.begin(), mesh.end()));
    // 2048 x 2048: 16 MB as the picture, more with its levels.
    const auto picture =
        dir.write("gross.png", picture_files::pngRgba(picture_files::pattern(2048, 2048, true)));
    const std::string target = (dir.path() / "out.dds").string();
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        const char* message;
    };
    const Case cases[] = {
        {"info", {"--info", meshPath.string()}, "not enough memory"},
        {"convert", {"--convert", picture.string(), "--to", target}, "not enough memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Outcome roomy = runLimited(c.arguments, std::uint64_t{1} << 30, dir.path() / "errors");
        EXPECT_EQ(roomy.status, 0) << roomy.errors;
        const Outcome tight = runLimited(c.arguments, std::uint64_t{4} << 20, dir.path() / "errors");
        EXPECT_EQ(tight.status, 1) << tight.errors;
        EXPECT_NE(tight.errors.find(c.message), std::string::npos) << tight.errors;
    }
}

} // namespace
