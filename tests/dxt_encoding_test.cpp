/*
 * Checks the DXT encoder d3dx::encodeLevel by encoding generated pictures, decoding the blocks
 * again and comparing the result with a reference. The references are libsquish's cluster fit, the
 * source picture itself, an exhaustive search over endpoints, and the encoder's own output for a
 * block alone or on one core. Picture generators feed ours(), which returns the raw blocks, and
 * errorsOf() or a test's own loop measures them after decoding. The random generators have fixed
 * seeds, so a failure can be repeated.
 */
#include "platform/d3d/block_decompression.h"
#include "platform/d3d/texture.h"
#include "platform/d3dx/block_palette.h"
#include "platform/d3dx/pixel_codec.h"
#include "tests/support/one_core.h"
#include "tests/support/picture_files.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <array>
#include <cstring>
#include <random>
#include <set>
#include <string>

namespace {

// Photo-like: smooth noise at a few scales in correlated channels, a hard edge, grain.
d3dx::Image photoLike(std::uint32_t width, std::uint32_t height) {
    // The fixed seed gives the same lattice and grain each time, so pictures of equal size are
    // equal.
    std::mt19937 random(7);
    // Nine points a side enclose the eight cells that lx and ly choose from, so lx + 1 and ly + 1
    // reach at most 8.
    float lattice[9][9][3];
    for (auto& row : lattice)
        for (auto& point : row)
            for (float& v : point)
                v = std::uniform_real_distribution<float>(0, 1)(random);
    d3dx::Image image{width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4), false};
    for (std::uint32_t y = 0; y < height; ++y)
        for (std::uint32_t x = 0; x < width; ++x) {
            // A cell is 8 texels wide and the lattice starts over after 64. At x = 20 the cell is
            // 2 and fx is 0.5, halfway between points 2 and 3.
            const float fx = float(x % 8) / 8, fy = float(y % 8) / 8;
            const std::uint32_t lx = x / 8 % 8, ly = y / 8 % 8;
            std::uint8_t* p = &image.rgba[(std::size_t{y} * width + x) * 4];
            for (int c = 0; c < 3; ++c) {
                // Interpolates along x on the upper and lower side of the cell; the two are mixed
                // along y by fy below.
                const float top = lattice[ly][lx][c] * (1 - fx) + lattice[ly][lx + 1][c] * fx;
                const float bottom = lattice[ly + 1][lx][c] * (1 - fx) + lattice[ly + 1][lx + 1][c] * fx;
                // Brightens everything beyond a slanted line. At width 64, row 0 has no such
                // texel, while row 10 has them from x = 45 on.
                const float edge = x + 2 * y > width ? 40.f : 0.f;
                // Gives -4 to 4. The cast has to come before the subtraction, as the generator's
                // result is unsigned and would wrap below zero.
                const int grain = static_cast<int>(random() % 9) - 4;
                // The sum stays between about 26 (30 - 4) and 244 (30 + 170 + 40 + 4), so the
                // clamp does not flatten any part of the picture as long as these numbers stay.
                p[c] = static_cast<std::uint8_t>(std::clamp(
                    static_cast<int>(30 + 170 * (top * (1 - fy) + bottom * fy) + edge) + grain, 0, 255));
            }
            p[3] = 255;
        }
    return image;
}

// Cut-out: stripes of 0 and 255 at a slant; otherwise a ramp across the picture.
d3dx::Image withAlpha(d3dx::Image image, bool cutOut) {
    for (std::uint32_t y = 0; y < image.height; ++y)
        for (std::uint32_t x = 0; x < image.width; ++x) {
            // Steps by about 7 per texel along x, so a stripe of 20 is around three texels wide
            // and edges fall inside blocks. In row 0, x = 2 gives 14 and alpha 0, while x = 3
            // gives 21 and alpha 255.
            const std::uint32_t wave = x * 7 + y * 3 + (x * y) % 23;
            // The ramp runs from 0 in the first corner to 255 in the opposite one: at 24x40 the
            // divisor is 62, which is also the last x + y. The lower bound of 1 keeps a 1x1
            // picture from dividing by zero.
            image.rgba[(std::size_t{y} * image.width + x) * 4 + 3] = static_cast<std::uint8_t>(
                cutOut ? ((wave / 20) % 2 ? 255 : 0) : (x + y) * 255 / std::max(1u, image.width + image.height - 2));
        }
    image.hasAlpha = true;
    return image;
}

