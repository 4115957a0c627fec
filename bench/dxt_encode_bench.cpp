// DXT encoding: our block fits beside libsquish's cluster fit (plain, uniform metric; the iterative
// one for reference at 512 only, it is slow) on the same levels with their full mip chains, in one
// run. Both sides spread the block rows of all levels over the usable cores the same way, so
// `taskset -c 0` compares one core with one core.
//   dxt_encode_bench [Google Benchmark options] [--one-and-two-cores] [PICTURE...]
// Without pictures: a photo-like picture, a cut-out and a smooth alpha, generated. A given picture
// is scaled so that its shorter side fits and cut to the middle square, 1024 and 512 wide; one
// whose shorter side is below 512 also runs as its own middle square, unscaled.
// Convert/... runs the whole conversion of the 1024 pictures (PNG decoded, chain built, encoded),
// Chain/... the mip chain alone (.../coverage: keeping each level's alpha-test coverage).
// Counters: megapixels per second (all levels), RGB and alpha PSNR of the top level (decoded by
// libsquish; DXT1 RGB over the texels that stay visible), peak resident memory. At the end a table
// of libsquish's time over ours per case, real and CPU time of all threads: the ratio of the medians
// of the repetitions and the spread of the ratios of the runs taken side by side (use
// --benchmark_repetitions and --benchmark_enable_random_interleaving=true for interleaved runs).
// --one-and-two-cores: per case ours and libsquish's cluster fit on the first of the process's CPUs,
// then ours on the first two, back to back (the machine's speed drifts from minute to minute), last
// ours on the first while the second encodes the same over and over (what a busy neighbour leaves a
// core: twice that is the most two cores can give); tables of libsquish over ours on one core, of
// ours on one core over two, and of ours on one core alone over beside the other.
#include "platform/d3d/block_decompression.h"
#include "platform/d3d/texture.h"
#include "platform/d3dx/image.h"
#include "platform/d3dx/mip_chain.h"
#include "platform/d3dx/parallel.h"
#include "platform/d3dx/pixel_codec.h"
#include "bench/support/peak_memory.h"
#include "bench/support/png_file.h"
#include "platform/d3dx/texture_creation.h"

#include <benchmark/benchmark.h>
#include <squish.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <sched.h>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

struct Picture {
    std::string name;
    d3dx::Image top;
    std::vector<d3dx::Image> below; // the mip chain under the top
};

// Smooth noise: a hashed lattice, interpolated, in octaves from `scale` pixels down to 2.
float latticeValue(std::uint32_t x, std::uint32_t y, std::uint32_t seed) {
    std::uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<float>((h ^ (h >> 16)) & 0xFFFF) / 65535.f;
}

float smoothNoise(float x, float y, std::uint32_t seed) {
    const auto ix = static_cast<std::uint32_t>(x), iy = static_cast<std::uint32_t>(y);
    const float fx = x - static_cast<float>(ix), fy = y - static_cast<float>(iy);
    const float sx = fx * fx * (3 - 2 * fx), sy = fy * fy * (3 - 2 * fy);
    const float top = latticeValue(ix, iy, seed) * (1 - sx) + latticeValue(ix + 1, iy, seed) * sx;
    const float bottom = latticeValue(ix, iy + 1, seed) * (1 - sx) + latticeValue(ix + 1, iy + 1, seed) * sx;
    return top * (1 - sy) + bottom * sy;
}

float fractalNoise(std::uint32_t x, std::uint32_t y, float scale, std::uint32_t seed) {
    float sum = 0, weight = 0, amplitude = 1;
    for (float s = scale; s >= 2; s /= 2, amplitude *= 0.6f) {
        sum += amplitude * smoothNoise(static_cast<float>(x) / s, static_cast<float>(y) / s, seed++);
        weight += amplitude;
    }
    return sum / weight;
}

std::uint8_t toByte(float v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.f, 255.f) + 0.5f);
}

