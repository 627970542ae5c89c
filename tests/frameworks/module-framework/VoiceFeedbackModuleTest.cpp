/*
 * Drives the voice feedback module through say() and posted notifications, and checks which clips
 * reached the device's recording sink. A posted phrase passes through the notification center into
 * the module's operation queue, where its clips play one after another on a manual clock. The
 * fixture collects the music and missing-file notifications posted along the way, and
 * finishSpeaking() turns the main run loop until the queue is empty. Clock, audio session, clip
 * list and module singletons are shared by the whole process, so the fixture resets them around
 * each test.
 */
#include "VoiceTestSupport.h"
#include "support/Wait.h"

#include "core/Bundle.h"
#include "core/Clock.h"
#include "core/NotificationCenter.h"
#include "core/OperationQueue.h"
#include "core/RunLoop.h"
#include "device/AudioOutput.h"
#include "device/AudioSession.h"
#include "frameworks/module-framework/VoiceFeedbackModule.h"
#include "frameworks/module-framework/VoiceManager.h"
#include "frameworks/module-framework/ZVAudioSessionModule.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

using namespace voicetest;

namespace {

// Joins the commands into one line that a test can compare, with <pause> standing in for a pause
// command's text. An empty list gives an empty string.
std::string voiceClips(const AudioCommandList& commands) {
    std::string out;
    for (const auto& c : commands) {
        if (!out.empty()) out += ", ";
        out += c->type() == AudioCommandTypePause ? "<pause>" : c->audioText();
    }
    return out;
}

// What a notification carried, recorded from whatever thread posted it.
struct Posted {
    std::string name;
    // Empty when the notification carried no text.
    std::string userObject;
};

// Starts the framework with the two voice modules on a manual clock, as the application
// does, and records the sounds through the device's recording sink.
class VoiceFeedbackModuleTest : public ::testing::Test {
protected:
    // The singletons are dropped before the framework is initialized, so the modules it sets up
    // belong to this test and not to the one before. The manual clock goes in first, so that no
    // module starts on the real one.
    void SetUp() override {
        previousClock = core::sharedClock();
        core::setClock(std::make_shared<core::ManualClock>());
        device::AudioSession::shared().resetForTesting();
        device::AudioOutput::clearPlayedClips();
        ZVAudioSessionModule::resetSharedInstance();
        VoiceFeedbackModule::resetSharedInstance();
        auto framework = ZVFramework::sharedZVFramework();
        framework->initializeFrameworkWithDelegateSettingsStorageForModuleClasses(
            nullptr, settings, framework->storage(),
            {ZVAudioSessionModule::moduleClass(), VoiceFeedbackModule::moduleClass()});
        module = VoiceFeedbackModule::sharedVoiceFeedbackModule();
        for (const char* name :
             {kNotifyDisableMusic, kNotifyEnableMusic, kNotifyVoiceFeedbackFileNotFoundForText}) {
            // The callback captures this, so TearDown clears the observations while the fixture
            // still exists.
            observations.push_back(core::NotificationCenter::defaultCenter().addObserver(
                name, nullptr, [this](const core::Notification& n) {
                    // postedOf() takes the same mutex, so a post from another thread cannot change
                    // the list while a test reads it.
                    std::lock_guard lock(mutex);
                    posted.push_back({n.name, n.userObject().stringOr("")});
                }));
        }
    }
    void TearDown() override {
        // Must come first: phrases still queued need the module, the observers and the manual
        // clock, and would otherwise run on into the next test.
        finishSpeaking();
        observations.clear();
        module.reset();
        VoiceFeedbackModule::resetSharedInstance();
        ZVAudioSessionModule::resetSharedInstance();
        device::AudioSession::shared().resetForTesting();
        auto framework = ZVFramework::sharedZVFramework();
        // The shared framework outlives the fixture, so it must let go of this test's settings.
        framework->setSettings(nullptr);
        core::setClock(previousClock);
    }

