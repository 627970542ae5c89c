/*
 * Drives the audio session module through its settings, its user count and posted notifications,
 * and reads the outcome from the shared device session. Session and module are both process-wide,
 * so the fixture resets them around each test and hands the module its settings before anything
 * sets the session up. The pause-music setting decides between mixing with other audio and ducking
 * it. setActive() and setInActive() count the users, and the music notifications move a separate
 * counter. Being set up, having users and being active are three different states, and the tests
 * check them apart.
 */
#include "VoiceTestSupport.h"

#include "core/NotificationCenter.h"
#include "device/AudioSession.h"
#include "frameworks/module-framework/ZVAudioSessionModule.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace voicetest;

namespace {

class AudioSessionModuleTest : public ::testing::Test {
protected:
    void SetUp() override {
        device::AudioSession::shared().resetForTesting();
        // Drops the module of an earlier test, so that the next line gets one with both counters
        // at zero.
        ZVAudioSessionModule::resetSharedInstance();
        module = ZVAudioSessionModule::sharedZVAudioSessionModule();
        module->setSettings(settings);
    }
    void TearDown() override {
        // The fixture lets go of its own reference first; otherwise the old module would outlive
        // the reset of the shared instance.
        module.reset();
        ZVAudioSessionModule::resetSharedInstance();
        device::AudioSession::shared().resetForTesting();
    }
    device::AudioSession& session() { return device::AudioSession::shared(); }

    std::shared_ptr<FakeSettings> settings = std::make_shared<FakeSettings>();
    std::shared_ptr<ZVAudioSessionModule> module;
};

TEST_F(AudioSessionModuleTest, MixesWithOtherAudioOrLowersIt) {
    // True leads to mixing and false to ducking; the two options are checked as opposites in both
    // halves of the test.
    settings->setVfbPauseMusic(true);
    module->initializeAfterSettingsAndDelegateHaveBeenSet();
    EXPECT_TRUE(module->audioSessionInitialized());
    EXPECT_EQ(session().category(), device::AudioSession::Category::Playback);
    EXPECT_TRUE(session().mixWithOthers());
    EXPECT_FALSE(session().duckOthers());
    EXPECT_FALSE(session().isActive()); // nobody uses it yet

    // Wipes only the device session. The module stays, so the second half shows that
    // setupAudioSession() reads the setting anew and applies it again.
    session().resetForTesting();
    settings->setVfbPauseMusic(false);
    module->setupAudioSession();
    EXPECT_FALSE(session().mixWithOthers());
    EXPECT_TRUE(session().duckOthers());
}

TEST_F(AudioSessionModuleTest, InitializationFailureIsPrintedAndTheModuleGoesOn) {
    // The injected status makes the session's initialization fail; the same number must come back
    // in the printed line.
    session().setInitializeStatusForTesting(-50);
    testing::internal::CaptureStdout();
    module->initializeAfterSettingsAndDelegateHaveBeenSet();
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "ERROR INITIALIZING AUDIO SESSION! -50\n");
    // Mixing is still applied after the failure. The test leaves the setting alone and relies on
    // the default of the fake settings.
    EXPECT_TRUE(session().mixWithOthers());
}

TEST_F(AudioSessionModuleTest, UsersAreCountedAndTheLastOneDeactivates) {
    module->setActive(); // sets the session up first
    EXPECT_TRUE(module->audioSessionInitialized());
    module->setActive();
    EXPECT_EQ(module->activeCount(), 2);
    EXPECT_FALSE(session().isActive()); // becoming a user does not activate by itself

    // A settings change while users are present re-applies the set-up and reactivates.
    settings->setVfbPauseMusic(false);
    // The count is 2 at this point, so the notification both applies the changed setting and
    // activates the session.
    core::NotificationCenter::defaultCenter().post(kNotifySettingsData);
    EXPECT_TRUE(session().isActive());
    EXPECT_TRUE(session().duckOthers());

    // Two users go to one and the session stays active; the next call takes one to zero and
    // deactivates it.
    module->setInActive();
    EXPECT_EQ(module->activeCount(), 1);
    EXPECT_TRUE(session().isActive());
    module->setInActive();
    EXPECT_EQ(module->activeCount(), 0);
    EXPECT_FALSE(session().isActive());
    // One call too many: the count stays at 0 instead of going to -1, which would make the next
    // user count for nothing.
    module->setInActive();
    EXPECT_EQ(module->activeCount(), 0);
    EXPECT_FALSE(session().isActive());
}

