/*
 * Checks typed storage of preferences in a JSON file, the registered defaults beneath the stored
 * values, and the handling of wrong types and broken files. Most tests write through one
 * UserDefaults and read through another on the same path, so that the answers come from the file
 * and not from memory. The standard() instance is tested apart, because its file follows the data
 * root and one of its keys is also answered by Locale. Each test has its own TempDataRoot, which
 * must exist before a path is taken from it.
 */
#include "core/UserDefaults.h"
#include "core/FileSystem.h"
#include "core/Json.h"
#include "core/Locale.h"
#include "core/Log.h"

#include "TempDataRoot.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <thread>

namespace {

using core::Array;
using core::Date;
using core::Dictionary;
using core::UserDefaults;
using core::Value;

TEST(UserDefaults, ValuesSurviveAReloadWithTheirTypes) {
    TempDataRoot root;
    std::string path = root.file("prefs.json");
    {
        UserDefaults defaults(path);
        defaults.setBoolForKey(true, "FacebookInviteNag");
        // 2 to the power of 40 does not fit in 32 bits, so a narrowing anywhere between setter,
        // file and getter would show.
        defaults.setIntegerForKey(int64_t{1} << 40, "count");
        defaults.setDoubleForKey(1.5, "ratio");
        defaults.setObjectForKey("abc-123", "user/localId");
        // The quarter second is exact in binary, so the reloaded date can be compared for
        // equality. A loss of the fraction would fail the test.
        defaults.setObjectForKey(Date(1767225600.25), "launchMarker");
        defaults.setObjectForKey(Array{"de", "en"}, "languages");
        defaults.setObjectForKey(Dictionary{{"when", Date(5)}, {"n", 1}}, "nested");
    }
    UserDefaults reloaded(path);
    EXPECT_TRUE(reloaded.boolForKey("FacebookInviteNag"));
    EXPECT_EQ(reloaded.integerForKey("count"), int64_t{1} << 40);
    EXPECT_EQ(reloaded.doubleForKey("ratio"), 1.5);
    EXPECT_EQ(reloaded.stringForKey("user/localId"), "abc-123");
    EXPECT_EQ(reloaded.dateForKey("launchMarker"), Date(1767225600.25));
    EXPECT_EQ(reloaded.stringArrayForKey("languages"), (std::vector<std::string>{"de", "en"}));
    EXPECT_EQ(reloaded.dictionaryForKey("nested"), (Dictionary{{"when", Date(5)}, {"n", 1}}));
}

TEST(UserDefaults, RegisteredDefaultsAnswerButAreNotStored) {
    TempDataRoot root;
    std::string path = root.file("prefs.json");
    UserDefaults defaults(path);
    defaults.registerDefaults({{"vfbPauseMusic", true}, {"volume", 0.8}});
    EXPECT_TRUE(defaults.boolForKey("vfbPauseMusic"));
    EXPECT_EQ(defaults.doubleForKey("volume"), 0.8);

    // A stored false has to win over the registered true; a lookup that took false for absent
    // would fail here.
    defaults.setBoolForKey(false, "vfbPauseMusic");
    EXPECT_FALSE(defaults.boolForKey("vfbPauseMusic"));
    defaults.removeObjectForKey("vfbPauseMusic");
    EXPECT_TRUE(defaults.boolForKey("vfbPauseMusic")); // the registered value shows again
    defaults.setIntegerForKey(3, "other");

    auto onDisk = core::Json::parse(core::FileSystem::readFile(path).value_or(""));
    ASSERT_TRUE(onDisk);
    // "vfbPauseMusic" was removed again and "volume" only ever registered, so a single key is left
    // in the file.
    EXPECT_EQ(*onDisk, Value(Dictionary{{"other", 3}}));
    // A new instance has had nothing registered, so the key is null there.
    EXPECT_TRUE(UserDefaults(path).objectForKey("vfbPauseMusic").isNull());
}

TEST(UserDefaults, SeveralValuesAtOnceWithNullsRemoving) {
    TempDataRoot root;
    std::string path = root.file("prefs.json");
    UserDefaults defaults(path);
    defaults.setIntegerForKey(1, "gone");
    // A null removes the key it names and does nothing for a key that was never there. Of the four
    // entries only "flag" and "when" are stored, hence the size of 2 below.
    defaults.setValuesForKeys({{"gone", nullptr}, {"flag", true}, {"when", Date(7)}, {"absent", nullptr}});
    UserDefaults reloaded(path);
    EXPECT_TRUE(reloaded.objectForKey("gone").isNull());
    EXPECT_TRUE(reloaded.boolForKey("flag"));
    EXPECT_EQ(reloaded.dateForKey("when"), Date(7));
    EXPECT_EQ(core::Json::parse(core::FileSystem::readFile(path).value_or(""))->size(), 2u);
}

TEST(UserDefaults, WrongTypesAndAbsentKeysReadAsNothing) {
    TempDataRoot root;
    UserDefaults defaults(root.file("prefs.json"));
    defaults.setObjectForKey("12", "text");
    defaults.setObjectForKey(Array{"a", 1}, "mixed");
    // Text is not parsed as a number: "12" reads as 0, the same answer as for an absent key.
    EXPECT_EQ(defaults.integerForKey("text"), 0);
    EXPECT_FALSE(defaults.boolForKey("text"));
    EXPECT_EQ(defaults.dateForKey("text"), std::nullopt);
    // One element that is no string makes the whole array unreadable as a string array; the "a" is
    // not returned alone.
    EXPECT_EQ(defaults.stringArrayForKey("mixed"), std::nullopt);
    EXPECT_EQ(defaults.stringForKey("absent"), std::nullopt);
    EXPECT_TRUE(defaults.objectForKey("absent").isNull());
    // Objects cannot be written to a file: refused, nothing changes.
    core::LogCapture log;
    defaults.setObjectForKey(Value(Array{Value::fromObject(std::make_shared<int>(1))}), "text");
    // A refused write keeps the old value instead of removing it.
    EXPECT_EQ(defaults.stringForKey("text"), "12");
    EXPECT_TRUE(log.contains("refusing"));
    // Setting null removes.
    defaults.setObjectForKey(Value(), "text");
    EXPECT_TRUE(defaults.objectForKey("text").isNull());
}

TEST(UserDefaults, AnUnreadableFileStartsEmptyAndIsReplacedSafely) {
    TempDataRoot root;
    std::string path = root.file("prefs.json");
    ASSERT_TRUE(core::FileSystem::writeAtomically(path, "{broken"));
    // Has to be open before the constructor runs, because the warning about the file is expected
    // as soon as the constructor returns.
    core::LogCapture log;
    UserDefaults defaults(path);
    EXPECT_TRUE(log.contains("ignoring unreadable"));
    defaults.setBoolForKey(true, "flag");
    EXPECT_TRUE(defaults.synchronize());
    EXPECT_TRUE(UserDefaults(path).boolForKey("flag"));
    // Counts what lies in the folder after saving; prefs.json should be the only entry.
    size_t entries = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(root.path()))
        ++entries;
    EXPECT_EQ(entries, 1u); // no temporary file left
}