// Blocks of few colours, as pixel art and lettering have: each block takes `colours` colours of its
// own (random, and with some alpha below half and some transparent when withAlpha) on random texels.
d3dx::Image fewColoursPerBlock(std::uint32_t side, int colours, bool withAlpha) {
    // Gives each combination of arguments used here its own sequence: 2 colours make 4 without
    // alpha and 5 with it.
    std::mt19937 random(static_cast<std::uint32_t>(colours * 2 + withAlpha));
    d3dx::Image image{side, side, std::vector<std::uint8_t>(std::size_t{side} * side * 4), withAlpha};
    // side has to be a multiple of 4, since whole blocks are written and a partial one would run
    // past the buffer.
    for (std::uint32_t by = 0; by < side; by += 4)
        for (std::uint32_t bx = 0; bx < side; bx += 4) {
            // All 16 entries are filled whatever the number of colours, which may be at most 16
            // for each to get a texel.
            std::array<std::array<std::uint8_t, 4>, 16> palette;
            for (auto& colour : palette) {
                for (std::uint8_t& v : colour)
                    v = static_cast<std::uint8_t>(random());
                // With alpha, about two thirds of the colours become opaque and the others keep
                // their random value.
                colour[3] = !withAlpha || random() % 3 ? 255 : colour[3];
            }
            for (std::uint32_t t = 0; t < 16; ++t) {
                const std::uint32_t x = bx + t % 4, y = by + t / 4;
                // Every colour at least once, the rest at random.
                const auto& colour = palette[static_cast<int>(t) < colours ? t : random() % colours];
                std::copy_n(colour.data(), 4, &image.rgba[(std::size_t{y} * side + x) * 4]);
            }
        }
    return image;
}

// Pixel art: a few palette colours in areas, dithered between neighbours, each pixel 2x2 texels.
d3dx::Image ditheredPixelArt(std::uint32_t side) {
    // The fifth colour is fully transparent but not black, so its colour must not leak into a DXT1
    // result.
    static constexpr std::uint8_t kPalette[6][4] = {{20, 12, 28, 255},   {68, 36, 52, 255}, {133, 76, 48, 255},
                                                    {210, 125, 44, 255}, {218, 212, 94, 0}, {109, 194, 202, 255}};
    d3dx::Image image{side, side, std::vector<std::uint8_t>(std::size_t{side} * side * 4), true};
    for (std::uint32_t y = 0; y < side; ++y)
        for (std::uint32_t x = 0; x < side; ++x) {
            const std::uint32_t px = x / 2, py = y / 2;
            // Lies between 0 and 4, so the dither's area + 1 still falls within the six palette
            // entries. Art pixel (0, 0) takes colour 0 and its right neighbour, in the same area
            // but on an odd square, takes colour 1.
            const std::uint32_t area = (px / 5 + py / 3 + (px * py) % 4) % 5;
            const std::uint32_t shade = (px + py) % 2 ? area + 1 : area; // checkerboard dither
            std::copy_n(kPalette[shade], 4, &image.rgba[(std::size_t{y} * side + x) * 4]);
        }
    return image;
}

struct Picture {
    std::string name;
    d3dx::Image image;
};