    // Lets every queued phrase play to its end: the clips end on the manual clock, which
    // moves on only once the worker that starts the next clip is done.
    void finishSpeaking() {
        auto queue = module ? module->sayOperationQueue() : nullptr;
        if (!queue) return;
        // The limit counts seconds on the manual clock. A phrase that never ends fails the test
        // here instead of hanging it.
        EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return queue->operationCount() == 0; }, 600))
            << "phrases still playing after ten minutes of clock time";
    }
    // Posts a phrase without a priority. While the queue is locked it is held back just like one
    // of priority 0.
    void speak(const std::string& phrase) {
        core::NotificationCenter::defaultCenter().post(kNotifyVoiceFeedbackTextWithObject, nullptr,
                                                       {{core::kUserObjectKey, core::Value(phrase)}});
    }
    // Text and priority travel under keys of their own, not as the user object. Priorities 1 and
    // -1 pass the lock, 0 does not.
    void speakWithPriority(const std::string& phrase, int priority) {
        core::NotificationCenter::defaultCenter().post(
            kNotifyVoiceFeedbackTextWithObjectAndPriority, nullptr,
            {{"vfbText", core::Value(phrase)}, {"priority", priority}});
    }
    // The played files as "<voice>/<word>" or the package file name.
    std::vector<std::string> played() {
        std::vector<std::string> out;
        for (const auto& clip : device::AudioOutput::playedClips()) {
            std::filesystem::path p(clip.path);
            std::string parent = p.parent_path().filename().string();
            // A parent folder of three characters ending in 1 is taken for a voice, so
            // ".../en1/5.mp3" becomes "en1/5". Other clips keep their file name, as "pause.mp3"
            // does; a voice folder such as de2 would also lose its prefix here.
            out.push_back(parent.size() == 3 && parent.back() == '1' ? parent + "/" + p.stem().string()
                                                                     : p.filename().string());
        }
        return out;
    }
    // Returns copies made under the lock, so callers can look through them without holding it.
    std::vector<Posted> postedOf(const std::string& name) {
        std::lock_guard lock(mutex);
        std::vector<Posted> out;
        for (const auto& p : posted)
            if (p.name == name) out.push_back(p);
        return out;
    }
    // Changing the setting is not enough: the manager keeps its voice until the notification makes
    // it read the settings and the table again.
    void useVoice(int voiceId) {
        settings->setVfbVoiceId(voiceId);
        core::NotificationCenter::defaultCenter().post(kNotifyVoiceSettingsChanged);
    }

    std::shared_ptr<core::Clock> previousClock;
    // Built with the fixture, before SetUp runs, so framework->storage() already leads to the fake
    // voices when the modules start.
    ScopedVoiceStore scoped;
    std::shared_ptr<FakeSettings> settings = std::make_shared<FakeSettings>();
    std::shared_ptr<VoiceFeedbackModule> module;
    std::vector<core::Observation> observations;
    std::mutex mutex;
    std::vector<Posted> posted;
};

// A leading # leaves off the closing pause, so "#5" gives only 5. Extra spaces and tabs vanish,
// and a negative number is dropped, so "-5 sitUps" leaves sitUps. The word for one follows the
// gender of the word after it: voice 1 says "ein, kilometer" but "eine, minute", and keeps the
// plain 1 before vorAr.
TEST_F(VoiceFeedbackModuleTest, PhrasesBecomeCommands) {
    struct Case {
        int voiceId;
        const char* phrase;
        const char* expected;
    };
    // Numbers are pieced together from clips: 1000000 becomes "1, thousand, thousand" and 512 in
    // voice 100 becomes "500, 12", while 1000 in voice 200 is the single clip mille. A zero
    // fraction is not spoken, so 0.0 is just 0, but 0.5 is "0, point, 5".
    const Case cases[] = {
        {0, "#5", "5"},
        {0, "5 sitUps toGo0", "5, sitUps, toGo0, <pause>"},
        {0, "5   sitUps  toGo0", "5, sitUps, toGo0, <pause>"},
        {0, " \tgo\t ", "go, <pause>"},
        {0, "12 sitUps toBeatRecord", "12, sitUps, toBeatRecord, <pause>"},
        {0, "-5 sitUps", "sitUps, <pause>"},
        {0, "0.0 go", "0, go, <pause>"},
        {0, "0.5", "0, point, 5, <pause>"},
        {0, "#1000000", "1, thousand, thousand"},
        {1, "1 kilometer", "ein, kilometer, <pause>"},
        {1, "1 minute", "eine, minute, <pause>"},
        {1, "1 vorAr toGo0", "1, vorAr, toGo0, <pause>"},
        {1, "toGo1 101 sitUps", "toGo1, ein, hundred, 1, sitUps, <pause>"},
        {100, "1 mile", "eine, mile, <pause>"},
        {100, "#512", "500, 12"},
        {300, "1 mile", "ein, mile, <pause>"},
        {300, "21 minutes", "21e, minutes, <pause>"},
        {300, "71 minutes", "71, minutes, <pause>"},
        {200, "#1000", "mille"},
    };
    for (const auto& c : cases) {
        useVoice(c.voiceId);
        EXPECT_EQ(voiceClips(module->say(c.phrase)), c.expected) << c.phrase << " voice " << c.voiceId;
    }
}