// Photo-like: correlated channels of fractal noise with sharp-edged patches of colour and grain.
d3dx::Image photoLike(std::uint32_t side) {
    d3dx::Image image{side, side, std::vector<std::uint8_t>(std::size_t{side} * side * 4), false};
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            const float light = fractalNoise(x, y, 128, 1), hue = fractalNoise(x, y, 256, 11);
            const float patch = fractalNoise(x, y, 64, 21);
            float rgb[3] = {light * (0.6f + hue), light * (1.2f - hue * 0.5f), light * (1.4f - hue)};
            if (patch > 0.58f) // a sharp edge into another surface
                rgb[0] = rgb[0] * 0.4f + 0.5f, rgb[2] *= 0.5f;
            for (int c = 0; c < 3; ++c) {
                const float grain = (latticeValue(x, y, 31 + c) - 0.5f) * 12;
                image.rgba[(std::size_t{y} * side + x) * 4 + c] = toByte(rgb[c] * 230 + grain);
            }
            image.rgba[(std::size_t{y} * side + x) * 4 + 3] = 255;
        }
    return image;
}

// The photo with alpha: cut-out leaves (0 or 255 with an edge of about two pixels), or a smooth alpha.
d3dx::Image withAlpha(d3dx::Image image, bool cutOut) {
    image.hasAlpha = true;
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const float n = fractalNoise(x, y, 96, 41);
            image.rgba[(std::size_t{y} * image.width + x) * 4 + 3] =
                toByte(cutOut ? (n - 0.5f) * 255 * 24 + 128 : (n - 0.2f) * 255 / 0.6f);
        }
    return image;
}

std::optional<d3dx::Image> readPicture(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<std::uint8_t> file{std::istreambuf_iterator<char>(in), {}};
    if (auto png = d3dx::decodePng(file))
        return png;
    return d3dx::decodeJpeg(file);
}

d3dx::Image squareOf(const d3dx::Image& picture, std::uint32_t side) {
    if (picture.width == side && picture.height == side)
        return picture;
    const double scale = double(side) / std::min(picture.width, picture.height);
    const auto width = std::max(side, static_cast<std::uint32_t>(std::lround(picture.width * scale)));
    const auto height = std::max(side, static_cast<std::uint32_t>(std::lround(picture.height * scale)));
    const d3dx::Image scaled = d3dx::resizeImage(picture, width, height);
    d3dx::Image square{side, side, std::vector<std::uint8_t>(std::size_t{side} * side * 4), picture.hasAlpha};
    const std::uint32_t left = (width - side) / 2, top = (height - side) / 2;
    for (std::uint32_t y = 0; y < side; ++y)
        std::copy_n(&scaled.rgba[(std::size_t{y + top} * width + left) * 4], std::size_t{side} * 4,
                    &square.rgba[std::size_t{y} * side * 4]);
    return square;
}

std::shared_ptr<Picture> withChain(std::string name, d3dx::Image top) {
    auto picture = std::make_shared<Picture>();
    picture->name = std::move(name);
    picture->below = d3dx::buildMipChain(top, d3d::fullChainLength(top.width, top.height), false);
    picture->top = std::move(top);
    return picture;
}

enum class Encoder { ours, squishCluster, squishIterative };
const char* encoderName(Encoder encoder) {
    return encoder == Encoder::ours ? "ours" : encoder == Encoder::squishCluster ? "squish-cluster" : "squish-iterative";
}
const char* formatName(d3d::Format format) {
    return format == d3d::D3DFMT_DXT1 ? "DXT1" : format == d3d::D3DFMT_DXT3 ? "DXT3" : "DXT5";
}

const d3dx::Image& level(const Picture& picture, std::size_t i) {
    return i == 0 ? picture.top : picture.below[i - 1];
}