// Sizes such as 1x1, 7x5 and 13x9 leave blocks only partly covered by the picture. The
// half-transparent one has alpha 127, just below the cut of DXT1.
std::vector<Picture> pictures() {
    return {
        {"photo 64x48", photoLike(64, 48)},
        {"gradient with alpha ramp 32x32", picture_files::pattern(32, 32, true)},
        {"cut-out 40x24", withAlpha(photoLike(40, 24), true)},
        {"smooth alpha 24x40", withAlpha(photoLike(24, 40), false)},
        {"one colour 8x8", picture_files::solid(8, 8, 200, 17, 90)},
        {"one colour half transparent 8x4", picture_files::solid(8, 4, 13, 250, 131, 127)},
        {"1x1", picture_files::solid(1, 1, 77, 160, 3, 200)},
        {"2x2", photoLike(2, 2)},
        {"7x5", withAlpha(photoLike(7, 5), false)},
        {"13x9", withAlpha(photoLike(13, 9), true)},
        {"2 colours per block 32x32", fewColoursPerBlock(32, 2, false)},
        {"3 colours per block 32x32", fewColoursPerBlock(32, 3, false)},
        {"4 colours per block 32x32", fewColoursPerBlock(32, 4, false)},
        {"5 colours per block 32x32", fewColoursPerBlock(32, 5, false)},
        {"2 colours per block, some alpha 32x32", fewColoursPerBlock(32, 2, true)},
        {"4 colours per block, some alpha 32x32", fewColoursPerBlock(32, 4, true)},
        {"dithered pixel art 40x40", ditheredPixelArt(40)},
    };
}

constexpr d3d::Format kDxtFormats[] = {d3d::D3DFMT_DXT1, d3d::D3DFMT_DXT2, d3d::D3DFMT_DXT3, d3d::D3DFMT_DXT4,
                                       d3d::D3DFMT_DXT5};

bool isDxt1(d3d::Format format) {
    return format == d3d::D3DFMT_DXT1;
}
bool isPremultiplied(d3d::Format format) {
    return format == d3d::D3DFMT_DXT2 || format == d3d::D3DFMT_DXT4;
}

// The colour the blocks are to hold: DXT2 and DXT4 store it multiplied by alpha.
std::vector<std::uint8_t> stored(d3d::Format format, std::vector<std::uint8_t> rgba) {
    // The added 127 rounds to nearest: 200 at alpha 128 is 25600 / 255 = 100.4 and is stored as
    // 100. Alpha itself stays as it is, and at 255 the colour does too.
    if (isPremultiplied(format))
        for (std::size_t i = 0; i < rgba.size(); i += 4)
            for (int c = 0; c < 3; ++c)
                rgba[i + c] = static_cast<std::uint8_t>((rgba[i + c] * rgba[i + 3] + 127) / 255);
    return rgba;
}

std::vector<std::uint8_t> ours(d3d::Format format, const d3dx::Image& image) {
    // The buffer has to have its full size before the call, which writes into it and does not
    // return one.
    std::vector<std::uint8_t> blocks(d3d::levelSize(format, image.width, image.height));
    d3dx::encodeLevel(format, image.rgba, image.width, image.height, blocks);
    return blocks;
}

// libsquish's cluster fit (uniform metric) block by block, texels past the edge masked off.
std::vector<std::uint8_t> squishClusterFit(d3d::Format format, const d3dx::Image& image) {
    // libsquish is handed colour already multiplied for DXT2 and DXT4, so both encoders aim at the
    // same values.
    const std::vector<std::uint8_t> colour = stored(format, image.rgba);
    // DXT2 shares its block layout with DXT3, and DXT4 with DXT5; only the meaning of the colour
    // differs.
    const int kind = isDxt1(format) ? squish::kDxt1
                     : format == d3d::D3DFMT_DXT2 || format == d3d::D3DFMT_DXT3 ? squish::kDxt3
                                                                                 : squish::kDxt5;
    // Rounds up, so a partly covered block counts: 13x9 takes 4 by 3 blocks.
    const std::uint32_t blocksX = (image.width + 3) / 4, blocksY = (image.height + 3) / 4;
    const std::size_t blockBytes = isDxt1(format) ? 8 : 16;
    std::vector<std::uint8_t> blocks(blocksX * blocksY * blockBytes);
    for (std::uint32_t by = 0; by < blocksY; ++by)
        for (std::uint32_t bx = 0; bx < blocksX; ++bx) {
            squish::u8 texels[64] = {};
            // Bit t stands for texel t, counted row by row. Texels outside the picture keep their
            // bit clear and do not weigh in the fit, so the zeros in texels do no harm.
            int mask = 0;
            for (std::uint32_t t = 0; t < 16; ++t) {
                const std::uint32_t x = bx * 4 + t % 4, y = by * 4 + t / 4;
                if (x < image.width && y < image.height) {
                    mask |= 1 << t;
                    std::memcpy(&texels[t * 4], &colour[(std::size_t{y} * image.width + x) * 4], 4);
                }
            }
            squish::CompressMasked(texels, mask, &blocks[(by * blocksX + bx) * blockBytes],
                                   kind | squish::kColourClusterFit);
        }
    return blocks;
}

