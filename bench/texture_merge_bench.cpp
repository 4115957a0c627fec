// Merging N script entries into a texture list of M blocks whose numbers are spread over 0..10^7.
// BM_Merge is the installer's merge; BM_PlainMerge the plain one that searches upward one number at
// a time, on the smaller sizes only. Counters: per-block time, and the ratio plain / installer.
// BM_MergeDiagonal grows N and M tenfold together; its growth counter is its time over the time of
// the previous step (N/10, M/10), measured in the same run. peak_RSS_MB is the process's peak so
// far: run one row alone (--benchmark_filter) for its own.
#include "installer/install_job.h"
#include "bench/support/peak_memory.h"
#include "tests/support/literal_texture_merge.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <set>
#include <vector>

namespace {

constexpr int spread = 10000000;

struct Workload {
    std::string list;
    std::vector<std::string> entries;
};

// M blocks with distinct numbers in 0..10^7, ordered; N entries: a third replace listed numbers,
// the rest are new numbers anywhere in the range.
Workload makeWorkload(int n, int m) {
    std::mt19937 random(static_cast<unsigned>(n * 7919 + m));
    std::uniform_int_distribution<int> number(0, spread);
    std::set<int> ids;
    while (static_cast<int>(ids.size()) < m)
        ids.insert(number(random));
    const std::vector<int> listed(ids.begin(), ids.end());
    std::string file = "Texturen{\n";
    for (const int id : listed)
        file += "Textur{ id(" + std::to_string(id) + ") name(" + std::to_string(id) + ") minfilter(5) }\n";
    file += "}\n";
    Workload w{NormaliseTextureList(file), {}};
    for (int i = 0; i < n; ++i) {
        const int id = i % 3 == 0 ? listed[random() % listed.size()] : number(random);
        w.entries.push_back(std::to_string(id) + ">>Textur{id(" + std::to_string(id) + ")name(neu" +
                            std::to_string(i) + ")minfilter(5)}");
    }
    return w;
}

double mergeSeconds(const Workload& w) {
    const auto start = std::chrono::steady_clock::now();
    InstallJob job("\\model");
    job.TextureList().Assign(w.list);
    for (const std::string& entry : w.entries)
        job.MergeTextureEntry(entry);
    benchmark::DoNotOptimize(job.TextureList().Size());
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Merge(benchmark::State& state) {
    const Workload w = makeWorkload(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state)
        state.SetIterationTime(mergeSeconds(w));
    state.counters["N+M"] = static_cast<double>(state.range(0) + state.range(1));
}

// The plain merge on the same work, timed once, and the installer's merge beside it.
void BM_PlainMergeRatio(benchmark::State& state) {
    const Workload w = makeWorkload(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    double plain = 0, fast = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const std::string merged = literal::merge(w.list, w.entries, literal::UpwardSearch::stepByStep);
        plain = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        benchmark::DoNotOptimize(merged.size());
        fast = mergeSeconds(w);
        state.SetIterationTime(plain);
    }
    state.counters["installer_s"] = fast;
    state.counters["plain_over_installer"] = plain / fast;
}

double median(std::vector<double> values) {
    std::nth_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2), values.end());
    return values[values.size() / 2];
}

// Each iteration times the row's merge once and the previous step's, ten times smaller, as often as
// fits in the same time, so that both medians come from the same minutes of the machine.
void BM_MergeDiagonal(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0)), m = static_cast<int>(state.range(1));
    const Workload w = makeWorkload(n, m);
    const Workload previous = makeWorkload(n / 10, m / 10);
    std::vector<double> times, previousTimes;
    for (auto _ : state) {
        times.push_back(mergeSeconds(w));
        state.SetIterationTime(times.back());
        for (int i = 0; i < 10; ++i)
            previousTimes.push_back(mergeSeconds(previous));
    }
    state.counters["growth"] = median(times) / median(previousTimes);
    state.counters["peak_RSS_MB"] = peakMegabytes();
}

} // namespace

BENCHMARK(BM_MergeDiagonal)
    ->Args({1000, 10000})
    ->Args({10000, 100000})
    ->Args({100000, 1000000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Merge)
    ->ArgsProduct({{100, 1000, 10000}, {1000, 10000, 100000}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainMergeRatio)
    ->Args({100, 1000})
    ->Args({100, 10000})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
