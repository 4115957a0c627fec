#pragma once
#include <QFileSystemWatcher>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Watches the files the preview shows and reports once per burst of changes, when every changed
// file can be read again. Their folders are watched as well, so a file that an editor writes as a
// temporary and renames over the old one counts as changed. A changed file that cannot be read
// (half written, or gone between the delete and the rename) is tried again a little later and not
// reported until it reads; a change of any other file in the folders reports nothing.
class PreviewFileWatcher {
public:
    struct Timing {
        // A burst ends after this long without a change. A save through a rename reports its events
        // within a millisecond; a file still being written is caught by the read check, not by this.
        int quietMilliseconds = 5;
        int retryMilliseconds = 100; // between tries of a file that cannot be read
        int tries = 50;              // then the watcher waits for the next change
    };
    using Readable = std::function<bool(const std::string& nativePath)>;

    PreviewFileWatcher(Readable readable, std::function<void()> changed, Timing timing);
    // The files to watch (native paths), measured from their present state.
    void watch(const std::vector<std::string>& paths);
    // While off, changes are not reported; turning it on reports what changed meanwhile.
    void setEnabled(bool enabled);
    bool enabled() const { return enabled_; }

private:
    struct Stamp {
        bool exists = false;
        std::filesystem::file_time_type time;
        std::uintmax_t size = 0;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };
    static Stamp stampOf(const std::string& path);
    void onChangeSeen();
    void onQuiet();
    void rewatchFiles();

    Readable readable_;
    std::function<void()> changed_;
    Timing timing_;
    bool enabled_ = true;
    int triesLeft_ = 0;
    std::map<std::string, Stamp> stamps_;
    QFileSystemWatcher watcher_;
    QTimer timer_;
};