// libsquish block by block, one job per row of blocks over all levels, as ours runs.
void encodeWithSquish(Encoder encoder, d3d::Format format, const Picture& picture,
                      std::vector<std::vector<std::uint8_t>>& out) {
    const int flags = (format == d3d::D3DFMT_DXT1   ? squish::kDxt1
                       : format == d3d::D3DFMT_DXT3 ? squish::kDxt3
                                                    : squish::kDxt5) |
                      (encoder == Encoder::squishCluster ? squish::kColourClusterFit : squish::kColourIterativeClusterFit);
    const std::size_t blockBytes = format == d3d::D3DFMT_DXT1 ? 8 : 16;
    std::vector<std::pair<std::size_t, std::uint32_t>> rows; // level, row of blocks
    for (std::size_t i = 0; i < out.size(); ++i)
        for (std::uint32_t by = 0; by < (level(picture, i).height + 3) / 4; ++by)
            rows.emplace_back(i, by);
    d3dx::parallelFor(rows.size(), [&](std::size_t r) {
        const auto [i, by] = rows[r];
        const d3dx::Image& image = level(picture, i);
        for (std::uint32_t bx = 0; bx < (image.width + 3) / 4; ++bx) {
            squish::u8 block[64] = {};
            int mask = 0;
            for (std::uint32_t j = 0; j < 4; ++j)
                for (std::uint32_t k = 0; k < 4; ++k) {
                    const std::uint32_t x = bx * 4 + k, y = by * 4 + j;
                    if (x >= image.width || y >= image.height)
                        continue;
                    mask |= 1 << (j * 4 + k);
                    std::copy_n(&image.rgba[(std::size_t{y} * image.width + x) * 4], 4, &block[(j * 4 + k) * 4]);
                }
            squish::CompressMasked(block, mask, &out[i][(std::size_t{by} * ((image.width + 3) / 4) + bx) * blockBytes],
                                   flags);
        }
    });
}

void encode(Encoder encoder, d3d::Format format, const Picture& picture, std::vector<std::vector<std::uint8_t>>& out) {
    if (encoder != Encoder::ours)
        return encodeWithSquish(encoder, format, picture, out);
    std::vector<d3dx::LevelToEncode> levels;
    for (std::size_t i = 0; i < out.size(); ++i)
        levels.push_back({level(picture, i).rgba, level(picture, i).width, level(picture, i).height, out[i]});
    d3dx::encodeLevels(format, levels);
}

// PSNR of channels [first, first + count); visibleOnly: over texels the source keeps opaque in DXT1.
double psnr(const std::vector<std::uint8_t>& decoded, const std::vector<std::uint8_t>& source, int first, int count,
            bool visibleOnly) {
    double squared = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < source.size(); i += 4) {
        if (visibleOnly && source[i + 3] < 128)
            continue;
        for (int c = first; c < first + count; ++c, ++n)
            squared += double(decoded[i + c] - source[i + c]) * (decoded[i + c] - source[i + c]);
    }
    return squared == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * double(n) / squared);
}

// Every thread of the process onto `cpus`, the worker pool's included; threads started later inherit it.
void pinProcess(const cpu_set_t& cpus) {
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task"))
        sched_setaffinity(std::stoi(task.path().filename().string()), sizeof cpus, &cpus);
}

// The first `count` of the CPUs in `allowed`, or none when it has fewer.
std::optional<cpu_set_t> firstCpus(const cpu_set_t& allowed, int count) {
    cpu_set_t first;
    CPU_ZERO(&first);
    for (int cpu = 0; cpu < CPU_SETSIZE && CPU_COUNT(&first) < count; ++cpu)
        if (CPU_ISSET(cpu, &allowed))
            CPU_SET(cpu, &first);
    return CPU_COUNT(&first) == count ? std::optional(first) : std::nullopt;
}

// Where an encoder runs: pinned to some of the process's CPUs, or on all of them.
struct Cpus {
    std::string suffix; // of the encoder's name
    std::optional<cpu_set_t> pinned;
    cpu_set_t process;
    std::optional<cpu_set_t> twin; // where the same encoding runs over and over meanwhile
};

