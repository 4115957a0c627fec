#include "platform/d3dx/mip_chain.h"
#include "platform/d3dx/parallel.h"
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>

namespace d3dx {
namespace {

// Pictures are averaged in linear light, seven floats per pixel: red, green and blue weighted by
// alpha, alpha, then the plain colour (without alpha weights) for texels that end up fully
// transparent. Only bands of rows are ever held in floats: a level is built from the rows of the
// level above as they arrive, so the whole chain needs its bytes and a few rows per level.
constexpr int kChannels = 7;
// Rows of the top level converted at a time: at least 16, and about 16,384 pixels, so that a band's
// floats and those made from them stay in a core's cache from one step to the next. Bands of 64 rows
// and more (for more cores) made the chain of a 1024-wide picture a third slower on one core, and on
// eight no faster than on one.
std::uint32_t bandRows(std::uint32_t width) {
    return std::max<std::uint32_t>(16, 16384 / std::max(1u, width));
}

// Four channels of a texel at a time: lane by lane the same products and sums as one at a time, so
// the same bytes. Eight lanes cover a texel's seven floats, the eighth being the next texel's first:
// each row's last texel goes one channel at a time, so that no lane reads or writes past its row.
using Lanes = float __attribute__((vector_size(16)));
Lanes loadLanes(const float* p) {
    Lanes v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
void storeLanes(float* p, Lanes v) {
    std::memcpy(p, &v, sizeof v);
}

float srgbToLinear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
float linearToSrgb(float c) {
    return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}

const std::array<float, 256>& linearTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[i] = srgbToLinear(i / 255.0f);
        return t;
    }();
    return table;
}

// Each byte's alpha, i / 255 as a division gives it.
const std::array<float, 256>& alphaTable() {
    static const std::array<float, 256> table = [] {
        std::array<float, 256> t{};
        for (int i = 0; i < 256; ++i)
            t[i] = i / 255.0f;
        return t;
    }();
    return table;
}

// Rounded half away from zero as std::lround does, without its call: below 2^23 a float's fraction
// is exact.
std::uint8_t toByte(float value) {
    const float scaled = std::clamp(value, 0.0f, 1.0f) * 255;
    const int whole = static_cast<int>(scaled);
    return static_cast<std::uint8_t>(whole + (scaled - static_cast<float>(whole) >= 0.5f));
}

// toByte(linearToSrgb(c)) without a power per channel: the byte is the number of thresholds at or
// below c, each threshold the smallest float that gives its byte, found once by bisecting the
// floats of [0, 1] (their bit patterns are in the order of their values).
class SrgbBytes {
public:
    SrgbBytes() {
        const auto byteOf = [](std::uint32_t bits) { return toByte(linearToSrgb(std::bit_cast<float>(bits))); };
        const std::uint32_t one = std::bit_cast<std::uint32_t>(1.0f);
        for (int k = 1; k < 256; ++k) {
            std::uint32_t low = 0, high = one; // byteOf(low) < k <= byteOf(high)
            while (high - low > 1) {
                const std::uint32_t middle = low + (high - low) / 2;
                (byteOf(middle) >= k ? high : low) = middle;
            }
            lowest_[k] = std::bit_cast<float>(high);
        }
        lowest_[0] = 0;
        lowest_[256] = 2; // above every clamped value: no byte past 255
        // Each start walks on from the one before: the counts only grow with c.
        for (std::size_t i = 0; i < start_.size(); ++i)
            start_[i] = count(static_cast<float>(i) / kSteps, i == 0 ? 0 : start_[i - 1]);
    }
    // c * kSteps is exact, so c lies in the step of its start, where at most one threshold follows.
    std::uint8_t operator()(float c) const {
        c = std::clamp(c, 0.0f, 1.0f);
        const std::uint8_t from = start_[static_cast<std::size_t>(c * kSteps)];
        return static_cast<std::uint8_t>(from + (c >= lowest_[from + 1]));
    }

private:
    // Finer than the steepest slope of the curve (12.92 * 255 bytes per unit near black, below
    // kSteps): no step of the table holds two thresholds.
    static constexpr int kSteps = 4096;
    std::uint8_t count(float c, std::uint8_t from) const {
        int k = from;
        while (c >= lowest_[k + 1])
            ++k;
        return static_cast<std::uint8_t>(k);
    }
    std::array<float, 257> lowest_{};
    std::array<std::uint8_t, kSteps + 1> start_{};
};

// Consecutive rows [first, first + count) of one level in linear light.
struct Band {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
    std::vector<float> rows; // kChannels floats per pixel
};

// Into `band`, whose floats are kept from one band to the next: every one of them is written.
void linearRows(const Image& image, std::uint32_t first, std::uint32_t count, Band& band,
                std::size_t mostThreads) {
    const auto& table = linearTable();
    const auto& alphas = alphaTable();
    band.first = first;
    band.count = count;
    band.rows.resize(std::size_t{count} * image.width * kChannels);
    parallelFor(count, [&](std::size_t row) {
        const std::uint8_t* in = &image.rgba[(first + row) * image.width * 4];
        float* out = &band.rows[row * image.width * kChannels];
        for (std::uint32_t x = 0; x < image.width; ++x, in += 4, out += kChannels) {
            const float alpha = alphas[in[3]];
            const Lanes colour = {table[in[0]], table[in[1]], table[in[2]], 1.0f};
            if (x + 1 < image.width) {
                storeLanes(out, colour * alpha); // the fourth lane: alpha itself
                storeLanes(out + 4, colour);
                continue;
            }
            for (int c = 0; c < 3; ++c) {
                out[c] = colour[c] * alpha;
                out[4 + c] = colour[c];
            }
            out[3] = alpha;
        }
    }, image.width, mostThreads);
}

// Back to bytes. A texel whose area is all transparent has no weighted colour; it keeps the plain
// average colour so that filtering at the edge does not darken.
void writeBytes(const Band& band, Image& image, std::size_t mostThreads) {
    static const SrgbBytes srgbBytes;
    parallelFor(band.count, [&](std::size_t row) {
        const float* in = &band.rows[row * image.width * kChannels];
        std::uint8_t* out = &image.rgba[(band.first + row) * image.width * 4];
        for (std::uint32_t x = 0; x < image.width; ++x, in += kChannels, out += 4) {
            const float alpha = in[3];
            for (int c = 0; c < 3; ++c) {
                const float colour = alpha > 1e-6f ? in[c] / alpha : in[4 + c];
                out[c] = srgbBytes(colour);
            }
            out[3] = toByte(alpha);
        }
    }, std::size_t{image.width}, mostThreads);
}

// The source span of target index i, with the weight of every source index in it.
struct Footprint {
    std::uint32_t first;
    std::vector<float> weights;