TEST_F(AudioSessionModuleTest, MusicCounterNeverGoesBelowZero) {
    auto& center = core::NotificationCenter::defaultCenter();
    // Enabling at zero leaves the counter alone but still sets the session up, although no test
    // code has initialized the module.
    center.post(kNotifyEnableMusic);
    EXPECT_EQ(module->disableCounter(), 0);
    EXPECT_TRUE(module->audioSessionInitialized());
    center.post(kNotifyDisableMusic);
    center.post(kNotifyDisableMusic);
    EXPECT_EQ(module->disableCounter(), 2);
    // Three enables follow two disables: 2 goes to 1, then 0, and the third stays at 0.
    center.post(kNotifyEnableMusic);
    center.post(kNotifyEnableMusic);
    center.post(kNotifyEnableMusic);
    EXPECT_EQ(module->disableCounter(), 0);
}

TEST_F(AudioSessionModuleTest, UsersFromManyThreadsAreNeverLost) {
    // This extra user keeps the count at 1 or more while the threads run, so none of their
    // setInActive() calls is the last one.
    module->setActive(); // the motion detection holds the session meanwhile
    std::vector<std::thread> threads;
    // Four threads with 500 rounds make 2000 matched pairs on each counter. In a thread each
    // enable follows its own disable, so the floor at zero never swallows one, and a lost update
    // would show in the final counts.
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([this] {
            for (int i = 0; i < 500; ++i) {
                module->setActive();
                core::NotificationCenter::defaultCenter().post(kNotifyDisableMusic);
                core::NotificationCenter::defaultCenter().post(kNotifyEnableMusic);
                module->setInActive();
            }
        });
    }
    // All threads are joined before the counts are read, so the expected 1 and 0 are final values.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(module->activeCount(), 1);
    EXPECT_EQ(module->disableCounter(), 0);
    module->setInActive();
    EXPECT_EQ(module->activeCount(), 0);
    EXPECT_FALSE(session().isActive());
}

TEST_F(AudioSessionModuleTest, InterruptionsAreAnnouncedAndMixingReapplied) {
    module->initializeAfterSettingsAndDelegateHaveBeenSet();
    std::vector<std::string> posted;
    auto& center = core::NotificationCenter::defaultCenter();
    // The module is passed as the object to observe, so these observers are tied to its own
    // announcements.
    auto begin = center.addObserver(kNotifyAudioSessionBeginInterruption, module.get(),
                                    [&](const core::Notification& n) { posted.push_back(n.name); });
    auto end = center.addObserver(kNotifyAudioSessionEndInterruption, module.get(),
                                  [&](const core::Notification& n) { posted.push_back(n.name); });
    session().beginInterruption();
    session().resetForTesting(); // forget the mixing, keep the module as delegate below
    // The reset also cleared the session's delegate, and without one the next interruptions would
    // not reach the module.
    session().setDelegate(module);
    settings->setVfbPauseMusic(true);
    session().beginInterruption();
    session().endInterruption();
    EXPECT_EQ(posted, (std::vector<std::string>{kNotifyAudioSessionBeginInterruption,
                                                kNotifyAudioSessionBeginInterruption,
                                                kNotifyAudioSessionEndInterruption}));
    // The reset wiped the mixing, so finding it set again shows that the module reapplied it while
    // handling the interruption.
    EXPECT_TRUE(session().mixWithOthers());
    EXPECT_FALSE(session().isActive()); // the end does not reactivate
}

} // namespace