struct Errors {
    // Even a 32-bit long is wide enough for the pictures used: 64 x 48 texels with three channels
    // off by 255 add up to about 599 million.
    long colour = 0, alpha = 0;
};

// Squared errors against what the blocks are to hold, decoded by the one decoder (libsquish);
// DXT1 colour only where the texel stays visible.
Errors errorsOf(d3d::Format format, const d3dx::Image& image, const std::vector<std::uint8_t>& blocks) {
    // This decoding leaves DXT2 and DXT4 colour multiplied by alpha, so it has to be compared with
    // stored() and not with the picture.
    const std::vector<std::uint8_t> decoded = d3d::decompressBlocks(format, blocks, image.width, image.height);
    const std::vector<std::uint8_t> wanted = stored(format, image.rgba);
    Errors errors;
    for (std::size_t i = 0; i < wanted.size(); i += 4) {
        // A DXT1 texel below half alpha decodes to transparent black whatever its colour was, so a
        // colour error there would say nothing about the fit.
        if (!isDxt1(format) || wanted[i + 3] >= 128)
            for (int c = 0; c < 3; ++c)
                errors.colour += (decoded[i + c] - wanted[i + c]) * (decoded[i + c] - wanted[i + c]);
        // Stays 0 for DXT1, whose alpha has a test of its own; the alpha comparison then holds
        // trivially.
        if (!isDxt1(format))
            errors.alpha += (decoded[i + 3] - wanted[i + 3]) * (decoded[i + 3] - wanted[i + 3]);
    }
    return errors;
}

TEST(DxtEncoding, EveryPictureAndFormatHasAtMostTheErrorOfLibsquishClusterFit) {
    for (const Picture& picture : pictures())
        for (const d3d::Format format : kDxtFormats) {
            // Errors are summed over the whole picture, so a single block may come out worse than
            // libsquish's if others make up for it.
            const Errors mine = errorsOf(format, picture.image, ours(format, picture.image));
            const Errors reference = errorsOf(format, picture.image, squishClusterFit(format, picture.image));
            EXPECT_LE(mine.colour, reference.colour) << picture.name << ", format " << format;
            EXPECT_LE(mine.alpha, reference.alpha) << picture.name << ", format " << format;
        }
}

