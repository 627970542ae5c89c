// The Workout home's share panel: pulling the content down and letting go (limits, thresholds,
// the shadow, the handle), the bounce until it was opened once, the tablet's slider, the level
// values, the mail share through the composer, and pictures on a phone and a tablet in two
// languages.
#include "HomeFixture.h"

#include "core/FileSystem.h"
#include "core/Json.h"
#include "core/Locale.h"
#include "core/UserDefaults.h"
#include "sdk/Analytics.h"
#include "sdk/MailComposeViewController.h"
#include "sdk/MailTransport.h"
#include "sdk/RewardsService.h"
#include "ui/AlertView.h"
#include "ui/Animation.h"
#include "ui/BarButtonItem.h"
#include "ui/ImageView.h"
#include "ui/Layer.h"

#include <numbers>
#include <sstream>

namespace {

// The analytics events of the current data root, by name.
std::vector<std::string> analyticsEvents() {
    std::vector<std::string> names;
    auto text = core::FileSystem::readFile(sdk::Analytics::filePath());
    if (!text) return names;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        auto record = core::Json::parse(line);
        if (record && (*record)["type"].stringOr("") == "event")
            names.push_back((*record)["name"].stringOr(""));
    }
    return names;
}

class SharePanelTest : public HomeTest {
protected:
    void SetUp() override {
        core::UserDefaults::standard().removeObjectForKey(DidOpenSharePanelDefaultsKey);
        HomeTest::SetUp();
        sdk::RewardsService::shared().reset();
        // The first appearance's bounce has run out.
        runFor(2);
    }
    void TearDown() override {
        if (_finger) up();
        sdk::RewardsService::shared().reset();
        core::UserDefaults::standard().removeObjectForKey(DidOpenSharePanelDefaultsKey);
        HomeTest::TearDown();
    }

    // A finger held on the home's content: down at a point of the window, moved, lifted.
    void down(double y) {
        _finger = ui::Point{160, y};
        delegate->window()->sendTouch(ui::TouchPhase::Began, *_finger);
        runFor(0.02);
    }
    void moveBy(double dy) {
        _finger->y += dy;
        delegate->window()->sendTouch(ui::TouchPhase::Moved, *_finger);
        runFor(0.02);
    }
    void up() {
        delegate->window()->sendTouch(ui::TouchPhase::Ended, *_finger);
        _finger.reset();
        runFor(1);
    }
    // A whole pull (in steps, as a finger moves) from a point of the content (the level panel:
    // no control there keeps the touch to itself).
    void pull(double dy, double from = 150) {
        down(from);
        const int steps = 10;
        for (int i = 0; i < steps; ++i)
            moveBy(dy / steps);
        up();
    }

    double contentTop() const { return home->slidingContentView()->frame().y(); }
    double panelHeight() const { return home->sharePanel()->frame().height(); }
    double shadow() const { return home->topShadowImageView()->alpha(); }
    ui::Transform handle() const { return home->grabHandle()->transform(); }

    std::optional<ui::Point> _finger;
};

class SharePanelTabletTest : public SharePanelTest {
protected:
    device::DeviceProfile profile() const override { return device::DeviceProfile::tablet(); }
};

} // namespace

TEST_F(SharePanelTest, dragsAreHeldBetweenTheTopAndThePanelsHeight) {
    const double height = panelHeight();
    ASSERT_GT(height, 100);
    EXPECT_EQ(contentTop(), 0);
    EXPECT_EQ(shadow(), 1);
    EXPECT_DOUBLE_EQ(handle().rotationAngle(), std::numbers::pi);

    down(150);
    moveBy(12); // the pan begins
    const double begun = contentTop();
    EXPECT_GT(begun, 0);
    moveBy(15 - begun);
    EXPECT_DOUBLE_EQ(contentTop(), 15);
    // The shadow fades over the first 30 points.
    EXPECT_DOUBLE_EQ(shadow(), 0.5);
    moveBy(height); // far beyond the panel
    EXPECT_DOUBLE_EQ(contentTop(), height);
    EXPECT_EQ(shadow(), 0);
    moveBy(-3 * height); // far above the top
    EXPECT_EQ(contentTop(), 0);
    EXPECT_EQ(shadow(), 1);
    up();
    EXPECT_FALSE(home->sharePanelIsVisible());
    EXPECT_EQ(contentTop(), 0);
}

