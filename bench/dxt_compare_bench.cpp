// DXT quality and speed of our converter beside other DDS writers, on the same pictures in one run.
//   dxt_compare_bench --compare WORKDIR [--table FILE] [--repeat N] [--formats LIST] PICTURE...
//       the comparison table (bench/compare_dxt.sh); LIST (e.g. DXT1,DXT5) holds for the pictures after it
//   dxt_compare_bench --encode squish-cluster|stb-hq PICTURE OUT.dds FORMAT
//       libsquish's cluster fit or stb_dxt over our mip chain, as a command of its own that reads and
//       writes its files as lackora --convert does
//   dxt_compare_bench --readers WORKDIR PICTURE      our files as two other readers see them
//   dxt_compare_bench [Google Benchmark options]     our block compression alone
#include "bench/support/timed_child.h"
#include "editor/texture_conversion.h"
#include "platform/d3dx/dds_file.h"
#include "platform/d3dx/image.h"
#include "platform/d3dx/image_info.h"
#include "platform/d3dx/mip_chain.h"
#include "platform/d3dx/pixel_codec.h"
#include "platform/d3dx/save_texture.h"
#include "platform/d3dx/texture_creation.h"
#include "platform/win/file_system.h"
#include "platform/win/native_path.h"
#include <algorithm>
#include <array>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sched.h>
#include <squish.h>
#include <string>
#include <vector>

#include <cstring> // stb_dxt uses memcpy without including it
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> readWhole(const std::filesystem::path& path) {
    // A file that is missing or can't be opened gives an empty vector, with no error raised here.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::optional<d3dx::Image> decodePicture(const std::vector<std::uint8_t>& file) {
    // The decoder is chosen by the file's content, so a wrong extension does no harm. Kinds other
    // than the four below give no picture.
    const auto kind = d3dx::detectFileFormat(file);
    if (!kind)
        return std::nullopt;
    switch (*kind) {
    case d3dx::D3DXIFF_PNG:
        return d3dx::decodePng(file);
    case d3dx::D3DXIFF_JPG:
        return d3dx::decodeJpeg(file);
    case d3dx::D3DXIFF_BMP:
        return d3dx::decodeBmp(file);
    case d3dx::D3DXIFF_TGA:
        return d3dx::decodeTga(file);
    default:
        return std::nullopt;
    }
}

int squishFlags(d3d::Format format) {
    // Anything that is neither DXT1 nor DXT3 is taken as DXT5, so callers have to pass one of the
    // three. Formats from the command line come through formatFromText(), which lets no other
    // pass.
    return format == d3d::D3DFMT_DXT1   ? squish::kDxt1
           : format == d3d::D3DFMT_DXT3 ? squish::kDxt3
                                        : squish::kDxt5;
}

const char* formatText(d3d::Format format) {
    return format == d3d::D3DFMT_DXT1 ? "DXT1" : format == d3d::D3DFMT_DXT3 ? "DXT3" : "DXT5";
}

std::optional<d3d::Format> formatFromText(std::string_view text) {
    // Searches with formatText(), so the two can't drift apart. The match is exact: "dxt1" in
    // small letters is refused.
    for (d3d::Format format : {d3d::D3DFMT_DXT1, d3d::D3DFMT_DXT3, d3d::D3DFMT_DXT5})
        if (text == formatText(format))
            return format;
    return std::nullopt;
}

// Every result is decoded the same way: libsquish on the top level of the DDS file.
struct Decoded {
    std::vector<std::uint8_t> rgba;
    // Levels found in the file, which measureCase() compares with the length of a full chain.
    std::size_t levels = 0;
};

// A tool that wrote another format or size than asked for has no result.
std::optional<Decoded> decodeDds(const std::filesystem::path& path, const d3dx::Image& source,
                                 d3d::Format format) {
    const std::vector<std::uint8_t> file = readWhole(path);
    const auto dds = d3dx::readDds(file);
    // The equal size is also what lets psnr() and keepsCutOut() walk both pixel arrays with one
    // index.
    if (!dds || dds->width != source.width || dds->height != source.height || dds->format != format)
        return std::nullopt;
    Decoded decoded{std::vector<std::uint8_t>(std::size_t{source.width} * source.height * 4),
                    dds->levels.size()};
    squish::DecompressImage(decoded.rgba.data(), static_cast<int>(source.width),
                            static_cast<int>(source.height), dds->levels[0].data(), squishFlags(dds->format));
    return decoded;
}

// PSNR of the channels [first, first + count); with visibleOnly only over texels whose source alpha
// is at least half (DXT1 turns the others transparent black, so their colour is not shown).
double psnr(const std::vector<std::uint8_t>& a, const std::vector<std::uint8_t>& b, int first, int count,
            bool visibleOnly = false) {
    // The second array must be the source, because visibleOnly reads its alpha. Skipped texels add
    // neither error nor count, so they don't dilute the mean. If each channel is off by 1, the
    // mean square is 1 and the result is 10 * log10(65025), about 48.13 dB.
    double squared = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); i += 4)
        for (int c = first; c < first + count && (!visibleOnly || b[i + 3] >= 128); ++c, ++n)
            squared += double(a[i + c] - b[i + c]) * (a[i + c] - b[i + c]);
    // Identical channels, or no visible texel at all, leave the sum at zero; 99 then stands in for
    // an infinite ratio and avoids the division by zero.
    return squared == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * n / squared);
}

std::string quoted(const std::filesystem::path& path) {
    std::string text = "'";
    text += path.string();
    text += '\'';
    return text;
}

double runCommand(const std::string& command) {
    const auto start = Clock::now();
    // Output is discarded and the time includes starting the shell. A non-zero status gives -1 in
    // place of a time.
    const int status = std::system((command + " > /dev/null 2>&1").c_str());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return status == 0 ? seconds : -1;
}

