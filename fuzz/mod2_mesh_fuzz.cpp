#include "platform/base/byte_reader.h"
#include "editor/model/mod2_mesh.h"
#include "editor/model/texture_table.h"
#include "fuzz/quiet_readers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

void useMesh(const Mod2Mesh& mesh) {
    TextureTable textures;
    mesh.registerTextures(textures);
    for (const Mod2Submesh& submesh : mesh.submeshes)
        for (const Mod2Primitive& primitive : submesh.primitives)
            for (std::int32_t i = 0; i < primitive.vertexCount; ++i)
                (void)primitive.index(static_cast<std::size_t>(i));
}

} // namespace

// The first byte chooses how the bytes arrive: all in memory, or in pieces of that many bytes as
// from a file, so that records straddle the reader's refills.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietReaders();
    if (size == 0)
        return 0;
    const std::size_t piece = data[0];
    const std::span<const std::uint8_t> bytes(data + 1, size - 1);
    Mod2Mesh mesh;
    bool read;
    if (piece == 0) {
        read = mesh.readStream(bytes, "fuzz.mod2");
    } else {
        std::size_t offset = 0;
        ByteReader in(bytes.size(), [&](std::uint8_t* into, std::size_t maxBytes) {
            const std::size_t n = std::min({maxBytes, piece, bytes.size() - offset});
            std::memcpy(into, bytes.data() + offset, n);
            offset += n;
            return n;
        });
        read = mesh.readStream(in, "fuzz.mod2");
    }
    if (read)
        useMesh(mesh);
    return 0;
}
