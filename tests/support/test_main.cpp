/*
 * Runs the GoogleTest tests, then the leak check, and returns the tests' result.
 */
#include "tests/support/leak_check_at_rest.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    const int result = RUN_ALL_TESTS();
    runLeakCheckAtRest();
    return result;
}
