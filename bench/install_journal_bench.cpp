// What the install journal costs: 10,000 small files installed over older ones, and one 100 MB file
// replaced, with the journal (the real install) and without it (the copies alone, as the install
// made them before it kept a journal), in one run. Counters: files, bytes written to the disk per
// install (a replaced file moved into the journal adds none) and the peak memory. Each runs on one
// core and on all the process may use.
// Run from a folder on the disk the simulator would be on; the worlds are made below it.
#include "installer/install_effects.h"
#include "installer/install_job.h"
#include "installer/journal_folder.h"
#include "installer/journaled_effects.h"
#include "platform/win/file_attributes.h"
#include "platform/win/file_copy.h"
#include "platform/win/file_system.h"
#include "platform/win/file_times.h"
#include "platform/win/native_path.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sched.h>
#include <sys/resource.h>

namespace fs = std::filesystem;

namespace {

// The install's changes without a journal.
class PlainEffects : public InstallEffects {
public:
    std::optional<win::FileTime> LastWriteTime(const std::string& path) override { return win::lastWriteTime(path); }
    win::CreateDirectoryResult CreateDirectory(const std::string& dir) override { return win::createDirectory(dir); }
    bool CopyFile(const std::string& source, const std::string& target) override {
        return win::copyFile(source, target, false);
    }
    void SetNormalAttributes(const std::string& target) override {
        win::setFileAttributes(target, win::FILE_ATTRIBUTE_NORMAL);
    }
    bool WriteTextureList(const TextureListWrite& write) override {
        return win::writeFileAtomic(write.path, write.bytes.data(), write.bytes.size());
    }
};

// The cores the process was given, and the first of them alone.
const cpu_set_t& allCores() {
    static const cpu_set_t all = [] {
        cpu_set_t set;
        CPU_ZERO(&set);
        sched_getaffinity(0, sizeof set, &set);
        return set;
    }();
    return all;
}

void runOn(bool oneCore) {
    cpu_set_t set = allCores();
    if (oneCore) {
        int first = 0;
        while (!CPU_ISSET(first, &set))
            ++first;
        CPU_ZERO(&set);
        CPU_SET(first, &set);
    }
    sched_setaffinity(0, sizeof set, &set);
}

std::uint64_t bytesWritten() {
    std::ifstream io("/proc/self/io");
    std::string key;
    std::uint64_t value = 0;
    while (io >> key >> value)
        if (key == "write_bytes:")
            return value;
    return 0;
}

// A Wine prefix with the simulator and a model of `files` files of `bytes` bytes each, every one of
// them already installed.
class World {
public:
    World(int files, std::size_t bytes) : files_(files) {
        root_ = fs::absolute("install-journal-bench-" + std::to_string(files) + "-" + std::to_string(bytes));
        fs::remove_all(root_);
        const fs::path simulator = root_ / "prefix/drive_c/Vantrel";
        fs::create_directories(simulator / "Resourcen/Modelle");
        fs::create_directories(root_ / "prefix/dosdevices");
        fs::create_directory_symlink("../drive_c", root_ / "prefix/dosdevices/c:");
        std::ofstream(root_ / "prefix/system.reg")
            << "WINE REGISTRY Version 2\n\n[Software\\\\Classes\\\\Software\\\\Querwerk\\\\VTRX] 1\n"
               "\"AppPath\"=\"C:\\\\Vantrel\\\\Vantrel.exe\"\n";
        Use();
        fs::create_directories(root_ / "Modell");
        // Written in pieces, so that the peak memory is the install's, not the world's.
        const std::string piece(std::min<std::size_t>(bytes, 1 << 20), 'm');
        auto write = [&](const fs::path& file) {
            std::ofstream out(file, std::ios::binary);
            for (std::size_t done = 0; done < bytes; done += piece.size())
                out.write(piece.data(), static_cast<std::streamsize>(std::min(piece.size(), bytes - done)));
        };
        std::ostringstream script;
        script << "Dateinstallation{\n";
        for (int i = 0; i < files; ++i) {
            std::string name(1, 'f');
            name += std::to_string(i);
            name += ".dds";
            write(root_ / "Modell" / name);
            write(simulator / "Resourcen/Modelle" / name);
            script << "{" << name << ">>Resourcen\\Modelle\\" << name << "}\n";
        }
        script << "}\n";
        std::ofstream(root_ / "Modell/InstSkript.txt") << script.str();
        modelDirectory_ = win::fromNative((root_ / "Modell").string());
    }
    ~World() { fs::remove_all(root_); }

    // Windows-style paths lead into this world's prefix.
    void Use() const { setenv("WINEPREFIX", (root_ / "prefix").c_str(), 1); }
    // Every installed file older than the model's again, and no journal: the next install copies all.
    // The last run's journal is moved aside, not deleted: freeing its 10,000 files just before the
    // install would have the file system search past every freshly freed inode for each file the
    // install makes, which an install does not meet outside this loop.
    void Reset() {
        Use();
        const fs::path journals = root_ / "prefix/drive_c/Vantrel/Ruvinda";
        if (fs::exists(journals))
            fs::rename(journals, root_ / ("old-journal-" + std::to_string(++resets_)));
        for (int i = 0; i < files_; ++i)
            win::setLastWriteTime(std::string(simulatorDirectory) + "Resourcen\\Modelle\\f" + std::to_string(i) + ".dds",
                                  116444736000000000ull);
        sync();
    }
    bool Install(bool journal) const {
        InstallJob job(modelDirectory_);
        if (job.LocateSimulator() != S_OK)
            std::abort();
        if (!journal)
            job.SetEffects(std::make_unique<PlainEffects>());
        job.ScriptReader().Probe(modelDirectory_ + "\\InstSkript.txt");
        return job.InstallFiles();
    }
    static constexpr const char* simulatorDirectory = "C:\\Vantrel\\";

private:
    int files_;
    int resets_ = 0;
    fs::path root_;
    std::string modelDirectory_;
};

void BM_Install(benchmark::State& state) {
    const int files = static_cast<int>(state.range(0));
    const auto bytes = static_cast<std::size_t>(state.range(1));
    const bool oneCore = state.range(2) != 0;
    const bool journal = state.range(3) != 0;
    runOn(oneCore);
    // Kept for the whole run, so that the cases may take turns.
    static std::map<std::pair<int, std::size_t>, std::unique_ptr<World>> worlds;
    auto& world = worlds[{files, bytes}];
    if (!world)
        world = std::make_unique<World>(files, bytes);
    std::uint64_t written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        world->Reset();
        const std::uint64_t before = bytesWritten();
        state.ResumeTiming();
        if (!world->Install(journal))
            std::abort();
        state.PauseTiming();
        written += bytesWritten() - before;
        state.ResumeTiming();
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["cores"] = oneCore ? 1 : CPU_COUNT(&allCores());
    state.counters["files"] = files;
    state.counters["written_MB"] = static_cast<double>(written) / 1e6 / static_cast<double>(state.iterations());
    state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
}

BENCHMARK(BM_Install)
    ->ArgNames({"files", "bytes", "one_core", "journal"})
    ->ArgsProduct({{10000}, {1024}, {1, 0}, {0, 1}})
    ->ArgsProduct({{1}, {100 << 20}, {1, 0}, {0, 1}})
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

BENCHMARK_MAIN();
