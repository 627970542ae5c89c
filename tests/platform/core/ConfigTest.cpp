#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Log.h"

#include "TempDataRoot.h"

#include <gtest/gtest.h>

namespace {

using core::Config;

TEST(Config, TypedLookupsFromTheFile) {
    TempDataRoot root;
    std::string path = root.file("config.json");
    ASSERT_TRUE(core::FileSystem::writeAtomically(path, R"({
        "webServiceHost": "127.0.0.1:8080",
        "analytics": {"key": "dummy", "enabled": true, "sampleRate": 0.5},
        "timeout": 20,
        "a.b": "flat key wins"
    })"));
    Config config;
    config.load(path);
    EXPECT_EQ(config.path(), path);
    EXPECT_EQ(config.string("webServiceHost"), "127.0.0.1:8080");
    EXPECT_EQ(config.string("analytics.key"), "dummy");
    EXPECT_TRUE(config.boolean("analytics.enabled"));
    EXPECT_EQ(config.number("analytics.sampleRate"), 0.5);
    EXPECT_EQ(config.integer("timeout"), 20);
    EXPECT_EQ(config.string("a.b"), "flat key wins");
    // Fallbacks for absent keys and wrong types.
    EXPECT_EQ(config.string("timeout", "none"), "none");
    EXPECT_EQ(config.integer("webServiceHost", -1), -1);
    EXPECT_EQ(config.string("analytics.key.deeper", "x"), "x");
    EXPECT_FALSE(config.has("missing"));
}

TEST(Config, MissingOrBrokenFilesAreEmpty) {
    TempDataRoot root;
    Config config;
    config.load(root.file("nothing.json"));
    EXPECT_FALSE(config.has("anything"));

    ASSERT_TRUE(core::FileSystem::writeAtomically(root.file("broken.json"), "[1, 2]"));
    core::LogCapture log;
    config.load(root.file("broken.json"));
    EXPECT_FALSE(config.has("anything"));
    EXPECT_TRUE(log.contains("not a JSON object"));
}

TEST(Config, InjectedValuesAndRequiredKeys) {
    Config config;
    config.setValues({{"socialKey", "k"}, {"empty", ""}});
    config.setValue("port", 8080);
    EXPECT_EQ(config.integer("port"), 8080);
    core::LogCapture log;
    EXPECT_EQ(config.required("socialKey", "Social sharing"), "k");
    EXPECT_EQ(config.required("rewardsKey", "Rewards"), std::nullopt);
    EXPECT_EQ(config.required("rewardsKey", "Rewards"), std::nullopt);
    EXPECT_EQ(config.required("empty", "Empty"), std::nullopt);
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u); // once per key
    EXPECT_NE(lines[0].find("Rewards is off: no \"rewardsKey\""), std::string::npos) << lines[0];
}

TEST(Config, DefaultPathFromTheEnvironment) {
    const char* saved = std::getenv("RIZARE_CONFIG");
    std::string keep = saved ? saved : "";
    ::setenv("RIZARE_CONFIG", "/tmp/rizare-test-config.json", 1);
    EXPECT_EQ(Config::defaultPath(), "/tmp/rizare-test-config.json");
    ::unsetenv("RIZARE_CONFIG");
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string keepXdg = xdg ? xdg : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/rizare-xdg", 1);
    EXPECT_EQ(Config::defaultPath(), "/tmp/rizare-xdg/rizare/config.json");
    if (xdg)
        ::setenv("XDG_CONFIG_HOME", keepXdg.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
    if (saved) ::setenv("RIZARE_CONFIG", keep.c_str(), 1);
}

} // namespace
