/*
 * Parses arbitrary bytes as an install script, after silencing message boxes and diagnostic lines.
 */
#include "editor/model/install_script.h"
#include "fuzz/quiet_readers.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    quietReaders();
    InstallScript script;
    script.readText(std::span(data, size));
    return 0;
}
