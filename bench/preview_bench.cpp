// The preview on the sample model and on a generated model of 1M triangles in 100 textures: time
// from start to the first drawn frame and frame time while turning, each next to the direct OpenGL
// program of bench/support on the same triangles and textures in the same loop (start to first
// frame of the generated mesh also against a direct program reading the same files); rebuildPreview
// alone; `lackora --render` as a program of its own. Every benchmark reports the peak memory of
// its process (run them one by one to see each one's, as bench/preview_bench.sh does). Run under a
// display (xvfb-run).
#include "bench/support/direct_gl_program.h"
#include "bench/support/direct_model_files.h"
#include "bench/support/peak_memory.h"
#include "bench/support/window_device.h"
#include "editor/model_arguments.h"
#include "editor/model_state.h"
#include "editor/render/preview_scene.h"
#include "editor/render/texture_cache.h"
#include "platform/d3d/gl/gl_fixed_function.h"
#include "platform/d3dx/fill_texture.h"
#include "platform/d3dx/matrix.h"
#include "platform/d3dx/save_texture.h"
#include "platform/d3dx/texture_creation.h"
#include "platform/win/file_system.h"
#include "platform/win/native_path.h"
#include "samples/model_file_writer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr int kStrips = 10;            // submeshes
constexpr int kTexturesPerStrip = 10;  // 100 textures
constexpr int kQuadColumns = 250;      // per strip: 250 x 200 quads, 100,000 triangles
constexpr int kQuadRows = 200;
constexpr std::int32_t kFirstTexture = 2000;

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A wavy ground of kStrips strips side by side, 20 m square in all, each strip's columns in
// kTexturesPerStrip textures.
Mod2FileData millionTriangleMesh() {
    Mod2FileData file;
    for (int s = 0; s < kStrips; ++s) {
        Mod2SubmeshData strip;
        for (int row = 0; row <= kQuadRows; ++row)
            for (int column = 0; column <= kQuadColumns; ++column) {
                Mod2PointData& p = strip.points.emplace_back();
                p.kind = 2;
                const float x = -1000 + 2000.0f * static_cast<float>(column) / kQuadColumns;
                const float y = -1000 + 200.0f * (static_cast<float>(s) + static_cast<float>(row) / kQuadRows);
                p.position = {x, y, 40 * std::sin(x / 150) * std::cos(y / 170)};
                p.uv = {static_cast<float>(column % 25) / 25, static_cast<float>(row % 20) / 20};
                p.texture = kFirstTexture + s * kTexturesPerStrip +
                            std::min(column * kTexturesPerStrip / kQuadColumns, kTexturesPerStrip - 1);
            }
        const auto point = [](int row, int column) { return row * (kQuadColumns + 1) + column + 1; };
        for (int row = 0; row < kQuadRows; ++row)
            for (int column = 0; column < kQuadColumns; ++column)
                for (int index : {point(row, column), point(row + 1, column), point(row, column + 1),
                                  point(row + 1, column), point(row + 1, column + 1), point(row, column + 1)})
                    strip.triangleIndices.push_back(index);
        strip.placements.emplace_back();
        file.submeshes.push_back(std::move(strip));
    }
    file.trailerTexts = {"Gross", "Boden", "", ""};
    return file;
}

// Stripes in a colour of the texture's number.
void stripes(d3dx::Vector4* out, const d3dx::Vector2* at, const d3dx::Vector2*, void* data) {
    const int number = *static_cast<const int*>(data);
    const float band = std::fmod(at->x * 8, 1.0f) < 0.5f ? 1.0f : 0.6f;
    *out = {band * static_cast<float>(number % 7) / 6, band * static_cast<float>(number % 5) / 4,
            band * static_cast<float>(number % 3) / 2, 1};
}

bool writeTexture(const std::string& folder, int number) {
    d3d::Texture* texture = nullptr;
    if (d3d::failed(d3dx::createTexture(nullptr, 256, 256, 0, 0, d3d::D3DFMT_DXT1, d3d::D3DPOOL_SCRATCH, &texture)))
        return false;
    const bool written = d3d::succeeded(d3dx::fillTexture(texture, stripes, &number)) &&
                         d3dx::saveTextureToFile(folder + "\\" + std::to_string(number) + ".dds", d3dx::D3DXIFF_DDS,
                                                 texture, nullptr) == d3d::S_OK;
    texture->release();
    return written;
}

