/*
 * Reports changes to a set of files once they have settled. Signals from the file system only
 * restart a timer; when it runs out, onQuiet compares the files with their remembered stamps and
 * calls changed_ if some differ and all of those are readable. Calling watch replaces the set and
 * its stamps.
 */
#include "editor/preview_file_watcher.h"

#include <QStringList>

#include <set>

PreviewFileWatcher::PreviewFileWatcher(Readable readable, std::function<void()> changed, Timing timing)
    : readable_(std::move(readable)), changed_(std::move(changed)), timing_(timing) {
    // Each start replaces a pending one, so a burst of signals ends in one timeout.
    timer_.setSingleShot(true);
    QObject::connect(&timer_, &QTimer::timeout, [this] { onQuiet(); });
    QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, [this] { onChangeSeen(); });
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, [this] { onChangeSeen(); });
}

PreviewFileWatcher::Stamp PreviewFileWatcher::stampOf(const std::string& path) {
    std::error_code error;
    Stamp stamp;
    const std::filesystem::path file(path);
    stamp.time = std::filesystem::last_write_time(file, error);
    if (error)
        return {};
    stamp.size = std::filesystem::file_size(file, error);
    stamp.exists = !error;
    return stamp;
}

void PreviewFileWatcher::watch(const std::vector<std::string>& paths) {
    // A timeout still pending for the old set must not fire on the new one.
    timer_.stop();
    stamps_.clear();
    if (!watcher_.files().isEmpty())
        watcher_.removePaths(watcher_.files());
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    std::set<QString> folders;
    for (const std::string& path : paths) {
        stamps_[path] = stampOf(path);
        // The folders are watched too, so that a file which is deleted and created again is
        // noticed; the set drops repeated folders.
        folders.insert(QString::fromStdString(std::filesystem::path(path).parent_path().string()));
    }
    for (const QString& folder : folders)
        if (!folder.isEmpty())
            watcher_.addPath(folder);
    rewatchFiles();
}

void PreviewFileWatcher::setEnabled(bool enabled) {
    enabled_ = enabled;
    // Treated like a signal, so changes made while disabled are found by the stamp comparison.
    if (enabled)
        onChangeSeen();
    else
        timer_.stop();
}

// A file replaced by a rename is a new file: the watch of the old one ends with it.
void PreviewFileWatcher::rewatchFiles() {
    const QStringList watched = watcher_.files();
    for (const auto& [path, stamp] : stamps_) {
        const QString name = QString::fromStdString(path);
        if (!watched.contains(name) && std::filesystem::exists(path))
            watcher_.addPath(name);
    }
}

void PreviewFileWatcher::onChangeSeen() {
    // Done even while disabled, otherwise a replaced file would stay unwatched.
    rewatchFiles();
    if (!enabled_)
        return;
    triesLeft_ = timing_.tries;
    timer_.start(timing_.quietMilliseconds);
}

void PreviewFileWatcher::onQuiet() {
    std::vector<std::pair<std::string, Stamp>> changed;
    for (const auto& [path, stamp] : stamps_)
        if (const Stamp now = stampOf(path); now != stamp)
            changed.emplace_back(path, now);
    // Signals about other files in a watched folder end here.
    if (changed.empty())
        return;
    for (const auto& [path, now] : changed)
        if (!now.exists || !readable_(path)) {
            // With 3 tries, the first two unsuccessful timeouts start the timer again and the
            // third gives up. The old stamps stay, so a later signal finds the same change again.
            if (--triesLeft_ > 0)
                timer_.start(timing_.retryMilliseconds);
            return;
        }
    // Stored before the callback, which may itself call watch and replace stamps_. The stamps date
    // from before the readability check, so a write after that still counts as a new change.
    for (const auto& [path, now] : changed)
        stamps_[path] = now;
    changed_();
}
