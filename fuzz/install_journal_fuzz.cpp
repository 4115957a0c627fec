// An install journal from any bytes: the reader must end without a fault, and what it reads must
// come back unchanged through writing and reading again.
#include "installer/journal_format.h"

#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto journal = ParseJournal(std::string_view(reinterpret_cast<const char*>(data), size));
    if (journal && ParseJournal(JournalText(*journal)) != journal)
        std::abort();
    return 0;
}
