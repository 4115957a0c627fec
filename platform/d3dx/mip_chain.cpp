#include "platform/d3dx/mip_chain.h"
#include "platform/d3dx/parallel.h"
#include <algorithm>
#include <array>
#include <cmath>

namespace d3dx {
namespace {

// A picture in linear light: red, green and blue premultiplied by alpha, then alpha.
struct LinearImage {
    std::uint32_t width = 0, height = 0;
    std::vector<float> pixels;
};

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

std::uint8_t toByte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
}

LinearImage toLinear(const Image& image) {
    const auto& table = linearTable();
    LinearImage out{image.width, image.height, std::vector<float>(image.rgba.size())};
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        const float alpha = image.rgba[i + 3] / 255.0f;
        for (int c = 0; c < 3; ++c)
            out.pixels[i + c] = table[image.rgba[i + c]] * alpha;
        out.pixels[i + 3] = alpha;
    }
    return out;
}

// Back to bytes. A texel whose area is all transparent has no weighted colour; it keeps the plain
// average colour kept beside it so that filtering at the edge does not darken.
Image toImage(const LinearImage& linear, const std::vector<float>& plainColour, bool hasAlpha) {
    Image out{linear.width, linear.height, std::vector<std::uint8_t>(linear.pixels.size()), hasAlpha};
    parallelFor(linear.height, [&](std::size_t y) {
        for (std::size_t i = y * linear.width * 4, end = i + linear.width * 4; i < end; i += 4) {
            const float alpha = linear.pixels[i + 3];
            for (int c = 0; c < 3; ++c) {
                const float colour =
                    alpha > 1e-6f ? linear.pixels[i + c] / alpha : plainColour[i / 4 * 3 + c];
                out.rgba[i + c] = toByte(linearToSrgb(std::clamp(colour, 0.0f, 1.0f)));
            }
            out.rgba[i + 3] = toByte(alpha);
        }
    });
    return out;
}

