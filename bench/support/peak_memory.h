#pragma once
#include <sys/resource.h>

// The largest resident set this process (or, with RUSAGE_CHILDREN, its largest waited-for child) had
// so far, in megabytes.
inline double peakMegabytes(int who = RUSAGE_SELF) {
    rusage usage{};
    getrusage(who, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}
