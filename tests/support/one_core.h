#pragma once
#include <gtest/gtest.h>
#include <sched.h>

// Runs `make` with the calling thread, and the threads it starts, allowed its first CPU only: the
// code under test then works as on a one-core machine.
template <typename Make> auto onOneCore(Make make) {
    cpu_set_t all, one;
    EXPECT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    EXPECT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
    auto made = make();
    EXPECT_EQ(sched_setaffinity(0, sizeof all, &all), 0);
    return made;
}