// The generated model in a temporary folder: Gross.mod2, its body file and 100 DXT1 textures of
// 256 x 256 with every level.
class GeneratedModel {
public:
    GeneratedModel() {
        folder_ = std::filesystem::temp_directory_path() / ("lk-preview-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder_);
        const std::string folder = win::fromNative(folder_.string());
        const std::vector<std::uint8_t> mesh = writeMod2(millionTriangleMesh());
        std::string body = "[Modell]\nName=Gross\n";
        for (int number = kFirstTexture; number < kFirstTexture + kStrips * kTexturesPerStrip; ++number) {
            body += "[Textur" + std::to_string(number) + "]\nMinFilter=linear\nMaxFilter=linear\nMipFilter=linear\n";
            if (!writeTexture(folder, number))
                std::abort();
        }
        std::string script = "Dateinstallation\n{\n    { Gross.mod2 >> Modelle\\Gross\\Gross.mod2 }\n}\n";
        if (!win::writeFileAtomic(folder + "\\Gross.mod2", mesh.data(), mesh.size()) ||
            !win::writeFileAtomic(folder + "\\Gross.body", body.data(), body.size()) ||
            !win::writeFileAtomic(folder + "\\InstSkript.txt", script.data(), script.size()))
            std::abort();
    }
    ~GeneratedModel() { std::filesystem::remove_all(folder_); }
    std::string path() const { return (folder_ / "Gross.mod2").string(); }

private:
    std::filesystem::path folder_;
};

std::string modelPath(int which) {
    static const GeneratedModel generated;
    return which == 0 ? std::string(LK_BINARY_DIR) + "/samples/Haus/Haus.body" : generated.path();
}

// The preview as the form runs it: a model opened into a scene on a device of the window's kind.
class PreviewSide {
public:
    explicit PreviewSide(const std::string& nativeModelPath) : windowDevice_(kWidth, kHeight) {
        d3d::GlDevice* device = windowDevice_.device();
        if (!device)
            return;
        model_.rebuildPreview = [this, device] {
            scene_.rebuild(model_.meshes, model_.textures, model_.selectedTexture, false, device,
                           model_.modelDirectory);
        };
        model_.openedPath = heldPathFromArgument(nativeModelPath);
        model_.openModel();
        scene_.restoreDevice(*device, kWidth, kHeight);
    }
    ~PreviewSide() {
        scene_.releaseMeshes();
        textureCache().clear();
    }
    d3d::GlDevice* device() const { return windowDevice_.device(); }
    PreviewScene& scene() { return scene_; }
    ModelState& model() { return model_; }

    // One frame of the form's idle time with the keys held, finished on the device.
    void frame(const KeyState& keys, float seconds) {
        scene_.advanceFrame(*device(), keys, seconds);
        scene_.redrawNeeded = true;
        scene_.drawScene(*device());
        device()->finish();
    }

private:
    WindowDevice windowDevice_;
    ModelState model_;
    PreviewScene scene_;
};

// The preview's triangles, batches and textures in the direct program's form.
struct DirectScene {
    std::vector<DirectVertex> vertices;
    std::vector<DirectTexture> textures;
    std::vector<DirectModelFiles::Batch> batches;
    std::size_t triangles = 0;

    // What the direct program read from the files itself.
    explicit DirectScene(DirectModelFiles&& files)
        : vertices(std::move(files.vertices)), textures(std::move(files.textures)), batches(std::move(files.batches)),
          triangles(vertices.size() / 3) {}

    explicit DirectScene(const PreviewScene& scene) {
        std::map<const d3d::Texture*, std::size_t> textureIndex;
        for (const std::unique_ptr<PreviewMesh>& mesh : scene.previewMeshes) {
            const auto first = static_cast<std::uint32_t>(vertices.size());
            if (const d3d::VertexBuffer* buffer = mesh->triangleBuffer()) {
                const auto* begin = reinterpret_cast<const DirectVertex*>(buffer->data());
                vertices.insert(vertices.end(), begin, begin + buffer->length() / sizeof(DirectVertex));
            }
            for (const PreviewBatch& batch : mesh->batches()) {
                if (batch.triangleCount == 0)
                    continue;
                auto [entry, added] = textureIndex.try_emplace(batch.texture, textures.size());
                if (added)
                    textures.push_back(directTexture(batch.texture));
                batches.push_back({first + batch.firstTriangleVertex, batch.triangleCount * 3, batch.world,
                                   entry->second});
                triangles += batch.triangleCount;
            }
        }
    }