TEST(UserDefaults, StandardFollowsTheDataRootAndAnswersAppleLanguages) {
    // Kept outside the block so that the first path can still be compared once its root is gone.
    std::string firstFile;
    {
        TempDataRoot root;
        UserDefaults& standard = UserDefaults::standard();
        firstFile = standard.path();
        EXPECT_EQ(firstFile, root.file("Library/Preferences/com.zelvor.rizare.json"));
        standard.registerDefaults({{"registered", 1}});
        standard.setObjectForKey("kept", "acceptedTermsOfService");
        EXPECT_TRUE(core::FileSystem::exists(firstFile));

        // Languages set on Locale answer this key. After the override is cleared, a value stored
        // under the same key answers instead.
        core::Locale::setPreferredLanguages(std::vector<std::string>{"de", "en"});
        EXPECT_EQ(standard.stringArrayForKey(core::kAppleLanguagesKey),
                  (std::vector<std::string>{"de", "en"}));
        core::Locale::setPreferredLanguages(std::nullopt);
        standard.setObjectForKey(Array{"fr"}, core::kAppleLanguagesKey);
        EXPECT_EQ(standard.stringArrayForKey(core::kAppleLanguagesKey), (std::vector<std::string>{"fr"}));
    }
    TempDataRoot other;
    // Has to be asked for again after the root has changed; the reference obtained in the first
    // block belongs to the old file.
    UserDefaults& standard = UserDefaults::standard();
    EXPECT_NE(standard.path(), firstFile);
    EXPECT_TRUE(standard.objectForKey("acceptedTermsOfService").isNull());
    // Registered values are not carried over to the new root either.
    EXPECT_TRUE(standard.objectForKey("registered").isNull());
}

TEST(UserDefaults, UsableFromSeveralThreads) {
    TempDataRoot root;
    std::string path = root.file("prefs.json");
    UserDefaults defaults(path);
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // Each thread writes its own key and reads its neighbour's, so reads and writes of the
        // same key overlap.
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < 20; ++i) {
                defaults.setIntegerForKey(i, "key" + std::to_string(t));
                (void)defaults.integerForKey("key" + std::to_string((t + 1) % 4));
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    // Each thread writes 0 to 19 in order, so a save overtaken by an older one could leave a value
    // other than 19 in the file.
    UserDefaults reloaded(path);
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ(reloaded.integerForKey("key" + std::to_string(t)), 19);
}

} // namespace
