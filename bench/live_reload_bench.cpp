// From a 1024x1024 picture saved on disk (written beside, then renamed over the old one, as painting
// programs save) to the rebuilt preview on the screen of Lackora's window: plain, and in the
// compressed view as DXT1 and DXT5. Before each save of the compressed runs the same picture is
// converted as `lackora --convert` does it, so that the conversion's time and the reload's time
// beyond it come from the same run. Waiting for the window blocks, so that on one core
// (`taskset -c 0`) the conversion's thread has the core. Run under a display (xvfb-run).
#include "editor/app_form.h"
#include "editor/app_frame_wnd.h"
#include "editor/app_win_app.h"
#include "editor/compressed_picture.h"
#include "editor/resource_ids.h"
#include "editor/texture_conversion.h"
#include "platform/d3dx/dds_file.h"
#include "platform/d3dx/texture_creation.h"
#include "bench/support/peak_memory.h"
#include "bench/support/png_file.h"
#include "platform/win/native_path.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr std::uint32_t kSide = 1024;

// A painted-looking picture: gradients, blocks of colour and some noise; each version differs.
std::vector<std::uint8_t> pictureVersion(int version) {
    std::vector<std::uint8_t> rgb(std::size_t{kSide} * kSide * 3);
    std::mt19937 random(static_cast<unsigned>(version));
    for (std::uint32_t y = 0; y < kSide; ++y)
        for (std::uint32_t x = 0; x < kSide; ++x) {
            std::uint8_t* p = &rgb[(std::size_t{y} * kSide + x) * 3];
            const bool block = ((x / 64 + y / 64 + static_cast<std::uint32_t>(version)) % 3) == 0;
            p[0] = static_cast<std::uint8_t>(block ? 200 : x / 4);
            p[1] = static_cast<std::uint8_t>(block ? 40 : y / 4);
            p[2] = static_cast<std::uint8_t>((x + y) / 8 + random() % 16);
        }
    return pngFile(kSide, kSide, rgb, false);
}

const std::vector<std::uint8_t>& version(int index) {
    static const std::vector<std::uint8_t> versions[2] = {pictureVersion(1), pictureVersion(2)};
    return versions[index];
}

void saveAsAnEditorDoes(const fs::path& path, const std::vector<std::uint8_t>& bytes) {
    const fs::path temporary = path.string() + ".tmp";
    std::ofstream(temporary, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                    static_cast<std::streamsize>(bytes.size()));
    fs::rename(temporary, path);
}

// Each benchmark's own peak: the process's high-water mark is set back to what it holds now.
void resetPeakMemory() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void setPeakMemory(benchmark::State& state) {
    state.counters["peak_RSS_MB"] = peakMegabytes();
}

QApplication& application() {
    static int argc = 1;
    static char name[] = "live_reload_bench";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

// The sample model in a folder of its own, its roof (texture 1002) in the given format, opened in
// the window with a 1024x1024 picture chosen for the roof.
class Window {
public:
    explicit Window(const char* format) {
        application();
        folder_ = fs::temp_directory_path() / ("lk-reload-" + std::to_string(getpid()) + "-" + format);
        fs::remove_all(folder_);
        fs::copy(fs::path(LK_BINARY_DIR) / "samples" / "Haus", folder_, fs::copy_options::recursive);
        std::ifstream in(folder_ / "Haus.body", std::ios::binary);
        std::string body{std::istreambuf_iterator<char>(in), {}};
        body.replace(body.find("Format=DXT3"), 11, std::string("Format=") + format);
        std::ofstream(folder_ / "Haus.body", std::ios::binary | std::ios::trunc) << body;
        picture = folder_ / "dach.png";
        saveAsAnEditorDoes(picture, version(0));
        if (!app.InitInstance({"lackora", QString::fromStdString((folder_ / "Haus.body").string())})) {
            std::fprintf(stderr, "the window did not start\n");
            std::abort();
        }
        app.mainWindow()->form().chooseDroppedPicture(picture.string());
    }
    ~Window() { fs::remove_all(folder_); }

    CAppForm& form() { return app.mainWindow()->form(); }
    // The roof's texture. Its batch is found once, as the one showing the picture as decoded (no
    // other texture of the sample is X8R8G8B8); rebuilds keep the order of the batches.
    const d3d::Texture* roof() {
        std::size_t index = 0;
        for (const auto& mesh : form().scene().previewMeshes)
            for (const PreviewBatch& batch : mesh->batches()) {
                if (roofBatch_ ? index == *roofBatch_ : batch.texture && batch.texture->format() == d3d::D3DFMT_X8R8G8B8) {
                    roofBatch_ = index;
                    return batch.texture;
                }
                ++index;
            }
        return nullptr;
    }
    // Runs the events until the roof's top level holds these bytes and a frame drawn with it has
    // been presented (a rebuild asks for the redraw after loading its textures; the frame that draws
    // it presents). Between events the thread sleeps.
    void waitForRoof(const std::vector<std::uint8_t>& topLevel) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        for (;;) {
            const d3d::Texture* now = roof();
            if (now && !form().redrawNeeded() && std::ranges::equal(now->levelBytes(0), topLevel))
                return;
            if (std::chrono::steady_clock::now() > deadline) {
                std::fprintf(stderr, "the roof did not change: format %d, conversions pending %d\n",
                             now ? static_cast<int>(now->format()) : 0, form().conversionsPending());
                std::abort();
            }
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        }
    }

    CAppWinApp app;
    fs::path picture;

private:
    fs::path folder_;
    std::optional<std::size_t> roofBatch_;
};

