#include "core/RunLoop.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

int main(int argc, char** argv) {
    setenv("RIZARE_SOURCE_DIR", RIZARE_TEST_SOURCE_DIR, 0);
    setenv("RIZARE_RESOURCES_DIR", RIZARE_TEST_RESOURCES_DIR, 0);
    setenv("RIZARE_BINARY_DIR", RIZARE_TEST_BINARY_DIR, 0);
    setenv("RIZARE_PACKAGE_DIR", RIZARE_TEST_PACKAGE_DIR, 0);

    // Tests never touch the user's own data or configuration: each test process gets a
    // fresh data root and a configuration path that does not exist. The temporary folders
    // its tests make go inside the same scratch folder (TMPDIR), so they go with it, also
    // those of death-test children, which end without cleaning up.
    std::string scratch;
    if (!std::getenv("RIZARE_DATA_DIR")) {
        std::string pattern = (std::filesystem::temp_directory_path() / "rizare-test-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) {
            scratch = made;
            setenv("RIZARE_DATA_DIR", (scratch + "/data").c_str(), 1);
            setenv("RIZARE_CONFIG", (scratch + "/config.json").c_str(), 0);
            setenv("TMPDIR", scratch.c_str(), 1);
        }
    }

    // The thread that runs the tests is the main thread.
    core::RunLoop::main();
    // Time on the manual clock never moves while a worker is still busy; one that stays
    // busy fails the test.
    testsupport::failWhenTheManualClockWouldMoveUnderBusyWorkers();
    ::testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    if (!testsupport::threadsLabelFits()) result = 1;
    if (!scratch.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(scratch, ec);
    }
    return result;
}