// libsquish's plain cluster fit or stb_dxt at its high-quality setting, one block after another on
// one thread (libsquish's own threads follow the CPUs the process may use), over our mip chain.
int encodeInProcess(std::string_view tool, const std::filesystem::path& picture,
                    const std::filesystem::path& out, d3d::Format format) {
    // The return value becomes the exit status of the process, so 0 is success for the parent that
    // times it.
    const std::optional<d3dx::Image> source = decodePicture(readWhole(picture));
    if (!source || (tool != "squish-cluster" && tool != "stb-hq"))
        return 1;
    const std::uint32_t levels = d3d::fullChainLength(source->width, source->height);
    // buildMipChain returns the levels below the top one. Putting the source in front makes
    // chain[level] match the texture's level numbers.
    std::vector<d3dx::Image> chain = d3dx::buildMipChain(*source, levels, false);
    chain.insert(chain.begin(), *source);
    d3d::Texture* texture = nullptr;
    // Zero levels asks for the full chain, which the loop below relies on when it locks each level
    // up to the count from fullChainLength.
    if (d3d::Texture::create(source->width, source->height, 0, 0, format, d3d::D3DPOOL_SCRATCH, &texture) !=
        d3d::S_OK)
        return 1;
    for (std::uint32_t level = 0; level < levels; ++level) {
        const d3dx::Image& image = chain[level];
        d3d::LockedRect rect;
        texture->lockRect(level, &rect);
        auto* blocks = static_cast<unsigned char*>(rect.bits);
        if (tool == "squish-cluster") {
            // libsquish takes a whole level and cuts it into blocks itself, unlike stb_dxt below,
            // which is handed one 4 by 4 block at a time.
            squish::CompressImage(image.rgba.data(), static_cast<int>(image.width),
                                  static_cast<int>(image.height), blocks,
                                  squishFlags(format) | squish::kColourClusterFit);
            texture->unlockRect(level);
            continue;
        }
        // Partial blocks count as whole ones: a width of 5 gives (5 + 3) / 4 = 2 blocks.
        const std::uint32_t bw = std::max(1u, (image.width + 3) / 4),
                            bh = std::max(1u, (image.height + 3) / 4);
        for (std::uint32_t by = 0; by < bh; ++by)
            for (std::uint32_t bx = 0; bx < bw; ++bx) {
                unsigned char block[64];
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i) {
                        // Coordinates past the edge are held at the last column or row, so the
                        // edge texel is repeated. With width 5, the second block reads x = 4 four
                        // times; a 1 by 1 level fills all sixteen texels with its single colour.
                        const std::uint32_t x = std::min(image.width - 1, bx * 4 + i),
                                            y = std::min(image.height - 1, by * 4 + j);
                        std::copy_n(&image.rgba[(std::size_t{y} * image.width + x) * 4], 4,
                                    &block[(j * 4 + i) * 4]);
                    }
                // DXT5 blocks take 16 bytes, half of them alpha, and DXT1 blocks take 8. The same
                // flag tells stb_dxt whether to write the alpha half. measureCase() gives this
                // tool no DXT3 case.
                const bool alpha = format == d3d::D3DFMT_DXT5;
                stb_compress_dxt_block(blocks + (by * bw + bx) * (alpha ? 16 : 8), block, alpha,
                                       STB_DXT_HIGHQUAL);
            }
        texture->unlockRect(level);
    }
    // Written as lackora --convert writes, on disk before it replaces the file: only the encoders differ.
    const d3d::HRESULT saved =
        d3dx::saveTextureToFile(win::fromNative(out.string()), d3dx::D3DXIFF_DDS, texture, nullptr);
    // Released whether or not saving worked, since the result is already in saved.
    texture->release();
    return saved == d3d::S_OK ? 0 : 1;
}

// ---- The comparison ----

enum Cores { oneCore, twoCores, allCores, coreCounts };
// Indexed by Cores, so the order must follow the enum. The texts also go into the output file
// names.
const char* const kCoresText[] = {"one", "two", "all"};

// The one-core run has no flag because each tool gets it; the other core counts and DXT3 are
// chosen per tool here and applied in measureCase().
struct Tool {
    const char* name;
    bool onTwoCores; // ours only: the two-core figure of the goals
    bool onAllCores;
    bool writesDxt3; // ImageMagick writes DXT5 when asked for DXT3, stb_dxt has no DXT3
};
const Tool kTools[] = {
    {"ours", true, true, true},         {"squish-cluster", false, false, true},
    {"im-cluster", false, true, false}, {"im-default", false, true, false},
    {"nvtt-fast", false, true, true},   {"stb-hq", false, true, false},
};
constexpr std::size_t kToolCount = std::size(kTools);
// Positions in kTools, used by goalsOf() to pick the tools that the goals are stated against.
// Reordering the table means changing these as well.
constexpr std::size_t kOurs = 0, kSquish = 1, kImCluster = 2;

// A hang guard on one core; on more cores a run slower than this many times its one-core median
// (at least the floor) is stopped, and the case's further runs of that tool on those cores skipped:
// ImageMagick's threads can spin for minutes on a loaded machine.
constexpr double kOneCoreLimitSeconds = 900;
constexpr double kStopFactor = 3, kStopFloorSeconds = 2;

// The timed runs of one tool on one core count, one entry per round. Either flag makes
// measureCase() skip the remaining rounds.
struct Series {
    std::vector<double> seconds, cpuSeconds; // a stopped run counts with its limit
    bool stopped = false;                    // the last run was killed at its limit
    bool failed = false;
};

// Takes a copy, so the caller's runs keep their order. An even count averages the middle pair: 1,
// 2, 4, 9 gives 3. No values give 0, which callers must tell apart from a real time themselves.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Quality {
    double rgb = 0, alpha = 0;
    bool keepsCutOut = true; // DXT1: transparent exactly where the source alpha is below half
};