TEST_F(SharePanelTest, aPullBeyondThirtyPointsOpensAndTheOpenPanelClosesBelowItsLimit) {
    const double height = panelHeight();
    // 30 points or less: the content slides back.
    pull(30);
    EXPECT_FALSE(home->sharePanelIsVisible());
    EXPECT_EQ(contentTop(), 0);
    EXPECT_FALSE(core::UserDefaults::standard().boolForKey(DidOpenSharePanelDefaultsKey));

    pull(31);
    EXPECT_TRUE(home->sharePanelIsVisible());
    EXPECT_DOUBLE_EQ(contentTop(), height - 34 + 5);
    EXPECT_EQ(shadow(), 0);
    EXPECT_EQ(handle().ty, 5);
    EXPECT_NEAR(handle().rotationAngle(), 0, 1e-9);
    EXPECT_TRUE(core::UserDefaults::standard().boolForKey(DidOpenSharePanelDefaultsKey));

    // Let go exactly at the limit: it stays open.
    pull(height - 64 - contentTop());
    EXPECT_TRUE(home->sharePanelIsVisible());
    EXPECT_DOUBLE_EQ(contentTop(), height - 29);
    // Just above it: closed, the handle turned back.
    pull(height - 64.5 - contentTop());
    EXPECT_FALSE(home->sharePanelIsVisible());
    EXPECT_EQ(contentTop(), 0);
    EXPECT_EQ(shadow(), 1);
    EXPECT_DOUBLE_EQ(handle().rotationAngle(), std::numbers::pi);
}

TEST_F(SharePanelTest, theContentBouncesOnlyUntilThePanelWasOpenedOnce) {
    auto layer = home->slidingContentView()->layer();
    home->bounceSharePanelIfNeverOpened();
    runFor(0.45);
    EXPECT_FALSE(layer->animationForKey("bounceAnimation"));
    runFor(0.1);
    auto bounce = std::dynamic_pointer_cast<ui::KeyframeAnimation>(layer->animationForKey("bounceAnimation"));
    ASSERT_TRUE(bounce);
    EXPECT_DOUBLE_EQ(bounce->duration, 0.8);
    ASSERT_FALSE(bounce->values.empty());
    const double start = layer->position().y;
    EXPECT_DOUBLE_EQ(bounce->values.front().asDouble().value_or(-1), start);
    double lowest = start;
    for (const auto& v : bounce->values)
        lowest = std::max(lowest, v.asDouble().value_or(start));
    // Down by at most 40 points, revealing a strip of the panel.
    EXPECT_GT(lowest, start + 20);
    EXPECT_LE(lowest, start + 40.5);
    runFor(1);
    EXPECT_FALSE(layer->animationForKey("bounceAnimation"));
    EXPECT_EQ(contentTop(), 0);

    pull(60);
    ASSERT_TRUE(home->sharePanelIsVisible());
    home->bounceSharePanelIfNeverOpened();
    runFor(0.6);
    EXPECT_FALSE(layer->animationForKey("bounceAnimation"));
}

TEST_F(SharePanelTest, aShareWhoseServiceIsNotConfiguredSaysSoAndOffersNothing) {
    // Nothing is configured: no mail account, no social network, no microblog account.
    placeUser(2, 3);
    pull(60);
    ASSERT_TRUE(home->sharePanelIsVisible());
    const std::pair<std::shared_ptr<ui::Button>, std::string> shares[] = {
        {home->facebookButton(), "Facebook is not configured on this device."},
        {home->twitterButton(), "Twitter is not configured on this device."},
        {home->emailButton(), "Mail is not configured on this device."}};
    for (const auto& [button, told] : shares) {
        ASSERT_TRUE(driver->tap(button)) << told;
        runFor(1);
        auto alert = ui::AlertView::visibleAlert();
        ASSERT_TRUE(alert) << told;
        EXPECT_EQ(alert->message(), told);
        EXPECT_EQ(alert->numberOfButtons(), 1);
        // No composer, no compose sheet: nothing that could never be sent.
        EXPECT_FALSE(presented()) << told;
        EXPECT_FALSE(button->isSelected());
        alert->dismissWithClickedButtonIndex(0, false);
        runFor(1);
        EXPECT_FALSE(ui::AlertView::visibleAlert()) << "one alert per tap";
    }
}

