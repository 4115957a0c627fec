#pragma once
#include "platform/d3dx/image.h"
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

namespace d3dx {

// A PNG decoded in two steps, so that its rows can be used while the rest are decoded: the header
// when made, then the rows. decodePng does both at once.
class PngDecoding {
public:
    // Reads the header; the file's bytes must outlive the decoding.
    explicit PngDecoding(std::span<const std::uint8_t> file);
    ~PngDecoding();
    PngDecoding(const PngDecoding&) = delete;
    PngDecoding& operator=(const PngDecoding&) = delete;

    // The picture's size and alpha with its pixels not yet allocated, or nothing when the file is not a
    // PNG that can be read, or declares far more pixels than its bytes can hold.
    const std::optional<Image>& header() const { return header_; }
    // Bytes the rows are best decoded in: width * height * 4, or a byte more per row for RGBA read
    // in one piece, whose rows as stored are a byte longer (given less, libpng reads them).
    std::size_t roomToDecodeIn() const;
    // Decodes the rows, top first, into the first width * height * 4 bytes of rgba, telling `arrived`
    // how many rows are finished now and then; an interlaced picture's rows are finished only at its
    // last pass. Bytes past them (roomToDecodeIn) are scratch. False for a file that ends or breaks
    // before its last row; rgba is then partly written.
    bool decodeRows(std::span<std::uint8_t> rgba, const std::function<void(std::uint32_t)>& arrived);

private:
    struct Reader;
    std::unique_ptr<Reader> reader_;
    std::optional<Image> header_;
};

} // namespace d3dx
