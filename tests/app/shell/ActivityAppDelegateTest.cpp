// The running application's reactions: a new voice, a saved settings bag with the rewards
// service on, a missing voice clip, and the time of the last resign.
#include "AppDelegateFixture.h"

#include "app/settings/RizareSettings.h"
#include "frameworks/module-framework/Voice.h"
#include "frameworks/module-framework/VoiceFeedbackModule.h"
#include "frameworks/module-framework/VoiceFeedbackNotifications.h"
#include "frameworks/module-framework/VoiceManager.h"
#include "sdk/Analytics.h"
#include "sdk/RewardsService.h"

#include "core/FileSystem.h"
#include "core/Json.h"
#include "core/Locale.h"

#include <sstream>

namespace {

// Each test launches the application, provokes one reaction by posting a notification, saving the
// settings or changing the application's state, and checks what comes of it. The settings bag,
// analytics, rewards service and locale are shared by the whole process, so SetUp clears the two
// services before the launch and TearDown undoes what a test leaves in the service and the locale.
class ActivityAppDelegateTest : public AppDelegateTest {
protected:
    // The base creates the delegate without launching it. The resets have to come before launch(),
    // or they would wipe what the launch itself records or starts.
    void SetUp() override {
        AppDelegateTest::SetUp();
        sdk::Analytics::shared().resetForTesting();
        sdk::RewardsService::shared().reset();
        launch();
    }
    void TearDown() override {
        sdk::RewardsService::shared().reset();
        core::Locale::setCurrentIdentifier(std::nullopt);
        AppDelegateTest::TearDown();
    }
    static std::shared_ptr<RizareSettings> settings() {
        return FrameworkManager::sharedFrameworkManager()->settings();
    }
    // Sees only what is posted while the action runs: the run loop is not turned before the count
    // is returned, so a notification posted later is missed.
    int count(const char* notification, const std::function<void()>& action) {
        int posted = 0;
        auto observation = core::NotificationCenter::defaultCenter().addObserver(
            notification, nullptr, [&](const core::Notification&) { ++posted; });
        action();
        return posted;
    }
};

TEST_F(ActivityAppDelegateTest, anotherVoiceIsStoredAndSaved) {
    auto voices = VoiceFeedbackModule::sharedVoiceFeedbackModule()->voiceManager();
    ASSERT_TRUE(voices);
    auto current = voices->currentVoice();
    ASSERT_TRUE(current);
    std::shared_ptr<Voice> other;
    // Without a break the last voice that differs from the current one wins. With a single voice
    // installed `other` stays null and the test stops at the assertion below.
    for (const auto& voice : voices->voices())
        if (voice->voiceId() != current->voiceId()) other = voice;
    ASSERT_TRUE(other);

    // As the voice picker does: the chosen id in the bag, then the news.
    settings()->setVfbVoiceId(other->voiceId());
    const int saves = count(RizareSettingsDidChangeNotification, [] {
        core::NotificationCenter::defaultCenter().post(kNotifyVoiceSettingsChanged);
    });
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(voices->currentVoice()->voiceId(), other->voiceId());
    EXPECT_EQ(core::UserDefaults::standard().integerForKey("vfbVoiceId"), other->voiceId());
}

// The key and the switch stay the same across both saves and only the locale changes: de_DE gives
// 0 badge updates and a stopped service, en_US gives 1 and a started one.
TEST_F(ActivityAppDelegateTest, savedSettingsStartTheRewardsServiceWhenItIsOnAndOffered) {
    core::Config::shared().setValue("rewards.appKey", "0123456789abcdef0123456789abcdef01234567");
    settings()->setEnableSessionM(true);
    core::Locale::setCurrentIdentifier("de_DE");
    EXPECT_EQ(count(UpdateSessionMBadgeNotification,
                    [] { FrameworkManager::sharedFrameworkManager()->saveSettings(); }),
              0);
    EXPECT_FALSE(sdk::RewardsService::shared().isStarted());

    core::Locale::setCurrentIdentifier("en_US");
    EXPECT_EQ(count(UpdateSessionMBadgeNotification,
                    [] { FrameworkManager::sharedFrameworkManager()->saveSettings(); }),
              1);
    EXPECT_TRUE(sdk::RewardsService::shared().isStarted());
    // The service's news of the user refreshes the badges too.
    EXPECT_EQ(count(UpdateSessionMBadgeNotification,
                    [] { sdk::RewardsService::shared().setUnclaimedAchievementCount(2); }),
              1);
    // TearDown resets the service but not this switch, which lives in the process's settings bag.
    settings()->setEnableSessionM(false);
    FrameworkManager::sharedFrameworkManager()->saveSettings();
}

TEST_F(ActivityAppDelegateTest, aMissingClipIsAnAnalyticsEventNamingTheWord) {
    core::NotificationCenter::defaultCenter().post(kNotifyVoiceFeedbackFileNotFoundForText, nullptr,
                                                   {{core::kUserObjectKey, core::Value("seventeen")}});
    // An unreadable file counts as empty text, so the loop finds nothing and the final expectation
    // fails.
    auto text = core::FileSystem::readFile(sdk::Analytics::filePath()).value_or("");
    std::istringstream lines(text);
    bool found = false;
    for (std::string line; std::getline(lines, line);) {
        // A line that does not parse becomes an empty value, which matches neither name nor word.
        auto record = core::Json::parse(line).value_or(core::Value());
        // Name and word must match in the same record; |= keeps a hit when other records follow
        // it.
        found |= record["name"].stringOr("") == "Debug.VoiceFeedback.FileNotFound" &&
                 record["parameters"]["FileName"].stringOr("") == "seventeen";
    }
    EXPECT_TRUE(found);
}

TEST_F(ActivityAppDelegateTest, theResignIsRememberedUntilTheNextActivation) {
    auto& application = device::Application::shared();
    // Active once launched, as the window makes it.
    application.becomeActive();
    EXPECT_EQ(delegate->enteredBackgroundAt(), 0);
    application.resignActive();
    // The manual clock does not move between the resign and this line, so the two times can be
    // compared as equal.
    EXPECT_DOUBLE_EQ(delegate->enteredBackgroundAt(), core::absoluteTime());
    runFor(5000);
    application.becomeActive();
    // Zero stands for no resign remembered, as before the first one.
    EXPECT_EQ(delegate->enteredBackgroundAt(), 0);
    // The anonymous user has no sync, whatever the absence.
    EXPECT_EQ(delegate->syncSessionsCount(), 0);
}

} // namespace