// A phrase of nothing but blanks or the # marker gives no commands at all, not even the closing
// pause. Posting an empty one must not announce that the music goes off either.
TEST_F(VoiceFeedbackModuleTest, EmptyPhrasesAreIgnored) {
    for (const char* phrase : {"", "   ", "#", "# \t"})
        EXPECT_TRUE(module->say(phrase).empty()) << phrase;
    speak("");
    finishSpeaking();
    EXPECT_TRUE(postedOf(kNotifyDisableMusic).empty());
    EXPECT_TRUE(played().empty());
}

TEST_F(VoiceFeedbackModuleTest, NoVoicesMeansNoSpeech) {
    scoped.store->setRows({});
    // The id is the same as before; the notification inside useVoice() is what makes the manager
    // read the emptied table.
    useVoice(0);
    EXPECT_EQ(module->voiceManager()->currentVoice(), nullptr);
    EXPECT_TRUE(module->say("5 sitUps toGo0").empty());
    speak("go");
    finishSpeaking();
    EXPECT_TRUE(played().empty());
    EXPECT_TRUE(postedOf(kNotifyDisableMusic).empty());
}

// The setting stops both kinds of post, so even an important phrase of priority 1 stays silent
// while the queue is unlocked.
TEST_F(VoiceFeedbackModuleTest, DisabledSpeechQueuesAndPostsNothing) {
    settings->setVfbEnabled(false);
    speak("go");
    speakWithPriority("rest", 1);
    finishSpeaking();
    EXPECT_TRUE(postedOf(kNotifyDisableMusic).empty());
    EXPECT_TRUE(played().empty());
}

TEST_F(VoiceFeedbackModuleTest, PhrasesPlayOneAtATimeInOrder) {
    // A volume other than the usual 1.0 shows that the word clips take theirs from the music
    // player.
    device::MusicPlayer::setVolume(0.5f);
    speak("5 sitUps toGo0");
    speak("#3");
    speak("go");
    finishSpeaking();
    // Put back before the checks, because the music player is shared with the tests that follow.
    device::MusicPlayer::setVolume(1.0f);
    EXPECT_EQ(played(), (std::vector<std::string>{"en1/5", "en1/sitUps", "en1/toGo0", "pause.mp3", "en1/3",
                                                  "en1/go", "pause.mp3"}));
    auto clipsPlayed = device::AudioOutput::playedClips();
    for (size_t i = 1; i < clipsPlayed.size(); ++i) {
        // The small allowance absorbs rounding when start and duration are added.
        EXPECT_GE(clipsPlayed[i].start, clipsPlayed[i - 1].start + clipsPlayed[i - 1].duration - 1e-9)
            << "clip " << i << " overlaps the one before";
    }
    for (size_t i = 0; i < clipsPlayed.size(); ++i) {
        // played() has one entry for each recorded clip in the same order, so i names the same
        // clip in both lists. The pause clip is left out of the volume check.
        if (played()[i] != "pause.mp3") {
            EXPECT_FLOAT_EQ(clipsPlayed[i].volume, 0.5f);
        }
    }
    // Each phrase announced itself and its end; the session is released afterwards.
    EXPECT_EQ(postedOf(kNotifyDisableMusic).size(), 3u);
    EXPECT_EQ(postedOf(kNotifyEnableMusic).size(), 3u);
    auto audio = ZVAudioSessionModule::sharedZVAudioSessionModule();
    EXPECT_EQ(audio->activeCount(), 0);
    EXPECT_EQ(audio->disableCounter(), 0);
    EXPECT_FALSE(device::AudioSession::shared().isActive());
}

// The word without a clip is announced with its own text and dropped. The words on either side of
// it and the closing pause still play.
TEST_F(VoiceFeedbackModuleTest, MissingClipIsReportedOnceAndSkipped) {
    speak("5 noSuchWord go");
    finishSpeaking();
    auto missing = postedOf(kNotifyVoiceFeedbackFileNotFoundForText);
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_EQ(missing[0].userObject, "noSuchWord");
    EXPECT_EQ(played(), (std::vector<std::string>{"en1/5", "en1/go", "pause.mp3"}));
}