// The top level the roof shows for a version of the picture: as decoded, or as converted.
std::vector<std::uint8_t> shownTopLevel(int index, std::optional<d3d::Format> converted) {
    if (converted) {
        const fs::path file = fs::temp_directory_path() / ("lk-version-" + std::to_string(getpid()) + ".png");
        saveAsAnEditorDoes(file, version(index));
        TextureEntry entry;
        entry.file = win::fromNative(file.string());
        const CompressedPicture picture = compressPicture(entry, *converted);
        fs::remove(file);
        const std::optional<d3dx::DdsFile> dds = d3dx::readDds(picture.dds);
        if (!dds)
            std::abort();
        return {dds->levels[0].begin(), dds->levels[0].end()};
    }
    d3d::Texture* texture = nullptr;
    if (d3d::failed(d3dx::createTextureFromFileInMemoryEx(nullptr, version(index), 0, 0, 1, 0, d3d::D3DFMT_UNKNOWN,
                                                          d3d::D3DPOOL_SCRATCH, d3dx::D3DX_DEFAULT,
                                                          d3dx::D3DX_DEFAULT, 0, nullptr, nullptr, &texture)))
        std::abort();
    const std::vector<std::uint8_t> bytes(texture->levelBytes(0).begin(), texture->levelBytes(0).end());
    texture->release();
    return bytes;
}

// The picture alone in a folder of its own, as a texture entry.
class LoosePicture {
public:
    LoosePicture() : folder_(fs::temp_directory_path() / ("lk-convert-" + std::to_string(getpid()))) {
        fs::create_directories(folder_);
        save(0);
        entry.id = 1002;
        entry.file = win::fromNative((folder_ / "dach.png").string());
        target = win::fromNative((folder_ / "1002.dds").string());
    }
    ~LoosePicture() { fs::remove_all(folder_); }
    void save(int index) { saveAsAnEditorDoes(folder_ / "dach.png", version(index)); }

    TextureEntry entry;
    std::string target;

private:
    fs::path folder_;
};

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Processor time of all the process's threads, in seconds.
double processorSeconds() {
    timespec time{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &time);
    return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

struct Spent {
    double seconds = 0;
    double processorSeconds = 0;
    Spent& operator+=(const Spent& other) {
        seconds += other.seconds;
        processorSeconds += other.processorSeconds;
        return *this;
    }
};

template <typename Work>
Spent spentOn(const Work& work) {
    const Clock::time_point start = Clock::now();
    const double processorStart = processorSeconds();
    work();
    return {secondsSince(start), processorSeconds() - processorStart};
}

// The time of an iteration is the reload's; with a conversion, each save is preceded by the
// conversion of the same picture, and the counters give its time and the reload's beyond it. The
// processor time of all threads shows the work done beside the conversion, which one core pays in time.
void savedToShown(benchmark::State& state, const char* format, std::optional<d3d::Format> converted) {
    const std::vector<std::uint8_t> shown[2] = {shownTopLevel(0, converted), shownTopLevel(1, converted)};
    Window window(format);
    window.waitForRoof(shownTopLevel(0, std::nullopt));
    if (converted) {
        window.app.mainWindow()->action(ID_COMPRESSED_VIEW)->trigger();
        window.waitForRoof(shown[0]);
    }
    LoosePicture loose;
    resetPeakMemory();
    Spent conversions, reloads;
    int next = 1;
    for (auto _ : state) {
        if (converted) {
            loose.save(next);
            conversions += spentOn([&] {
                if (convertPicture(loose.entry, nullptr, loose.target, format) != ConversionResult::converted)
                    std::abort();
            });
        }
        saveAsAnEditorDoes(window.picture, version(next));
        const Spent reload = spentOn([&] { window.waitForRoof(shown[next]); });
        state.SetIterationTime(reload.seconds);
        reloads += reload;
        next = 1 - next;
    }
    const auto perIteration = [](double seconds) {
        return benchmark::Counter(seconds * 1e3, benchmark::Counter::kAvgIterations);
    };
    state.counters["cpu_ms"] = perIteration(reloads.processorSeconds);
    if (converted) {
        state.counters["conversion_ms"] = perIteration(conversions.seconds);
        state.counters["beyond_conversion_ms"] = perIteration(reloads.seconds - conversions.seconds);
        state.counters["conversion_cpu_ms"] = perIteration(conversions.processorSeconds);
    }
    setPeakMemory(state);
}

// The compressed view's conversion: the same, kept in memory, with the PSNR against the picture.
void compressInMemory(benchmark::State& state, d3d::Format format) {
    const LoosePicture picture;
    resetPeakMemory();
    for (auto _ : state)
        if (compressPicture(picture.entry, format).dds.empty())
            std::abort();
    setPeakMemory(state);
}

BENCHMARK_CAPTURE(savedToShown, plain, "DXT1", std::nullopt)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(savedToShown, compressed_DXT1, "DXT1", d3d::D3DFMT_DXT1)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(savedToShown, compressed_DXT5, "DXT5", d3d::D3DFMT_DXT5)->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(compressInMemory, DXT1, d3d::D3DFMT_DXT1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(compressInMemory, DXT5, d3d::D3DFMT_DXT5)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
BENCHMARK_MAIN();
