// Every phrase a workout can speak, in every built-in voice as the store writes them, finds
// each of its clips in the application package: the fixed phrases, the random messages, and
// the counts, "to go" and "to beat your record" phrases with every number a set can reach.
#include "app/database/DatabaseFixture.h"
#include "app/voice/RizareVoiceFeedback.h"

#include "core/NotificationCenter.h"
#include "frameworks/module-framework/LanguageWordGender.h"
#include "frameworks/module-framework/Voice.h"
#include "frameworks/module-framework/VoiceFeedbackModule.h"
#include "frameworks/module-framework/VoiceFeedbackNotifications.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// Far past every planned target (150) and what one set of sit-ups comes to; every way a number
// is put together (hundreds, a thousand alone and thousands with a multiplier) lies below it.
constexpr int kHighestCount = 2999;

// The phrases the front end hands on for every workout event, in one language.
std::set<std::string> phrasesOfEveryEvent(int language) {
    std::set<std::string> phrases;
    auto observation = core::NotificationCenter::defaultCenter().addObserver(
        kNotifyVoiceFeedbackTextWithObject, nullptr,
        [&](const core::Notification& n) { phrases.insert(n.userObject().stringOr("")); });
    RizareVoiceFeedback::setEnabled(true);
    RizareVoiceFeedback::setLanguage(language);
    RizareVoiceFeedback::sayGetReady();
    RizareVoiceFeedback::sayGo();
    RizareVoiceFeedback::sayRestNow();
    RizareVoiceFeedback::sayCongratsYouveSetANewRecord();
    // The random messages: drawn until every one of the sixteen has come up.
    for (int i = 0; i < 2000 && phrases.size() < 4 + 16; ++i) {
        RizareVoiceFeedback::sayRandomMotivation();
        RizareVoiceFeedback::sayRandomPushMessage();
    }
    for (int n = 0; n <= kHighestCount; ++n) {
        RizareVoiceFeedback::sayNumber(n);
        RizareVoiceFeedback::sayRizaresToGo(n);
        RizareVoiceFeedback::sayRizaresToBeatYourRecord(n);
    }
    RizareVoiceFeedback::setLanguage(0);
    return phrases;
}

class VoiceClipsTest : public ::testing::Test {
protected:
    void SetUp() override {
        owner = std::make_shared<TestStoreOwner>();
        owner->setupInitialDatabaseIfNotExists();
        db = RizareDatabase::create(owner);
        ASSERT_TRUE(db->initializeVoices());
    }

    TempDataRoot root;
    std::shared_ptr<TestStoreOwner> owner;
    std::shared_ptr<RizareDatabase> db;
};

TEST_F(VoiceClipsTest, everyClipOfEveryPhraseIsInThePackageForEveryBuiltInVoice) {
    const auto voices = db->allVoices();
    ASSERT_EQ(voices.size(), 5u);
    const auto genders = LanguageWordGender::tablesByLanguage();
    std::map<int, std::set<std::string>> phrasesByLanguage;
    for (const auto& voice : voices) {
        ASSERT_TRUE(voice->isBuiltIn());
        auto& phrases = phrasesByLanguage[voice->language()];
        if (phrases.empty()) phrases = phrasesOfEveryEvent(voice->language());
        ASSERT_EQ(phrases.size(), 4u + 16u + 3u * (kHighestCount + 1)) << voice->systemName();

        auto table = genders.find(voice->language());
        ASSERT_NE(table, genders.end());
        std::set<std::string> missing;
        std::set<std::string> clips;
        bool pauseFound = true;
        for (const auto& phrase : phrases) {
            auto commands =
                VoiceFeedbackModule::commandsForPhraseInVoice(phrase, *voice, table->second.get());
            ASSERT_FALSE(commands.empty()) << phrase;
            for (const auto& command : commands) {
                if (command->type() == AudioCommandTypePause) {
                    pauseFound = pauseFound && command->soundFilePath() &&
                                 core::FileSystem::exists(*command->soundFilePath());
                    continue;
                }
                ASSERT_EQ(command->type(), AudioCommandTypeClip) << phrase;
                clips.insert(command->audioText());
                if (!command->soundFilePath() || !core::FileSystem::exists(*command->soundFilePath()))
                    missing.insert(command->audioText() + " (in \"" + phrase + "\")");
            }
        }
        EXPECT_TRUE(missing.empty()) << voice->systemName() << " lacks " << ::testing::PrintToString(missing);
        EXPECT_TRUE(pauseFound);
        // The number words of the language are among them (the walk reached them).
        const std::map<std::string, std::vector<std::string>> languageWords = {
            {"en1", {"hundred", "thousand", "toGo0"}},
            {"de1", {"ein", "hundred", "thousand", "toGo1"}},
            {"es1", {"cien", "ciento", "500", "900", "hundred", "thousand", "toGo1"}},
            {"it1", {"mille", "hundred", "thousand", "toGo0"}},
            {"fr1", {"et", "hundred", "thousand", "toGo0"}},
        };
        for (const auto& word : languageWords.at(voice->systemName()))
            EXPECT_TRUE(clips.count(word)) << voice->systemName() << " " << word;
    }
}

} // namespace
