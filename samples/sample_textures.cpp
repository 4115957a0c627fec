// The sample model's textures: pictures painted in code, written as BMP files into the model's
// folder "Bilder", then converted the way Lackora installs them, with the body file's settings.
#include "editor/model/keyed_text_file.h"
#include "editor/model/texture_table.h"
#include "editor/texture_conversion.h"
#include "platform/win/directory.h"
#include "platform/win/file_system.h"
#include "platform/win/native_path.h"
#include "samples/little_endian_writer.h"
#include "samples/sample_step.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>

namespace {

using Colour = std::array<std::uint8_t, 3>;
using Painter = std::function<Colour(int x, int y)>;

// A hash, not a random generator: the same position and seed give the same value, so each run
// paints identical pictures. The unsigned products wrap by design, and the top byte is returned
// because multiplication mixes the high bits most.
std::uint8_t noise(int x, int y, int seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u +
                      static_cast<std::uint32_t>(y) * 668265263u +
                      static_cast<std::uint32_t>(seed) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return static_cast<std::uint8_t>(h >> 24);
}

// Clamps before narrowing: shade(240, 30) gives 255, where a plain cast of 270 would wrap to 14.
std::uint8_t shade(int base, int amount) {
    return static_cast<std::uint8_t>(std::clamp(base + amount, 0, 255));
}

// Red bricks, 64 x 32 with half-brick offset, in light mortar.
Colour brick(int x, int y) {
    // Odd rows shift by half a brick. A 256 x 256 picture holds four bricks across and eight rows,
    // an even number, so the pattern continues across its edges.
    const int row = y / 32, bx = (x + (row % 2) * 32) % 64, by = y % 32;
    if (bx < 3 || by < 3)
        return {190, 185, 175};
    // Adds -8 to 7 for each pixel and -16 to 15 for each 64 x 32 cell, so red stays between 126
    // and 172.
    const int grain = noise(x, y, 1) / 16 - 8 + noise(x / 64, row, 2) / 8 - 16;
    return {shade(150, grain), shade(60, grain / 2), shade(45, grain / 2)};
}

// Dark red roof tiles in rows, each row shaded towards its lower edge.
Colour roofTile(int x, int y) {
    // Here row is the pixel line inside a tile, 0 to 63, not the number of the tile row as in
    // brick.
    const int row = y % 64, column = (x + (y / 64 % 2) * 32) % 64;
    const int edge = column < 2 ? -50 : 0;
    // row / 2 darkens by up to 31 at the lower edge, and the two pixels of the joint lose another
    // 50.
    const int grain = noise(x, y, 3) / 32 - 4 - row / 2 + edge;
    return {shade(140, grain), shade(50, grain), shade(40, grain)};
}

// A window: white frame and cross bars around four panes in the key colour.
Colour window(int x, int y) {
    // For a 64 x 64 picture: borders and bars are 6 pixels wide, which leaves four panes of 23 x
    // 23.
    const bool frame = x < 6 || y < 6 || x >= 58 || y >= 58 || (x >= 29 && x < 35) || (y >= 29 && y < 35);
    if (frame)
        return {shade(235, noise(x, y, 4) / 64), 235, 230};
    // Must equal TransFarbe=FF00FF in the body file's section for texture 1003.
    return {255, 0, 255};
}

// Grass: green noise at two scales.
Colour grass(int x, int y) {
    // The fine part changes with each pixel, the coarse part with each 16 x 16 block.
    const int fine = noise(x, y, 5) / 8 - 16, coarse = noise(x / 16, y / 16, 6) / 8 - 16;
    return {shade(70, fine + coarse), shade(120, fine + coarse), shade(40, fine / 2)};
}

// Builds an uncompressed 24-bit BMP. For 256 x 256 pixels that is 54 header bytes and 196608 pixel
// bytes, 196662 in all.
std::vector<std::uint8_t> bmp24(int width, int height, const Painter& paint) {
    // BMP rows are padded to a multiple of 4 bytes: 3 pixels take 9 bytes and are stored as 12.
    const std::uint32_t rowSize = (width * 3 + 3) / 4 * 4, pixelBytes = rowSize * height;
    LittleEndianWriter file;
    file.u8('B').u8('M').u32(54 + pixelBytes).u32(0).u32(54);
    // The writer has no 16-bit call, so the plane count 1 and the bit depth 24 are each written as
    // two bytes, low byte first.
    file.u32(40).i32(width).i32(height).u8(1).u8(0).u8(24).u8(0).u32(0).u32(pixelBytes).u32(2835).u32(2835);
    file.u32(0).u32(0);
    // A positive height in the header means the bottom row comes first; each pixel is stored as
    // blue, green, red.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const Colour c = paint(x, y);
            file.u8(c[2]).u8(c[1]).u8(c[0]);
        }
        for (std::uint32_t pad = width * 3; pad < rowSize; ++pad)
            file.u8(0);
    }
    return file.bytes();
}

struct SamplePicture {
    std::int32_t id;
    const char* name;
    int width, height;
    Painter paint;
};

} // namespace

bool writeSampleTextures(const std::string& modelFolder) {
    const std::string directory = win::fromNative(modelFolder);
    KeyedTextFile body;
    body.load(directory + "\\Haus.body");
    TextureTable textures;
    const SamplePicture pictures[] = {
        {1001, "Wand.bmp", 256, 256, brick},
        {1002, "Dach.bmp", 512, 512, roofTile},
        {1003, "Fenster.bmp", 64, 64, window},
        {1004, "Boden.bmp", 256, 256, grass},
    };
    // Adds every id before the body file is applied, so the settings are applied once to the full
    // table.
    for (const SamplePicture& picture : pictures)
        textures.findOrAdd(picture.id);
    textures.applyBodyFile(body);
    for (const SamplePicture& picture : pictures) {
        const std::string path = directory + "\\Bilder\\" + picture.name;
        const std::vector<std::uint8_t> file = bmp24(picture.width, picture.height, picture.paint);
        // Called again for each picture; only the result failed stops the run.
        if (win::createDirectory(directory + "\\Bilder") == win::CreateDirectoryResult::failed) {
            std::fprintf(stderr, "generate_samples: cannot create the folder Bilder\n");
            return false;
        }
        if (!win::writeFileAtomic(path, file.data(), file.size())) {
            std::fprintf(stderr, "generate_samples: cannot write %s\n", win::toNative(path).c_str());
            return false;
        }
        // Works on a copy, so setting the file here leaves the table unchanged.
        TextureEntry entry = textures[textures.findOrAdd(picture.id)];
        entry.file = path;
        // A null pointer means there is no Format entry and is passed on as nullopt. Otherwise the
        // view refers to text held by body, which outlives the call.
        const std::string* format = body.value("Textur" + std::to_string(picture.id), "Format");
        if (!convertTexture(entry, nullptr, directory,
                            format ? std::optional<std::string_view>(*format) : std::nullopt)) {
            std::fprintf(stderr, "generate_samples: cannot convert %s\n", win::toNative(path).c_str());
            return false;
        }
    }
    return true;
}
