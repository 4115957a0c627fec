// The install script reader on any bytes: every section search and entry read must end, and the
// entries must be blank-free texts of the script.
#include "installer/install_script_reader.h"

#include <cstdint>
#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string script(reinterpret_cast<const char*>(data), size);
    InstallScriptReader reader;
    for (const char* section : {"Dateinstallation", "Texturskript", ""}) {
        if (!reader.FindSectionInText(script, section))
            continue;
        std::string entry;
        std::size_t total = 0;
        while (reader.ReadEntry(entry)) {
            total += entry.size() + 2;
            if (total > size || entry.find_first_of(" \t\r\n\v\f") != std::string::npos)
                std::abort();
        }
    }
    reader.Close();
    return 0;
}
