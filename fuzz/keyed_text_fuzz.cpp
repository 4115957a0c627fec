/*
 * Loads arbitrary bytes as a keyed text file, applies it to a fresh texture table, then looks up
 * "Format" for each resulting entry.
 */
#include "editor/model/keyed_text_file.h"
#include "editor/model/texture_table.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    KeyedTextFile file;
    file.loadText(std::string_view(reinterpret_cast<const char*>(data), size));
    TextureTable textures;
    textures.applyBodyFile(file);
    for (const TextureEntry& entry : textures)
        (void)file.value("Textur" + std::to_string(entry.id), "Format");
    return 0;
}