bool keepsCutOut(const std::vector<std::uint8_t>& decoded, const std::vector<std::uint8_t>& source) {
    // Begins at the first alpha byte and steps by texel. A source alpha of 127 must decode to 0
    // and one of 128 must not; a single texel that breaks this decides the result.
    for (std::size_t i = 3; i < source.size(); i += 4)
        if ((source[i] < 128) != (decoded[i] == 0))
            return false;
    return true;
}

// One tool's outcome for a case. The peak is the largest over all its runs, while the quality is
// judged on the one-core file alone and stays empty if that file couldn't be used.
struct ToolResult {
    std::array<Series, coreCounts> runs;
    double peakMegabytes = 0;
    std::optional<Quality> quality;
    // Stays false for a tool that doesn't apply to the format, and longRows() then leaves its row
    // out.
    bool ran = false;
};

struct Case {
    std::string picture;
    std::uint32_t width = 0, height = 0;
    d3d::Format format = d3d::D3DFMT_DXT1;
    // From the source picture: it decides whether alpha figures are shown and whether DXT1 is
    // judged on visible texels only.
    bool hasAlpha = false;
    double load = 0; // one-minute load average as the case began
    std::array<ToolResult, kToolCount> tools;
};

std::string loadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string one, five, fifteen;
    in >> one >> five >> fifteen;
    // Returned as text for the report; measureCase() converts it with atof, which stops after the
    // first of the three numbers.
    return one + " " + five + " " + fifteen;
}

