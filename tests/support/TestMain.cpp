#include "core/RunLoop.h"

#include <gtest/gtest.h>

#include <cstdlib>

int main(int argc, char** argv) {
    setenv("RIZARE_SOURCE_DIR", RIZARE_TEST_SOURCE_DIR, 0);
    setenv("RIZARE_RESOURCES_DIR", RIZARE_TEST_RESOURCES_DIR, 0);
    setenv("RIZARE_BINARY_DIR", RIZARE_TEST_BINARY_DIR, 0);
    setenv("RIZARE_PACKAGE_DIR", RIZARE_TEST_PACKAGE_DIR, 0);
    // The thread that runs the tests is the main thread.
    core::RunLoop::main();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
