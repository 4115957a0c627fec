#pragma once
#include <cstddef>

namespace win {

// Writes every byte to an open descriptor, going on after interruptions and short writes; false when
// the descriptor takes no more (a full disk, an error).
bool writeAll(int fd, const void* data, std::size_t size);

} // namespace win
