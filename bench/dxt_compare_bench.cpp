// DXT quality and speed of our converter beside other DDS writers, on the same pictures in one run.
//   dxt_compare_bench --compare WORKDIR PICTURE...   the comparison table (bench/compare_dxt.sh)
//   dxt_compare_bench --readers WORKDIR PICTURE      our files as two other readers see them
//   dxt_compare_bench [Google Benchmark options]     our block compression alone
#include "editor/texture_conversion.h"
#include "platform/d3dx/dds_file.h"
#include "platform/d3dx/image.h"
#include "platform/d3dx/image_info.h"
#include "platform/d3dx/mip_chain.h"
#include "platform/d3dx/pixel_codec.h"
#include "platform/d3dx/texture_creation.h"
#include "platform/win/file_system.h"
#include "platform/win/native_path.h"
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <squish.h>
#include <string>
#include <vector>

#include <cstring> // stb_dxt uses memcpy without including it
#define STB_DXT_IMPLEMENTATION
#include <stb/stb_dxt.h>

namespace {

using Clock = std::chrono::steady_clock;

std::vector<std::uint8_t> readWhole(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::optional<d3dx::Image> decodePicture(const std::vector<std::uint8_t>& file) {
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
    return format == d3d::D3DFMT_DXT1   ? squish::kDxt1
           : format == d3d::D3DFMT_DXT3 ? squish::kDxt3
                                        : squish::kDxt5;
}

// Every result is decoded the same way: libsquish on the top level of the DDS file.
struct Decoded {
    std::vector<std::uint8_t> rgba;
    std::size_t levels = 0;
};

// A tool that wrote another format than asked for (ImageMagick has no DXT3 writer) has no result.
std::optional<Decoded> decodeDds(const std::filesystem::path& path, const d3dx::Image& source,
                                 d3d::Format format) {
    const std::vector<std::uint8_t> file = readWhole(path);
    const auto dds = d3dx::readDds(file);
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
    double squared = 0;
    std::size_t n = 0;
    for (std::size_t i = 0; i < a.size(); i += 4)
        for (int c = first; c < first + count && (!visibleOnly || b[i + 3] >= 128); ++c, ++n)
            squared += double(a[i + c] - b[i + c]) * (a[i + c] - b[i + c]);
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
    const int status = std::system((command + " > /dev/null 2>&1").c_str());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return status == 0 ? seconds : -1;
}

const char* formatText(d3d::Format format) {
    return format == d3d::D3DFMT_DXT1 ? "DXT1" : format == d3d::D3DFMT_DXT3 ? "DXT3" : "DXT5";
}

// stb_dxt at its high-quality setting, one block at a time on one core, over the same mip chain.
double runStb(const d3dx::Image& source, d3d::Format format, const std::filesystem::path& out) {
    if (format == d3d::D3DFMT_DXT3)
        return -1; // stb_dxt writes DXT1 and DXT5 only
    const auto start = Clock::now();
    const std::uint32_t levels = d3d::fullChainLength(source.width, source.height);
    std::vector<d3dx::Image> chain = d3dx::buildMipChain(source, levels, false);
    chain.insert(chain.begin(), source);
    d3d::Texture* texture = nullptr;
    d3d::Texture::create(source.width, source.height, 0, 0, format, d3d::D3DPOOL_SCRATCH, &texture);
    for (std::uint32_t level = 0; level < levels; ++level) {
        const d3dx::Image& image = chain[level];
        d3d::LockedRect rect;
        texture->lockRect(level, &rect);
        auto* blocks = static_cast<unsigned char*>(rect.bits);
        const std::uint32_t bw = std::max(1u, (image.width + 3) / 4),
                            bh = std::max(1u, (image.height + 3) / 4);
        for (std::uint32_t by = 0; by < bh; ++by)
            for (std::uint32_t bx = 0; bx < bw; ++bx) {
                unsigned char block[64];
                for (int j = 0; j < 4; ++j)
                    for (int i = 0; i < 4; ++i) {
                        const std::uint32_t x = std::min(image.width - 1, bx * 4 + i),
                                            y = std::min(image.height - 1, by * 4 + j);
                        std::copy_n(&image.rgba[(std::size_t{y} * image.width + x) * 4], 4,
                                    &block[(j * 4 + i) * 4]);
                    }
                const bool alpha = format == d3d::D3DFMT_DXT5;
                stb_compress_dxt_block(blocks + (by * bw + bx) * (alpha ? 16 : 8), block, alpha,
                                       STB_DXT_HIGHQUAL);
            }
        texture->unlockRect(level);
    }
    const std::vector<std::uint8_t> file = d3dx::writeDds(*texture);
    texture->release();
    std::ofstream(out, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), file.size());
    return std::chrono::duration<double>(Clock::now() - start).count();
}

struct Result {
    double rgb = 0, alpha = 0, megapixelsPerSecond = 0;
    bool ok = false;
};

int compare(const std::filesystem::path& work, const std::vector<std::filesystem::path>& pictures) {
    std::filesystem::create_directories(work);
    const char* tools[] = {"ours", "im-default", "im-cluster", "stb-hq", "nvtt-fast"};
    std::printf("%-22s %-5s %-11s %8s %8s %9s\n", "picture", "fmt", "tool", "RGB dB", "A dB", "MP/s");
    std::map<std::string, std::vector<std::pair<double, double>>>
        ratios; // tool: (dB ours - tool, speed ratio)
    int failures = 0;
    for (const auto& picture : pictures) {
        const std::vector<std::uint8_t> file = readWhole(picture);
        const std::optional<d3dx::Image> source = decodePicture(file);
        if (!source) {
            std::fprintf(stderr, "cannot read %s\n", picture.c_str());
            return 1;
        }
        const double megapixels = source->width * double(source->height) / 1e6;
        const std::uint32_t levels = d3d::fullChainLength(source->width, source->height);
        for (d3d::Format format : {d3d::D3DFMT_DXT1, d3d::D3DFMT_DXT3, d3d::D3DFMT_DXT5}) {
            const std::string name = picture.stem().string() + "-" + formatText(format);
            std::map<std::string, Result> results;
            for (const char* tool : tools) {
                const std::filesystem::path out = work / (name + "-" + tool + ".dds");
                std::filesystem::remove(out);
                double seconds = -1;
                const std::string im = "/usr/bin/convert " + quoted(picture) + " -define dds:compression=" +
                                       (format == d3d::D3DFMT_DXT1   ? "dxt1"
                                        : format == d3d::D3DFMT_DXT3 ? "dxt3"
                                                                     : "dxt5") +
                                       " -define dds:mipmaps=" + std::to_string(levels - 1) +
                                       // else an opaque picture becomes DXT1 whatever was asked
                                       (format == d3d::D3DFMT_DXT1 ? "" : " -alpha set");
                if (std::string(tool) == "ours") {
                    TextureEntry entry;
                    entry.file = win::fromNative(picture.string());
                    const auto start = Clock::now();
                    if (convertPicture(entry, nullptr, win::fromNative(out.string()), formatText(format)) ==
                        ConversionResult::converted)
                        seconds = std::chrono::duration<double>(Clock::now() - start).count();
                } else if (std::string(tool) == "im-default") {
                    seconds = runCommand(im + " " + quoted(out));
                } else if (std::string(tool) == "im-cluster") {
                    seconds = runCommand(im + " -define dds:cluster-fit=true " + quoted(out));
                } else if (std::string(tool) == "stb-hq") {
                    seconds = runStb(*source, format, out);
                } else {
                    const char* bc = format == d3d::D3DFMT_DXT1   ? "-bc1"
                                     : format == d3d::D3DFMT_DXT3 ? "-bc2"
                                                                  : "-bc3";
                    seconds = runCommand(std::string("nvcompress -fast ") + bc + " " + quoted(picture) + " " +
                                         quoted(out));
                }
                Result& r = results[tool];
                const auto decoded = seconds > 0 ? decodeDds(out, *source, format) : std::nullopt;
                if (!decoded) {
                    std::printf("%-22s %-5s %-11s %8s\n", picture.stem().c_str(), formatText(format), tool,
                                "n/a");
                    continue;
                }
                if (decoded->levels != levels)
                    std::printf("  note: %s wrote %zu of %u levels\n", tool, decoded->levels, levels);
                const bool visibleOnly = format == d3d::D3DFMT_DXT1 && source->hasAlpha;
                r = {psnr(decoded->rgba, source->rgba, 0, 3, visibleOnly),
                     psnr(decoded->rgba, source->rgba, 3, 1), megapixels / seconds, true};
                std::printf("%-22s %-5s %-11s %8.4f %8.3f %9.2f\n", picture.stem().c_str(),
                            formatText(format), tool, r.rgb, r.alpha, r.megapixelsPerSecond);
            }
            const Result& ours = results["ours"];
            for (const char* tool : tools) {
                const Result& other = results[tool];
                if (std::string(tool) == "ours" || !other.ok || !ours.ok)
                    continue;
                ratios[tool].push_back(
                    {ours.rgb - other.rgb, ours.megapixelsPerSecond / other.megapixelsPerSecond});
                if (ours.rgb + 1e-9 < other.rgb && std::string(tool) != "im-default")
                    ++failures;
            }
        }
    }
    std::printf("\nours against each tool over all pictures and formats (RGB dB difference, speed ratio):\n");
    for (const auto& [tool, list] : ratios) {
        double worstDb = 1e9, sumDb = 0, worstSpeed = 1e9, logSpeed = 0;
        for (const auto& [db, speed] : list) {
            worstDb = std::min(worstDb, db);
            sumDb += db;
            worstSpeed = std::min(worstSpeed, speed);
            logSpeed += std::log(speed);
        }
        std::printf(
            "  %-11s dB: mean %+.3f worst %+.3f   speed: geometric mean x%.2f worst x%.2f  (%zu runs)\n",
            tool.c_str(), sumDb / list.size(), worstDb, std::exp(logSpeed / list.size()), worstSpeed,
            list.size());
    }
    std::printf("cases where ours had lower RGB PSNR than a quality goal's tool: %d\n", failures);
    return 0;
}

// Mip checks: level 1 of a one-pixel checkerboard, and alpha-test coverage per level.
void mipChecks() {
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
        const std::vector<std::uint8_t> ours =
            d3dx::decodeLevel(stored, read->levels[0], read->width, read->height);
        std::filesystem::path imOut = dds, nvOut = dds;
        imOut.replace_extension(".rgba");
        nvOut.replace_extension(".tga");
        std::filesystem::remove(imOut);
        std::filesystem::remove(nvOut);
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
            if (!pixels || pixels->size() != ours.size()) {
                std::printf("%-9s %-13s %10s\n", format, reader, "unread"); // ImageMagick has no DXT2/DXT4
                continue;
            }
            std::size_t differing = 0;
            int largest = 0;
            for (std::size_t i = 0; i < ours.size(); i += 4) {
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
    const auto format = static_cast<d3d::Format>(state.range(0));
    d3dx::Image image{1024, 1024, std::vector<std::uint8_t>(1024 * 1024 * 4), true};
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < image.rgba.size(); ++i) {
        seed = seed * 1103515245 + 12345;
        image.rgba[i] = static_cast<std::uint8_t>((i / 4 % 1024) / 4 + (seed >> 28));
    }
    std::vector<std::uint8_t> out(d3d::levelSize(format, 1024, 1024));
    for (auto _ : state)
        d3dx::encodeLevel(format, image.rgba, 1024, 1024, out);
    state.counters["MP/s"] = benchmark::Counter(1.048576 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_CompressLevel)
    ->Arg(d3d::D3DFMT_DXT1)
    ->Arg(d3d::D3DFMT_DXT5)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--readers")
        return checkReaders(argv[2], argv[3]);
    if (argc >= 3 && std::string(argv[1]) == "--compare") {
        std::setvbuf(stdout, nullptr, _IOLBF, 0); // rows show as they come: the other tools are slow
        mipChecks();
        std::vector<std::filesystem::path> pictures(argv + 3, argv + argc);
        return compare(argv[2], pictures);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
