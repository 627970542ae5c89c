/*
 * Checks which phrase keys the voice front end posts for its calls and what the random messages
 * return. The fixture listens at the default notification center and collects the texts in
 * phrases, in the order they are posted, so a test calls the static functions and then compares
 * that list. Enabled state and language are shared by the whole process, which is why the fixture
 * sets them around each test.
 */
#include "app/voice/RizareVoiceFeedback.h"

#include "core/NotificationCenter.h"
#include "frameworks/module-framework/VoiceFeedbackNotifications.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Records the phrases the front end hands on.
class RizareVoiceFeedbackTest : public ::testing::Test {
protected:
    // The same two calls stand in TearDown, so a test may leave speech off or an odd language
    // behind without affecting tests elsewhere.
    void SetUp() override {
        RizareVoiceFeedback::setEnabled(true);
        RizareVoiceFeedback::setLanguage(0);
        _observation = core::NotificationCenter::defaultCenter().addObserver(
            kNotifyVoiceFeedbackTextWithObject, nullptr, [this](const core::Notification& n) {
                // Runs for every phrase received: the sender has to be the class object, since the
                // calls are static and have no instance to name.
                EXPECT_EQ(n.object, RizareVoiceFeedback::classObject());
                // A payload that is no string enters the list as a marker and so fails the
                // comparison instead of going unnoticed.
                phrases.push_back(n.userObject().stringOr("<not a text>"));
            });
    }
    void TearDown() override {
        RizareVoiceFeedback::setEnabled(true);
        RizareVoiceFeedback::setLanguage(0);
    }

    std::vector<std::string> phrases;

private:
    // Declared after phrases and therefore destroyed before it, as the callback writes into that
    // list.
    core::Observation _observation;
};

TEST_F(RizareVoiceFeedbackTest, PhrasesOfTheWorkoutEvents) {
    RizareVoiceFeedback::sayNumber(10);
    RizareVoiceFeedback::sayRizaresToGo(1);
    RizareVoiceFeedback::sayRizaresToGo(0);
    RizareVoiceFeedback::sayRizaresToGo(5);
    RizareVoiceFeedback::sayRizaresToBeatYourRecord(12);
    RizareVoiceFeedback::sayRizaresToBeatYourRecord(1);
    RizareVoiceFeedback::sayCongratsYouveSetANewRecord();
    RizareVoiceFeedback::sayRestNow();
    RizareVoiceFeedback::sayGetReady();
    RizareVoiceFeedback::sayGo();
    RizareVoiceFeedback::say("anything as it stands");
    // Zero takes the same word as one, and 5 and 12 take the other. The text given to say passes
    // through unchanged.
    EXPECT_EQ(phrases, (std::vector<std::string>{"#10", "1 vorAr toGo0", "0 vorAr toGo0", "5 sitUps toGo0",
                                                 "12 sitUps toBeatRecord", "1 vorAr toBeatRecord", "record",
                                                 "rest", "getReady", "go", "anything as it stands"}));
}

TEST_F(RizareVoiceFeedbackTest, ToGoWordOrderFollowsTheLanguage) {
    struct Case {
        int language;
        const char* expected;
    };
    // Languages 1 and 2 put their own "to go" key in front of the number. The others, including
    // the unknown 9, put toGo0 behind it.
    const Case cases[] = {{0, "1 vorAr toGo0"}, {1, "toGo1 1 vorAr"}, {2, "toGo1 1 vorAr"},
                          {3, "1 vorAr toGo0"}, {4, "1 vorAr toGo0"}, {9, "1 vorAr toGo0"}};
    for (const auto& c : cases) {
        RizareVoiceFeedback::setLanguage(c.language);
        RizareVoiceFeedback::sayRizaresToGo(1);
        RizareVoiceFeedback::sayRizaresToBeatYourRecord(12); // the same in every language
    }
    // Two phrases per case in the order of the calls, twelve in all, so a phrase too many or too
    // few also fails.
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        expected.push_back(c.expected);
        expected.push_back("12 sitUps toBeatRecord");
    }
    EXPECT_EQ(phrases, expected);
}

TEST_F(RizareVoiceFeedbackTest, RandomMessagesSpeakTheirKeyAndReturnTheirText) {
    const std::set<std::string> motivations{"We get your body in shape!",
                                            "Tough times don\u2019t last. Tough people do.",
                                            "That which does not kill me makes me stronger",
                                            "The greatest oak was once a little nut who held its ground",
                                            "Quitters never win and winners never quit",
                                            "Pain is temporary, pride is forever."};
    std::set<std::string> keys;
    // The draws are random, so the count must be high enough for a missing key to be very
    // unlikely. Even with 16 keys picked evenly, one given key stays out of 200 draws with a
    // chance of (15/16)^200, about 2.5 in a million.
    for (int i = 0; i < 200; ++i) {
        std::string text = RizareVoiceFeedback::sayRandomMotivation();
        EXPECT_TRUE(motivations.count(text)) << text;
        // The list is cleared after each call, so this means exactly one phrase per call. It also
        // has to hold before back() is used.
        ASSERT_EQ(phrases.size(), 1u);
        // rfind with position 0 can match at the start alone, so it tests for the prefix.
        EXPECT_EQ(phrases.back().rfind("motivation", 0), 0u);
        keys.insert(phrases.back());
        phrases.clear();
        std::string push = RizareVoiceFeedback::sayRandomPushMessage();
        ASSERT_EQ(phrases.size(), 1u);
        EXPECT_EQ(phrases.back().rfind("push", 0), 0u);
        EXPECT_FALSE(push.empty());
        keys.insert(phrases.back());
        phrases.clear();
    }
    EXPECT_EQ(keys.size(), 16u); // every key of both tables comes up
}

TEST_F(RizareVoiceFeedbackTest, DisabledPostsNothingButStillAnswersTheText) {
    RizareVoiceFeedback::setEnabled(false);
    RizareVoiceFeedback::sayNumber(3);
    RizareVoiceFeedback::sayGo();
    std::string text = RizareVoiceFeedback::sayRandomMotivation();
    std::string push = RizareVoiceFeedback::sayRandomPushMessage();
    EXPECT_TRUE(phrases.empty());
    EXPECT_FALSE(text.empty());
    EXPECT_FALSE(push.empty());
    // After switching on again "go" stands alone in the list: phrases from the disabled time are
    // dropped, not held back for later.
    RizareVoiceFeedback::setEnabled(true);
    RizareVoiceFeedback::sayGo();
    EXPECT_EQ(phrases, std::vector<std::string>{"go"});
}

} // namespace