void encodeBenchmark(benchmark::State& state, std::shared_ptr<Picture> picture, d3d::Format format,
                     Encoder encoder, const Cpus& cpus) {
    if (cpus.pinned)
        pinProcess(*cpus.pinned);
    std::vector<std::vector<std::uint8_t>> out;
    double pixels = 0;
    for (std::size_t i = 0; i <= picture->below.size(); ++i) {
        out.emplace_back(d3d::levelSize(format, level(*picture, i).width, level(*picture, i).height));
        pixels += double(level(*picture, i).width) * level(*picture, i).height;
    }
    // Two cores cannot beat twice what one core does while the other does the same: on shared
    // hardware a busy neighbour slows a core down.
    std::vector<std::vector<std::uint8_t>> twinOut = out;
    std::optional<std::jthread> twin;
    if (cpus.twin)
        twin.emplace([&](std::stop_token stop) {
            sched_setaffinity(0, sizeof *cpus.twin, &*cpus.twin);
            while (!stop.stop_requested())
                encode(encoder, format, *picture, twinOut);
        });
    for (auto _ : state) {
        encode(encoder, format, *picture, out);
        benchmark::ClobberMemory();
    }
    twin.reset();
    if (cpus.pinned)
        pinProcess(cpus.process);
    const std::vector<std::uint8_t> decoded =
        d3d::decompressBlocks(format, out[0], picture->top.width, picture->top.height);
    const bool dxt1 = format == d3d::D3DFMT_DXT1;
    state.counters["MP/s"] = benchmark::Counter(pixels / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["RGB_dB"] = psnr(decoded, picture->top.rgba, 0, 3, dxt1);
    if (!dxt1)
        state.counters["A_dB"] = psnr(decoded, picture->top.rgba, 3, 1, false);
    state.counters["peak_MB"] = peakMegabytes();
}

// The whole conversion as the programs run it: the picture's PNG file decoded, the chain built and
// encoded; its serial parts show in how the time falls with more cores.
void convertBenchmark(benchmark::State& state, std::shared_ptr<Picture> picture, d3d::Format format) {
    const std::vector<std::uint8_t> file =
        pngFile(picture->top.width, picture->top.height, picture->top.rgba, true);
    for (auto _ : state) {
        d3d::Texture* texture = nullptr;
        const d3d::HRESULT result = d3dx::createTextureFromFileInMemoryEx(
            nullptr, file, d3dx::D3DX_DEFAULT, d3dx::D3DX_DEFAULT, d3dx::D3DX_DEFAULT, 0, format, d3d::D3DPOOL_SCRATCH,
            d3dx::D3DX_DEFAULT, d3dx::D3DX_DEFAULT, 0, nullptr, nullptr, &texture);
        if (result != d3d::S_OK) {
            state.SkipWithError("conversion failed");
            break;
        }
        texture->release();
    }
    state.counters["MP/s"] = benchmark::Counter(double(picture->top.width) * picture->top.height / 1e6 *
                                                    double(state.iterations()),
                                                benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakMegabytes();
}

// The mip chain alone, from the decoded top level: the conversion's part beside the encoding; with
// keepCoverage as cut-out textures are made.
void chainBenchmark(benchmark::State& state, std::shared_ptr<Picture> picture, bool keepCoverage) {
    const std::uint32_t levels = d3d::fullChainLength(picture->top.width, picture->top.height);
    for (auto _ : state)
        benchmark::DoNotOptimize(d3dx::buildMipChain(picture->top, levels, keepCoverage));
    state.counters["MP/s"] = benchmark::Counter(double(picture->top.width) * picture->top.height / 1e6 *
                                                    double(state.iterations()),
                                                benchmark::Counter::kIsRate);
    state.counters["peak_MB"] = peakMegabytes();
}

// Collects each run's time beside printing it, for the table of ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred) {
                const std::string& name = run.run_name.function_name;
                const std::size_t slash = name.rfind('/');
                Case& c = cases_[name.substr(0, slash)];
                c.seconds[name.substr(slash + 1)].push_back(run.GetAdjustedRealTime());
                c.cpuSeconds[name.substr(slash + 1)].push_back(run.GetAdjustedCPUTime());
                for (const char* counter : {"RGB_dB", "A_dB"})
                    if (const auto found = run.counters.find(counter); found != run.counters.end())
                        c.decibels[name.substr(slash + 1) + " " + counter] = found->second;
            }
        ConsoleReporter::ReportRuns(runs);
    }

    // The time of `theirs` over that of `ours` in every case that ran both. Real time, and CPU time
    // of all threads: on a core shared with other programs the real time also counts theirs, the
    // CPU time only ours.
    void printRatios(const std::string& ours, const std::string& theirs) const {
        std::printf("\n%s over %s\n%-28s %9s %9s %7s %13s %7s %13s %9s %9s %9s %9s\n", theirs.c_str(),
                    ours.c_str(), "case", "ours ms", "their ms", "ratio", "min..max", "cpu", "min..max",
                    "ours RGB", "their RGB", "ours A", "their A");
        for (const auto& [name, c] : cases_) {
            if (!c.seconds.count(ours) || !c.seconds.count(theirs))
                continue;
            const Spread real = spread(c.seconds, ours, theirs);
            const Spread cpu = spread(c.cpuSeconds, ours, theirs);
            std::printf("%-28s %9.1f %9.1f %7.2f %6.2f..%-6.2f %7.2f %6.2f..%-6.2f %9.4f %9.4f %9.4f %9.4f\n",
                        name.c_str(), median(c.seconds.at(ours)), median(c.seconds.at(theirs)), real.ratio,
                        real.least, real.most, cpu.ratio, cpu.least, cpu.most, decibels(c, ours + " RGB_dB"),
                        decibels(c, theirs + " RGB_dB"), decibels(c, ours + " A_dB"),
                        decibels(c, theirs + " A_dB"));
        }
    }

