// The registry file reader on any bytes: the key and value lookups must end and never read past
// the text.
#include "platform/win/registry.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const char* key : {"software\\classes\\software\\querwerk\\vtrx", "software", ""}) {
        win::lookUpRegistryText(text, key, std::nullopt);
        win::lookUpRegistryText(text, key, "AppPath");
        win::lookUpRegistryText(text, key, "");
    }
    return 0;
}
