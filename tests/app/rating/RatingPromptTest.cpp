// The rating prompt's counting across versions and its alert's answers.
#include "app/rating/ZVAppirater.h"
#include "app/rating/ZVRateViewPresenter.h"
#include "platform/core/TempDataRoot.h"
#include "support/ManualClockFixture.h"

#include "core/UserDefaults.h"
#include "device/Application.h"
#include "ui/AlertView.h"
#include "ui/View.h"

#include <gtest/gtest.h>

namespace {

// The arguments of one call of the prompt's condition block. The block's lambda fills this by
// position, so the fields must stay in the order of its parameters: a swap among the three
// neighbouring flags would still compile and make the tests check the wrong answer.
struct Asked {
    std::optional<core::Date> first, versionFirst, lastReminder;
    bool cancel = false, later = false, rated = false;
    int32_t count = 0;
};

// Writes what it is told into a list shared with other listeners, so that one list shows both who
// was told and in which order. The list belongs to the test and must be set before the presenter
// is shown, since the callback uses the pointer unchecked.
struct Listener : ZVRateViewPresenterDelegate {
    std::vector<std::pair<std::string, int32_t>>* heard = nullptr;
    std::string name;
    void rateViewPresenterDidDismissWithButton(ZVRateViewPresenter&, int32_t button) override {
        heard->push_back({name, button});
    }
};

// Drives one prompt with the identifier "rate-app" under a clock that the tests move themselves.
// An event goes into the prompt, the prompt calls the condition block, the block records its
// arguments in asked and returns answer, and with true the presenter's alert comes up for
// answerShownPrompt to close.
class RatingPromptTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        ui::View::setAnimationsEnabled(false);
        // The application object is shared by the whole process and remembers the opened
        // addresses. It is reset here and again in TearDown, because a test compares the complete
        // list of addresses.
        device::Application::shared().resetForTesting();
        // With a title for the remind-later button the alert has three buttons: 0 cancels, 1 asks
        // for later, 2 rates. The indexes given to answerShownPrompt rest on this.
        presenter =
            ZVRateViewPresenter::initWithTitleMessageCancelButtonTitleRemindLaterButtonTitleRateButtonTitle(
                "Rate", "Please", "No, Thanks", std::string("Later"), "Rate 5 Stars!");
        // The identifier ends the names of the defaults that belong to this prompt, which is why
        // the tests read keys such as "kZVAppiraterNumberOfEventsrate-app".
        prompt = ZVAppirater::initWithIdentifierRateViewPresenter("rate-app", presenter);
        setVersion("1.0");
        prompt->setConditionCheckBlock([this](std::optional<core::Date> first,
                                              std::optional<core::Date> versionFirst,
                                              std::optional<core::Date> lastReminder, bool cancel, bool later,
                                              bool rated, int32_t count) {
            asked.push_back({first, versionFirst, lastReminder, cancel, later, rated, count});
            // Read at the time of the call, so a test changes the verdict for the next event just
            // by setting the field.
            return answer;
        });
    }
    void TearDown() override {
        // An alert left up by a failed test would be seen by the next one as its own. It is closed
        // first, and the loop then runs so that the work following the dismissal is done while the
        // fixture still exists.
        if (auto alert = ui::AlertView::visibleAlert()) alert->dismissWithClickedButtonIndex(0, false);
        loop().runFor(1);
        device::Application::shared().resetForTesting();
        ManualClockTest::TearDown();
    }
    void setVersion(const std::string& version) {
        prompt->setBundleInfoDictionary({{"CFBundleShortVersionString", core::Value(version)}});
    }
    // The prompt's alert on the screen, answered with the button of that index.
    bool answerShownPrompt(int index) {
        auto alert = ui::AlertView::visibleAlert();
        // Comparing with the presenter's own alert keeps a different one, such as the thank-you,
        // from being answered by mistake. False also means that nothing was on the screen.
        if (!alert || alert != presenter->alertView()) return false;
        alert->dismissWithClickedButtonIndex(index, false);
        // Lets the loop deliver the answer before the caller looks at the stored flags.
        loop().runFor(0.5);
        return true;
    }
    static core::UserDefaults& defaults() { return core::UserDefaults::standard(); }
    core::Date now() const { return core::Date::now(); }

    // Declared before the presenter and the prompt, so it is built before them and destroyed after
    // them.
    TempDataRoot dataRoot;
    std::shared_ptr<ZVRateViewPresenter> presenter;
    std::shared_ptr<ZVAppirater> prompt;
    std::vector<Asked> asked;
    bool answer = false;
};

