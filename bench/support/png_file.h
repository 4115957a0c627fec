#pragma once
#include <cstdint>
#include <vector>

// A PNG file of 8-bit RGB or RGBA pixels, row after row, for the benchmarks' pictures.
std::vector<std::uint8_t> pngFile(std::uint32_t width, std::uint32_t height, const std::vector<std::uint8_t>& pixels,
                                  bool withAlpha);