    std::uint32_t last() const { return first + static_cast<std::uint32_t>(weights.size()) - 1; }
};

std::vector<Footprint> footprints(std::uint32_t source, std::uint32_t target) {
    std::vector<Footprint> result(target);
    const double ratio = static_cast<double>(source) / target;
    for (std::uint32_t i = 0; i < target; ++i) {
        const double begin = i * ratio, end = (i + 1) * ratio;
        const auto first = static_cast<std::uint32_t>(begin);
        const auto last = std::min(source - 1, static_cast<std::uint32_t>(std::ceil(end) - 1));
        Footprint& f = result[i];
        f.first = first;
        for (std::uint32_t s = first; s <= last; ++s) {
            const double overlap = std::min<double>(end, s + 1) - std::max<double>(begin, s);
            f.weights.push_back(static_cast<float>(overlap / ratio));
        }
    }
    return result;
}

// Area average of one level into a smaller one, separable: each source row is averaged across as
// it arrives and kept only while a target row still needs it; each target row is averaged down as
// soon as its last source row is in.
class LevelBuilder {
public:
    LevelBuilder(std::uint32_t sourceWidth, std::uint32_t sourceHeight, std::uint32_t width,
                 std::uint32_t height)
        : xs_(footprints(sourceWidth, width)), ys_(footprints(sourceHeight, height)),
          sourceWidth_(sourceWidth), width_(width),
          halvesAcross_(std::ranges::all_of(xs_, [](const Footprint& f) { return f.weights.size() == 2; })) {}