private:
    using Times = std::map<std::string, std::vector<double>>; // per encoder, in the order run
    struct Case {
        Times seconds, cpuSeconds;
        std::map<std::string, double> decibels;
    };
    // The ratio of the medians of theirs over ours, and the least and most of the runs paired by
    // repetition.
    struct Spread {
        double ratio, least, most;
    };
    static Spread spread(const Times& times, const std::string& ours, const std::string& theirs) {
        const std::vector<double>& a = times.at(ours);
        const std::vector<double>& b = times.at(theirs);
        Spread s{median(b) / median(a), 1e30, 0};
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            s.least = std::min(s.least, b[i] / a[i]);
            s.most = std::max(s.most, b[i] / a[i]);
        }
        return s;
    }
    static double median(std::vector<double> values) {
        std::sort(values.begin(), values.end());
        return values.size() % 2 ? values[values.size() / 2]
                                 : (values[values.size() / 2 - 1] + values[values.size() / 2]) / 2;
    }
    static double decibels(const Case& c, const std::string& key) {
        const auto found = c.decibels.find(key);
        return found == c.decibels.end() ? 0 : found->second;
    }
    std::map<std::string, Case> cases_;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    cpu_set_t process;
    CPU_ZERO(&process);
    sched_getaffinity(0, sizeof process, &process);
    const bool sideBySide = argc > 1 && std::string_view(argv[1]) == "--one-and-two-cores";
    if (sideBySide && !firstCpus(process, 2)) {
        std::fprintf(stderr, "--one-and-two-cores needs two CPUs\n");
        return 2;
    }
    // Per case in this order, one after another.
    std::vector<std::pair<Encoder, Cpus>> encoders;
    if (sideBySide) {
        cpu_set_t one = *firstCpus(process, 1), two = *firstCpus(process, 2), second;
        CPU_XOR(&second, &two, &one);
        encoders = {{Encoder::ours, {"-1-core", one, process, std::nullopt}},
                    {Encoder::squishCluster, {"-1-core", one, process, std::nullopt}},
                    {Encoder::ours, {"-2-cores", two, process, std::nullopt}},
                    {Encoder::ours, {"-1-core-twinned", one, process, second}}};
    } else {
        for (const Encoder encoder : {Encoder::ours, Encoder::squishCluster, Encoder::squishIterative})
            encoders.push_back({encoder, {"", std::nullopt, process, std::nullopt}});
    }
    std::vector<std::pair<std::string, d3dx::Image>> sources; // name, picture at its own size
    for (int i = sideBySide ? 2 : 1; i < argc; ++i) {
        std::optional<d3dx::Image> picture = readPicture(argv[i]);
        if (!picture) {
            std::fprintf(stderr, "cannot read %s\n", argv[i]);
            return 1;
        }
        sources.emplace_back(std::filesystem::path(argv[i]).stem().string(), std::move(*picture));
    }
    std::vector<std::uint32_t> sides{1024u, 512u};
    for (const auto& [name, source] : sources)
        if (const std::uint32_t own = std::min(source.width, source.height);
            own < 512 && std::find(sides.begin(), sides.end(), own) == sides.end())
            sides.push_back(own);
    for (const std::uint32_t side : sides) {
        std::vector<std::shared_ptr<Picture>> pictures;
        if (sources.empty() && side >= 512) {
            const d3dx::Image photo = photoLike(side);
            pictures.push_back(withChain("photo", photo));
            pictures.push_back(withChain("cutout", withAlpha(photo, true)));
            pictures.push_back(withChain("smooth-alpha", withAlpha(photo, false)));
        }
        for (const auto& [name, source] : sources)
            if (side >= 512 || std::min(source.width, source.height) == side)
                pictures.push_back(withChain(name, squareOf(source, side)));
        for (const auto& picture : pictures)
            for (const d3d::Format format : {d3d::D3DFMT_DXT1, d3d::D3DFMT_DXT5})
                if (side == 1024)
                    benchmark::RegisterBenchmark(
                        ("Convert/" + picture->name + "/1024/" + formatName(format)).c_str(), convertBenchmark,
                        picture, format)
                        ->Unit(benchmark::kMillisecond)
                        ->MeasureProcessCPUTime()
                        ->UseRealTime();
        for (const auto& picture : pictures)
            for (const bool keepCoverage : {false, true})
                if (!keepCoverage || picture->top.hasAlpha)
                    benchmark::RegisterBenchmark(("Chain/" + picture->name + "/" + std::to_string(side) +
                                                  (keepCoverage ? "/coverage" : ""))
                                                     .c_str(),
                                                 chainBenchmark, picture, keepCoverage)
                        ->Unit(benchmark::kMillisecond)
                        ->MeasureProcessCPUTime()
                        ->UseRealTime();
        for (const auto& picture : pictures)
            for (const d3d::Format format : {d3d::D3DFMT_DXT1, d3d::D3DFMT_DXT3, d3d::D3DFMT_DXT5})
                for (const auto& [encoder, cpus] : encoders) {
                    if (encoder == Encoder::squishIterative && side > 512)
                        continue;
                    const std::string name = "Encode/" + picture->name + "/" + std::to_string(side) + "/" +
                                             formatName(format) + "/" + encoderName(encoder) + cpus.suffix;
                    benchmark::RegisterBenchmark(name.c_str(), encodeBenchmark, picture, format, encoder,
                                                 cpus)
                        ->Unit(benchmark::kMillisecond)
                        ->MeasureProcessCPUTime()
                        ->UseRealTime();
                }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (sideBySide) {
        reporter.printRatios("ours-1-core", "squish-cluster-1-core");
        reporter.printRatios("ours-2-cores", "ours-1-core");
        reporter.printRatios("ours-1-core-twinned", "ours-1-core");
    } else {
        reporter.printRatios("ours", "squish-cluster");
    }
    benchmark::Shutdown();
    return 0;
}
