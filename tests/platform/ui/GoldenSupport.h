/*
 * Compares a test's text output with a stored file of the expected text, or writes that file anew
 * when asked to.
 */
#pragma once
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

namespace ui_test {

// Golden files live in the source tree; RIZARE_UPDATE_GOLDENS=1 (tools/update-goldens.sh)
// rewrites them from the current output.
inline void expectGolden(const std::string& name, const std::string& actual) {
    const char* src = std::getenv("RIZARE_SOURCE_DIR");
    // An ASSERT leaves this function only; the calling test carries on with the failure recorded.
    ASSERT_TRUE(src) << "RIZARE_SOURCE_DIR not set";
    std::string path = std::string(src) + "/tests/platform/ui/golden/" + name;
    const char* update = std::getenv("RIZARE_UPDATE_GOLDENS");
    // Only the exact value "1" turns rewriting on, and the return comes before the comparison, so
    // nothing is compared then.
    if (update && std::string(update) == "1") {
        std::ofstream(path, std::ios::trunc) << actual;
        return;
    }
    std::ifstream in(path);
    ASSERT_TRUE(in) << "missing golden " << path << " (run tools/update-goldens.sh)";
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(expected.str(), actual) << "golden " << name << " differs; if the change is right, run "
                                      << "tools/update-goldens.sh";
}

} // namespace ui_test