// While locked, phrases of priority 0 gather in vfbQueueDuringLock() and the others go straight to
// the operation queue. Unlocking speaks the gathered ones in the order they came, so posting 1, 2,
// 3, 4 plays 3, 4 and then 1, 2.
TEST_F(VoiceFeedbackModuleTest, LockHoldsBackOrdinaryPhrasesAndFlushesThemInOrder) {
    auto& center = core::NotificationCenter::defaultCenter();
    center.post(kNotifyLockVoiceFeedbackQueueForHighPriorityTexts);
    center.post(kNotifyLockVoiceFeedbackQueueForHighPriorityTexts); // locking again changes nothing
    EXPECT_EQ(module->currentVFBPriority(), 1);
    speak("#1");
    speakWithPriority("#2", 0);
    speakWithPriority("#3", 1);  // important: spoken at once
    speakWithPriority("#4", -1); // counts as very high
    // The list exists only while the lock is held, and the next line dereferences it, so the test
    // has to stop here if it is absent.
    ASSERT_TRUE(module->vfbQueueDuringLock());
    EXPECT_EQ(*module->vfbQueueDuringLock(), (std::vector<std::string>{"#1", "#2"}));
    finishSpeaking();
    EXPECT_EQ(played(), (std::vector<std::string>{"en1/3", "en1/4"}));

    settings->setVfbEnabled(false); // held phrases are spoken anyway
    center.post(kNotifyUnlockVoiceFeedbackQueueForHighPriorityTexts);
    EXPECT_EQ(module->currentVFBPriority(), 0);
    EXPECT_FALSE(module->vfbQueueDuringLock());
    finishSpeaking();
    EXPECT_EQ(played(), (std::vector<std::string>{"en1/3", "en1/4", "en1/1", "en1/2"}));
    // Two phrases were spoken during the lock and two after it, which makes four.
    EXPECT_EQ(postedOf(kNotifyEnableMusic).size(), 4u); // each held phrase was its own operation

    center.post(kNotifyUnlockVoiceFeedbackQueueForHighPriorityTexts); // unlocking while off speaks nothing
    finishSpeaking();
    EXPECT_EQ(played().size(), 4u);
}

TEST_F(VoiceFeedbackModuleTest, CustomCheeringPlaysTheFileRegardlessOfSettingAndLock) {
    settings->setVfbEnabled(false);
    core::NotificationCenter::defaultCenter().post(kNotifyLockVoiceFeedbackQueueForHighPriorityTexts);
    // A real file from the package, so that the sound can be opened.
    auto beep = core::Bundle::main()->pathForResource("beep", "mp3");
    ASSERT_TRUE(beep);
    core::NotificationCenter::defaultCenter().post(kNotifyVoiceFeedbackCustomCheering, nullptr,
                                                   {{core::kUserObjectKey, core::Value(*beep)}});
    finishSpeaking();
    EXPECT_EQ(played(), std::vector<std::string>{"beep.mp3"});
    EXPECT_EQ(postedOf(kNotifyDisableMusic).size(), 1u);

    // A sound that cannot be opened is skipped; the phrase still ends and lets go.
    core::NotificationCenter::defaultCenter().post(
        kNotifyVoiceFeedbackCustomCheering, nullptr,
        {{core::kUserObjectKey, core::Value("/no/such/sound.mp3")}});
    finishSpeaking();
    EXPECT_EQ(played().size(), 1u);
    // One for the beep and one for the sound that could not be opened.
    EXPECT_EQ(postedOf(kNotifyEnableMusic).size(), 2u);
    EXPECT_EQ(ZVAudioSessionModule::sharedZVAudioSessionModule()->activeCount(), 0);
    EXPECT_TRUE(postedOf(kNotifyVoiceFeedbackFileNotFoundForText).empty()); // custom sounds are not checked
}

TEST_F(VoiceFeedbackModuleTest, ThePhraseKeepsItsVoiceWhenTheListIsReloaded) {
    speak("go");
    // The voice changes right after the phrase was queued: the phrase was resolved already.
    useVoice(1);
    speak("go");
    finishSpeaking();
    EXPECT_EQ(played(), (std::vector<std::string>{"en1/go", "pause.mp3", "de1/go", "pause.mp3"}));
}

// An interrupted clip starts again from its beginning, so 5 appears twice among the played files.
// The queue then carries on with sitUps and the pause as if nothing had happened.
TEST_F(VoiceFeedbackModuleTest, InterruptedClipIsRestartedAndThePhraseGoesOn) {
    speak("5 sitUps");
    // Wait (without moving the clock) until the first clip plays.
    ASSERT_TRUE(testsupport::waitWithoutTurning([] { return !device::AudioOutput::playedClips().empty(); },
                                                "the first clip to play"));
    device::AudioSession::shared().beginInterruption();
    core::RunLoop::main().runFor(10); // a long call: nothing ends meanwhile
    EXPECT_EQ(played(), std::vector<std::string>{"en1/5"});
    // Changed while the clip is silent, to show that the restart reads the volume again and does
    // not reuse the old one.
    device::MusicPlayer::setVolume(0.25f);
    device::AudioSession::shared().endInterruption();
    finishSpeaking();
    device::MusicPlayer::setVolume(1.0f);
    EXPECT_EQ(played(), (std::vector<std::string>{"en1/5", "en1/5", "en1/sitUps", "pause.mp3"}));
    // Index 1 is the restarted clip; index 0 is the one that was cut off.
    EXPECT_FLOAT_EQ(device::AudioOutput::playedClips()[1].volume, 0.25f);
}

} // namespace