// The source span [begin, end) of target index i, with the weight of every source index in it.
struct Footprint {
    std::uint32_t first;
    std::vector<float> weights;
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

// Area average, separable: rows first, then columns. Also averages the plain colour (without alpha
// weights) for texels that end up fully transparent.
struct Resampled {
    LinearImage image;
    std::vector<float> plainColour;
};

Resampled resample(const LinearImage& source, const std::vector<float>& sourcePlain, std::uint32_t width,
                   std::uint32_t height) {
    const auto xs = footprints(source.width, width);
    const auto ys = footprints(source.height, height);
    constexpr int kChannels = 7; // weighted colour and alpha, then plain colour
    std::vector<float> rows(std::size_t{source.height} * width * kChannels);
    parallelFor(source.height, [&](std::size_t y) {
        for (std::uint32_t x = 0; x < width; ++x) {
            float sum[kChannels] = {};
            const Footprint& f = xs[x];
            for (std::size_t k = 0; k < f.weights.size(); ++k) {
                const std::size_t s = y * source.width + f.first + k;
                for (int c = 0; c < 4; ++c)
                    sum[c] += source.pixels[s * 4 + c] * f.weights[k];
                for (int c = 0; c < 3; ++c)
                    sum[4 + c] += sourcePlain[s * 3 + c] * f.weights[k];
            }
            std::copy_n(sum, kChannels, &rows[(y * width + x) * kChannels]);
        }
    });
    Resampled out{{width, height, std::vector<float>(std::size_t{width} * height * 4)},
                  std::vector<float>(std::size_t{width} * height * 3)};
    parallelFor(height, [&](std::size_t y) {
        const Footprint& f = ys[y];
        for (std::uint32_t x = 0; x < width; ++x) {
            float sum[kChannels] = {};
            for (std::size_t k = 0; k < f.weights.size(); ++k)
                for (int c = 0; c < kChannels; ++c)
                    sum[c] += rows[((f.first + k) * width + x) * kChannels + c] * f.weights[k];
            const std::size_t t = y * width + x;
            std::copy_n(sum, 4, &out.image.pixels[t * 4]);
            std::copy_n(sum + 4, 3, &out.plainColour[t * 3]);
        }
    });
    return out;
}

std::vector<float> plainColourOf(const Image& image) {
    const auto& table = linearTable();
    std::vector<float> plain(std::size_t{image.width} * image.height * 3);
    for (std::size_t i = 0, n = plain.size() / 3; i < n; ++i)
        for (int c = 0; c < 3; ++c)
            plain[i * 3 + c] = table[image.rgba[i * 4 + c]];
    return plain;
}

constexpr std::uint8_t kAlphaReference = 127;

double coverage(const Image& image) {
    std::size_t passing = 0;
    for (std::size_t i = 3; i < image.rgba.size(); i += 4)
        passing += image.rgba[i] >= kAlphaReference;
    return static_cast<double>(passing) / (image.rgba.size() / 4);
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
// factor), then moves the texels nearest the reference across it until the share is met. Moved texels
// keep a margin from the reference so that block compression does not flip them back.
void keepCoverage(Image& level, double goal) {
    const std::size_t count = level.rgba.size() / 4;
    std::vector<std::uint8_t> alpha(count);
    for (std::size_t i = 0; i < count; ++i)
        alpha[i] = level.rgba[i * 4 + 3];
    auto scaled = [&](std::uint8_t a, double scale) {
        return static_cast<std::uint8_t>(std::min(255.0, a * scale + 0.5));
    };
    auto coverageAt = [&](double scale) {
        std::size_t passing = 0;
        for (std::uint8_t a : alpha)
            passing += scaled(a, scale) >= kAlphaReference;
        return static_cast<double>(passing) / count;
    };
    double low = 0, high = 64;
    for (int i = 0; i < 24; ++i) {
        const double middle = (low + high) / 2;
        (coverageAt(middle) < goal ? low : high) = middle;
    }
    const double scale = std::abs(coverageAt(low) - goal) < std::abs(coverageAt(high) - goal) ? low : high;

    struct Texel {
        std::uint8_t alpha;
        int rank;
        std::size_t index;
    };
    std::vector<Texel> texels(count);
    std::size_t passing = 0;
    for (std::size_t i = 0; i < count; ++i) {
        texels[i] = {scaled(alpha[i], scale),
                     ditherRank(i % level.width, static_cast<std::uint32_t>(i / level.width)), i};
        passing += texels[i].alpha >= kAlphaReference;
    }
    const auto wanted = static_cast<std::size_t>(std::lround(goal * count));
    // Highest alpha first, ties by dither rank: the first `wanted` texels are the ones that pass.
    if (passing != wanted)
        std::sort(texels.begin(), texels.end(), [](const Texel& a, const Texel& b) {
            return a.alpha != b.alpha ? a.alpha > b.alpha : a.rank < b.rank;
        });
    // Every texel keeps a margin from the reference, wider than DXT5's largest alpha error, so that
    // compression does not move it across.
    constexpr int kMargin = 20;
    for (std::size_t i = 0; i < count; ++i) {
        const bool passes = passing != wanted ? i < wanted : texels[i].alpha >= kAlphaReference;
        texels[i].alpha = passes ? std::max<std::uint8_t>(texels[i].alpha, kAlphaReference + kMargin)
                                 : std::min<std::uint8_t>(texels[i].alpha, kAlphaReference - kMargin);
    }
    for (const Texel& t : texels)
        level.rgba[t.index * 4 + 3] = t.alpha;
}

} // namespace

Image resizeImage(const Image& source, std::uint32_t width, std::uint32_t height) {
    if (source.width == width && source.height == height)
        return source;
    const Resampled r = resample(toLinear(source), plainColourOf(source), width, height);
    return toImage(r.image, r.plainColour, source.hasAlpha);
}

std::vector<Image> buildMipChain(const Image& top, std::uint32_t levels, bool keepAlphaCoverage) {
    std::vector<Image> chain;
    if (levels <= 1)
        return chain;
    const double goal = keepAlphaCoverage ? coverage(top) : 0;
    Resampled current{toLinear(top), plainColourOf(top)};
    for (std::uint32_t i = 1; i < levels; ++i) {
        const std::uint32_t w = std::max(1u, top.width >> i), h = std::max(1u, top.height >> i);
        current = resample(current.image, current.plainColour, w, h);
        chain.push_back(toImage(current.image, current.plainColour, top.hasAlpha));
        if (keepAlphaCoverage)
            keepCoverage(chain.back(), goal);
    }
    return chain;
}

} // namespace d3dx
