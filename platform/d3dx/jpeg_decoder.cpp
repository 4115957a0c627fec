#include "platform/d3dx/image.h"
#include <csetjmp>
#include <cstdio>
#include <jerror.h>
#include <jpeglib.h>

namespace d3dx {
namespace {

struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    jpeg_progress_mgr progress;
    bool endedEarly = false;
};

void onError(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}
// A file that ends before its last scan decodes to grey rows: refused like any truncated file.
void onMessage(j_common_ptr info, int level) {
    auto* errors = reinterpret_cast<ErrorManager*>(info->err);
    if (level < 0 && errors->base.msg_code == JWRN_JPEG_EOF)
        errors->endedEarly = true;
}

// A file with thousands of scans is a decoding-time bomb rather than a picture.
constexpr int kMostScans = 1000;
void checkScans(j_common_ptr info) {
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > kMostScans)
        std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Every 8x8 block costs at least one bit per component, so a file holds at most 512 pixels per byte.
constexpr std::uint64_t kMostPixelsPerByte = 512;

// Only plain values live in this frame: errors leave it by longjmp.
bool decodeInto(jpeg_decompress_struct& info, ErrorManager& errors, std::span<const std::uint8_t> file,
                Image& image) {
    if (setjmp(errors.jump))
        return false;
    jpeg_create_decompress(&info);
    errors.progress.progress_monitor = checkScans;
    info.progress = &errors.progress;
    info.mem->max_memory_to_use = 1024L << 20;
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    jpeg_read_header(&info, TRUE);
    if (info.image_width == 0 || info.image_height == 0 || info.image_width > kMaxPictureSide ||
        info.image_height > kMaxPictureSide ||
        std::uint64_t{info.image_width} * info.image_height > file.size() * kMostPixelsPerByte)
        return false;
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    if (info.output_components != 4)
        return false;
    image.width = info.output_width;
    image.height = info.output_height;
    image.rgba.resize(std::size_t{image.width} * image.height * 4);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = image.rgba.data() + std::size_t{info.output_scanline} * image.width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    if (errors.endedEarly)
        return false;
    if (cmyk) { // Adobe writes inverted CMYK: the colour is ink times black
        for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
            const unsigned k = image.rgba[i + 3];
            for (int c = 0; c < 3; ++c)
                image.rgba[i + c] = static_cast<std::uint8_t>((image.rgba[i + c] * k + 127) / 255);
            image.rgba[i + 3] = 255;
        }
    }
    return true;
}

} // namespace

std::optional<Image> decodeJpeg(std::span<const std::uint8_t> file) {
    if (file.size() < 3 || file[0] != 0xFF || file[1] != 0xD8)
        return std::nullopt;
    jpeg_decompress_struct info{};
    ErrorManager errors{};
    info.err = jpeg_std_error(&errors.base);
    errors.base.error_exit = onError;
    errors.base.emit_message = onMessage;
    Image image;
    const bool decoded = decodeInto(info, errors, file, image);
    jpeg_destroy_decompress(&info);
    if (!decoded)
        return std::nullopt;
    return image;
}

} // namespace d3dx
