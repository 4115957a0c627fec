#include "platform/win/file_system.h"
#include "platform/win/module_path.h"
#include "platform/win/native_path.h"
#include "platform/win/program_start.h"
#include "tests/support/installer_world.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string waitForFile(const fs::path& file) {
    for (int i = 0; i < 500 && !fs::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string text;
    for (int i = 0; i < 200 && (text = readNative(file)).find("ende") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return text;
}

TEST(ProgramStart, FindsTheProgramWithoutExeInTheCurrentDirectoryAndDetachesIt) {
    TempDir dir;
    const fs::path program =
        dir.write("Helfer", "#!/bin/sh\nprintf '%s|%s|%s|ende' \"$PWD\" \"$1\" \"$2\" > ausgabe.txt\n");
    fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
    const std::string saved = win::currentDirectory();
    ASSERT_TRUE(win::setCurrentDirectory(win::fromNative(dir.path().string())));
    const unsigned result = win::startProgram("HELFER.exe eins \"zwei drei\"", win::SW_HIDE);
    win::setCurrentDirectory(saved);
    EXPECT_GT(result, 31u);
    EXPECT_EQ(waitForFile(dir.path() / "ausgabe.txt"), dir.path().string() + "|eins|zwei drei|ende");
    errno = 0;
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1); // nothing of ours is left to reap
    EXPECT_EQ(errno, ECHILD);
}

TEST(ProgramStart, ReportsAProgramThatIsNowhere) {
    EXPECT_EQ(win::startProgram("Gibt-es-nicht-4711.exe", win::SW_HIDE), win::START_FILE_NOT_FOUND);
    EXPECT_EQ(win::startProgram("", win::SW_HIDE), win::START_FILE_NOT_FOUND);
    TempDir dir;
    dir.write("nicht-ausfuehrbar", "#!/bin/sh\n");
    EXPECT_EQ(win::startProgram(win::fromNative((dir.path() / "nicht-ausfuehrbar").string()), win::SW_HIDE),
              win::START_FILE_NOT_FOUND);
}

TEST(ModulePath, NamesThisProgram) {
    const std::string self = win::moduleFileName();
    EXPECT_EQ(win::toNative(self), fs::canonical("/proc/self/exe").string());
    EXPECT_NE(self.find('\\'), std::string::npos);
}

} // namespace
