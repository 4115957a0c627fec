/*
 * Feeds arbitrary bytes to the scene reader, with its message boxes and diagnostics silenced
 * first.
 */
#include "editor/model/gsb_scene.h"
#include "fuzz/quiet_readers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietReaders();
    GsbScene scene;
    scene.readStream(std::span(data, size), "fuzz.gsb");
    return 0;
}