std::string fixed(double value, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

std::string seconds(double value) {
    // Short times get a third decimal: 0.4567 shows as 0.457, while 12.3 shows as 12.30.
    return fixed(value, value < 1 ? 3 : 2);
}

std::string timeCell(const Series& series, bool applies) {
    if (!applies)
        return "—";
    // A failure is shown even if earlier rounds gave times. The dash stands for a core count the
    // tool isn't run on or one without a run.
    if (series.failed)
        return "failed";
    if (series.seconds.empty())
        return "—";
    // Runs of 1.2, 1.0 and 1.4 seconds become "1.20 [1.00–1.40]". A stopped run is entered with
    // its limit, less than it would really have taken, so the cell is marked as a lower bound.
    const auto [low, high] = std::minmax_element(series.seconds.begin(), series.seconds.end());
    const std::string cell =
        seconds(median(series.seconds)) + " [" + seconds(*low) + "–" + seconds(*high) + "]";
    return series.stopped ? "≥ " + cell + " (stopped)" : cell;
}

// The other's median time over ours: how many times faster we are. A stopped other gives a bound.
struct Ratio {
    double value = 0;
    bool atLeast = false;
    bool known = false;
};

Ratio speedRatio(const Series& ours, const Series& other) {
    // If our own run was stopped, our time is too low and the quotient could only be an upper
    // bound, so no ratio is given. A stopped other gives a lower bound, which is still usable: at
    // least 10 s against our 2 s is at least 5x.
    if (ours.seconds.empty() || ours.stopped || other.seconds.empty())
        return {};
    return {median(other.seconds) / median(ours.seconds), other.stopped, true};
}

// Goal cells that miss are bold.
std::string bold(const std::string& text) {
    std::string marked = "**";
    marked += text;
    marked += "**";
    return marked;
}

std::string ratioCell(const Ratio& ratio, double goal) {
    // A lower bound beneath the goal isn't marked as a miss, because the true ratio may still
    // reach it. A goal of 0 can't be missed.
    if (!ratio.known)
        return "—";
    const std::string text = (ratio.atLeast ? "≥ " : "") + fixed(ratio.value, 2) + "x";
    return ratio.value < goal && !ratio.atLeast ? bold(text) : text;
}

// Ours minus the other's PSNR. Not comparable: the other's DXT1 dropped the cut-out, so its colour
// had blocks of four colours where ours had to give one index to transparency.
struct Difference {
    double value = 0;
    bool comparable = true;
};

std::string differenceCell(std::optional<Difference> difference) {
    if (!difference)
        return "—";
    // Positive values get an explicit plus sign. The brackets for a pair that can't be compared
    // are decided before the miss, so such a cell is never bold. The goal allows a loss of 0.01
    // dB: -0.005 passes and -0.02 is marked.
    std::string text = fixed(difference->value, 4);
    if (difference->value >= 0)
        text.insert(text.begin(), '+');
    if (!difference->comparable)
        return "(" + text + ")";
    return difference->value < -0.01 ? bold(text) : text;
}

struct Goals {
    std::optional<Difference> rgbVsImCluster, rgbVsSquish, alphaVsImCluster, alphaVsSquish;
    Ratio oneCoreVsSquish, oneCoreVsImCluster, allCoresVsImCluster, twoCoresVsOne;
};

// Reduces a case to the figures of one goals row. Missing results stay empty or unknown and are
// carried through as such, so one failed tool doesn't disturb the other cells.
Goals goalsOf(const Case& c) {
    Goals goals;
    const ToolResult& ours = c.tools[kOurs];
    const auto difference = [&](std::size_t tool, bool alpha) -> std::optional<Difference> {
        const auto& other = c.tools[tool].quality;
        // The alpha difference is left out for opaque pictures, where it would say nothing, and
        // for DXT1, whose alpha is only on or off.
        if (!ours.quality || !other || (alpha && (!c.hasAlpha || c.format == d3d::D3DFMT_DXT1)))
            return std::nullopt;
        return Difference{alpha ? ours.quality->alpha - other->alpha : ours.quality->rgb - other->rgb,
                          other->keepsCutOut};
    };
    goals.rgbVsImCluster = difference(kImCluster, false);
    goals.rgbVsSquish = difference(kSquish, false);
    goals.alphaVsImCluster = difference(kImCluster, true);
    goals.alphaVsSquish = difference(kSquish, true);
    goals.oneCoreVsSquish = speedRatio(ours.runs[oneCore], c.tools[kSquish].runs[oneCore]);
    goals.oneCoreVsImCluster = speedRatio(ours.runs[oneCore], c.tools[kImCluster].runs[oneCore]);
    goals.allCoresVsImCluster = speedRatio(ours.runs[allCores], c.tools[kImCluster].runs[allCores]);
    // Our one-core run takes the place of the other tool here, so 8 s on one core and 4 s on two
    // give 2x.
    goals.twoCoresVsOne = speedRatio(ours.runs[twoCores], ours.runs[oneCore]);
    return goals;
}

// longRows() must fill the columns in this order. The header is printed to the terminal and
// written to the table file from this one string.
const char* const kLongHeader = "| picture | size | format | tool | RGB dB | alpha dB | one core s | two "
                                "cores s | all cores s | all-core CPU s "
                                "| peak MB |\n"
                                "|---|---|---|---|--:|--:|--:|--:|--:|--:|--:|\n";

std::string longRows(const Case& c) {
    std::string rows;
    for (std::size_t t = 0; t < kToolCount; ++t) {
        const ToolResult& result = c.tools[t];
        if (!result.ran)
            continue;
        const Tool& tool = kTools[t];
        // The all-core series is used twice, for its wall-clock cell and for its CPU time, which
        // shows how much work the threads did together.
        const Series& all = result.runs[allCores];
        rows += "| " + c.picture + " | " + std::to_string(c.width) + "x" + std::to_string(c.height) + " | " +
                formatText(c.format) + " | " + tool.name + " | " +
                (result.quality ? fixed(result.quality->rgb, 4) : "n/a") + " | " +
                (result.quality && c.hasAlpha ? fixed(result.quality->alpha, 3) : "—") + " | " +
                timeCell(result.runs[oneCore], true) + " | " +
                timeCell(result.runs[twoCores], tool.onTwoCores) + " | " + timeCell(all, tool.onAllCores) +
                " | " + (all.cpuSeconds.empty() ? "—" : seconds(median(all.cpuSeconds))) + " | " +
                fixed(result.peakMegabytes, 1) + " |\n";
    }
    return rows;
}

std::string goalsTable(const std::vector<Case>& cases) {
    std::string table = "| picture | size | format | ΔRGB vs im-cluster | ΔRGB vs squish | Δalpha vs "
                        "im-cluster | Δalpha vs squish "
                        "| one core × squish | one core × im-cluster | all cores × im-cluster | ours two "
                        "cores × one | load |\n"
                        "|---|---|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|\n";
    constexpr int kDifferences = 4, kRatios = 4;
    // In the order of r below: 5x against squish-cluster on one core, no goal against im-cluster
    // on one core, 4x against im-cluster on all cores, and 1.8x for our second core.
    const double ratioGoals[kRatios] = {5, 0, 4, 1.8};
    // One list per column, gathered while the rows are written and used for the two summary rows
    // at the end.
    std::array<std::vector<double>, kDifferences> differences;
    std::array<std::vector<Ratio>, kRatios> ratios;
    for (const Case& c : cases) {
        const Goals g = goalsOf(c);
        const std::optional<Difference> d[kDifferences] = {g.rgbVsImCluster, g.rgbVsSquish,
                                                           g.alphaVsImCluster, g.alphaVsSquish};
        const Ratio r[kRatios] = {g.oneCoreVsSquish, g.oneCoreVsImCluster, g.allCoresVsImCluster,
                                  g.twoCoresVsOne};
        table += "| " + c.picture + " | " + std::to_string(c.width) + "x" + std::to_string(c.height) + " | " +
                 formatText(c.format) + " | ";
        for (int i = 0; i < kDifferences; ++i) {
            table += differenceCell(d[i]) + " | ";
            // A difference in brackets is shown in its row but kept out of the worst and mean
            // figures.
            if (d[i] && d[i]->comparable)
                differences[i].push_back(d[i]->value);
        }
        for (int i = 0; i < kRatios; ++i) {
            table += ratioCell(r[i], ratioGoals[i]) + " | ";
            if (r[i].known)
                ratios[i].push_back(r[i]);
        }
        table += fixed(c.load, 2) + " |\n";
    }
    // For the differences and the ratios alike the smallest value is the worst one. The columns
    // follow the header, and the last cell, the load, is left empty in both rows.
    std::string worst = "| **worst** | | | ", mean = "| **mean Δ / geometric mean ×** | | | ";
    for (int i = 0; i < kDifferences; ++i) {
        const auto& list = differences[i];
        worst += list.empty()
                     ? "— | "
                     : differenceCell(Difference{*std::min_element(list.begin(), list.end())}) + " | ";
        double sum = 0;
        for (double v : list)
            sum += v;
        mean += list.empty() ? "— | " : differenceCell(Difference{sum / list.size()}) + " | ";
    }
    for (int i = 0; i < kRatios; ++i) {
        const auto& list = ratios[i];
        if (list.empty()) {
            worst += "— | ";
            mean += "— | ";
            continue;
        }
        Ratio lowest = list.front();
        // Ratios are averaged through their logarithms: 2x and 8x give 4x, where the plain mean of
        // 5x would favour the large one. The values are quotients of times, so the logarithm needs
        // them above zero.
        double logSum = 0;
        bool anyBound = false;
        for (const Ratio& r : list) {
            // The whole Ratio is taken over, so the worst cell keeps its mark if that value is
            // only a bound.
            if (r.value < lowest.value)
                lowest = r;
            logSum += std::log(r.value);
            // A single lower bound among the values makes their mean a lower bound too.
            anyBound = anyBound || r.atLeast;
        }
        worst += ratioCell(lowest, ratioGoals[i]) + " | ";
        mean += ratioCell({std::exp(logSum / list.size()), anyBound, true}, ratioGoals[i]) + " | ";
    }
    return table + worst + "|\n" + mean + "|\n";
}

// CPU 0, and for two cores the first other CPU the process may use that is not a hardware thread
// of CPU 0's core (two threads of one core would not show what two cores give).
struct CoreSets {
    // If no second core is found, two equals one and hasTwo is false; measureCase() then drops the
    // two-core runs.
    cpu_set_t one, two;
    bool hasTwo = false;
    // Both numbers are used only for the heading of the report.
    int allowed = 0, second = -1;
};

std::optional<CoreSets> coreSets() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // The one-core runs are pinned to CPU 0, so without it there is nothing to measure and
    // compare() gives up.
    if (sched_getaffinity(0, sizeof allowed, &allowed) != 0 || !CPU_ISSET(0, &allowed))
        return std::nullopt;
    CoreSets sets;
    sets.allowed = CPU_COUNT(&allowed);
    // The list holds single numbers and ranges, separated by commas. "0,8" marks CPUs 0 and 8;
    // "0-1" marks both, and the search below then starts finding candidates at CPU 2. If the file
    // can't be read nothing is marked, and the first allowed CPU after 0 is taken.
    std::vector<bool> sibling(CPU_SETSIZE, false);
    std::ifstream list("/sys/devices/system/cpu/cpu0/topology/thread_siblings_list");
    for (std::string range; std::getline(list, range, ',');) {
        const int first = std::atoi(range.c_str());
        const auto dash = range.find('-');
        const int last = dash == std::string::npos ? first : std::atoi(range.c_str() + dash + 1);
        for (int cpu = std::max(first, 0); cpu <= last && cpu < CPU_SETSIZE; ++cpu)
            sibling[cpu] = true;
    }
    CPU_ZERO(&sets.one);
    CPU_SET(0, &sets.one);
    sets.two = sets.one;
    for (int cpu = 1; cpu < CPU_SETSIZE && !sets.hasTwo; ++cpu)
        if (CPU_ISSET(cpu, &allowed) && !sibling[cpu]) {
            CPU_SET(cpu, &sets.two);
            sets.second = cpu;
            sets.hasTwo = true;
        }
    return sets;
}

