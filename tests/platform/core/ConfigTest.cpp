/*
 * Exercises configuration values read from a JSON file or injected directly, looked up by keys
 * whose dots step into nested objects. Tests that need files write them under a temporary root,
 * load them and query the same object, while a log capture shows which problems were told. Plain
 * lookups give a fallback when nothing fits; required ones give nothing and log what is switched
 * off. The environment variables behind the default path are process-wide, so the test changing
 * them puts them back.
 */
#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Log.h"

#include "TempDataRoot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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
    // No object "a" exists here, so the value can only come from the key that itself contains the
    // dot.
    EXPECT_EQ(config.string("a.b"), "flat key wins");
    // Fallbacks for absent keys and wrong types.
    EXPECT_EQ(config.string("timeout", "none"), "none");
    EXPECT_EQ(config.integer("webServiceHost", -1), -1);
    // The path runs into a text at "analytics.key", which has no members to step into, so the
    // fallback comes back.
    EXPECT_EQ(config.string("analytics.key.deeper", "x"), "x");
    EXPECT_FALSE(config.has("missing"));
}

TEST(Config, MissingOrBrokenFilesAreEmpty) {
    TempDataRoot root;
    Config config;
    {
        core::LogCapture log;
        config.load(root.file("nothing.json"));
        EXPECT_FALSE(config.has("anything"));
        // A missing file is said once, as missing, whatever then goes without it.
        EXPECT_EQ(config.required("webservice.host", "The web service is off"), std::nullopt);
        EXPECT_EQ(config.required("facebook.appId", "Sharing is off"), std::nullopt);
        auto lines = log.lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("no configuration file at " + root.file("nothing.json")), std::string::npos)
            << lines[0];
        EXPECT_FALSE(log.contains("not a JSON object"));
    }

    // A list is valid JSON, yet only an object at the top can hold keys, so it is refused with a
    // message of its own.
    ASSERT_TRUE(core::FileSystem::writeAtomically(root.file("broken.json"), "[1, 2]"));
    core::LogCapture log;
    config.load(root.file("broken.json"));
    EXPECT_FALSE(config.has("anything"));
    EXPECT_TRUE(log.contains("not a JSON object"));
}

// Only a regular file, or a link to one, of at most the limit is read; anything else is named
// with why once, when it is loaded, and the keys then go missing without a word each.
TEST(Config, OnlyARegularFileUpToTheLimitIsRead) {
    TempDataRoot root;
    const std::string atLimit = root.file("at-limit.json");
    const std::string json = R"({"k": "v"})";
    // The 10 bytes of JSON are padded with spaces to exactly the limit: 1048576 - 10 = 1048566 of
    // them. Whitespace after the object keeps the JSON valid.
    ASSERT_TRUE(core::FileSystem::writeAtomically(
        atLimit, json + std::string(Config::kMaxFileBytes - json.size(), ' ')));
    std::filesystem::create_symlink("at-limit.json", root.file("link.json"));
    for (const char* name : {"at-limit.json", "link.json"}) {
        SCOPED_TRACE(name);
        Config config;
        core::LogCapture log;
        config.load(root.file(name));
        EXPECT_EQ(config.string("k"), "v");
        EXPECT_TRUE(log.lines().empty());
    }

    const std::string fifo = root.file("fifo.json");
    // Nothing ever writes to this pipe, so a plain blocking open for reading would hang the test
    // here instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string zero = root.file("zero.json");
    // The link leads to a device that never ends. What counts is the type of the target, while the
    // message names the link's own path.
    std::filesystem::create_symlink("/dev/zero", zero);
    const std::string folder = root.file("folder.json");
    std::filesystem::create_directory(folder);
    const std::string sparse = root.file("sparse.json");
    ASSERT_TRUE(core::FileSystem::writeAtomically(sparse, json));
    // Stretches the file to 64 * 2^30 = 68719476736 bytes without writing them, so the size alone
    // has to be enough for the refusal. The off_t cast keeps the shift from overflowing an int.
    ASSERT_EQ(::truncate(sparse.c_str(), off_t(64) << 30), 0);
    const std::string pastLimit = root.file("past-limit.json");
    // Ten bytes over: the JSON comes on top of a full limit of spaces, 1048586 bytes in all, which
    // tries the size check close to its edge.
    ASSERT_TRUE(core::FileSystem::writeAtomically(pastLimit, json + std::string(Config::kMaxFileBytes, ' ')));
    const std::string unreadable = root.file("unreadable.json");
    ASSERT_TRUE(core::FileSystem::writeAtomically(unreadable, json, 0000));
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {fifo, "it is not a regular file"},
        {zero, "it is not a regular file"},
        {folder, "it is a directory"},
        {sparse, "it is too large (68719476736 bytes, at most 1048576)"},
        {pastLimit, "it is too large (" + std::to_string(Config::kMaxFileBytes + json.size()) +
                        " bytes, at most 1048576)"},
        {unreadable, "it cannot be read (Permission denied)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // Root reads a file whatever its mode.
        if (c.path == unreadable && ::geteuid() == 0) continue;
        Config config;
        core::LogCapture log;
        config.load(c.path);
        EXPECT_FALSE(config.has("k"));
        EXPECT_EQ(config.required("k", "The k service is off"), std::nullopt);
        EXPECT_EQ(config.requiredOneOf({"webservice.baseURL", "webservice.host"}, "The web service is off"),
                  std::nullopt);
        const std::vector<std::string> lines = log.lines();
        ASSERT_EQ(lines.size(), 1u) << (lines.empty() ? "" : lines.back());
        EXPECT_NE(lines[0].find("ignoring " + c.path + ": " + c.reason +
                                "; the services that need a configuration are off"),
                  std::string::npos)
            << lines[0];
    }
}

