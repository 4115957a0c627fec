// Peak memory of `lackora --convert` per pixel of the top level, for pictures of the largest side a
// conversion takes (8192 unless an argument gives another side), each in its own process: the real
// program is started and its peak resident size read back as /usr/bin/time -v would.
// With LK_BENCH_PICTURES=DIR the pictures are left in DIR.
#include <benchmark/benchmark.h>

#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <jpeglib.h>
#include <png.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Picture width and height in pixels. main() sets it before pictures() is first called, because
// the files are generated once from the value held at that moment, and convert() divides by the
// same value later.
std::uint32_t side = 8192;

// A smooth colour pattern with alpha: the files stay small, the pixels do not.
void patternRow(std::uint32_t y, std::vector<std::uint8_t>& rgba) {
    // Refills the caller's buffer, so a writer allocates one row for the whole picture. At the
    // default side, x >> 5 climbs from 0 to 255 exactly once across a row (8191 >> 5 = 255); a
    // larger side wraps around.
    rgba.resize(std::size_t{side} * 4);
    for (std::uint32_t x = 0; x < side; ++x) {
        std::uint8_t* p = &rgba[std::size_t{x} * 4];
        p[0] = static_cast<std::uint8_t>(x >> 5);
        p[1] = static_cast<std::uint8_t>(y >> 5);
        p[2] = static_cast<std::uint8_t>((x ^ y) >> 6);
        // The left half is opaque and the right half has alpha 96, so pictures that keep alpha
        // give the converter both kinds of block.
        p[3] = static_cast<std::uint8_t>(x < side / 2 ? 255 : 96);
    }
}

