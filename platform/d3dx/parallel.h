#pragma once
#include <cstddef>
#include <functional>

namespace d3dx {

// Runs job(i) for every i below count on all cores; jobs must be independent.
void parallelFor(std::size_t count, const std::function<void(std::size_t)>& job);

} // namespace d3dx
