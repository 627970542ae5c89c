/*
 * Checks how the settings object fills itself from registered defaults, the locale and stored
 * values, and when its changes reach the disk. Creating the object already writes the store and
 * posts a notification; after that, setters change memory only until saveToUserDefaults() is
 * called. The tests therefore look at three places: the live object, the raw defaults file and a
 * second object created after a simulated restart. The password takes a separate path into the
 * secret store.
 */
#include "app/settings/RizareSettings.h"

#include "core/FileSystem.h"
#include "core/Json.h"
#include "core/Locale.h"
#include "core/NotificationCenter.h"
#include "core/SecretStore.h"
#include "core/UserDefaults.h"
#include "platform/core/TempDataRoot.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace {

// Each test is a fresh install in a data root of its own, German locale, German first.
class RizareSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        core::Locale::setCurrentIdentifier("de_DE");
        core::Locale::setPreferredLanguages(std::vector<std::string>{"de", "en"});
        // Registered before a test creates its settings, so the notification posted during
        // creation is counted too.
        observation = core::NotificationCenter::defaultCenter().addObserver(
            RizareSettingsDidChangeNotification, nullptr, [this](const core::Notification& n) {
                ++notifications;
                lastSender = n.object;
                EXPECT_TRUE(n.userInfo.empty());
                // Posted after the store was written: the file already holds the values.
                storedWhenNotified = storedFile();
            });
    }
    void TearDown() override {
        core::Locale::setCurrentIdentifier(std::nullopt);
        core::Locale::setPreferredLanguages(std::nullopt);
    }

    // What the user-defaults file holds (not what the registered defaults answer).
    core::Dictionary storedFile() const {
        // A missing file, text that doesn't parse and a top level that is no dictionary all give
        // an empty dictionary, so callers can count keys without further checks.
        auto text = core::FileSystem::readFile(core::UserDefaults::standard().path());
        auto parsed = text ? core::Json::parse(*text) : std::nullopt;
        return parsed && parsed->asDictionary() ? *parsed->asDictionary() : core::Dictionary();
    }
    // A new start of the application on the same data.
    void restart() { core::Folders::setDataRoot(root.path()); }

    TempDataRoot root;
    core::Observation observation;
    int notifications = 0;
    const void* lastSender = nullptr;
    core::Dictionary storedWhenNotified;
};

TEST_F(RizareSettingsTest, AFreshInstallStoresEveryFlagAndNumberAtOnce) {
    auto settings = RizareSettings::create();
    EXPECT_EQ(notifications, 1);
    EXPECT_EQ(lastSender, settings.get());

    // These have no value on a fresh install, so no key may be written for them. The other names
    // must have a key even where the value is false or 0.
    const std::set<std::string> objects = {"trainingReminderTime", "twitterUsername", "twitterPassword",
                                           "lastSuccessfulOperatorCheck", "pairedWahooSensors"};
    core::Dictionary stored = storedFile();
    // A property added to or removed from the settings changes this count, and a new one without
    // an initial value also belongs in the set above.
    EXPECT_EQ(RizareSettings::propertyNames().size(), 99u);
    for (const std::string& name : RizareSettings::propertyNames()) {
        EXPECT_EQ(stored.count(name), objects.count(name) ? 0u : 1u) << name;
        // The file as seen from inside the notification must have the same keys as the file after
        // creation, so an observer may read the store directly.
        EXPECT_EQ(storedWhenNotified.count(name), stored.count(name)) << name;
    }
    EXPECT_EQ(stored["version"], core::Value(1));

    // Registered defaults where the table has them, else the initial value.
    EXPECT_EQ(settings->vfbVoiceId(), 1);
    EXPECT_EQ(stored["vfbVoiceId"], core::Value(1));
    EXPECT_TRUE(settings->isMetric());
    EXPECT_TRUE(settings->isCelsius());
    EXPECT_TRUE(settings->vfbEnabled());
    EXPECT_TRUE(settings->showRateDialog());
    EXPECT_TRUE(settings->enableCrossPromoScreen());
    EXPECT_FALSE(settings->enableSessionM());
    EXPECT_FALSE(settings->enableTrainingReminder());
    EXPECT_EQ(settings->lastSportType(), 1234);
    EXPECT_EQ(settings->vfbTimeBetweenFeedback(), -1);
    EXPECT_EQ(settings->countdownDuration(), 15);
    EXPECT_EQ(settings->lastShownWhatsNewPopup(), "0");
    EXPECT_EQ(settings->features(), core::Dictionary());
    EXPECT_EQ(settings->pairedWahooSensors(), std::nullopt);
    EXPECT_EQ(settings->lastUserId(), 0);
    // Zero is written out as a value and not treated as absent.
    EXPECT_EQ(stored["lastUserId"], core::Value(0));
    EXPECT_FLOAT_EQ(settings->maxGpsPositionAge(), 0.0f);
    EXPECT_TRUE(settings->shouldUploadAllLocalWorkoutSessionsFromV10ToServerAgain());
}