TEST_F(RatingPromptTest, countsEventsAndKeepsTheDatesOfTheFirstEventsPerVersion) {
    const core::Date install = now();
    prompt->eventHappended();
    ASSERT_EQ(asked.size(), 1u);
    // Exact equality works because the clock stands still between taking the date and the event.
    EXPECT_EQ(asked[0].first, install);
    EXPECT_EQ(asked[0].versionFirst, install);
    EXPECT_FALSE(asked[0].lastReminder);
    // The count given to the condition already includes the current event: the first call sees 1,
    // not 0.
    EXPECT_EQ(asked[0].count, 1);
    EXPECT_EQ(defaults().stringForKey("kZVAppiraterVersionNumberKeyrate-app"), "1.0");
    // Nothing shown while the condition says no.
    EXPECT_FALSE(ui::AlertView::visibleAlert());

    clock->advance(3600);
    answer = true;
    prompt->eventHappended();
    EXPECT_EQ(asked.back().count, 2);
    EXPECT_EQ(asked.back().versionFirst, install);
    // Checked before the alert is answered: showing the prompt is enough to store the reminder
    // date.
    EXPECT_EQ(defaults().dateForKey("kZVAppiraterLastReminderrate-app"), now());
    EXPECT_TRUE(answerShownPrompt(2));

    // A new version: the count starts again (the default reset), the answers stay (their
    // resets are off), and the version's first event is now.
    clock->advance(86400);
    setVersion("1.1");
    answer = false;
    prompt->eventHappended();
    EXPECT_EQ(asked.back().count, 1);
    EXPECT_EQ(asked.back().first, install);
    // Now lies 3600 + 86400 = 90000 seconds after the install, so the two dates can be told apart:
    // the very first event keeps its date, while the version's moves.
    EXPECT_EQ(asked.back().versionFirst, now());
    EXPECT_TRUE(asked.back().rated);
    EXPECT_EQ(defaults().stringForKey("kZVAppiraterVersionNumberKeyrate-app"), "1.1");
}

TEST_F(RatingPromptTest, eachResetSwitchClearsItsOwnAnswerOnANewVersion) {
    struct Case {
        bool rate, cancel, later, count;
    };
    const Case cases[] = {{true, false, false, false},
                          {false, true, false, false},
                          {false, false, true, false},
                          {false, false, false, true},
                          {true, true, true, true}};
    for (const Case& c : cases) {
        prompt->_reset();
        setVersion("1.0");
        prompt->eventHappended();
        prompt->eventHappended();
        // The answers are written straight into the defaults under the prompt's own keys. The
        // condition still says no, so there is no alert to click.
        for (const char* answered : {ZVAppirater::kUserClickedRate, ZVAppirater::kUserClickedCancel,
                                     ZVAppirater::kUserClickedRemindMeLater})
            defaults().setBoolForKey(true, prompt->key(answered));
        // The same prompt serves all the cases, so all four switches are set each time and none
        // carries over from the case before.
        prompt->setResetRateOnUpdate(c.rate);
        prompt->setResetCancelOnUpdate(c.cancel);
        prompt->setResetRemindMeLaterOnUpdate(c.later);
        prompt->setResetEventCountOnUpdate(c.count);
        setVersion("2.0");
        prompt->eventHappended();
        EXPECT_EQ(asked.back().rated, !c.rate);
        EXPECT_EQ(asked.back().cancel, !c.cancel);
        EXPECT_EQ(asked.back().later, !c.later);
        // Two events under 1.0 and one under 2.0 make 3 when the count goes on, and 1 when the new
        // version starts it again.
        EXPECT_EQ(asked.back().count, c.count ? 1 : 3);
    }
}

TEST_F(RatingPromptTest, withoutAVersionOrACondition) {
    // No version: no change of version is ever seen, the count goes on.
    prompt->setBundleInfoDictionary({});
    prompt->eventHappended();
    prompt->eventHappended();
    EXPECT_EQ(asked.back().count, 2);
    // No condition: counted, never shown.
    prompt->setConditionCheckBlock(nullptr);
    prompt->eventHappended();
    // Read from the defaults because without a condition block nothing is added to asked any more.
    EXPECT_EQ(defaults().integerForKey("kZVAppiraterNumberOfEventsrate-app"), 3);
    EXPECT_FALSE(ui::AlertView::visibleAlert());
    EXPECT_FALSE(defaults().dateForKey("kZVAppiraterLastReminderrate-app"));
}