// DXT1 keeps alpha as a cut at half: texels below 128 transparent black, all others opaque, also in
// blocks of one colour, blocks without any opaque texel and at the edge of odd levels.
TEST(DxtEncoding, Dxt1TexelsBelowHalfAlphaDecodeTransparentAndAllOthersOpaque) {
    d3dx::Image mixed = picture_files::solid(8, 4, 90, 91, 92);
    // Rows 0 and 1 alternate between 127 and 128, either side of the cut. In rows 2 and 3 each
    // index divisible by 3 is fully transparent and the rest are opaque.
    for (std::uint32_t i = 0; i < 32; ++i)
        mixed.rgba[i * 4 + 3] = static_cast<std::uint8_t>(i < 16 ? 127 + i % 2 : i % 3 ? 255 : 0);
    // Opaque black next to transparent texels is the delicate case: in a three-colour block entry
    // 3 is black too, but transparent, so an opaque black texel must not be put on it.
    d3dx::Image blackGreyWhite = picture_files::solid(8, 4, 0, 0, 0);
    for (std::uint32_t i = 0; i < 32; ++i) {
        const std::uint8_t v = i % 3 == 0 ? 0 : i % 3 == 1 ? 128 : 255;
        std::fill_n(&blackGreyWhite.rgba[i * 4], 3, v);
        blackGreyWhite.rgba[i * 4 + 3] = i % 5 == 0 ? 0 : 255;
    }
    const Picture cases[] = {
        {"cut-out photo", withAlpha(photoLike(40, 24), true)},
        {"alpha ramp", withAlpha(photoLike(24, 40), false)},
        {"one colour, 127 and 128 side by side, then some transparent", mixed},
        {"nothing opaque", picture_files::solid(4, 4, 255, 255, 255, 0)},
        {"odd level", withAlpha(photoLike(7, 5), false)},
        {"opaque black, grey and white, some transparent", blackGreyWhite},
    };
    for (const Picture& c : cases) {
        const std::vector<std::uint8_t> decoded =
            d3d::decompressBlocks(d3d::D3DFMT_DXT1, ours(d3d::D3DFMT_DXT1, c.image), c.image.width, c.image.height);
        // Starts at 3 to step from alpha byte to alpha byte; the colour of the same texel lies in
        // the three bytes before.
        for (std::size_t i = 3; i < decoded.size(); i += 4) {
            ASSERT_EQ(decoded[i], c.image.rgba[i] >= 128 ? 255 : 0) << c.name << ", texel " << i / 4;
            // The three channels joined by OR are 0 only if each of them is 0.
            if (decoded[i] == 0) {
                ASSERT_EQ(decoded[i - 3] | decoded[i - 2] | decoded[i - 1], 0) << c.name << ", texel " << i / 4;
            }
        }
    }
}

// DXT2 and DXT4 hold colour times alpha and decoding divides it out again: where alpha is 255 the
// colour comes back as DXT3 and DXT5 give it, elsewhere near the picture.
TEST(DxtEncoding, PremultipliedFormatsComeBackThroughTheirDecoding) {
    d3dx::Image picture = picture_files::solid(32, 32, 0, 0, 128);
    const int alphaOfRow[] = {255, 187, 136, 255, 170, 221, 255, 153}; // per row of blocks, exact in 4 bits
    // Red rises from 0 to 248 and green falls from 255 to 131 along x, while alpha is constant
    // within each row of blocks. An error in the result thus comes from colour and not from alpha.
    for (std::size_t i = 0; i < picture.rgba.size(); i += 4) {
        const std::size_t x = i / 4 % 32, y = i / 4 / 32;
        picture.rgba[i] = static_cast<std::uint8_t>(x * 8);
        picture.rgba[i + 1] = static_cast<std::uint8_t>(255 - x * 4);
        picture.rgba[i + 3] = static_cast<std::uint8_t>(alphaOfRow[y / 4]);
    }
    for (const auto& [premultiplied, plain] :
         {std::pair{d3d::D3DFMT_DXT2, d3d::D3DFMT_DXT3}, std::pair{d3d::D3DFMT_DXT4, d3d::D3DFMT_DXT5}}) {
        // Unlike decompressBlocks, decodeLevel divides the alpha out of DXT2 and DXT4, so its
        // result can be held against the picture.
        const std::vector<std::uint8_t> decoded = d3dx::decodeLevel(premultiplied, ours(premultiplied, picture), 32, 32);
        const std::vector<std::uint8_t> unchanged = d3dx::decodeLevel(plain, ours(plain, picture), 32, 32);
        for (std::size_t i = 0; i < decoded.size(); i += 4) {
            const int alpha = picture.rgba[i + 3];
            EXPECT_EQ(decoded[i + 3], alpha) << "texel " << i / 4;
            // At alpha 255 multiplying changes nothing, so both formats encode the same input and
            // must agree exactly. Below that the division enlarges the error of the stored colour:
            // at alpha 136 a difference of 5 grows to about 9, hence the tolerance.
            for (int c = 0; c < 3; ++c)
                if (alpha == 255)
                    ASSERT_EQ(decoded[i + c], unchanged[i + c]) << "format " << premultiplied << ", texel " << i / 4;
                else
                    ASSERT_LE(std::abs(decoded[i + c] - picture.rgba[i + c]), 12)
                        << "format " << premultiplied << ", texel " << i / 4 << ", alpha " << alpha;
        }
    }
}