    // Takes the next rows of the source level; `out` becomes the target rows they complete (its
    // floats are kept from one call to the next).
    void take(const Band& source, Band& out, std::size_t mostThreads) {
        const std::size_t rowFloats = std::size_t{width_} * kChannels;
        const std::size_t before = cache_.size();
        cache_.resize(before + source.count * rowFloats);
        parallelFor(source.count, [&](std::size_t row) {
            const float* in = &source.rows[row * sourceWidth_ * kChannels];
            float* out = &cache_[before + row * rowFloats];
            if (halvesAcross_) { // the usual level: the general sum below with its two terms spelt out
                for (std::uint32_t x = 0; x < width_; ++x, out += kChannels) {
                    const Footprint& f = xs_[x];
                    const float* pair = in + std::size_t{f.first} * kChannels;
                    const float left = f.weights[0], right = f.weights[1];
                    if (x + 1 < width_) {
                        storeLanes(out, loadLanes(pair) * left + loadLanes(pair + kChannels) * right);
                        storeLanes(out + 4, loadLanes(pair + 4) * left + loadLanes(pair + kChannels + 4) * right);
                        continue;
                    }
                    for (int c = 0; c < kChannels; ++c)
                        out[c] = pair[c] * left + pair[kChannels + c] * right;
                }
                return;
            }
            for (std::uint32_t x = 0; x < width_; ++x) {
                float sum[kChannels] = {};
                const Footprint& f = xs_[x];
                for (std::size_t k = 0; k < f.weights.size(); ++k)
                    for (int c = 0; c < kChannels; ++c)
                        sum[c] += in[(f.first + k) * kChannels + c] * f.weights[k];
                std::copy_n(sum, kChannels, out + std::size_t{x} * kChannels);
            }
        }, sourceWidth_, mostThreads);
        const std::uint32_t cachedEnd = source.first + source.count;
        std::uint32_t end = next_;
        while (end < ys_.size() && ys_[end].last() < cachedEnd)
            ++end;
        out.first = next_;
        out.count = end - next_;
        out.rows.resize(out.count * rowFloats);
        parallelFor(out.count, [&](std::size_t row) {
            const Footprint& f = ys_[out.first + row];
            float* target = &out.rows[row * rowFloats];
            // Whole rows at a time, each float's terms added in the same order as across.
            std::fill_n(target, rowFloats, 0.0f);
            for (std::size_t k = 0; k < f.weights.size(); ++k) {
                const float* source = &cache_[(f.first + k - cachedFirst_) * rowFloats];
                const float weight = f.weights[k];
                for (std::size_t i = 0; i < rowFloats; ++i)
                    target[i] += source[i] * weight;
            }
        }, std::size_t{width_} * 2, mostThreads); // a halving averages two rows
        next_ = end;
        const std::uint32_t keepFrom = next_ < ys_.size() ? ys_[next_].first : cachedEnd;
        cache_.erase(cache_.begin(),
                     cache_.begin() + static_cast<std::ptrdiff_t>((keepFrom - cachedFirst_) * rowFloats));
        cachedFirst_ = keepFrom;
    }

private:
    std::vector<Footprint> xs_, ys_;
    std::uint32_t sourceWidth_, width_;
    bool halvesAcross_;             // every target texel of a row averages two source texels
    std::uint32_t next_ = 0;        // the next target row to complete
    std::uint32_t cachedFirst_ = 0; // the source row cache_ starts with
    std::vector<float> cache_;      // source rows averaged across to the target width
};

// Feeds the picture through a chain of builders, top rows first, and writes each level's rows as
// they are completed. With `arriving`, each band of the picture waits for its rows; false when their
// decoding failed first.
bool buildLevels(const Image& top, std::vector<LevelBuilder>& builders, std::vector<Image>& levels,
                 const ArrivingRows* arriving, std::size_t mostThreads) {
    const std::uint32_t rows = bandRows(top.width);
    Band topBand;
    std::vector<Band> made(builders.size());
    for (std::uint32_t first = 0; first < top.height; first += rows) {
        const std::uint32_t count = std::min(rows, top.height - first);
        if (arriving && !arriving->waitFor(first + count))
            return false;
        linearRows(top, first, count, topBand, mostThreads);
        const Band* band = &topBand;
        for (std::size_t i = 0; i < builders.size() && band->count > 0; ++i) {
            builders[i].take(*band, made[i], mostThreads);
            writeBytes(made[i], levels[i], mostThreads);
            band = &made[i];
        }
    }
    return true;
}

constexpr std::uint8_t kAlphaReference = 127;

double coverage(const Image& image) {
    const std::size_t pixels = std::size_t{image.width} * image.height;
    std::size_t passing = 0;
    for (std::size_t i = 0; i < pixels; ++i)
        passing += image.rgba[i * 4 + 3] >= kAlphaReference;
    return static_cast<double>(passing) / pixels;
}

// Rank of a texel in an 8x8 ordered-dither matrix: ties between equal alphas are broken in a
// regular pattern, so a level of uniform alpha still passes the test in the right share of texels.
int ditherRank(std::uint32_t x, std::uint32_t y) {
    int rank = 0;
    for (int bit = 2; bit >= 0; --bit) {
        const int bx = (x >> (2 - bit)) & 1, by = (y >> (2 - bit)) & 1;
        rank |= ((bx ^ by) << (2 * bit + 1)) | (by << (2 * bit));
    }
    return rank;
}

// Scales alpha by the factor whose coverage comes closest to the goal (coverage grows with the
// factor), then moves the texels nearest the reference across it until the share is met: the
// texels that pass are the first in the order highest alpha, then dither rank, then position.
// That order is counted, not sorted, so the level needs no memory beside its own. Moved texels keep
// a margin from the reference so that block compression does not flip them back.
void keepCoverage(Image& level, double goal) {
    const std::size_t count = level.rgba.size() / 4;
    auto alphaAt = [&](std::size_t i) { return level.rgba[i * 4 + 3]; };
    auto scaled = [&](std::uint8_t a, double scale) {
        return static_cast<std::uint8_t>(std::min(255.0, a * scale + 0.5));
    };
    // Whether a texel passes at a scale hangs on its alpha alone: the search counts alphas, not texels.
    std::array<std::size_t, 256> withAlpha{};
    for (std::size_t i = 0; i < count; ++i)
        ++withAlpha[alphaAt(i)];
    auto coverageAt = [&](double scale) {
        std::size_t passing = 0;
        for (int a = 0; a < 256; ++a)
            passing += scaled(static_cast<std::uint8_t>(a), scale) >= kAlphaReference ? withAlpha[a] : 0;
        return static_cast<double>(passing) / count;
    };
    double low = 0, high = 64;
    for (int i = 0; i < 24; ++i) {
        const double middle = (low + high) / 2;
        (coverageAt(middle) < goal ? low : high) = middle;
    }
    const double scale = std::abs(coverageAt(low) - goal) < std::abs(coverageAt(high) - goal) ? low : high;

    // Both passes below go through a table of the scaled alphas and one of the ranks of an 8x8 tile.
    std::array<std::uint8_t, 256> scaledAlpha{};
    for (int a = 0; a < 256; ++a)
        scaledAlpha[a] = scaled(static_cast<std::uint8_t>(a), scale);
    constexpr int kRanks = 64;
    std::array<int, kRanks> rankInTile{};
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 8; ++x)
            rankInTile[y * 8 + x] = ditherRank(x, y);
    auto orderKey = [&](std::uint32_t x, std::uint32_t y, std::uint8_t alpha) {
        return static_cast<std::size_t>((255 - alpha) * kRanks + rankInTile[(y & 7) * 8 + (x & 7)]);
    };
    std::vector<std::size_t> keys(256 * kRanks);
    std::size_t passing = 0, i = 0;
    for (std::uint32_t y = 0; y < level.height; ++y)
        for (std::uint32_t x = 0; x < level.width; ++x, ++i) {
            const std::uint8_t alpha = scaledAlpha[alphaAt(i)];
            ++keys[orderKey(x, y, alpha)];
            passing += alpha >= kAlphaReference;
        }
    const auto wanted = static_cast<std::size_t>(std::lround(goal * count));
    // The key at which the share is reached, and how many texels of that key still pass.
    std::size_t lastKey = 0, lastKeyPassing = wanted;
    while (lastKey + 1 < keys.size() && keys[lastKey] < lastKeyPassing)
        lastKeyPassing -= keys[lastKey++];
    // Every texel keeps a margin from the reference, wider than DXT5's largest alpha error, so that
    // compression does not move it across.
    constexpr int kMargin = 20;
    i = 0;
    for (std::uint32_t y = 0; y < level.height; ++y)
        for (std::uint32_t x = 0; x < level.width; ++x, ++i) {
            const std::uint8_t alpha = scaledAlpha[alphaAt(i)];
            bool passes = alpha >= kAlphaReference;
            if (passing != wanted) {
                const std::size_t key = orderKey(x, y, alpha);
                passes = key < lastKey || (key == lastKey && lastKeyPassing > 0 && lastKeyPassing-- > 0);
            }
            level.rgba[i * 4 + 3] = passes ? std::max<std::uint8_t>(alpha, kAlphaReference + kMargin)
                                           : std::min<std::uint8_t>(alpha, kAlphaReference - kMargin);
        }
}

} // namespace