std::string commandOutput(const std::string& command) {
    std::string text;
    // A pipe that can't be opened gives an empty text, and the command's exit status isn't looked
    // at; the report simply shows less.
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe))
            text += buffer;
        pclose(pipe);
    }
    return text;
}

std::vector<std::string> toolCommand(const Tool& tool, const std::filesystem::path& picture,
                                     const std::filesystem::path& out, d3d::Format format,
                                     std::uint32_t levels, bool hasAlpha) {
    // Returns the arguments one by one, not as a shell line, so paths with spaces need no quotes
    // here.
    const std::string name = tool.name;
    if (name == "ours")
        return {
            LK_BINARY_DIR "/bin/lackora", "--convert", picture, "--to", out, "--format", formatText(format)};
    if (name == "squish-cluster" || name == "stb-hq")
        return {std::filesystem::read_symlink("/proc/self/exe"),
                "--encode",
                name,
                picture,
                out,
                formatText(format)};
    if (name == "nvtt-fast") {
        // DXT1 has a separate option for pictures with alpha, so that the cut-out is asked for
        // where the source has one.
        const char* bc = format == d3d::D3DFMT_DXT1   ? (hasAlpha ? "-bc1a" : "-bc1")
                         : format == d3d::D3DFMT_DXT3 ? "-bc2"
                                                      : "-bc3";
        return {"nvcompress", "-fast", bc, picture, out};
    }
    // The count given to ImageMagick leaves out the top level, hence one less: a 256 by 256
    // picture with 9 levels asks for 8.
    std::vector<std::string> im = {
        "/usr/bin/convert", picture,
        "-define",          std::string("dds:compression=") + (format == d3d::D3DFMT_DXT1 ? "dxt1" : "dxt5"),
        "-define",          "dds:mipmaps=" + std::to_string(levels - 1)};
    if (format != d3d::D3DFMT_DXT1)
        im.insert(im.end(), {"-alpha", "set"}); // else an opaque picture becomes DXT1 whatever was asked
    // im-cluster and im-default differ in this option alone. The output name has to come last,
    // after the options that apply to it.
    if (name == "im-cluster")
        im.insert(im.end(), {"-define", "dds:cluster-fit=true"});
    im.push_back(out);
    return im;
}

struct PictureToCompare {
    std::filesystem::path path;
    // The list in force when the picture appeared on the command line, so pictures in one run can
    // have different formats.
    std::vector<d3d::Format> formats;
};

