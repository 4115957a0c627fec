/*
 * Compares the mip chain builder and resizeImage with a plain reference kept here. The reference
 * turns the picture into linear floats once, averages each level from the floats of the level
 * above, and converts to bytes just for the comparison, so byte rounding is not carried from level
 * to level. The results must match exactly, with the default number of cores as well as on one.
 */
#include "platform/d3dx/mip_chain.h"
#include "tests/support/one_core.h"
#include "tests/support/picture_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace {

// The chain computed a whole level at a time, each level from the floats of the one above: what
// the band-wise builder must give byte for byte, wherever its bands cut the rows.
struct Floats {
    std::uint32_t width, height;
    // Seven floats per pixel, row by row. The plain colour at offsets 4 to 6 is averaged
    // alongside, because a weighted colour is lost once alpha is zero.
    std::vector<float> pixels; // colour weighted by alpha, alpha, plain colour
};

// sRGB decoding: bytes 0 to 10 take the straight part, since 10/255 is about 0.0392, and 11, about
// 0.0431, is the first on the curve.
float toLinear(std::uint8_t value) {
    const float c = value / 255.0f;
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

Floats linear(const d3dx::Image& image) {
    Floats out{image.width, image.height, {}};
    for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
        const float alpha = image.rgba[i + 3] / 255.0f;
        for (int c = 0; c < 3; ++c)
            out.pixels.push_back(toLinear(image.rgba[i + c]) * alpha);
        out.pixels.push_back(alpha);
        for (int c = 0; c < 3; ++c)
            out.pixels.push_back(toLinear(image.rgba[i + c]));
    }
    return out;
}

// Each target index's first source index and the weights of its span.
std::vector<std::pair<std::uint32_t, std::vector<float>>> spans(std::uint32_t source, std::uint32_t target) {
    std::vector<std::pair<std::uint32_t, std::vector<float>>> result;
    // From 7 to 3 the ratio is 2.333: target 0 covers 0 to 2.333 and gets sources 0 to 2 with
    // weights 0.429, 0.429 and 0.143. Target 1 starts at source 2 again, which the two share. A
    // ratio below 1 enlarges by the same formula: from 2 to 3, target 1 takes half of each source.
    const double ratio = static_cast<double>(source) / target;
    for (std::uint32_t i = 0; i < target; ++i) {
        const double begin = i * ratio, end = (i + 1) * ratio;
        const auto first = static_cast<std::uint32_t>(begin);
        // An end on a whole number must not pull in the next source, hence ceil minus one; the
        // minimum keeps the index in range should rounding push the end too far.
        const auto last = std::min(source - 1, static_cast<std::uint32_t>(std::ceil(end) - 1));
        std::vector<float> weights;
        for (std::uint32_t s = first; s <= last; ++s)
            weights.push_back(
                static_cast<float>((std::min<double>(end, s + 1) - std::max<double>(begin, s)) / ratio));
        result.emplace_back(first, weights);
    }
    return result;
}

Floats halve(const Floats& in, std::uint32_t width, std::uint32_t height) {
    const auto xs = spans(in.width, width), ys = spans(in.height, height);
    // The width is reduced first, with as many rows as the source has, and the height afterwards
    // from these rows. Float sums depend on their order, so changing it can change a byte.
    std::vector<float> rows(std::size_t{in.height} * width * 7);
    for (std::uint32_t y = 0; y < in.height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < 7; ++c) {
                float sum = 0;
                for (std::size_t k = 0; k < xs[x].second.size(); ++k)
                    sum += in.pixels[(std::size_t{y} * in.width + xs[x].first + k) * 7 + c] * xs[x].second[k];
                rows[(std::size_t{y} * width + x) * 7 + c] = sum;
            }
    Floats out{width, height, std::vector<float>(std::size_t{width} * height * 7)};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x)
            for (int c = 0; c < 7; ++c) {
                float sum = 0;
                for (std::size_t k = 0; k < ys[y].second.size(); ++k)
                    sum += rows[((ys[y].first + k) * width + x) * 7 + c] * ys[y].second[k];
                out.pixels[(std::size_t{y} * width + x) * 7 + c] = sum;
            }
    return out;
}

std::uint8_t toByte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255));
}

std::vector<std::uint8_t> bytes(const Floats& level) {
    std::vector<std::uint8_t> out;
    for (std::size_t i = 0; i < level.pixels.size(); i += 7) {
        const float alpha = level.pixels[i + 3];
        for (int c = 0; c < 3; ++c) {
            // Dividing by alpha undoes the weighting; where alpha is practically zero the plain
            // average stands in, so transparent areas keep a colour.
            const float colour =
                std::clamp(alpha > 1e-6f ? level.pixels[i + c] / alpha : level.pixels[i + 4 + c], 0.0f, 1.0f);
            out.push_back(toByte(colour <= 0.0031308f ? colour * 12.92f
                                                      : 1.055f * std::pow(colour, 1 / 2.4f) - 0.055f));
        }
        out.push_back(toByte(alpha));
    }
    return out;
}

TEST(MipChain, TallPicturesGiveTheLevelsOfAWholeLevelAverage) {
    for (const auto& [width, height] :
         {std::pair{7u, 300u}, std::pair{2u, 1000u}, std::pair{130u, 65u}, std::pair{512u, 200u}}) {
        SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height));
        d3dx::Image top = picture_files::pattern(width, height, true);
        // A step of 28 bytes is seven texels, starting at the first alpha byte.
        for (std::size_t i = 3; i < top.rgba.size(); i += 28)
            top.rgba[i] = 0; // transparent texels keep their plain colour
        // The count includes the top level: 300 rows still give 1 after a shift by 8, so there are
        // 9 levels, of which 8 are built.
        std::uint32_t levels = 1;
        while ((width >> levels) > 0 || (height >> levels) > 0)
            ++levels;
        // On one core the bands are the narrowest: the widest picture comes in several of them.
        const std::vector<d3dx::Image> all = d3dx::buildMipChain(top, levels, false);
        const std::vector<d3dx::Image> one = onOneCore([&] { return d3dx::buildMipChain(top, levels, false); });
        ASSERT_EQ(all.size(), levels - 1);
        ASSERT_EQ(one.size(), levels - 1);
        Floats expected = linear(top);
        for (std::uint32_t i = 1; i < levels; ++i) {
            // A side that reaches 1 stays there: a width of 7 goes to 3, 1 and then 1 again.
            expected = halve(expected, std::max(1u, width >> i), std::max(1u, height >> i));
            EXPECT_EQ(all[i - 1].width, expected.width);
            EXPECT_EQ(all[i - 1].height, expected.height);
            EXPECT_EQ(all[i - 1].rgba, bytes(expected)) << "level " << i;
            EXPECT_EQ(one[i - 1].rgba, bytes(expected)) << "level " << i << " on one core";
        }
        // One step straight from the top picture; for the picture 2 wide it enlarges the width
        // while reducing the height.
        EXPECT_EQ(d3dx::resizeImage(top, 3, 97).rgba, bytes(halve(linear(top), 3, 97)));
    }
}

} // namespace