TEST_F(RatingPromptTest, answersAreStoredAndARatingOpensTheRateAddress) {
    prompt->setRateURLString(std::string("https://portal.example/apps/rate/iphone/situps"));
    answer = true;

    prompt->eventHappended();
    ASSERT_TRUE(answerShownPrompt(1));
    EXPECT_TRUE(defaults().boolForKey("kZVAppiraterUserClickedRemindMeLaterrate-app"));
    // The prompt comes up again although "later" was just stored, and once more below after a
    // cancel. Stored answers are only handed to the condition, and it is the condition that has to
    // hold the prompt back.
    prompt->eventHappended();
    ASSERT_TRUE(answerShownPrompt(0));
    EXPECT_TRUE(defaults().boolForKey("kZVAppiraterUserClickedCancelrate-app"));
    EXPECT_TRUE(device::Application::shared().openedURLs().empty());

    prompt->eventHappended();
    // Taken before the answer, since answerShownPrompt runs the loop after the click.
    const core::Date ratedAt = now();
    ASSERT_TRUE(answerShownPrompt(2));
    EXPECT_TRUE(defaults().boolForKey("kZVAppiraterUserClickedRaterate-app"));
    // Rating sets a second flag and a date without the identifier in their names. They are not
    // tied to one prompt, which fits the static thank-you call below, and they survive this
    // prompt's _reset.
    EXPECT_TRUE(defaults().boolForKey("kZVAppiraterUserClickedRate"));
    EXPECT_EQ(defaults().dateForKey("kZVAppiraterDateUserClickedRateKey"), ratedAt);
    EXPECT_EQ(device::Application::shared().openedURLs(),
              std::vector<std::string>{"https://portal.example/apps/rate/iphone/situps"});

    // Thanked once, only within the time-out.
    clock->advance(30);
    // About 30 seconds have passed since the rating: too many for a limit of 10, within one of 60.
    // The refused call does not use up the thanks, as the next one still shows them.
    ZVAppirater::presentThankYouForRatingViewIfUserReturnedToAppAfterTimeoutInSeconds(10);
    EXPECT_FALSE(ui::AlertView::visibleAlert());
    ZVAppirater::presentThankYouForRatingViewIfUserReturnedToAppAfterTimeoutInSeconds(60);
    auto thanks = ui::AlertView::visibleAlert();
    ASSERT_TRUE(thanks);
    EXPECT_EQ(thanks->title(), "Thank You");
    thanks->dismissWithClickedButtonIndex(0, false);
    loop().runFor(0.5);
    ZVAppirater::presentThankYouForRatingViewIfUserReturnedToAppAfterTimeoutInSeconds(60);
    EXPECT_FALSE(ui::AlertView::visibleAlert());

    // Forgetting the prompt removes its own keys only.
    prompt->_reset();
    EXPECT_FALSE(defaults().boolForKey("kZVAppiraterUserClickedRaterate-app"));
    EXPECT_FALSE(defaults().dateForKey("kZVAppiraterFirstEventDaterate-app"));
    EXPECT_TRUE(defaults().boolForKey("kZVAppiraterUserClickedRate"));
}

TEST_F(RatingPromptTest, thePresenterTellsEveryListenerInOrderWithTheButtonsCode) {
    EXPECT_EQ(presenter->remindLaterButtonIndex(), 1);
    EXPECT_EQ(presenter->rateButtonIndex(), 2);
    auto plain =
        ZVRateViewPresenter::initWithTitleMessageCancelButtonTitleRemindLaterButtonTitleRateButtonTitle(
            "Rate", "Please", "No", std::nullopt, "Yes");
    // Without a remind-later title there is no such button, and the rate button moves up from
    // index 2 to 1.
    EXPECT_EQ(plain->remindLaterButtonIndex(), ZVRateViewPresenter::kNotFound);
    EXPECT_EQ(plain->rateButtonIndex(), 1);
    EXPECT_EQ(plain->alertView()->numberOfButtons(), 2);

    std::vector<std::pair<std::string, int32_t>> heard;
    auto first = std::make_shared<Listener>();
    first->heard = &heard;
    first->name = "first";
    auto second = std::make_shared<Listener>();
    second->heard = &heard;
    second->name = "second";
    plain->addRateViewPresenterDelegate(first);
    // An expired listener is passed over without disturbing those after it. The test holds the
    // live ones itself, as the presenter is given weak pointers.
    plain->addRateViewPresenterDelegate(std::weak_ptr<ZVRateViewPresenterDelegate>());
    plain->addRateViewPresenterDelegate(second);
    // Adding a listener twice is not merged: it is told twice, at both of its places in the order.
    plain->addRateViewPresenterDelegate(first);

    // Pairs of clicked index and reported code. Listeners get a code for the meaning, not the
    // position: the rate button at index 1 is reported as 2. An index beyond the buttons, here 5,
    // counts as a cancel, 0.
    const std::pair<int, int32_t> buttons[] = {{0, 0}, {1, 2}, {5, 0}};
    for (auto [index, code] : buttons) {
        heard.clear();
        plain->presentRateView();
        ASSERT_TRUE(plain->alertView()->isVisible());
        plain->alertView()->dismissWithClickedButtonIndex(index, false);
        loop().runFor(0.5);
        const std::vector<std::pair<std::string, int32_t>> expected{
            {"first", code}, {"second", code}, {"first", code}};
        EXPECT_EQ(heard, expected) << "button " << index;
    }
}

} // namespace
