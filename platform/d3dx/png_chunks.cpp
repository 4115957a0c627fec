/*
 * Walks a PNG file chunk by chunk without copying: each step yields views into the caller's bytes,
 * and a chunk's CRC is computed only when crcHolds is called.
 */
#include "platform/d3dx/png_chunks.h"
#include <cstring>
#include <libdeflate.h>

namespace d3dx {
namespace {

std::uint32_t bigEndian32(const std::uint8_t* b) {
    return std::uint32_t{b[0]} << 24 | std::uint32_t{b[1]} << 16 | std::uint32_t{b[2]} << 8 | b[3];
}

} // namespace

bool PngChunk::is(const char (&name)[5]) const {
    return std::memcmp(type.data(), name, 4) == 0;
}

bool PngChunk::crcHolds() const {
    // Type and data lie one after the other in the file.
    return libdeflate_crc32(0, type.data(), type.size() + data.size()) == storedCrc;
}

std::optional<PngChunk> PngChunkReader::next() {
    if (at_ > file_.size() || file_.size() - at_ < 12)
        return std::nullopt;
    const std::uint32_t length = bigEndian32(file_.data() + at_);
    // The test above left at least 12 bytes, so this subtraction cannot wrap. With 20 bytes left a
    // length of 8 still fits, while 9 ends the walk with at_ unmoved.
    if (length > 0x7FFFFFFFu || file_.size() - at_ - 12 < length)
        return std::nullopt;
    PngChunk chunk{file_.subspan(at_ + 4, 4), file_.subspan(at_ + 8, length),
                   bigEndian32(file_.data() + at_ + 8 + length)};
    at_ += 12 + std::size_t{length};
    return chunk;
}

} // namespace d3dx