void writePng(const std::filesystem::path& path) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The rows are produced and written one at a time, so the full picture of side * side * 4
    // bytes is never held here. IHDR has to be set before png_write_info, and the rows must follow
    // in top-down order.
    png_init_io(png, file);
    png_set_IHDR(png, info, side, side, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    std::vector<std::uint8_t> row;
    for (std::uint32_t y = 0; y < side; ++y) {
        patternRow(y, row);
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    std::fclose(file);
}

void writeJpeg(const std::filesystem::path& path, bool progressive) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    // The error manager must be in place before jpeg_create_compress, which already reports
    // through it.
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = side;
    info.image_height = side;
    info.input_components = 4;
    // The RGBA input layout lets the JPEG writer share patternRow() with the others; JPEG stores
    // no alpha, so the fourth byte is dropped. Colour space and component count come before
    // jpeg_set_defaults, which derives its settings from them.
    info.in_color_space = JCS_EXT_RGBA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    // A progressive file spreads each block's coefficients over several scans, so a decoder has to
    // hold those of the whole picture, where a baseline file can be decoded row by row. The script
    // must be chosen after the defaults and before compression starts.
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row;
    for (std::uint32_t y = 0; y < side; ++y) {
        patternRow(y, row);
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(file);
}

void put16(std::ofstream& out, std::uint32_t value) {
    // Low byte first, as both TGA and BMP store their numbers. Bits above the sixteenth are
    // dropped, so a TGA side must stay below 65536.
    out.put(static_cast<char>(value & 0xFF)).put(static_cast<char>(value >> 8 & 0xFF));
}
void put32(std::ofstream& out, std::uint32_t value) {
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Run-length TGA of 32-bit pixels, runs of 128 along each row.
void writeRleTga(const std::filesystem::path& path) {
    std::ofstream out(path, std::ios::binary);
    // Type 10 is run-length true colour; the remaining bytes, among them the colour map
    // description and the origin, are zero.
    const char header[12] = {0, 0, 10};
    out.write(header, sizeof header);
    put16(out, side);
    put16(out, side);
    out.put(32).put(0x28); // 32 bits, 8 alpha bits, top row first
    std::vector<std::uint8_t> row;
    for (std::uint32_t y = 0; y < side; ++y) {
        patternRow(y, row);
        for (std::uint32_t x = 0; x < side; x += 128) {
            const std::uint8_t* p = &row[std::size_t{x} * 4];
            // The top bit marks a run and the low seven bits hold its length minus one, so 127
            // stands for 128 pixels. The colour follows once, in blue, green, red, alpha order,
            // taken from the first pixel of the run. At side 8192 a row is 64 packets of 5 bytes,
            // 320 bytes for 32768 bytes of pixels.
            const char packet[5] = {static_cast<char>(0x80 | 127), static_cast<char>(p[2]),
                                    static_cast<char>(p[1]), static_cast<char>(p[0]),
                                    static_cast<char>(p[3])};
            out.write(packet, sizeof packet);
        }
    }
}

// Run-length BMP of 8-bit grey, runs of 255.
void writeRle8Bmp(const std::filesystem::path& path) {
    // The pixel data is built first because the header, written ahead of it, states its size
    // twice. At side 8192 a row takes 32 runs of 255 and one of 32, which with the end mark is 68
    // bytes.
    std::string pixels;
    for (std::uint32_t y = 0; y < side; ++y) {
        for (std::uint32_t x = 0; x < side; x += 255) {
            pixels += static_cast<char>(std::min<std::uint32_t>(255, side - x));
            pixels += static_cast<char>((x + y) >> 5);
        }
        // Zero, zero ends a row and zero, one ends the bitmap. The explicit length is needed, as a
        // plain C string would end at the first zero byte.
        pixels += std::string("\0\0", 2);
    }
    pixels += std::string("\0\1", 2);
    std::ofstream out(path, std::ios::binary);
    // File header, info header and 256 palette entries of four bytes: the pixels begin at byte
    // 1078.
    const std::uint32_t offset = 14 + 40 + 256 * 4;
    out.write("BM", 2);
    put32(out, offset + static_cast<std::uint32_t>(pixels.size()));
    put32(out, 0);
    put32(out, offset);
    put32(out, 40);
    put32(out, side);
    put32(out, side);
    put16(out, 1);
    put16(out, 8);
    put32(out, 1); // RLE8
    put32(out, static_cast<std::uint32_t>(pixels.size()));
    put32(out, 2835);
    put32(out, 2835);
    put32(out, 256);
    put32(out, 0);
    for (int i = 0; i < 256; ++i)
        put32(out, static_cast<std::uint32_t>(i * 0x010101));
    out.write(pixels.data(), static_cast<std::streamsize>(pixels.size()));
}

struct Pictures {
    Pictures() {
        // A folder named by the user is remembered as kept, so the destructor leaves it alone.
        // Otherwise the process id in the name keeps two runs at the same time apart.
        const char* keep = std::getenv("LK_BENCH_PICTURES");
        kept = keep != nullptr;
        folder =
            kept ? std::filesystem::path(keep)
                 : std::filesystem::temp_directory_path() / ("lk-convert-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        writePng(folder / "picture.png");
        writeJpeg(folder / "picture.jpg", false);
        writeJpeg(folder / "progressive.jpg", true);
        writeRleTga(folder / "runs.tga");
        writeRle8Bmp(folder / "runs.bmp");
    }
    ~Pictures() {
        if (!kept)
            std::filesystem::remove_all(folder);
    }
    std::filesystem::path folder;
    bool kept = false;
};

const Pictures& pictures() {
    // Built on the first call and destroyed at normal exit, so the cases share one set of files
    // and the temporary folder goes away after the last of them.
    static const Pictures made;
    return made;
}

std::filesystem::path lackora() {
    return std::filesystem::path(LK_BINARY_DIR) / "bin" / "lackora";
}

// Runs lackora --convert in a child and returns its peak resident bytes, or -1 when it failed.
double convertPeakBytes(const std::string& picture, const std::string& format, const std::string& target) {
    const std::string program = lackora().string();
    const pid_t child = fork();
    if (child == 0) {
        execl(program.c_str(), program.c_str(), "--convert", picture.c_str(), "--to", target.c_str(),
              "--format", format.c_str(), static_cast<char*>(nullptr));
        // Reached only if execl could not start the program. _exit skips the static destructors; a
        // plain exit could run ~Pictures() in the child and delete the pictures the parent still
        // needs.
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    // wait4 reports the usage of this one child. RUSAGE_CHILDREN would give the largest of all
    // children so far, so one hungry case would hide the later ones.
    wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    // Linux gives ru_maxrss in kilobytes.
    return static_cast<double>(usage.ru_maxrss) * 1024;
}

void convert(benchmark::State& state, const char* file, const char* format) {
    // The first call of pictures() writes the files, here or earlier in main(), so their making
    // stays outside the timed part. The cases share one target path.
    const std::filesystem::path picture = pictures().folder / file;
    const std::filesystem::path target = pictures().folder / "out.dds";
    double peak = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        peak = convertPeakBytes(picture.string(), format, target.string());
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (peak < 0)
            state.SkipWithError("lackora --convert failed");
    }
    // Multiplied as double, since side * side would overflow 32 bits from 65536 on.
    const double pixels = static_cast<double>(side) * side;
    state.counters["peakMB"] = peak / 1e6;
    state.counters["peakBytesPerPixel"] = peak / pixels;
    state.counters["fileMB"] = static_cast<double>(std::filesystem::file_size(picture)) / 1e6;
}

#define CONVERSION(name, file, format)                                                                       \
    BENCHMARK_CAPTURE(convert, name, file, format)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond)

CONVERSION(png_dxt1, "picture.png", "DXT1");
CONVERSION(png_dxt5, "picture.png", "DXT5");
CONVERSION(png_a8r8g8b8, "picture.png", "A8R8G8B8");
CONVERSION(jpeg_dxt1, "picture.jpg", "DXT1");
CONVERSION(progressive_jpeg_a8r8g8b8, "progressive.jpg", "A8R8G8B8");
CONVERSION(rle_tga_a8r8g8b8, "runs.tga", "A8R8G8B8");
CONVERSION(rle_bmp_a8r8g8b8, "runs.bmp", "A8R8G8B8");

} // namespace

int main(int argc, char** argv) {
    // Initialize removes the options it knows from argv, so what is left at argv[1] is the side.
    benchmark::Initialize(&argc, argv);
    if (argc > 1)
        side = static_cast<std::uint32_t>(std::strtoul(argv[1], nullptr, 10));
    std::printf("pictures of %u x %u in %s\n", side, side, pictures().folder.c_str());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