TEST_F(RizareSettingsTest, DefaultVoiceByTheWholeFirstPreferredLanguage) {
    const struct {
        const char* language;
        int voice;
    } cases[] = {{"de", 1}, {"es", 100}, {"it", 200}, {"fr", 300}, {"en", 0}, {"pt", 0}, {"de-AT", 0}};
    for (const auto& c : cases) {
        // A data root per case makes it a fresh install. In a shared one the voice stored by the
        // first case would win over the later languages.
        TempDataRoot install;
        core::Locale::setPreferredLanguages(std::vector<std::string>{c.language, "en"});
        EXPECT_EQ(RizareSettings::create()->vfbVoiceId(), c.voice) << c.language;
    }
}

TEST_F(RizareSettingsTest, AGermanEnvironmentGivesTheGermanVoice) {
    // LANG=de_DE makes the language entry "de", as the phone's settings would.
    core::Locale::setPreferredLanguages(std::nullopt);
    const char* names[] = {"LC_ALL", "LANG", "LANGUAGE", "LC_MESSAGES"};
    const char* saved[] = {std::getenv(names[0]), std::getenv(names[1]), std::getenv(names[2]),
                           std::getenv(names[3])};
    // Copies are needed because changing the environment may invalidate the pointers from getenv.
    // Afterwards the pointers serve only to tell an unset variable from an empty one.
    const std::string values[] = {saved[0] ? saved[0] : "", saved[1] ? saved[1] : "",
                                  saved[2] ? saved[2] : "", saved[3] ? saved[3] : ""};
    // The other variables could override LANG, so they are removed to let it alone decide.
    unsetenv("LC_ALL");
    unsetenv("LANGUAGE");
    unsetenv("LC_MESSAGES");
    setenv("LANG", "de_DE.UTF-8", 1);
    // EXPECT lets the test go on to restore the environment even when the voice is wrong.
    EXPECT_EQ(RizareSettings::create()->vfbVoiceId(), 1);
    for (int i = 0; i < 4; ++i) {
        if (saved[i]) {
            setenv(names[i], values[i].c_str(), 1);
        } else {
            // A variable that was unset is unset again, since an empty value is not the same
            // thing.
            unsetenv(names[i]);
        }
    }
}

TEST_F(RizareSettingsTest, StoredValuesRuleOverLaterLocaleChanges) {
    // The object is dropped at once; creating it is enough to store the German values.
    RizareSettings::create();
    core::Locale::setCurrentIdentifier("en_US");
    // On a fresh install "fr" would give voice 300, so the 1 expected below can only come from the
    // store.
    core::Locale::setPreferredLanguages(std::vector<std::string>{"fr"});
    restart();
    auto settings = RizareSettings::create();
    EXPECT_TRUE(settings->isMetric());
    EXPECT_TRUE(settings->isCelsius());
    EXPECT_EQ(settings->vfbVoiceId(), 1);
}