TEST(Config, InjectedValuesAndRequiredKeys) {
    Config config;
    config.setValues({{"socialKey", "k"}, {"empty", ""}});
    config.setValue("port", 8080);
    EXPECT_EQ(config.integer("port"), 8080);
    core::LogCapture log;
    EXPECT_EQ(config.required("socialKey", "Social sharing"), "k");
    EXPECT_EQ(config.required("rewardsKey", "Rewards are off"), std::nullopt);
    EXPECT_EQ(config.required("rewardsKey", "Rewards are off"), std::nullopt);
    EXPECT_EQ(config.required("empty", "Empty is off"), std::nullopt);
    // Three failing lookups leave two lines, as the second one for "rewardsKey" is silent.
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u); // once per key
    EXPECT_NE(lines[0].find("Rewards are off: no \"rewardsKey\""), std::string::npos) << lines[0];
}

TEST(Config, AValueOfAnotherTypeIsNamedWithTheTypeExpectedOncePerKey) {
    Config config;
    config.setValues({{"webservice", core::Dictionary{{"baseURL", 42}}},
                      {"loginInBrowser", "yes"},
                      {"timeout", core::Array{1}}});
    core::LogCapture log;
    EXPECT_FALSE(config.requiredOneOf({"webservice.baseURL", "webservice.host"}, "The web service is off"));
    EXPECT_FALSE(config.required("webservice.baseURL", "The web service is off"));
    EXPECT_FALSE(config.boolean("loginInBrowser"));
    EXPECT_EQ(config.integer("timeout", 7), 7);
    EXPECT_EQ(config.string("missing", "fallback"), "fallback");
    // Five lookups give three lines. The second asks for "webservice.baseURL" again, which was
    // already told, and "missing" is merely absent, which a plain lookup with a fallback does not
    // report. The order here is that of the lookups, as the loop below compares by position.
    const std::vector<std::string> expected = {
        "The web service is off: \"webservice.baseURL\" in the configuration is a number, expected a text",
        "\"loginInBrowser\" in the configuration is a text, expected true or false; it is not used",
        "\"timeout\" in the configuration is a list, expected a number; it is not used"};
    auto lines = log.lines();
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NE(lines[i].find(expected[i]), std::string::npos) << lines[i];
}

TEST(Config, BrokenJsonIsToldWithItsLineAndColumnAndNoneOfItsText) {
    TempDataRoot root;
    const std::string path = root.file("config.json");
    // The fault is on the third line: two spaces, the quoted x, a colon and a space fill columns 1
    // to 7, so "tru" starts at column 8.
    ASSERT_TRUE(core::FileSystem::writeAtomically(path, "{\n  \"secret\": \"hush\",\n  \"x\": tru\n}"));
    Config config;
    core::LogCapture log;
    config.load(path);
    EXPECT_FALSE(config.has("secret"));
    EXPECT_TRUE(log.contains("ignoring " + path + ": it is not valid JSON (line 3, column 8: "))
        << log.lines()[0];
    EXPECT_FALSE(log.contains("hush"));
    EXPECT_FALSE(log.contains("tru\n"));
}

TEST(Config, EitherOfTwoKeysAndBothNamedWhenNeitherIsThere) {
    Config config;
    config.setValues({{"webservice", core::Dictionary{{"host", "example.org"}}}});
    auto found = config.requiredOneOf({"webservice.baseURL", "webservice.host"}, "The web service is off");
    ASSERT_TRUE(found);
    EXPECT_EQ(found->key, "webservice.host");
    EXPECT_EQ(found->value, "example.org");
    // The order of the list decides, not which key was set first: the base URL now wins over the
    // host found above.
    config.setValue("webservice.baseURL", "https://example.org/api");
    EXPECT_EQ(config.requiredOneOf({"webservice.baseURL", "webservice.host"}, "off")->key,
              "webservice.baseURL");

    // Setting the values replaces the whole set instead of merging into it, so both keys are gone
    // for the lookup below.
    config.setValues({});
    core::LogCapture log;
    EXPECT_FALSE(config.requiredOneOf({"webservice.baseURL", "webservice.host"}, "The web service is off"));
    EXPECT_TRUE(log.contains("The web service is off: no \"webservice.baseURL\" or \"webservice.host\""));
}

TEST(Config, DefaultPathFromTheEnvironment) {
    const char* saved = std::getenv("RIZARE_CONFIG");
    // A copy is needed because the pointer from getenv may no longer hold the old text once setenv
    // has run; afterwards it only tells whether the variable existed.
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
    // No else branch is needed, as the variable was already unset above.
    if (saved) ::setenv("RIZARE_CONFIG", keep.c_str(), 1);
}

} // namespace