// What a block of one colour can come nearest to, found by decoding every endpoint pair: per
// channel the entries two thirds of the way (and for DXT1 also the midpoints, three-colour blocks).
struct Reachable {
    // Kept apart because a block is of one kind or the other, so its channels cannot mix values
    // from both sets.
    std::array<std::set<int>, 3> thirds, midpoints;
};

Reachable reachableByDecoding() {
    Reachable reachable;
    // Green has 6 bits and so needs all 64 values for each endpoint.
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b)
            for (const bool three : {false, true}) {
                // Green takes a and b; red and blue take them modulo 32.
                std::uint16_t c0 = d3dx::pack565(a % 32, a, a % 32), c1 = d3dx::pack565(b % 32, b, b % 32);
                // The order of the endpoints selects the kind of block: c0 > c1 gives four
                // colours, otherwise three. Swapping costs nothing, because both entries at the
                // thirds are recorded. Equal endpoints cannot be put in the four-colour order.
                if (three ? c0 > c1 : c0 <= c1)
                    std::swap(c0, c1);
                // Texels 0 and 1 on entries 2 and 3; equal endpoints are the colour itself, on entry 0.
                const std::uint8_t block[8] = {std::uint8_t(c0), std::uint8_t(c0 >> 8), std::uint8_t(c1),
                                               std::uint8_t(c1 >> 8), std::uint8_t(c0 == c1 ? 0 : 0x0E), 0, 0, 0};
                // Two texels are enough to read the two entries the indices select.
                const std::vector<std::uint8_t> texels = d3d::decompressBlocks(d3d::D3DFMT_DXT1, block, 2, 1);
                // Red and blue have only 32 values, so pairs with a or b from 32 on would merely
                // repeat earlier ones.
                for (int c = 0; c < 3; ++c)
                    if (c == 1 || (a < 32 && b < 32)) {
                        (three ? reachable.midpoints : reachable.thirds)[c].insert(texels[c]);
                        // Entry 3 is the second third only in a four-colour block; with three
                        // colours it is transparent black and must not count as reachable.
                        if (!three)
                            reachable.thirds[c].insert(texels[4 + c]);
                    }
            }
    return reachable;
}

int nearestDistance(const std::set<int>& values, int v) {
    // Larger than the distance between any two byte values, so the first entry of the set replaces
    // it.
    int best = 256;
    for (int r : values)
        best = std::min(best, std::abs(r - v));
    return best;
}