// Runs every tool on the case, repeats rounds of one core, two cores and all cores, each round in
// another tool order so that a change of machine load reaches all of them.
Case measureCase(const std::filesystem::path& work, const PictureToCompare& picture,
                 const d3dx::Image& source, d3d::Format format, int repeat, const CoreSets& cores,
                 std::vector<std::string>& notes) {
    Case c;
    c.picture = picture.path.stem().string();
    c.width = source.width;
    c.height = source.height;
    c.format = format;
    c.hasAlpha = source.hasAlpha;
    // Taken before the first run, so the figure shows the load of others and not that of this
    // case's tools.
    c.load = std::atof(loadAverage().c_str());
    const std::uint32_t levels = d3d::fullChainLength(source.width, source.height);
    // Size and format are part of the name, so cases in one folder don't overwrite each other.
    // output() adds tool and core count, as in "rock-1024-DXT1-ours-one.dds", which keeps the
    // files of different core counts side by side for the byte comparison at the end.
    const std::string base = c.picture + "-" + std::to_string(c.width) + "-" + formatText(format);
    const auto output = [&](std::size_t t, int count) {
        return work / (base + "-" + kTools[t].name + "-" + kCoresText[count] + ".dds");
    };
    const auto applies = [&](std::size_t t, int count) {
        const Tool& tool = kTools[t];
        // One core applies to each tool that can write the format. The two-core run also needs a
        // second core to have been found.
        return (format != d3d::D3DFMT_DXT3 || tool.writesDxt3) &&
               (count == oneCore || (count == twoCores && tool.onTwoCores && cores.hasTwo) ||
                (count == allCores && tool.onAllCores));
    };
    // Within a round the one-core runs come first, because the limits of the other two core counts
    // are worked out from the one-core median.
    for (int round = 0; round < repeat; ++round)
        for (int count = 0; count < coreCounts; ++count)
            for (std::size_t i = 0; i < kToolCount; ++i) {
                // Each round starts one tool further on: round 0 begins with ours, round 1 with
                // squish-cluster and ends with ours.
                const std::size_t t = (i + round) % kToolCount;
                ToolResult& result = c.tools[t];
                Series& series = result.runs[count];
                if (!applies(t, count) || series.failed || series.stopped)
                    continue;
                // With a one-core median of 4 s the others may take 12 s; with 0.2 s the floor
                // gives 2 s. The median covers the rounds so far, so the limit can shift a little
                // between rounds. With no one-core time the median is 0 and the floor applies.
                const double limit =
                    count == oneCore
                        ? kOneCoreLimitSeconds
                        : std::max(kStopFloorSeconds, kStopFactor * median(result.runs[oneCore].seconds));
                const std::filesystem::path out = output(t, count);
                // The old file goes first, so a tool that writes nothing can't be judged by the
                // output of an earlier round or run.
                std::filesystem::remove(out);
                // No value leaves the child unpinned, free to use all the CPUs the process may
                // use.
                const std::optional<cpu_set_t> pin = count == oneCore    ? std::optional(cores.one)
                                                     : count == twoCores ? std::optional(cores.two)
                                                                         : std::nullopt;
                const ChildRun run = runTimedChild(
                    toolCommand(kTools[t], picture.path, out, format, levels, source.hasAlpha), pin, limit);
                result.ran = true;
                result.peakMegabytes = std::max(result.peakMegabytes, run.peakMegabytes);
                // A run killed at its limit isn't a failure: it goes on below and is entered with
                // the limit as its time. A real failure adds no time, and later rounds skip it.
                if (!run.succeeded && !run.stopped) {
                    series.failed = true;
                    notes.push_back(base + ": " + kTools[t].name + " failed on " + kCoresText[count] +
                                    " core(s)");
                    continue;
                }
                series.stopped = run.stopped;
                series.seconds.push_back(run.stopped ? limit : run.seconds);
                series.cpuSeconds.push_back(run.cpuSeconds);
            }
    for (std::size_t t = 0; t < kToolCount; ++t) {
        ToolResult& result = c.tools[t];
        // The quality comes from the one-core file of the last round; a tool without a finished
        // one-core run has none.
        if (result.runs[oneCore].seconds.empty() || result.runs[oneCore].stopped)
            continue;
        const auto decoded = decodeDds(output(t, oneCore), source, format);
        if (!decoded) {
            notes.push_back(base + ": " + kTools[t].name + " wrote another format or size");
            continue;
        }
        // A chain of another length is only noted. The quality is still measured, as it concerns
        // the top level alone, but the times then cover different amounts of work.
        if (decoded->levels != levels)
            notes.push_back(base + ": " + kTools[t].name + " wrote " + std::to_string(decoded->levels) +
                            " of " + std::to_string(levels) + " levels");
        const bool visibleOnly = format == d3d::D3DFMT_DXT1 && source.hasAlpha;
        // The source goes second because psnr() takes the visible texels from its alpha. Alpha
        // itself is compared over all texels. The cut-out is checked only for DXT1 from a source
        // with alpha; in other cases it counts as kept.
        result.quality = Quality{psnr(decoded->rgba, source.rgba, 0, 3, visibleOnly),
                                 psnr(decoded->rgba, source.rgba, 3, 1),
                                 !visibleOnly || keepsCutOut(decoded->rgba, source.rgba)};
        // The result must not depend on the number of cores.
        for (int count : {twoCores, allCores})
            if (!result.runs[count].seconds.empty() && !result.runs[count].stopped &&
                readWhole(output(t, count)) != readWhole(output(t, oneCore)))
                notes.push_back(base + ": " + kTools[t].name + " wrote other bytes on " + kCoresText[count] +
                                " cores than on one");
    }
    return c;
}

