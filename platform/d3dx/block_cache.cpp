/*
 * Remembers encoded blocks in a direct-mapped table: the hash of texels, mask and format picks a
 * single slot, find compares the full key there, and store overwrites whatever it held. Each
 * thread has its own table, so no locking is needed.
 */
#include "platform/d3dx/block_cache.h"
#include <cstring>

namespace d3dx {

// Products of the words side by side rather than in a chain: the hash is paid by every block.
std::size_t BlockCache::slotOf(const std::uint64_t (&texels)[8], unsigned mask, std::uint32_t format) {
    static constexpr std::uint64_t kOdd[8] = {0x9E3779B97F4A7C15u, 0xC2B2AE3D27D4EB4Fu, 0x165667B19E3779F9u,
                                              0xD6E8FEB86659FD93u, 0xFF51AFD7ED558CCDu, 0xC4CEB9FE1A85EC53u,
                                              0xA0761D6478BD642Fu, 0xE7037ED1A0B428DBu};
    std::uint64_t h = mask ^ std::uint64_t{format} << 32;
    // Low product bits depend only on low input bits, so the high half is folded down first.
    for (int w = 0; w < 8; ++w)
        h += (texels[w] ^ texels[w] >> 32) * kOdd[w];
    // Keeps the top 10 bits, the best mixed ones, giving slots 0 to 1023.
    return static_cast<std::size_t>((h ^ h >> 32) * kOdd[0] >> (64 - kSlotBits));
}

const std::uint8_t* BlockCache::find(const std::uint64_t (&texels)[8], unsigned mask, std::uint32_t format) const {
    const Slot& slot = slots_[slotOf(texels, mask, format)];
    // Differences are gathered with OR, so one test at the end decides.
    std::uint64_t differing = (slot.mask ^ mask) | (slot.format ^ format);
    for (int w = 0; w < 8; ++w)
        differing |= slot.texels[w] ^ texels[w];
    return differing == 0 ? slot.bytes : nullptr;
}

void BlockCache::store(const std::uint64_t (&texels)[8], unsigned mask, std::uint32_t format,
                       const std::uint8_t* bytes, std::size_t count) {
    Slot& slot = slots_[slotOf(texels, mask, format)];
    std::memcpy(slot.texels, texels, sizeof slot.texels);
    slot.mask = mask;
    slot.format = format;
    // count must not exceed the slot's 16 bytes.
    std::memcpy(slot.bytes, bytes, count);
}

void BlockCache::clear() {
    // Resetting the mask is enough to empty a slot; the old texels and bytes may stay.
    for (std::size_t s = 0; s < std::size_t{1} << kSlotBits; ++s)
        slots_[s].mask = 0;
}

BlockCache& BlockCache::ofThisThread() {
    // Only the threads that encode blocks pay for one.
    thread_local const std::unique_ptr<BlockCache> cache = std::make_unique<BlockCache>();
    return *cache;
}

} // namespace d3dx
