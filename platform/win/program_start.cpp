/*
 * Splits a command line into words, finds the native file for the first and runs it detached
 * through two forks. A pipe tells the caller how that went: the caller reaps the middle process,
 * then reads. End of file means that the program was started, an error number that the second fork
 * or execv failed.
 */
#include "platform/win/program_start.h"

#include "platform/base/ascii_case.h"
#include "platform/win/module_path.h"
#include "platform/win/native_path.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace win {
namespace {

// Words separated by blanks; double quotes group blanks into a word and are removed.
std::vector<std::string> splitCommandLine(std::string_view commandLine) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false, quoted = false;
    for (const char c : commandLine) {
        if (c == '"') {
            quoted = !quoted;
            // A quote starts a word by itself, so "" gives an empty argument, while "a b"c gives
            // the single word a bc.
            inWord = true;
        } else if (!quoted && (c == ' ' || c == '\t')) {
            if (inWord)
                words.push_back(std::move(word));
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank behind it; an unclosed quote also ends here.
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

bool isExecutableFile(const std::string& native) {
    struct stat st {};
    return stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(native.c_str(), X_OK) == 0;
}

std::vector<std::string> nameVariants(const std::string& name) {
    std::vector<std::string> names{name};
    // tool.exe is tried as given, then as tool. The length check keeps a bare .exe from leaving an
    // empty name.
    if (name.size() > 4 && endsWithIgnoringCase(name, ".exe"))
        names.push_back(name.substr(0, name.size() - 4));
    return names;
}

std::string dirOfWindowsPath(const std::string& path) {
    const std::size_t slash = path.rfind('\\');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The native file that runs `program`, or empty.
std::string findProgram(const std::string& program) {
    std::vector<std::string> folders; // Windows-style
    if (program.find_first_of("\\/") != std::string::npos) {
        // The empty folder stands for a program given with its own path, which is then used as it
        // is.
        folders.push_back({});
    } else {
        // Never the current directory, also not through a relative PATH entry: it may be a folder
        // whose files came from anywhere (a downloaded model).
        folders.push_back(dirOfWindowsPath(moduleFileName()));
        const char* path = std::getenv("PATH");
        for (std::string_view rest = path ? path : ""; !rest.empty();) {
            const std::size_t colon = rest.find(':');
            const std::string_view entry = rest.substr(0, colon);
            if (entry.starts_with('/'))
                folders.push_back(fromNative(entry));
            rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        }
    }
    for (const std::string& folder : folders)
        for (const std::string& name : nameVariants(program)) {
            // toNative returns a path even when nothing matches, so the check below decides. Both
            // names are tried in one folder before the next folder has its turn.
            const std::string native = toNative(folder.empty() ? name : folder + "\\" + name);
            if (isExecutableFile(native))
                return native;
        }
    return {};
}

} // namespace

unsigned startProgram(std::string_view commandLine, int) {
    std::vector<std::string> words = splitCommandLine(commandLine);
    if (words.empty())
        return START_FILE_NOT_FOUND;
    const std::string program = findProgram(words[0]);
    if (program.empty())
        return START_FILE_NOT_FOUND;
    std::vector<char*> argv;
    // The pointers lead into words, which must stay unchanged until execv. The first argument is
    // the word as given, not the path found.
    for (std::string& w : words)
        argv.push_back(w.data());
    argv.push_back(nullptr);

    int report[2];
    // Close-on-exec matters here: a successful execv closes the program's copy of the write end,
    // and that lets the caller's read end.
    if (pipe2(report, O_CLOEXEC) != 0)
        return START_OUT_OF_RESOURCES;
    const pid_t child = fork();
    if (child < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return START_OUT_OF_RESOURCES;
    }
    if (child == 0) {
        // The middle process ends at once, so the program is adopted by init and never a zombie of ours.
        setsid();
        // setsid has made the middle process a session leader without a terminal. Its child is not
        // a leader, so it cannot gain a controlling terminal by opening one.
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            execv(program.c_str(), argv.data());
            const int error = errno;
            [[maybe_unused]] ssize_t ignored = ::write(report[1], &error, sizeof error);
            // _exit leaves out the exit handlers and the stdio buffers inherited from the caller,
            // which would otherwise run or be flushed twice.
            _exit(127);
        }
        if (grandchild < 0) {
            const int error = errno;
            [[maybe_unused]] ssize_t ignored = ::write(report[1], &error, sizeof error);
        }
        _exit(0);
    }
    ::close(report[1]);
    int status = 0;
    // This wait is short, since the middle process ends right after its fork. Its status is not
    // used, because failures come through the pipe.
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    // Waits until execv succeeds or an error arrives. The caller's own write end must be closed by
    // now, or end of file would not come.
    while ((n = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    ::close(report[0]);
    // The error number itself is not looked at: whatever stopped the fork or execv is reported as
    // START_OUT_OF_RESOURCES.
    return n == static_cast<ssize_t>(sizeof error) ? START_OUT_OF_RESOURCES : START_SUCCEEDED;
}

} // namespace win
