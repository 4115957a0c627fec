#pragma once
#include "editor/model/texture_entry.h"
#include "platform/d3d/d3d_types.h"

#include <cstdint>
#include <span>
#include <vector>

// A chosen picture as the install would write it, held in memory: the DDS file's bytes, and how far
// its top level lies from the picture as painted.
struct CompressedPicture {
    d3d::Format format = d3d::D3DFMT_UNKNOWN;
    std::vector<std::uint8_t> dds; // empty when the picture could not be converted
    double psnr = 0;               // dB; infinite when the top level equals the picture
};

// Converts by the install's own code, into the format with its mip chain and colour key; the
// picture as painted is the same conversion into A8R8G8B8. Runs on any thread.
CompressedPicture compressPicture(const TextureEntry& entry, d3d::Format format);

// Peak signal-to-noise ratio of two equally long RGBA pictures over all four channels, in dB
// (10 log10(255² / mean squared error)); infinite when they are equal, 0 when the sizes differ.
double peakSignalToNoise(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