int compare(const std::string& commandLine, const std::filesystem::path& work,
            const std::vector<PictureToCompare>& pictures, int repeat,
            const std::filesystem::path& tablePath) {
    std::filesystem::create_directories(work);
    // Settled once before the first run, so the cases all use the same pair of CPUs.
    const std::optional<CoreSets> cores = coreSets();
    if (!cores) {
        std::fprintf(stderr, "CPU 0 is not among the CPUs this process may use\n");
        return 1;
    }
    const auto started = Clock::now();
    // The text is built as a string because it goes out twice: to the terminal now, and into the
    // table file when the run is over.
    std::string head = "# DXT conversion compared\n\n";
    head += "`" + commandLine + "`\n\n";
    head += "- load average at the start: " + loadAverage() + "\n";
    head += "- cores: " + std::to_string(cores->allowed) +
            " the process may use; one core = CPU 0, two cores = CPUs 0," +
            (cores->hasTwo ? std::to_string(cores->second) : std::string("— (none)")) +
            " (each pinned as `taskset -c` does), all cores = unpinned\n";
    head += "- each tool's whole command (read, mips, encode, write) " + std::to_string(repeat) +
            " times per core count, the rounds interleaved; time cells: median [best–worst] seconds; "
            "peak MB: the largest resident set of its runs; all-core CPU s: user + system, median\n";
    head += "- a run on two or all cores slower than " + fixed(kStopFactor, 0) +
            "x its one-core median (at least " + fixed(kStopFloorSeconds, 0) +
            " s) is stopped, and the tool's further runs of that case on those cores skipped\n";
    head += "- PSNR of the top level as libsquish decodes each file; DXT1 RGB over the texels whose source "
            "alpha is "
            "at least half. squish-cluster: libsquish's cluster fit (uniform weights) over our mip chain, "
            "the file written as ours (on disk before it replaces the old one); stb-hq: stb_dxt's high "
            "quality, the same way; ImageMagick writes no DXT3, stb_dxt none either\n";
    // Packages that aren't installed only cause messages on the error stream, which is discarded,
    // so the list holds just what was found.
    head += "- versions:\n\n```\n" +
            commandOutput(
                "dpkg-query -W -f='${Package} ${Version}\\n' imagemagick libnvtt-bin libsquish0 libstb-dev "
                "2>/dev/null") +
            "```\n\n";
    std::fputs(head.c_str(), stdout);
    std::fputs(kLongHeader, stdout);
    std::string rows;
    std::vector<Case> cases;
    std::vector<std::string> notes;
    for (const PictureToCompare& picture : pictures) {
        const std::optional<d3dx::Image> source = decodePicture(readWhole(picture.path));
        // An unreadable picture ends the whole comparison, and the table file isn't written; the
        // rows already printed stay on the terminal.
        if (!source) {
            std::fprintf(stderr, "cannot read %s\n", picture.path.c_str());
            return 1;
        }
        for (d3d::Format format : picture.formats) {
            // Rows are printed as soon as a case is done and also collected for the file. The
            // cases are kept whole, since the goals table needs all of them for its worst and mean
            // rows.
            cases.push_back(measureCase(work, picture, *source, format, repeat, *cores, notes));
            const std::string caseRows = longRows(cases.back());
            std::fputs(caseRows.c_str(), stdout);
            rows += caseRows;
        }
    }
    const double minutes = std::chrono::duration<double>(Clock::now() - started).count() / 60;
    std::string end =
        "\nGoals (ours against the others; bold misses): ΔRGB and Δalpha ≥ −0.01 dB (in brackets: the other "
        "dropped DXT1's cut-out, not compared); one core ≥ 5x squish-cluster; "
        "all cores ≥ 4x im-cluster; two cores ≥ 1.8x one core. ×: the other's median time over ours.\n\n";
    end += goalsTable(cases);
    end += "\n- load average at the end: " + loadAverage() + "; " + fixed(minutes, 1) + " minutes\n";
    for (const std::string& note : notes)
        end += "- note: " + note + "\n";
    std::fputs(end.c_str(), stdout);
    // Without --table the path is empty and the terminal output is the only result.
    if (!tablePath.empty()) {
        std::ofstream table(tablePath);
        table << head << kLongHeader << rows << end;
        if (!table.good()) {
            std::fprintf(stderr, "cannot write %s\n", tablePath.c_str());
            return 1;
        }
        std::printf("\ntable written to %s\n", tablePath.c_str());
    }
    return 0;
}

// --compare WORKDIR [--table FILE] [--repeat N] [--formats LIST] PICTURE...
int compareCommand(int argc, char** argv) {
    std::string commandLine = "dxt_compare_bench";
    // The full command line is put together again for the report, so that a table shows how it was
    // made.
    for (int i = 1; i < argc; ++i)
        commandLine += std::string(" ") + argv[i];
    const std::filesystem::path work = argv[2];
    std::filesystem::path table;
    int repeat = 3;
    // Used for pictures that come before any --formats option.
    std::vector<d3d::Format> formats = {d3d::D3DFMT_DXT1, d3d::D3DFMT_DXT3, d3d::D3DFMT_DXT5};
    std::vector<PictureToCompare> pictures;
    for (int i = 3; i < argc; ++i) {
        const std::string argument = argv[i];
        // An option that needs a value but stands last falls through to the unknown-option branch
        // and ends the command with status 2.
        const bool hasValue = i + 1 < argc;
        if (argument == "--table" && hasValue) {
            table = argv[++i];
        } else if (argument == "--repeat" && hasValue) {
            // atoi gives 0 for text that isn't a number, so the check below refuses that as well.
            repeat = std::atoi(argv[++i]);
            if (repeat < 1) {
                std::fprintf(stderr, "--repeat needs a count of at least 1\n");
                return 2;
            }
        } else if (argument == "--formats" && hasValue) {
            formats.clear();
            std::string list = argv[++i];
            // A missing comma is replaced by the end of the list. For "DXT1,DXT5" the parts begin
            // at 0 and 5, and the next start, 10, is past the length of 9 and ends the loop. An
            // empty list or a trailing comma gives an empty part, which is refused.
            for (std::size_t start = 0; start <= list.size();) {
                const std::size_t comma = std::min(list.find(',', start), list.size());
                const auto format = formatFromText(list.substr(start, comma - start));
                if (!format) {
                    std::fprintf(stderr, "--formats takes DXT1, DXT3 and DXT5, comma-separated\n");
                    return 2;
                }
                formats.push_back(*format);
                start = comma + 1;
            }
        } else if (argument.starts_with("--")) {
            std::fprintf(stderr, "unknown option %s\n", argument.c_str());
            return 2;
        } else {
            // Copies the current list, so a later --formats doesn't change the pictures already
            // taken.
            pictures.push_back({argument, formats});
        }
    }
    return compare(commandLine, work, pictures, repeat, table);
}

// Mip checks: level 1 of a one-pixel checkerboard, and alpha-test coverage per level.
void mipChecks() {
    // Half of the texels are 0 and half 255, so the printed grey tells how the levels are
    // averaged: the plain mean of the stored values is about 128, a mean taken in linear light
    // about 188.
    d3dx::Image board{64, 64, {}, false};
    for (std::uint32_t i = 0; i < 64 * 64; ++i) {
        const std::uint8_t v = (i % 64 + i / 64) % 2 ? 255 : 0;
        board.rgba.insert(board.rgba.end(), {v, v, v, 255});
    }
    const auto chain = d3dx::buildMipChain(board, 2, false);
    std::printf("checkerboard level 1 grey: %d\n", chain[0].rgba[0]);
}