Image resizeImage(const Image& source, std::uint32_t width, std::uint32_t height) {
    if (source.width == width && source.height == height)
        return source;
    std::vector<LevelBuilder> builders;
    builders.emplace_back(source.width, source.height, width, height);
    std::vector<Image> resized;
    resized.push_back(
        {width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4), source.hasAlpha});
    buildLevels(source, builders, resized, nullptr, SIZE_MAX);
    return std::move(resized.front());
}

std::vector<Image> buildMipChain(const Image& top, std::uint32_t levels, bool keepAlphaCoverage,
                                 const ArrivingRows* arriving, std::size_t mostThreads) {
    std::vector<Image> chain;
    if (levels <= 1)
        return chain;
    std::vector<LevelBuilder> builders;
    for (std::uint32_t i = 1; i < levels; ++i) {
        const std::uint32_t w = std::max(1u, top.width >> i), h = std::max(1u, top.height >> i);
        const Image& above = i == 1 ? top : chain.back();
        builders.emplace_back(above.width, above.height, w, h);
        chain.push_back({w, h, std::vector<std::uint8_t>(std::size_t{w} * h * 4), top.hasAlpha});
    }
    if (!buildLevels(top, builders, chain, arriving, mostThreads))
        return {};
    if (keepAlphaCoverage) {
        const double goal = coverage(top);
        for (Image& level : chain)
            keepCoverage(level, goal);
    }
    return chain;
}

} // namespace d3dx