    static DirectTexture directTexture(const d3d::Texture* texture) {
        DirectTexture direct{};
        if (!texture)
            return direct;
        direct.upload = *d3d::gl::textureUpload(texture->format());
        for (std::uint32_t level = 0; level < texture->levelCount(); ++level) {
            direct.levelSizes.emplace_back(texture->levelWidth(level), texture->levelHeight(level));
            const std::span<const std::uint8_t> bytes = texture->levelBytes(level);
            direct.levels.emplace_back(bytes.begin(), bytes.end());
        }
        return direct;
    }

    std::vector<DirectDraw> draws(const ViewPose& pose) const {
        const Matrix4 view = viewTransform(pose);
        const Matrix4 projection = previewProjection(kWidth, kHeight);
        std::vector<DirectDraw> result;
        for (const DirectModelFiles::Batch& batch : batches) {
            DirectDraw& draw = result.emplace_back();
            draw.firstVertex = batch.firstVertex;
            draw.vertexCount = batch.vertexCount;
            draw.texture = batch.texture;
            Matrix4 transform;
            d3dx::matrixMultiply(&transform, &batch.world, &view);
            d3dx::matrixMultiply(&transform, &transform, &projection);
            std::memcpy(draw.transform, &transform.m[0][0], sizeof draw.transform);
        }
        return result;
    }
};

void reportPeak(benchmark::State& state) {
    state.counters["peak_MB"] = peakMegabytes();
}

// The direct program from the files: they read, its context, the upload and its first frame;
// none when the model is no lone mesh the direct reader reads, or it reads other triangles than the
// preview drew (then the comparison would not be fair).
std::optional<double> directFromFiles(const std::string& path, const DirectScene& preview) {
    if (!path.ends_with(".mod2"))
        return std::nullopt;
    const Clock::time_point start = Clock::now();
    std::optional<DirectModelFiles> files = readDirectModelFiles(path);
    if (!files)
        return std::nullopt;
    const DirectScene scene(std::move(*files));
    DirectGlProgram direct(kWidth, kHeight, scene.vertices, scene.textures);
    direct.frame(scene.draws(ViewPose{}));
    const double seconds = secondsSince(start);
    const bool same = scene.vertices.size() == preview.vertices.size() && scene.batches.size() == preview.batches.size() &&
                      std::memcmp(scene.vertices.data(), preview.vertices.data(),
                                  scene.vertices.size() * sizeof(DirectVertex)) == 0;
    return same && direct.ok() ? std::optional(seconds) : std::nullopt;
}

// Start: nothing but the Qt application. Preview: device, open, rebuild, first frame. Direct: its
// context, the upload of the same triangles and textures (already in memory) and its first frame.
// For the generated mesh also the direct program that reads the mesh and DDS files itself
// (direct_files_ms, ratio_files): the preview reads them too.
void startToFirstFrame(benchmark::State& state) {
    benchApplication();
    const std::string path = modelPath(static_cast<int>(state.range(0)));
    double previewSeconds = 0, directSeconds = 0, directFilesSeconds = 0;
    std::size_t triangles = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        auto preview = std::make_unique<PreviewSide>(path);
        if (!preview->device()) {
            state.SkipWithError("no OpenGL 3.3 core context");
            return;
        }
        preview->frame({}, 0);
        const double previewRun = secondsSince(start);
        const DirectScene scene(preview->scene());
        triangles = scene.triangles;
        preview.reset();
        const Clock::time_point directStart = Clock::now();
        DirectGlProgram direct(kWidth, kHeight, scene.vertices, scene.textures);
        direct.frame(scene.draws(ViewPose{}));
        const double directRun = secondsSince(directStart);
        const std::optional<double> directFilesRun =
            state.range(0) == 1 ? directFromFiles(path, scene) : std::optional(0.0);
        if (!directFilesRun) {
            state.SkipWithError("the direct program read other triangles from the files");
            return;
        }
        previewSeconds += previewRun;
        directSeconds += directRun;
        directFilesSeconds += *directFilesRun;
        state.SetIterationTime(previewRun + directRun + *directFilesRun);
    }
    const auto runs = static_cast<double>(state.iterations());
    state.counters["preview_ms"] = previewSeconds * 1000 / runs;
    state.counters["direct_ms"] = directSeconds * 1000 / runs;
    state.counters["ratio"] = previewSeconds / directSeconds;
    if (directFilesSeconds > 0) {
        state.counters["direct_files_ms"] = directFilesSeconds * 1000 / runs;
        state.counters["ratio_files"] = previewSeconds / directFilesSeconds;
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    reportPeak(state);
}

// A quarter turn a second with the left arrow held, both sides in turns within one loop.
void turningFrame(benchmark::State& state) {
    benchApplication();
    PreviewSide preview(modelPath(static_cast<int>(state.range(0))));
    if (!preview.device()) {
        state.SkipWithError("no OpenGL 3.3 core context");
        return;
    }
    const DirectScene scene(preview.scene());
    DirectGlProgram direct(kWidth, kHeight, scene.vertices, scene.textures);
    const KeyState left{.left = true};
    constexpr float kFrameSeconds = 1.0f / 60;
    ViewPose directPose = preview.scene().viewPose;
    preview.frame(left, kFrameSeconds); // uploads happen outside the measurement
    turnByKeys(directPose, left, kFrameSeconds);
    direct.frame(scene.draws(directPose));
    double previewSeconds = 0, directSeconds = 0;
    for (auto _ : state) {
        const Clock::time_point start = Clock::now();
        preview.frame(left, kFrameSeconds);
        const Clock::time_point middle = Clock::now();
        turnByKeys(directPose, left, kFrameSeconds);
        direct.frame(scene.draws(directPose));
        const Clock::time_point end = Clock::now();
        previewSeconds += std::chrono::duration<double>(middle - start).count();
        directSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    const auto frames = static_cast<double>(state.iterations());
    state.counters["preview_ms"] = previewSeconds * 1000 / frames;
    state.counters["direct_ms"] = directSeconds * 1000 / frames;
    state.counters["ratio"] = previewSeconds / directSeconds;
    state.counters["triangles"] = static_cast<double>(scene.triangles);
    reportPeak(state);
}

// What a texture choice, a picture or the find-texture button costs: the scene built again with its
// textures loaded again.
void rebuildPreview(benchmark::State& state) {
    benchApplication();
    PreviewSide preview(modelPath(static_cast<int>(state.range(0))));
    if (!preview.device()) {
        state.SkipWithError("no OpenGL 3.3 core context");
        return;
    }
    for (auto _ : state)
        preview.model().rebuildPreview();
    reportPeak(state);
}

// The program's whole run without a display: start, open, one frame, the PNG. Its peak memory comes
// from GNU time, its parent: a child of this process would count this process's pages as its own.
void renderCommand(benchmark::State& state) {
    const std::string model = modelPath(static_cast<int>(state.range(0)));
    const std::filesystem::path stem =
        std::filesystem::temp_directory_path() / ("lk-preview-bench-" + std::to_string(getpid()));
    const std::string out = stem.string() + ".png";
    const std::string peakFile = stem.string() + ".peak";
    const std::string program = std::string(LK_BINARY_DIR) + "/bin/lackora";
    double peak = 0;
    for (auto _ : state) {
        std::vector<std::string> words = {"/usr/bin/time", "-f", "%M", "-o", peakFile, program, "--render",
                                          model, "--out", out, "--size", "640x480"};
        std::vector<char*> argv;
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        pid_t child = 0;
        const int spawned = posix_spawn(&child, words[0].c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("lackora --render failed (or /usr/bin/time is missing)");
            break;
        }
        state.PauseTiming();
        if (std::FILE* file = std::fopen(peakFile.c_str(), "r")) {
            double kilobytes = 0;
            if (std::fscanf(file, "%lf", &kilobytes) == 1)
                peak = std::max(peak, kilobytes / 1024);
            std::fclose(file);
        }
        state.ResumeTiming();
    }
    std::filesystem::remove(out);
    std::filesystem::remove(peakFile);
    state.counters["program_peak_MB"] = peak;
}

const char* const kModels[] = {"Haus", "1M"};

void modelArguments(benchmark::internal::Benchmark* benchmark) {
    benchmark->ArgName("model")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
}

BENCHMARK(startToFirstFrame)->Apply(modelArguments)->UseManualTime()->Iterations(3);
BENCHMARK(turningFrame)->Apply(modelArguments)->UseManualTime();
BENCHMARK(rebuildPreview)->Apply(modelArguments)->UseRealTime();
BENCHMARK(renderCommand)->Apply(modelArguments)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    std::printf("models: 0 = %s (%s), 1 = %s (%s, generated)\n", kModels[0], modelPath(0).c_str(), kModels[1],
                modelPath(1).c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