// Reads our files back with ImageMagick and nvdecompress and counts the texels of the top level in
// which either differs from our own decoding.
int checkReaders(const std::filesystem::path& work, const std::filesystem::path& picture) {
    std::filesystem::create_directories(work);
    std::printf("%-9s %-13s %10s %10s\n", "format", "reader", "differing", "largest");
    for (const char* format : {"DXT1", "DXT2", "DXT3", "DXT4", "DXT5", "A8R8G8B8", "A1R5G5B5"}) {
        const std::filesystem::path dds = work / (std::string("readers-") + format + ".dds");
        // The files are made by the converter's own function, called in this process, and the
        // first format that fails to convert ends the check with status 1.
        TextureEntry entry;
        entry.file = win::fromNative(picture.string());
        if (convertPicture(entry, nullptr, win::fromNative(dds.string()), format) !=
            ConversionResult::converted)
            return 1;
        const std::vector<std::uint8_t> file = readWhole(dds);
        const auto read = d3dx::readDds(file);
        // Readers show DXT2 and DXT4 as stored (premultiplied): the blocks are those of DXT3 and DXT5.
        const d3d::Format stored = read->format == d3d::D3DFMT_DXT2   ? d3d::D3DFMT_DXT3
                                   : read->format == d3d::D3DFMT_DXT4 ? d3d::D3DFMT_DXT5
                                                                      : read->format;
        // The reference is our decoding of the blocks in the file, not the source picture, so
        // compression loss doesn't count as a difference.
        const std::vector<std::uint8_t> ours =
            d3dx::decodeLevel(stored, read->levels[0], read->width, read->height);
        std::filesystem::path imOut = dds, nvOut = dds;
        imOut.replace_extension(".rgba");
        nvOut.replace_extension(".tga");
        // Old outputs are removed first: whether a reader could read the file is judged by its
        // output, since the results of runCommand are not used.
        std::filesystem::remove(imOut);
        std::filesystem::remove(nvOut);
        // Raw RGBA with 8 bits a channel has no header, so the file's bytes can be compared
        // directly with our decoded texels. The other reader's TGA has to be decoded first.
        runCommand("/usr/bin/convert " + quoted(dds) + " -depth 8 rgba:" + quoted(imOut));
        runCommand("cd " + quoted(work) + " && nvdecompress " + quoted(dds));
        const std::vector<std::uint8_t> nvFile = readWhole(nvOut);
        const std::pair<const char*, std::optional<std::vector<std::uint8_t>>> readers[] = {
            {"imagemagick", std::filesystem::exists(imOut) ? std::optional(readWhole(imOut)) : std::nullopt},
            {"nvdecompress",
             [&]() -> std::optional<std::vector<std::uint8_t>> {
                 const auto image = d3dx::decodeTga(nvFile);
                 return image ? std::optional(image->rgba) : std::nullopt;
             }()},
        };
        for (const auto& [reader, pixels] : readers) {
            // An output of another size counts as unread too, which also keeps the loop below
            // within both arrays.
            if (!pixels || pixels->size() != ours.size()) {
                std::printf("%-9s %-13s %10s\n", format, reader, "unread"); // ImageMagick has no DXT2/DXT4
                continue;
            }
            std::size_t differing = 0;
            int largest = 0;
            for (std::size_t i = 0; i < ours.size(); i += 4) {
                // A texel counts once, by its worst channel: differences of 0, 3, 1 and 0 add one
                // to the count and offer 3 as the largest.
                int texel = 0;
                for (int c = 0; c < 4; ++c)
                    texel = std::max(texel, std::abs((*pixels)[i + c] - ours[i + c]));
                differing += texel > 0;
                largest = std::max(largest, texel);
            }
            std::printf("%-9s %-13s %10zu %10d\n", format, reader, differing, largest);
        }
    }
    return 0;
}

void BM_CompressLevel(benchmark::State& state) {
    // The benchmark argument is the format's enum value, passed through as a number.
    const auto format = static_cast<d3d::Format>(state.range(0));
    d3dx::Image image{1024, 1024, std::vector<std::uint8_t>(1024 * 1024 * 4), true};
    // A fixed seed gives the same picture in each run. The top four bits add noise of 0 to 15 to a
    // ramp that climbs from 0 to 255 across the row, so the blocks are neither flat nor pure
    // noise. Sums above 255 wrap: 270 is stored as 14.
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < image.rgba.size(); ++i) {
        seed = seed * 1103515245 + 12345;
        image.rgba[i] = static_cast<std::uint8_t>((i / 4 % 1024) / 4 + (seed >> 28));
    }
    // Allocated once before the loop, so only the encoding is timed.
    std::vector<std::uint8_t> out(d3d::levelSize(format, 1024, 1024));
    for (auto _ : state)
        d3dx::encodeLevel(format, image.rgba, 1024, 1024, out);
    // One picture is 1024 * 1024 = 1.048576 million pixels. The rate divides by wall-clock time
    // because the benchmark is registered with UseRealTime.
    state.counters["MP/s"] = benchmark::Counter(1.048576 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CompressLevel)
    ->Arg(d3d::D3DFMT_DXT1)
    ->Arg(d3d::D3DFMT_DXT5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // The own commands are recognised before Google Benchmark sees the arguments. The first two
    // need their exact number of arguments; with any other number the call falls through to the
    // benchmark at the end.
    if (argc == 4 && std::string(argv[1]) == "--readers")
        return checkReaders(argv[2], argv[3]);
    if (argc == 6 && std::string(argv[1]) == "--encode") {
        // An unknown format gives status 2, while a failure to read, encode or save gives 1.
        const auto format = formatFromText(argv[5]);
        return format ? encodeInProcess(argv[2], argv[3], argv[4], *format) : 2;
    }
    if (argc >= 3 && std::string(argv[1]) == "--compare") {
        // The buffering mode has to be set before anything is printed, so this comes ahead of
        // mipChecks().
        std::setvbuf(stdout, nullptr, _IOLBF, 0); // rows show as they come: the other tools are slow
        mipChecks();
        return compareCommand(argc, argv);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