TEST_F(SharePanelTest, theLevelInformationAndItsShares) {
    // Without a level: no share, not even its events.
    const size_t eventsBefore = analyticsEvents().size();
    for (const auto& button : {home->facebookButton(), home->twitterButton(), home->emailButton()})
        button->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(1);
    EXPECT_EQ(analyticsEvents().size(), eventsBefore);
    EXPECT_TRUE(sdk::RewardsService::shared().loggedActions().empty());
    EXPECT_FALSE(presented());

    placeUser(2, 3);
    auto progress = delegate->currentLevelProgres();
    ASSERT_TRUE(progress);
    EXPECT_EQ(home->shareDoneLabel()->text(), std::to_string(progress->repetitionsCompleted()));
    EXPECT_EQ(home->shareToGoLabel()->text(), std::to_string(progress->repetitionsToGo()));
    EXPECT_FALSE(home->shareCompleteByLabel()->text().empty());
    EXPECT_EQ(home->shareTitleLabel()->text(), "LEVEL INFORMATION");

    // By mail: the composer with the level's mail; without sending, the panel still closes.
    core::Config::shared().setValue(sdk::MailTransport::kSenderConfigKey, "coach@example.com");
    pull(60);
    ASSERT_TRUE(home->sharePanelIsVisible());
    ASSERT_TRUE(driver->tap(home->emailButton()));
    runFor(1);
    auto composer = std::dynamic_pointer_cast<sdk::MailComposeViewController>(presented());
    ASSERT_TRUE(composer);
    EXPECT_EQ(composer->subject(),
              "I use the Zelvor Fitness App Collection: get fit with your iOS or Android device too!");
    EXPECT_NE(composer->messageBody().find("I have completed day 3 of"), std::string::npos);
    EXPECT_EQ(sdk::RewardsService::shared().loggedActions(), std::vector<std::string>{"share_level_info"});
    composer->cancel();
    runFor(0.5);
    EXPECT_FALSE(presented());
    EXPECT_FALSE(home->emailButton()->isSelected());
    EXPECT_FALSE(home->sharePanelIsVisible());
    EXPECT_GT(contentTop(), 0); // closes a second later
    runFor(1.5);
    EXPECT_EQ(contentTop(), 0);

    // Saved as an .eml without a mail server, not sent: the user is told, and the button is
    // not marked. (The closed panel lies under the content: the button's action straight away.)
    home->emailButton()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    runFor(1);
    composer = std::dynamic_pointer_cast<sdk::MailComposeViewController>(presented());
    ASSERT_TRUE(composer);
    composer->send();
    ASSERT_TRUE(
        core::RunLoop::main().runUntil([] { return ui::AlertView::visibleAlert() != nullptr; }, 10.0));
    EXPECT_EQ(ui::AlertView::visibleAlert()->title(), "Mail Not Sent");
    ui::AlertView::visibleAlert()->dismissWithClickedButtonIndex(0, false);
    runFor(1);
    EXPECT_FALSE(presented());
    EXPECT_FALSE(home->emailButton()->isSelected());
    auto events = analyticsEvents();
    EXPECT_EQ(std::count(events.begin(), events.end(), "Share.LevelProgress.Mail.Opened"), 2);
    EXPECT_EQ(std::count(events.begin(), events.end(), "Share.LevelProgress.Mail.Done"), 0);
    bool saved = false;
    for (const auto& entry : std::filesystem::directory_iterator(sdk::MailTransport::outboxDirectory()))
        saved = saved || entry.path().extension() == ".eml";
    EXPECT_TRUE(saved);
}