TEST(DxtEncoding, BlocksOfOneColourComeAsNearAsTheEndpointGridAllows) {
    const Reachable reachable = reachableByDecoding();
    std::vector<std::array<std::uint8_t, 3>> colours;
    // Each channel passes through all 256 values, as 7 is odd and v * 7 modulo 256 therefore
    // repeats none. The three channels mostly differ, so they need different endpoints.
    for (int v = 0; v < 256; ++v)
        colours.push_back({std::uint8_t(v), std::uint8_t(255 - v), std::uint8_t(v * 7 % 256)});
    for (const d3d::Format format : {d3d::D3DFMT_DXT1, d3d::D3DFMT_DXT5})
        for (const auto& colour : colours) {
            const d3dx::Image block = picture_files::solid(4, 4, colour[0], colour[1], colour[2]);
            // The channels of an endpoint can be chosen independently, so the least total is the
            // sum of the least squared distance in each channel, taken within one kind of block.
            int thirds = 0, midpoints = 0;
            for (int c = 0; c < 3; ++c) {
                thirds += nearestDistance(reachable.thirds[c], colour[c]) * nearestDistance(reachable.thirds[c], colour[c]);
                midpoints += nearestDistance(reachable.midpoints[c], colour[c]) *
                             nearestDistance(reachable.midpoints[c], colour[c]);
            }
            // DXT5 colour blocks are read as four colours whatever the endpoint order, so the
            // midpoints are open to DXT1 only.
            const int best = isDxt1(format) ? std::min(thirds, midpoints) : thirds;
            const std::vector<std::uint8_t> decoded = d3d::decompressBlocks(format, ours(format, block), 4, 4);
            // The error has to equal the best in each of the 16 texels. A smaller one would mean
            // that the search missed a reachable value.
            for (std::size_t i = 0; i < decoded.size(); i += 4) {
                int error = 0;
                for (int c = 0; c < 3; ++c)
                    error += (decoded[i + c] - colour[c]) * (decoded[i + c] - colour[c]);
                ASSERT_EQ(error, best) << "format " << format << ", colour " << int(colour[0]) << " "
                                       << int(colour[1]) << " " << int(colour[2]) << ", texel " << i / 4;
            }
        }
}

// The encoder measures its error with the decoder's palette: both endpoint orders, random endpoints.
TEST(DxtEncoding, PalettesAreThoseTheDecoderProduces) {
    std::mt19937 random(3);
    for (int i = 0; i < 2000; ++i) {
        const auto c0 = static_cast<std::uint16_t>(random()), c1 = static_cast<std::uint16_t>(random());
        // The endpoints are stored low byte first, as they are in the search above.
        const std::uint8_t colourBlock[8] = {std::uint8_t(c0), std::uint8_t(c0 >> 8), std::uint8_t(c1),
                                             std::uint8_t(c1 >> 8), 0xE4, 0, 0, 0}; // texels 0-3 on entries 0-3
        const std::vector<std::uint8_t> colours = d3d::decompressBlocks(d3d::D3DFMT_DXT1, colourBlock, 4, 1);
        // The last argument asks for three colours under the same condition by which the decoder
        // reads them from the endpoint order.
        const std::array<d3dx::Rgb, 4> palette = d3dx::colourPalette(c0, c1, c0 <= c1);
        // With three colours, entry 3 is transparent black and not part of the fit, so it is left
        // out.
        for (int k = 0; k < (c0 <= c1 ? 3 : 4); ++k)
            ASSERT_EQ((d3dx::Rgb{colours[k * 4], colours[k * 4 + 1], colours[k * 4 + 2]}), palette[k])
                << c0 << " " << c1 << " entry " << k;

        // Drawn in either order, since a0 > a1 gives six values in between, and otherwise there
        // are four, followed by 0 and 255.
        const int a0 = static_cast<int>(random() % 256), a1 = static_cast<int>(random() % 256);
        // Three bits per texel from the lowest up: 0xFAC688 reads as 0, 1, 2 and so on to 7. The
        // bytes not given are zero, and the colours they describe are not looked at.
        const std::uint8_t alphaBlock[16] = {std::uint8_t(a0), std::uint8_t(a1), 0x88, 0xC6, 0xFA}; // texels 0-7 on 0-7
        const std::vector<std::uint8_t> alphas = d3d::decompressBlocks(d3d::D3DFMT_DXT5, alphaBlock, 4, 2);
        const std::array<int, 8> alphaPalette = d3dx::alphaPalette(a0, a1);
        for (int k = 0; k < 8; ++k)
            ASSERT_EQ(alphas[k * 4 + 3], alphaPalette[k]) << a0 << " " << a1 << " entry " << k;
    }
}

