#pragma once
#include <cstdint>
#include <memory>

namespace d3dx {

// Blocks met before on this thread, with the bytes the fits made of them: pixel art and lettering
// repeat their tiles and glyphs across a level and its mip levels. Keyed by all the fits read (the
// texels as handed to them, the mask of texels taking part, the format), so that a hit gives the
// very bytes the fits would. Bounded: one block per slot, the newest kept. Each encoding starts
// with an empty one, so that its time does not hang on what ran before on the thread.
class BlockCache {
public:
    // The bytes stored for these texels, mask and format, or null.
    const std::uint8_t* find(const std::uint64_t (&texels)[8], unsigned mask, std::uint32_t format) const;
    void store(const std::uint64_t (&texels)[8], unsigned mask, std::uint32_t format, const std::uint8_t* bytes,
               std::size_t count);

    void clear();

    // This thread's cache, made on first use.
    static BlockCache& ofThisThread();

private:
    static constexpr int kSlotBits = 10;
    struct Slot {
        std::uint64_t texels[8];
        std::uint32_t mask = 0; // no texel taking part: never looked up, so an empty slot
        std::uint32_t format = 0;
        std::uint8_t bytes[16];
    };
    static std::size_t slotOf(const std::uint64_t (&texels)[8], unsigned mask, std::uint32_t format);
    std::unique_ptr<Slot[]> slots_ = std::make_unique<Slot[]>(std::size_t{1} << kSlotBits);
};

} // namespace d3dx