TEST_F(SharePanelTabletTest, theShareButtonSlidesThePanelOpenAndClosed) {
    auto slider = home->shareSliderIPad();
    auto button = home->shareButtonIPad();
    ASSERT_TRUE(slider && button);
    EXPECT_EQ(slider->frame().x(), 104);
    EXPECT_EQ(button->titleForState(ui::ControlState::Normal), "SHARE");
    ASSERT_TRUE(driver->tap(button));
    runFor(0.5);
    EXPECT_TRUE(home->sharePanelIsVisible());
    EXPECT_EQ(slider->frame().x(), 724);
    EXPECT_EQ(button->titleForState(ui::ControlState::Normal), "DONE");
    EXPECT_EQ(button->titleForState(ui::ControlState::Highlighted), "DONE");
    ASSERT_TRUE(driver->tap(button));
    runFor(0.5);
    EXPECT_FALSE(home->sharePanelIsVisible());
    EXPECT_EQ(slider->frame().x(), 104);
    EXPECT_EQ(button->titleForState(ui::ControlState::Normal), "SHARE");
    // No pulling on a tablet.
    EXPECT_FALSE(home->slidingContentView());
}

class SharePanelLanguageTest : public SharePanelTest {
protected:
    void TearDown() override {
        SharePanelTest::TearDown();
        core::Locale::setPreferredLanguages(std::nullopt);
        core::Locale::setCurrentIdentifier(std::nullopt);
    }
};

// The home's dates (complete-by in the panel, the next training below) in the language of each
// launch, one after another in one process: a formatter kept from an earlier launch would show
// its language's words (Spanish before German is how the pictures once showed it).
TEST_F(SharePanelLanguageTest, theDatesSpeakTheLanguageOfEachLaunch) {
    struct Case {
        const char* language;
        const char* locale;
        const char* completeBy;
        const char* nextTraining;
    };
    const Case cases[] = {
        {"en", "en_US", "Thu, Jan 15", "Thu, Jan 1"},     {"es", "es_ES", "jue, 15 ene", "jue, 1 ene"},
        {"de", "de_DE", "Do., 15. Jan.", "Do., 1. Jan."}, {"fr", "fr_FR", "jeu. 15 janv.", "jeu. 1 janv."},
        {"it", "it_IT", "gio 15 gen", "gio 1 gen"},       {"en", "en_GB", "Thu, 15 Jan", "Thu, 1 Jan"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.locale);
        core::Locale::setPreferredLanguages(std::vector<std::string>{c.language});
        core::Locale::setCurrentIdentifier(std::string(c.locale));
        relaunch();
        placeUser(3, 4);
        EXPECT_EQ(home->shareCompleteByLabel()->text(), c.completeBy);
        EXPECT_EQ(nextTrainingText(&NextTrainingViewController::nextTrainingValueLabel), c.nextTraining);
    }
}

struct PanelPicture {
    const char* name;
    bool tablet;
    const char* language;
};

class SharePanelPictureTest : public SharePanelTest, public testing::WithParamInterface<PanelPicture> {
protected:
    void SetUp() override {
        core::Locale::setPreferredLanguages(std::vector<std::string>{GetParam().language});
        core::Locale::setCurrentIdentifier(std::string(GetParam().language) == "de" ? "de_DE" : "en_US");
        SharePanelTest::SetUp();
    }
    void TearDown() override {
        SharePanelTest::TearDown();
        core::Locale::setPreferredLanguages(std::nullopt);
        core::Locale::setCurrentIdentifier(std::nullopt);
    }
    device::DeviceProfile profile() const override {
        return GetParam().tablet ? device::DeviceProfile::tablet() : device::DeviceProfile::phone();
    }
};

TEST_P(SharePanelPictureTest, picture) {
    placeUser(3, 4);
    if (GetParam().tablet) {
        ASSERT_TRUE(driver->tap(home->shareButtonIPad()));
    } else {
        pull(80);
    }
    runFor(1);
    ASSERT_TRUE(home->sharePanelIsVisible());
    screenshot(GetParam().name);
}

INSTANTIATE_TEST_SUITE_P(Home, SharePanelPictureTest,
                         testing::Values(PanelPicture{"share-panel-phone", false, "en"},
                                         PanelPicture{"share-panel-tablet", true, "en"},
                                         PanelPicture{"share-panel-phone-de", false, "de"},
                                         PanelPicture{"share-panel-tablet-de", true, "de"}),
                         [](const testing::TestParamInfo<PanelPicture>& info) {
                             std::string name = info.param.name;
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });
