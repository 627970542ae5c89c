// The application's rating prompt: set up at launch with its texts and rules, counted after a
// workout while the server switch allows it.
#include "AppDelegateFixture.h"

#include "app/settings/RizareSettings.h"
#include "common/FitnessApps.h"
#include "sdk/RewardsService.h"

#include "core/Config.h"
#include "core/Locale.h"
#include "device/Application.h"
#include "frameworks/widgets/Styling/UI.h"
#include "support/CutTexts.h"
#include "support/PictureFolder.h"
#include "ui/AlertView.h"
#include "ui/AutomationDriver.h"
#include "ui/Button.h"
#include "ui/Image.h"

namespace {

// Drives the application's rating prompt by triggering the event that follows a workout and
// reading the alert it leaves on screen. SetUp puts the configuration in place before launching,
// then turns the server switch on and empties the rewards log. Tests then alternate workoutDone(),
// which triggers one event and returns the prompt's title, with answer(), which presses a button
// by its title. A prompt has to be answered before the next event, because workoutDone() reads
// whatever alert is visible. Derived fixtures vary the configuration or the language around the
// same steps.
class RatingPromptAppDelegateTest : public AppDelegateTest {
protected:
    void SetUp() override {
        AppDelegateTest::SetUp();
        answeredRatingPrompt = false;
        // configuration() is virtual and SetUp runs on the finished object, so a derived fixture's
        // values are in place before launch().
        core::Config::shared().setValues(configuration());
        launch();
        settings()->setShowRateDialog(true);
        sdk::RewardsService::shared().reset();
    }
    void TearDown() override {
        sdk::RewardsService::shared().reset();
        AppDelegateTest::TearDown();
    }
    // The web portal gives the rating address.
    virtual core::Dictionary configuration() const {
        return {{FitnessApps::kWebPortalBaseUrlKey, "https://portal.example"}};
    }
    static std::shared_ptr<RizareSettings> settings() {
        return FrameworkManager::sharedFrameworkManager()->settings();
    }
    // Counts one workout's rating event; the title of the prompt it showed (empty: none).
    std::string workoutDone() {
        delegate->triggerAppRating();
        runFor(0.5);
        auto alert = ui::AlertView::visibleAlert();
        // An empty title stands for no alert, so callers can compare with "" and need no null
        // check.
        return alert ? alert->title() : std::string();
    }
    // ASSERT_TRUE and FAIL end only this helper, not the test that called it; the failure is
    // recorded and the test runs on.
    void answer(const std::string& button) {
        auto alert = ui::AlertView::visibleAlert();
        ASSERT_TRUE(alert);
        for (int i = 0; i < alert->numberOfButtons(); ++i)
            if (alert->buttonTitleAtIndex(i) == button) {
                alert->dismissWithClickedButtonIndex(i, false);
                runFor(0.5);
                return;
            }
        FAIL() << "no button " << button;
    }
};

// Events are numbered from 1 across the whole test. The prompt comes at 1, then five events after
// each decline: 6, 11 and 16.
TEST_F(RatingPromptAppDelegateTest, theFirstWorkoutAsksEveryFifthAfterADeclineNeverAfterARating) {
    ASSERT_EQ(workoutDone(), "Rate Rizare");
    auto alert = ui::AlertView::visibleAlert();
    EXPECT_EQ(alert->message(), "If you enjoy using Zelvor Rizare, please rate us 5 stars in the App Store.");
    ASSERT_EQ(alert->numberOfButtons(), 2);
    EXPECT_EQ(alert->buttonTitleAtIndex(alert->cancelButtonIndex()), "No, Thanks");
    answer("No, Thanks");

    std::vector<int> askedAt;
    for (int event = 2; event <= 11; ++event)
        if (!workoutDone().empty()) {
            askedAt.push_back(event);
            answer("No, Thanks");
        }
    // Declined at 1, so 2 to 5 are silent and 6 asks; declined at 6, so 7 to 10 are silent and 11
    // asks.
    EXPECT_EQ(askedAt, (std::vector<int>{6, 11}));
    EXPECT_TRUE(device::Application::shared().openedURLs().empty());

    // The server switch off: nothing is counted.
    settings()->setShowRateDialog(false);
    // These five calls get no event number, since the count stands still while the switch is off.
    for (int event = 0; event < 5; ++event)
        EXPECT_EQ(workoutDone(), "");
    settings()->setShowRateDialog(true);
    // The last decline was at 11, so 12 to 15 stay silent and the call after the loop is event 16,
    // which asks again.
    for (int event = 12; event < 16; ++event)
        EXPECT_EQ(workoutDone(), "");
    ASSERT_EQ(workoutDone(), "Rate Rizare");
    answer("Rate 5 Stars!");
    // No address had been opened after the declines, so the single entry comes from this answer.
    EXPECT_EQ(device::Application::shared().openedURLs(), std::vector<std::string>{FitnessApps::rateUrl()});
    EXPECT_EQ(sdk::RewardsService::shared().loggedActions(), std::vector<std::string>{"review_app"});
    // After declines the prompt would have been due at 21 and 26; both lie inside this range and
    // must stay silent.
    for (int event = 17; event < 30; ++event)
        EXPECT_EQ(workoutDone(), "");
}

TEST_F(RatingPromptAppDelegateTest, aNewVersionStartsCountingAgain) {
    ASSERT_EQ(workoutDone(), "Rate Rizare");
    answer("Rate 5 Stars!");
    // A rating silences the prompt for the current version, which shows that the change of version
    // below is what brings it back.
    EXPECT_EQ(workoutDone(), "");
    auto info = delegate->appirater()->bundleInfoDictionary();
    // Only the version string changes; the rest of the bundle's entries go back as they were read.
    info["CFBundleShortVersionString"] = core::Value("2.0");
    delegate->appirater()->setBundleInfoDictionary(info);
    EXPECT_EQ(workoutDone(), "Rate Rizare");
    answer("No, Thanks");
    // The new version's first event asked and was declined, so its second is silent, as in a fresh
    // count.
    EXPECT_EQ(workoutDone(), "");
}

// Launches with an empty configuration, so there is no web portal from which to take a rating
// address.
class RatingPromptWithoutPortalTest : public RatingPromptAppDelegateTest {
protected:
    core::Dictionary configuration() const override { return {}; }
};

TEST_F(RatingPromptWithoutPortalTest, rateFiveStarsWithoutARatingAddressSaysSo) {
    ASSERT_EQ(workoutDone(), "Rate Rizare");
    answer("Rate 5 Stars!");
    // The prompt has been dismissed by answer(), so the alert found here is the one that its
    // button led to.
    auto told = ui::AlertView::visibleAlert();
    ASSERT_TRUE(told);
    EXPECT_EQ(told->message(), "Rating is not configured on this device.");
    EXPECT_EQ(told->numberOfButtons(), 1);
    EXPECT_TRUE(device::Application::shared().openedURLs().empty());
}

// The prompt in each language, as it comes after a workout: every button title whole, the two
// side by side where both fit, one above the other where they do not; the picture of each is
// drawn for a person to look at.
class RatingPromptLanguageTest : public RatingPromptAppDelegateTest,
                                 public ::testing::WithParamInterface<const char*> {
protected:
    // The language has to be chosen before the base SetUp, because that launches the application
    // and the prompt's texts are set up at launch.
    void SetUp() override {
        core::Locale::setPreferredLanguages(std::vector<std::string>{GetParam()});
        UI::setupDefaultUIFont();
        RatingPromptAppDelegateTest::SetUp();
    }
    // The language, font and image cache are shared by the whole process, so they are put back
    // once the application is down, or the next test would inherit them.
    void TearDown() override {
        RatingPromptAppDelegateTest::TearDown();
        core::Locale::setPreferredLanguages(std::nullopt);
        UI::setupDefaultUIFont();
        ui::Image::clearCache();
    }
};

TEST_P(RatingPromptLanguageTest, everyButtonTitleIsShownWhole) {
    ASSERT_FALSE(workoutDone().empty());
    auto alert = ui::AlertView::visibleAlert();
    ASSERT_EQ(alert->numberOfButtons(), 2);
    const std::string language = GetParam();
    if (language != "en") {
        // A missing translation would show up here as the English title.
        EXPECT_NE(alert->buttonTitleAtIndex(1), "Rate 5 Stars!") << "in the language chosen";
    }
    runFor(0.5);
    ui::AutomationDriver driver(delegate->window());
    EXPECT_TRUE(driver.screenshot(
        (testsupport::pictureFolder("ui/rating") / ("prompt-" + language + ".png")).string()));
    auto box = alert->buttonAtIndex(0)->superview();
    ASSERT_TRUE(box);
    // An empty list means that no text inside the box holding the buttons is cut off.
    EXPECT_EQ(testsupport::cutTexts(*box), std::vector<std::string>{});
    const ui::Rect cancel = alert->buttonAtIndex(alert->cancelButtonIndex())->frame();
    const ui::Rect rate = alert->buttonAtIndex(1)->frame();
    EXPECT_FALSE(cancel.intersects(rate));
    // German's "Rate 5 Stars!" needs the whole width; English fits beside "No, Thanks".
    if (language == "de") {
        // y grows downwards, so the greater y puts the cancel button below the rating button.
        EXPECT_GT(cancel.y(), rate.y());
    }
    if (language == "en") {
        EXPECT_EQ(cancel.y(), rate.y());
    }
    // Closes the prompt so that it is not still open when TearDown runs.
    answer(alert->buttonTitleAtIndex(alert->cancelButtonIndex()));
}

// The language code becomes the end of the test's name, such as everyButtonTitleIsShownWhole/de.
INSTANTIATE_TEST_SUITE_P(Languages, RatingPromptLanguageTest, ::testing::Values("en", "de", "es", "it", "fr"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