TEST_F(RizareSettingsTest, ChangesLastOnlyWhenSavedAndEverySavePostsOnce) {
    auto settings = RizareSettings::create();
    // Drops the notification from the creation, so that the count below starts here.
    notifications = 0;
    settings->setVfbEnabled(false);
    settings->setEnableTrainingReminder(true);
    settings->setTrainingReminderTime(core::Date(1'400'000'000));
    // Beyond the signed 64-bit range, and a double would round it to 2^64, so the value survives
    // only if it is stored as an unsigned integer.
    settings->setPowerSongId(0xFFFF'FFFF'FFFF'FFF0ull);
    settings->setMaxGpsPositionAge(2.5f);
    settings->setTwitterUsername("anna");
    settings->setFeatures(core::Dictionary{{"beta", true}});
    restart();
    // A second object reads the file and still finds the old value, while the first one keeps its
    // unsaved changes.
    EXPECT_TRUE(RizareSettings::create()->vfbEnabled()) << "not saved yet";

    restart();
    settings->saveToUserDefaults();
    // One from creating the second object above and one from this save. The seven changed
    // properties don't post separately.
    EXPECT_EQ(notifications, 2);
    EXPECT_FALSE(storedWhenNotified["vfbEnabled"].boolOr(true));
    restart();
    auto again = RizareSettings::create();
    EXPECT_FALSE(again->vfbEnabled());
    EXPECT_TRUE(again->enableTrainingReminder());
    EXPECT_EQ(again->trainingReminderTime(), core::Date(1'400'000'000));
    EXPECT_EQ(again->powerSongId(), 0xFFFF'FFFF'FFFF'FFF0ull);
    EXPECT_FLOAT_EQ(again->maxGpsPositionAge(), 2.5f);
    EXPECT_EQ(again->twitterUsername(), "anna");
    EXPECT_EQ(again->features(), (core::Dictionary{{"beta", true}}));
}

TEST_F(RizareSettingsTest, ClearingAValueRemovesItsKey) {
    auto settings = RizareSettings::create();
    settings->setTrainingReminderTime(core::Date(1'400'000'000));
    settings->saveToUserDefaults();
    // Makes sure that the key was there, as its absence below would otherwise prove nothing.
    ASSERT_TRUE(storedFile().count("trainingReminderTime"));
    settings->setTrainingReminderTime(std::nullopt);
    settings->saveToUserDefaults();
    // Saving an empty optional has to delete the key. If it were merely skipped, the old time
    // would return at the next start.
    EXPECT_FALSE(storedFile().count("trainingReminderTime"));
    restart();
    EXPECT_EQ(RizareSettings::create()->trainingReminderTime(), std::nullopt);
}

TEST_F(RizareSettingsTest, ThePasswordGoesToTheSecretStoreOnly) {
    auto settings = RizareSettings::create();
    settings->setTwitterPassword("s3cret");
    settings->saveToUserDefaults();
    EXPECT_FALSE(storedFile().count("twitterPassword"));
    // The raw text is searched as well, because looking up one key wouldn't notice the password
    // under another name.
    auto defaultsText = core::FileSystem::readFile(core::UserDefaults::standard().path()).value_or("");
    EXPECT_EQ(defaultsText.find("s3cret"), std::string::npos);
    EXPECT_EQ(core::SecretStore::shared().get(RizareSettings::kTwitterPasswordSecretKey), "s3cret");
    restart();
    EXPECT_EQ(RizareSettings::create()->twitterPassword(), "s3cret");

    // This is the object from before the restart. Saving it without a password must also remove
    // the entry in the secret store, or the next start would bring it back.
    settings->setTwitterPassword(std::nullopt);
    settings->saveToUserDefaults();
    EXPECT_EQ(core::SecretStore::shared().get(RizareSettings::kTwitterPasswordSecretKey), std::nullopt);
}

TEST_F(RizareSettingsTest, VersionCheckAsksForTheReUploadOnlyOnAFreshStore) {
    auto first = RizareSettings::create();
    EXPECT_TRUE(first->shouldUploadAllLocalWorkoutSessionsFromV10ToServerAgain());
    EXPECT_EQ(core::UserDefaults::standard().integerForKey("version"), 1);

    // A later start finds version 1 and leaves the flag as stored.
    core::UserDefaults::standard().setBoolForKey(false,
                                                 "shouldUploadAllLocalWorkoutSessionsFromV10ToServerAgain");
    restart();
    EXPECT_FALSE(RizareSettings::create()->shouldUploadAllLocalWorkoutSessionsFromV10ToServerAgain());

    // A store whose version reads 0 asks again.
    core::UserDefaults::standard().setIntegerForKey(0, "version");
    restart();
    EXPECT_TRUE(RizareSettings::create()->shouldUploadAllLocalWorkoutSessionsFromV10ToServerAgain());
}

TEST_F(RizareSettingsTest, StoredValuesOfTheWrongKindAreIgnored) {
    // The bad values are stored before the settings are created, so that the first load meets
    // them.
    auto& defaults = core::UserDefaults::standard();
    defaults.setObjectForKey("yes", "vfbEnabled");
    // 2^40 is a number but doesn't fit into 32 bits, and it counts as unusable just like text
    // would.
    defaults.setObjectForKey(core::Value(int64_t(1) << 40), "countdownDuration");
    defaults.setObjectForKey(12, "twitterUsername");
    defaults.setObjectForKey("soon", "trainingReminderTime");
    auto settings = RizareSettings::create();
    // The stored value hides the registered default; read as absent, it leaves the initial value.
    EXPECT_FALSE(settings->vfbEnabled());
    // A fresh install gives 15 here. The unusable entry still hides that default, so the result is
    // 0.
    EXPECT_EQ(settings->countdownDuration(), 0);
    EXPECT_EQ(settings->twitterUsername(), std::nullopt);
    EXPECT_EQ(settings->trainingReminderTime(), std::nullopt);
}

TEST_F(RizareSettingsTest, TheModulesReachTheBagThroughTheFrameworksInterface) {
    auto settings = RizareSettings::create();
    // Both pointers share one object, so a value set through the interface must show in the
    // settings at once, without a save or a notification.
    std::shared_ptr<ZVFrameworkSettings> framework = settings;
    EXPECT_TRUE(framework->vfbPauseMusic());
    framework->setVfbVoiceId(200);
    framework->setIsInternetReachable(true);
    framework->setUsePowerSavingMode(true);
    EXPECT_EQ(settings->vfbVoiceId(), 200);
    EXPECT_TRUE(settings->isInternetReachable());
    EXPECT_TRUE(settings->usePowerSavingMode());
    EXPECT_EQ(framework->isCelsius(), settings->isCelsius());
}

} // namespace
