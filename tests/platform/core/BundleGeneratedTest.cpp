#include "core/Bundle.h"

#include <gtest/gtest.h>

// Rendered images and synthesised sounds come from the build's package folder, beside the
// sources of the package.
TEST(BundleGenerated, MainBundleFindsBuiltResources) {
    auto bundle = core::Bundle::main();
    ASSERT_TRUE(bundle);
    EXPECT_TRUE(bundle->pathForResource("Info", "json"));
    EXPECT_TRUE(bundle->pathForResource("beep", "mp3"));
    EXPECT_FALSE(bundle->pathForResource("../CMakeLists", "txt"));
}
