#pragma once
#include "bench/support/direct_gl_program.h"
#include "platform/base/matrix4.h"

#include <filesystem>
#include <optional>
#include <vector>

// What a direct OpenGL program does before its first frame when it starts from the files, as the
// preview does: one lone .mod2 mesh read whole into memory and walked once into triangle vertices
// grouped by texture number (the preview's order, so that both draw the same bytes), and each
// number's "<number>.dds" beside it with its stored levels taken as they are. No scene files, no
// body file, no checks beyond staying inside the bytes read.
struct DirectModelFiles {
    struct Batch {
        std::uint32_t firstVertex, vertexCount;
        Matrix4 world;
        std::size_t texture; // into textures
    };
    std::vector<DirectVertex> vertices;
    std::vector<DirectTexture> textures;
    std::vector<Batch> batches;
};

// None when a file cannot be read or is not what the reader expects.
std::optional<DirectModelFiles> readDirectModelFiles(const std::filesystem::path& meshFile);
