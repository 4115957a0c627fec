#include "editor/preview_file_watcher.h"
#include "tests/support/temp_dir.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <fstream>
#include <functional>

namespace fs = std::filesystem;

namespace {

void runEventsFor(int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// Runs the events until the condition holds (or 5 s have passed), then a little longer so that a
// report too many would show.
void runEventsUntil(const std::function<bool()>& condition) {
    QElapsedTimer clock;
    clock.start();
    while (!condition() && clock.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    runEventsFor(150);
}

void writeFile(const fs::path& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// A file reads when it is complete: it ends with "ende".
bool complete(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    return text.ends_with("ende");
}

// The watcher's notifications need an application object before the watcher is made; kept for the
// whole run.
bool makeCoreApplication() {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "unit_tests";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
    return true;
}

class PreviewFileWatcherTest : public testing::Test {
protected:
    PreviewFileWatcherTest() {
        writeFile(picture, "bild ende");
        writeFile(dds, "dds ende");
        watcher.watch({picture.string(), dds.string()});
    }

    bool applicationMade = makeCoreApplication();
    TempDir dir;
    fs::path picture = dir.path() / "bild.png";
    fs::path dds = dir.path() / "0001.dds";
    int reports = 0;
    std::vector<std::string> tried;
    PreviewFileWatcher watcher{[this](const std::string& path) {
                                   tried.push_back(path);
                                   return complete(path);
                               },
                               [this] { ++reports; }, {.quietMilliseconds = 30, .retryMilliseconds = 40, .tries = 5}};
};

TEST_F(PreviewFileWatcherTest, ReportsOncePerBurstOfPlainWrites) {
    for (int i = 0; i < 5; ++i) {
        writeFile(picture, "bild " + std::to_string(i) + " ende");
        runEventsFor(5);
    }
    runEventsUntil([this] { return reports >= 1; });
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(tried, std::vector<std::string>{picture.string()});
    // The watch goes on after a report.
    writeFile(dds, "dds 2 ende");
    runEventsUntil([this] { return reports >= 2; });
    EXPECT_EQ(reports, 2);
}

// As editors save: a temporary file renamed over the old one, twice, so the watch of the replaced
// file must have been renewed after the first time.
TEST_F(PreviewFileWatcherTest, ReportsAWriteAndRename) {
    for (int round = 1; round <= 2; ++round) {
        writeFile(dir.path() / ".bild.png.tmp", "neu " + std::to_string(round) + " ende");
        fs::rename(dir.path() / ".bild.png.tmp", picture);
        runEventsUntil([this, round] { return reports >= round; });
        EXPECT_EQ(reports, round);
    }
}

TEST_F(PreviewFileWatcherTest, AnUnrelatedFileInTheFolderReportsNothing) {
    writeFile(dir.path() / "notiz.txt", "nichts");
    writeFile(dir.path() / "0002.dds", "andere ende");
    fs::remove(dir.path() / "notiz.txt");
    runEventsFor(300);
    EXPECT_EQ(reports, 0);
    EXPECT_TRUE(tried.empty());
}

// A half-written file is tried again until it reads, then reported once; a file that is deleted and
// not written again is never reported.
TEST_F(PreviewFileWatcherTest, AFileThatCannotBeReadYetIsTriedAgain) {
    writeFile(picture, "bild halb");
    runEventsUntil([this] { return tried.size() >= 2; });
    EXPECT_EQ(reports, 0);
    EXPECT_GE(tried.size(), 2u);
    std::ofstream(picture, std::ios::binary | std::ios::app) << " ende";
    runEventsUntil([this] { return reports >= 1; });
    EXPECT_EQ(reports, 1);

    fs::remove(dds);
    runEventsFor(400);
    EXPECT_EQ(reports, 1);
}

TEST_F(PreviewFileWatcherTest, WhileOffNothingIsReportedAndTurningOnReportsWhatChanged) {
    watcher.setEnabled(false);
    writeFile(picture, "bild neu ende");
    runEventsFor(200);
    EXPECT_EQ(reports, 0);
    watcher.setEnabled(true);
    runEventsUntil([this] { return reports >= 1; });
    EXPECT_EQ(reports, 1);
    watcher.setEnabled(false);
    watcher.setEnabled(true); // nothing changed since
    runEventsFor(200);
    EXPECT_EQ(reports, 1);
}

} // namespace
