// Opening models whose sizes grow: a mesh and a body file naming N textures, a scene whose nodes all
// name one mesh, and a scene whose nested node counts each claim the rest of the file. The time of
// an open should grow with the files, the memory with what they hold.
// peakRssMB is the process's peak so far: run one case per process (--benchmark_filter) for its own.
#include "editor/model/gsb_scene.h"
#include "editor/model_state.h"
#include "platform/ui/message_recorder.h"
#include "platform/win/file_system.h"
#include "platform/win/native_path.h"
#include "samples/model_file_writer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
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

// A mesh of about 3.8 MB (88 000 points and about as many triangles) named by N scene nodes, each placing it
// elsewhere.
void BM_OpenSharedMesh(benchmark::State& state) {
    const BenchFolder folder;
    Mod2SubmeshData submesh;
    for (int i = 0; i < 88'000; ++i) {
        Mod2PointData point;
        point.kind = 2;
        point.position = {static_cast<float>(i % 200), static_cast<float>(i / 200), 0};
        point.texture = 1 + i % 8;
        submesh.points.push_back(point);
    }
    for (int i = 0; i + 201 < 88'000; ++i)
        for (int index : {i + 1, i + 2, i + 202})
            submesh.triangleIndices.push_back(index);
    submesh.placements.resize(1);
    const std::vector<std::uint8_t> mesh = writeMod2(std::vector{submesh});
    folder.write("rad.mod2", mesh);
    GsbFileData scene;
    for (std::int64_t i = 0; i < state.range(0); ++i) {
        GsbNodeData node;
        node.meshName = "rad";
        node.localMatrix = sceneTranslation(static_cast<float>(i), 0, 0);
        scene.nodes.push_back(std::move(node));
    }
    openModel(state, folder.write("Zug.gsb", writeGsb(scene)));
    state.counters["meshMB"] = static_cast<double>(mesh.size()) / 1e6;
}
BENCHMARK(BM_OpenSharedMesh)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(1);

void readScene(benchmark::State& state, const std::vector<std::uint8_t>& bytes) {
    for (auto _ : state) {
        const ui::MessageRecorder quiet;
        GsbScene scene;
        benchmark::DoNotOptimize(scene.readStream(bytes, "szene.gsb"));
    }
    state.counters["fileMB"] = static_cast<double>(bytes.size()) / 1e6;
    state.counters["peakRssMB"] = peakRssMegabytes();
}

// 256 nested nodes, followed by about 8 MB the counts claim: every child count says the rest of the
// file holds that many nodes of the smallest encoding, but each list holds one node, then junk.
void BM_ReadNestedCounts(benchmark::State& state) {
    constexpr std::size_t smallestNode = 284;
    GsbNodeData deepest;
    deepest.name = "N";
    for (int depth = 1; depth < GsbScene::maxNodeDepth; ++depth) {
        GsbNodeData parent;
        parent.name = "N";
        parent.children = {std::move(deepest)};
        deepest = std::move(parent);
    }
    std::vector<std::uint8_t> bytes = writeGsb({deepest}, "");
    bytes.resize(bytes.size() + static_cast<std::size_t>(state.range(0)), 0xEE);
    // The name "N" and a child count of 1: claim the rest of the file instead.
    const std::uint8_t named[] = {1, 0, 0, 0, 'N', 1, 0, 0, 0};
    for (auto at = bytes.begin();
         (at = std::search(at, bytes.end(), std::begin(named), std::end(named))) != bytes.end(); ++at) {
        const auto count =
            static_cast<std::uint32_t>(static_cast<std::size_t>(bytes.end() - at) / smallestNode);
        std::memcpy(&*(at + 5), &count, 4);
    }
    readScene(state, bytes);
}
BENCHMARK(BM_ReadNestedCounts)->Arg(8'400'000)->Arg(33'600'000)->Unit(benchmark::kMillisecond)->Iterations(1);

// N top-level nodes of the smallest encoding: a wide list grows one node at a time.
void BM_ReadWideNodeList(benchmark::State& state) {
    const std::vector<std::uint8_t> bytes =
        writeGsb(std::vector<GsbNodeData>(static_cast<std::size_t>(state.range(0))), "");
    readScene(state, bytes);
}
BENCHMARK(BM_ReadWideNodeList)->Arg(30'000)->Arg(120'000)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

BENCHMARK_MAIN();
