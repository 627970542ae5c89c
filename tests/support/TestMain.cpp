#include "core/RunLoop.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    // The thread that runs the tests is the main thread.
    core::RunLoop::main();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
