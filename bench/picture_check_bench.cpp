// The picture check reads a PNG's chunks without inflating them: against decoding the same picture,
// in one run, on a large noisy picture (a big file) and a flat one (a small file of many pixels).
#include "platform/d3dx/image.h"
#include "platform/d3dx/image_info.h"

#include "bench/support/png_file.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>
#include <sys/resource.h>
#include <vector>

namespace {

std::vector<std::uint8_t> pngOf(std::uint32_t side, bool noisy) {
    std::vector<std::uint8_t> rgba(std::size_t{side} * side * 4, 0x80);
    if (noisy) {
        std::mt19937 random(7);
        for (auto& byte : rgba)
            byte = static_cast<std::uint8_t>(random());
    }
    return pngFile(side, side, rgba, true);
}

const std::vector<std::uint8_t>& picture(bool noisy) {
    static const std::vector<std::uint8_t> files[2] = {pngOf(4096, false), pngOf(4096, true)};
    return files[noisy];
}

void setCounters(benchmark::State& state, std::size_t bytes) {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["file_MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["peak_RSS_MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void pictureCheck(benchmark::State& state) {
    const auto& file = picture(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(d3dx::readImageInfo(file));
    setCounters(state, file.size());
}

void decoding(benchmark::State& state) {
    const auto& file = picture(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(d3dx::decodePng(file));
    setCounters(state, file.size());
}

// The check first, so its peak memory is not the decoder's.
BENCHMARK(pictureCheck)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK(decoding)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
