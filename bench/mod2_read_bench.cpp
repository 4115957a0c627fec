// Reading a 50 MB mesh file against reading its bytes with one fread, in one run; prints the ratio.
#include "editor/model/mod2_mesh.h"
#include "platform/win/file_system.h"
#include "platform/win/native_path.h"
#include "samples/model_file_writer.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>

namespace {

// Textured points with two triangles per point, as a dense model has them: about 59 bytes per point.
std::vector<std::uint8_t> fiftyMegabyteMesh() {
    // 8 submeshes of 113,500 points make 908,000 points, which at 59 bytes each is about 53.6 MB.
    constexpr int submeshes = 8;
    constexpr int pointsPerSubmesh = 113'500;
    Mod2FileData file;
    for (int s = 0; s < submeshes; ++s) {
        Mod2SubmeshData submesh;
        submesh.points.reserve(pointsPerSubmesh);
        for (int i = 0; i < pointsPerSubmesh; ++i) {
            Mod2PointData p;
            p.kind = 2;
            // Each submesh is a grid 300 points wide on its own z plane: i = 301 lands at x 1, y
            // 1.
            p.position = {static_cast<float>(i % 300), static_cast<float>(i / 300), static_cast<float>(s)};
            p.uv = {static_cast<float>(i % 7) / 7, static_cast<float>(i % 11) / 11};
            p.texture = 1000 + s;
            submesh.points.push_back(p);
        }
        // Indices count from 1, so i = 0 joins points 1, 2, 302 and 301 into two triangles. The
        // bound keeps the largest index, i + 302, at or below the point count: the last i is
        // 113,198, which gives 113,500.
        for (int i = 0; i + 301 < pointsPerSubmesh; i += 1) {
            for (int index : {i + 1, i + 2, i + 302, i + 1, i + 302, i + 301})
                submesh.triangleIndices.push_back(index);
        }
        submesh.placements.resize(2);
        file.submeshes.push_back(std::move(submesh));
    }
    return writeMod2(file);
}

struct BenchFile {
    BenchFile() {
        // The process id keeps runs at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("lk-mod2-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        native = (folder / "gross.mod2").string();
        const std::vector<std::uint8_t> bytes = fiftyMegabyteMesh();
        size = bytes.size();
        if (!win::writeFileAtomic(win::fromNative(native), bytes.data(), bytes.size()))
            std::abort();
    }
    ~BenchFile() { std::filesystem::remove_all(folder); }

    std::filesystem::path folder;
    std::string native;
    std::size_t size = 0;
};

// The first call builds and writes the file, later calls return the same one. The folder goes when
// the static is destroyed at normal exit.
const BenchFile& benchFile() {
    static const BenchFile file;
    return file;
}

void FreadWholeFile(benchmark::State& state) {
    const BenchFile& file = benchFile();
    for (auto _ : state) {
        std::FILE* f = std::fopen(file.native.c_str(), "rb");
        // This form of new leaves the bytes unset, so no zeroing is timed, but the allocation is,
        // in every iteration.
        std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[file.size]);
        const std::size_t read = std::fread(buffer.get(), 1, file.size, f);
        std::fclose(f);
        benchmark::DoNotOptimize(buffer.get());
        if (read != file.size)
            state.SkipWithError("short read");
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size));
}

void Mod2LoadFile(benchmark::State& state) {
    const BenchFile& file = benchFile();
    const std::string path = win::fromNative(file.native);
    for (auto _ : state) {
        // A new mesh per iteration makes each load start empty; its destruction falls into the
        // measured time too.
        Mod2Mesh mesh;
        if (!mesh.loadFile(path))
            state.SkipWithError("load failed");
        benchmark::DoNotOptimize(mesh.submeshes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * file.size));
}

BENCHMARK(FreadWholeFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Mod2LoadFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's time per iteration to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // With repetitions the mean is reported after the single runs and replaces their value under
    // the same name.
    void ReportRuns(const std::vector<Run>& runs) override {
        // A single run, or the mean of repetitions.
        for (const Run& run : runs)
            if ((run.run_type == Run::RT_Iteration && run.iterations > 0) ||
                (run.run_type == Run::RT_Aggregate && run.aggregate_name == "mean"))
                seconds[run.run_name.function_name] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // Times are in the benchmark's own unit, here milliseconds for both. The ratio holds only
    // while both are registered with the same unit.
    std::map<std::string, double> seconds;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Asking for the size here creates the file before any benchmark is timed.
    std::printf("mesh file: %.1f MB\n", static_cast<double>(benchFile().size) / 1e6);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // A filter can leave one benchmark out, and then no ratio is printed. Fread at 20 ms against a
    // load at 40 ms gives 0.50.
    if (reporter.seconds.count("FreadWholeFile") && reporter.seconds.count("Mod2LoadFile"))
        std::printf("Mod2Mesh::loadFile / fread speed: %.2f (goal >= 0.5)\n",
                    reporter.seconds["FreadWholeFile"] / reporter.seconds["Mod2LoadFile"]);
    benchmark::Shutdown();
    return 0;
}