// Blocks that come again (tiles, glyphs) take the bytes of their first encoding: every block, also
// one that differs from another in one texel or only in the texels past the edge, comes out as it
// does when encoded alone.
TEST(DxtEncoding, RepeatedBlocksComeOutAsTheyDoAlone) {
    std::mt19937 random(11);
    // Alpha in the left columns runs from 120 to 255 and so falls on both sides of DXT1's cut at
    // 128.
    std::array<std::uint8_t, 64> tile{}; // the two right columns transparent black, as past an edge
    for (int t = 0; t < 16; ++t)
        if (t % 4 < 2)
            for (int c = 0; c < 4; ++c)
                tile[t * 4 + c] = static_cast<std::uint8_t>(c == 3 ? 120 + random() % 136 : random());
    std::array<std::uint8_t, 64> nearly = tile, other{};
    // Changes green of texel 5 by one. That texel is in column 1, so the difference is also
    // visible in the narrow blocks at the edge.
    nearly[5 * 4 + 1] ^= 1;
    for (std::uint8_t& v : other)
        v = static_cast<std::uint8_t>(random());
    // Block columns 0-3 whole, column 4 two texels wide: its texels are the tile's left half.
    const std::array<std::uint8_t, 64>* layout[2][5] = {{&tile, &nearly, &tile, &other, &tile},
                                                         {&nearly, &tile, &tile, &nearly, &nearly}};
    // 18 texels make four whole block columns and one of two texels. A narrow block may look like
    // the whole tile with its transparent right half, yet its missing texels do not count, so
    // bytes must not be reused between the two.
    d3dx::Image picture{18, 8, std::vector<std::uint8_t>(18 * 8 * 4), true};
    for (std::uint32_t y = 0; y < 8; ++y)
        for (std::uint32_t x = 0; x < 18; ++x)
            std::copy_n(&(*layout[y / 4][x / 4])[((y % 4) * 4 + x % 4) * 4], 4, &picture.rgba[(y * 18 + x) * 4]);
    for (const d3d::Format format : kDxtFormats) {
        const std::vector<std::uint8_t> blocks = ours(format, picture);
        const std::size_t blockBytes = isDxt1(format) ? 8 : 16;
        for (std::uint32_t by = 0; by < 2; ++by)
            for (std::uint32_t bx = 0; bx < 5; ++bx) {
                // The block alone keeps the width it has in the picture, so the encoder again sees
                // the right half as lying past the edge.
                const std::uint32_t width = bx == 4 ? 2 : 4;
                d3dx::Image block{width, 4, std::vector<std::uint8_t>(width * 16), true};
                for (std::uint32_t y = 0; y < 4; ++y)
                    std::copy_n(&picture.rgba[((by * 4 + y) * 18 + bx * 4) * 4], width * 4, &block.rgba[y * width * 4]);
                const std::vector<std::uint8_t> alone = ours(format, block);
                // Blocks lie row by row, five to a row: block 2 of the second row starts at 7 *
                // blockBytes.
                const std::vector<std::uint8_t> within(blocks.begin() + (by * 5 + bx) * blockBytes,
                                                       blocks.begin() + (by * 5 + bx + 1) * blockBytes);
                EXPECT_EQ(within, alone) << "format " << format << ", block " << bx << " " << by;
            }
    }
}

// The blocks of a level do not depend on how many cores share them.
TEST(DxtEncoding, BlocksAreTheSameOnOneCoreAndOnAll) {
    // 64 by 32 blocks, with alpha that varies, give several cores something to share.
    const d3dx::Image picture = withAlpha(photoLike(256, 128), false);
    for (const d3d::Format format : {d3d::D3DFMT_DXT1, d3d::D3DFMT_DXT3, d3d::D3DFMT_DXT5}) {
        const std::vector<std::uint8_t> shared = ours(format, picture);
        // The picture and format are the same as in the run before; the number of cores is the one
        // thing that changes. The bytes are compared directly, as a small difference in the choice
        // of endpoints might not show after decoding.
        const std::vector<std::uint8_t> alone = onOneCore([&] { return ours(format, picture); });
        EXPECT_EQ(alone, shared) << "format " << format;
    }
}

} // namespace
