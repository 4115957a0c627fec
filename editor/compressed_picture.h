#pragma once
#include "editor/model/texture_entry.h"
#include "platform/d3d/d3d_types.h"
#include "platform/d3d/texture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

// One reference to a texture, given back when the holder goes.
struct ReleaseTexture {
    void operator()(d3d::Texture* texture) const { texture->release(); }
};
using HeldTexture = std::unique_ptr<d3d::Texture, ReleaseTexture>;

// A chosen picture as the install would write it, held in memory: the DDS file's bytes, and how far
// its top level lies from the picture as painted.
struct CompressedPicture {
    d3d::Format format = d3d::D3DFMT_UNKNOWN;
    std::vector<std::uint8_t> dds; // empty when the picture could not be converted
    double psnr = 0;               // dB; infinite when the top level equals the picture
};

// The preview's texture of the picture as it is on disk, or none; asked when the conversion starts
// and when it is done, and read only until the PSNR is known.
using PaintedTexture = std::function<const d3d::Texture*()>;

// Converts by the install's own code, into the format with its mip chain and colour key; where the
// painted texture given at the start already holds the chain that code builds, from its levels
// (`convertedFromPainted`, the same texels). The picture as painted is what `painted` gives or else
// the same conversion into A8R8G8B8, made after the conversion so that the two are never held at
// once. Runs on any thread.
CompressedPicture compressPicture(const TextureEntry& entry, d3d::Format format, const PaintedTexture& painted = {});

// Peak signal-to-noise ratio of two equally long RGBA pictures over all four channels, in dB
// (10 log10(255² / mean squared error)); infinite when they are equal, 0 when the sizes differ.
double peakSignalToNoise(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);
