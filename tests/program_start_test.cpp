/*
 * Starts small shell scripts through win::startProgram and checks which program is picked, what it
 * is given and what the call returns. The script runs on its own, so the tests learn of it through
 * a file it leaves in a temporary directory. PATH and the current directory belong to the whole
 * process: the tests that change them put the old values back right after the start, before they
 * judge the result.
 */
#include "platform/win/file_system.h"
#include "platform/win/module_path.h"
#include "platform/win/native_path.h"
#include "platform/win/program_start.h"
#include "tests/support/installer_world.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <chrono>
#include <filesystem>
#include <sys/wait.h>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Waits up to 500 x 10 ms for the file to exist, then up to 200 x 10 ms for "ende" in it. Both
// stages are needed because the shell creates the file before printf has filled it. On a timeout
// the last text read is returned, and the caller's comparison fails.
std::string waitForFile(const fs::path& file) {
    for (int i = 0; i < 500 && !fs::exists(file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::string text;
    for (int i = 0; i < 200 && (text = readNative(file)).find("ende") == std::string::npos; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return text;
}

// PATH holds the program's folder; the program runs in the caller's current directory.
TEST(ProgramStart, FindsTheProgramWithoutExeOnThePathAndDetachesIt) {
    TempDir bin, work;
    const fs::path program =
        bin.write("Helfer", "#!/bin/sh\nprintf '%s|%s|%s|ende' \"$PWD\" \"$1\" \"$2\" > ausgabe.txt\n");
    fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
    // getenv may return null, which std::string must not be given. The copy is needed too, since
    // setenv can invalidate the returned pointer.
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (bin.path().string() + ":" + savedPath).c_str(), 1);
    const std::string saved = win::currentDirectory();
    ASSERT_TRUE(win::setCurrentDirectory(win::fromNative(work.path().string())));
    const unsigned result = win::startProgram("HELFER.exe eins \"zwei drei\"", win::SW_HIDE);
    win::setCurrentDirectory(saved);
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_GT(result, 31u);
    EXPECT_EQ(waitForFile(work.path() / "ausgabe.txt"), work.path().string() + "|eins|zwei drei|ende");
    errno = 0;
    // With WNOHANG a child that still ran would give 0 and a finished one its process id; -1 with
    // ECHILD means there is no child at all.
    EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1); // nothing of ours is left to reap
    EXPECT_EQ(errno, ECHILD);
}

// A program in the current directory is never started by its bare name, also not through a relative
// PATH entry: the current directory may be a downloaded model's folder.
TEST(ProgramStart, NeverFromTheCurrentDirectory) {
    TempDir dir;
    // A name found nowhere else, so an installed program of that name cannot answer instead.
    const fs::path program = dir.write("Helfer-4711.exe", "#!/bin/sh\ntouch gestartet\n");
    fs::permissions(program, fs::perms::owner_exec, fs::perm_options::add);
    const std::string savedPath = std::getenv("PATH") ? std::getenv("PATH") : "";
    // Three ways to name the current directory or a folder below it: ".", the empty entry between
    // the two colons, and the relative "bin".
    setenv("PATH", (".::bin:" + savedPath).c_str(), 1);
    const std::string saved = win::currentDirectory();
    ASSERT_TRUE(win::setCurrentDirectory(win::fromNative(dir.path().string())));
    const unsigned result = win::startProgram("Helfer-4711.exe", win::SW_HIDE);
    win::setCurrentDirectory(saved);
    setenv("PATH", savedPath.c_str(), 1);
    EXPECT_EQ(result, win::START_FILE_NOT_FOUND);
    // Gives a wrongly started script time to create its file; an immediate check could pass too
    // early.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(fs::exists(dir.path() / "gestartet"));
}

TEST(ProgramStart, ReportsAProgramThatIsNowhere) {
    EXPECT_EQ(win::startProgram("Gibt-es-nicht-4711.exe", win::SW_HIDE), win::START_FILE_NOT_FOUND);
    EXPECT_EQ(win::startProgram("", win::SW_HIDE), win::START_FILE_NOT_FOUND);
    TempDir dir;
    // The file exists and is named by its full path, but lacks the execute permission, which
    // counts as not found.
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
