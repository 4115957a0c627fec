#include "editor/model/mod2_mesh.h"
#include "editor/model/texture_table.h"
#include "fuzz/quiet_readers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietReaders();
    Mod2Mesh mesh;
    if (mesh.readStream(std::span(data, size), "fuzz.mod2")) {
        TextureTable textures;
        mesh.registerTextures(textures);
        mesh.transformPlacements(Matrix4::identity());
        for (const Mod2Submesh& submesh : mesh.submeshes)
            for (const Mod2Primitive& primitive : submesh.primitives)
                for (std::int32_t i = 0; i < primitive.vertexCount; ++i)
                    (void)primitive.index(static_cast<std::size_t>(i));
    }
    return 0;
}
