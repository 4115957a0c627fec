// Opening models whose sizes grow: a mesh and a body file naming N textures, and a scene whose nodes
// all name one mesh. The time of an open should grow with the files, the memory with what they hold.
// peakRssMB is the process's peak so far: run one case per process (--benchmark_filter) for its own.
#include "editor/model_state.h"
#include "platform/ui/message_recorder.h"
#include "platform/win/file_system.h"
#include "platform/win/native_path.h"
#include "samples/model_file_writer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>
#include <unistd.h>

namespace {

struct BenchFolder {
    BenchFolder() {
        path = std::filesystem::temp_directory_path() / ("lk-open-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
    }
    ~BenchFolder() { std::filesystem::remove_all(path); }

    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const {
        const std::string held = win::fromNative((path / name).string());
        if (!win::writeFileAtomic(held, bytes.data(), bytes.size()))
            std::abort();
        return held;
    }

    std::filesystem::path path;
};

double peakRssMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024;
}

void openModel(benchmark::State& state, const std::string& path) {
    for (auto _ : state) {
        const ui::MessageRecorder quiet; // no install script: its messages are recorded, not printed
        ModelState model;
        model.openedPath = path;
        model.openModel();
        benchmark::DoNotOptimize(model.textures.size());
    }
    state.counters["peakRssMB"] = peakRssMegabytes();
}

// N textured points, each with its own number from N down to 1, and a body file with one section per
// number (every tenth with an edit name): 15 bytes per section, as the longest numbers take.
void BM_OpenManyTextures(benchmark::State& state) {
    const auto count = static_cast<std::int32_t>(state.range(0));
    const BenchFolder folder;
    Mod2SubmeshData submesh;
    submesh.points.reserve(static_cast<std::size_t>(count));
    for (std::int32_t id = count; id >= 1; --id) {
        Mod2PointData point;
        point.kind = 2;
        point.texture = id;
        submesh.points.push_back(point);
    }
    const std::string mesh = folder.write("Viele.mod2", writeMod2(std::vector{submesh}));
    std::string body;
    for (std::int32_t id = 1; id <= count; ++id) {
        body += "[Textur" + std::to_string(id) + "]\n";
        if (id % 10 == 0)
            body += "Edit=T" + std::to_string(id) + "\n";
    }
    folder.write("Viele.body", std::vector<std::uint8_t>(body.begin(), body.end()));
    openModel(state, mesh);
    state.counters["bodyMB"] = static_cast<double>(body.size()) / 1e6;
}
BENCHMARK(BM_OpenManyTextures)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
