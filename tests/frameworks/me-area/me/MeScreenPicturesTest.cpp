// Pictures of the Me area's screens on a phone, a tall phone and a tablet, in English, German
// and French (build/ui/Me-*.png), for a person to look at; the checks keep the main elements on
// the screen and apart.
#include "MeScreensFixture.h"

#include "frameworks/me-area/me/BadgeDetailViewController.h"
#include "frameworks/me-area/me/BadgeShareView.h"
#include "frameworks/me-area/me/ZVMNotLoggedInViewController.h"
#include "frameworks/me-area/me/ZVMSettingsViewController.h"
#include "frameworks/me-area/me/ZVMSocialSettingsViewController.h"
#include "frameworks/me-area/me/ZVMeViewController.h"

#include "common/ZVLocalization.h"
#include "ui/Button.h"
#include "ui/CollectionView.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/TextView.h"

namespace {

// Renders the Me area's screens once per device and language pair, saving a picture at each stage
// and checking the layout by comparing rectangles in window coordinates. Device and locale are
// chosen in the set-up, before a test builds its first screen. A test then moves through its
// screens by driver taps or direct calls, running the loop after each step so that transitions
// have ended before anything is measured. Window and driver belong to the fixture, which takes
// them down afterwards.
struct Device {
    const char* name;
    device::DeviceProfile profile;
    const char* language;
};

class MeScreenPicturesTest : public MeScreensTest, public testing::WithParamInterface<Device> {
protected:
    // The base set-up selects a phone and American English, so the parameter's device and locale
    // have to be applied after it. Only "de" and "fr" get their own region; any other language
    // falls back to en_US.
    void SetUp() override {
        MeScreensTest::SetUp();
        const Device& d = GetParam();
        useDevice(d.profile);
        const std::string language = d.language;
        core::Locale::setCurrentIdentifier(language == "de" ? "de_DE" : language == "fr" ? "fr_FR" : "en_US");
        core::Locale::setPreferredLanguages(std::vector<std::string>{d.language});
    }
    // Device and language are both part of the name, because the phone runs in three languages and
    // would otherwise overwrite its own pictures. "Dashboard" on the German tablet gives
    // "Me-Dashboard-tablet-de".
    std::string name(const std::string& screen) const {
        return "Me-" + screen + "-" + GetParam().name + "-" + GetParam().language;
    }
    // Half a point of overhang is tolerated on every side: with an outer left edge at 0, an inner
    // one at -0.5 passes and one at -0.6 fails.
    static bool within(const ui::Rect& outer, const ui::Rect& inner) {
        return inner.minX() >= outer.minX() - 0.5 && inner.maxX() <= outer.maxX() + 0.5 &&
               inner.minY() >= outer.minY() - 0.5 && inner.maxY() <= outer.maxY() + 0.5;
    }
    // The view's frame in the window.
    ui::Rect inWindow(const std::shared_ptr<ui::View>& view) const {
        // The conversion starts from the bounds, which are in the view's own coordinates; its
        // frame would be relative to the superview and shift the result.
        return view->convertRectToView(view->bounds(), nullptr);
    }
};

TEST_P(MeScreenPicturesTest, rendersEachScreen) {
    const ui::Rect screenBounds = ui::Screen::bounds();

    showLoggedInMeTab();
    auto me = meScreen();
    ASSERT_TRUE(me);
    picture(name("Dashboard"));
    for (const auto& label : me->recordValueLabels())
        EXPECT_TRUE(within(screenBounds, inWindow(label))) << "record value off the screen";
    EXPECT_LE(inWindow(me->birthdayLabel()).maxY(), inWindow(me->recordsBackgroundView()).y());

    // The badge screen on a stack, with the share panel (or the share button on a small phone).
    auto collection = me->badgesCollectionView();
    // Item 2 is the level stack with four of its five badges earned, which is why the headline is
    // expected to read "Level 4".
    ASSERT_TRUE(driver->tap(collection->cellForItemAtIndexPath(ui::IndexPath::forItem(2, 0))));
    loop().runFor(2);
    auto detail = me->badgeDetailViewController();
    ASSERT_TRUE(detail);
    picture(name("BadgeDetail"));
    EXPECT_TRUE(within(screenBounds, inWindow(detail->dateLabel())));
    EXPECT_LE(inWindow(detail->badgeCarousel()).maxY(), inWindow(detail->descriptionLabel()).y() + 1);
    EXPECT_EQ(detail->headlineLabel()->text(), "Level 4");
    // A visible share button means the panel has yet to be opened. After this branch the panel is
    // expected in place on every device, so the two checks that follow apply to both cases.
    if (!detail->shareButton()->isHidden()) {
        ASSERT_TRUE(driver->tap(detail->shareButton()));
        loop().runFor(1);
        picture(name("BadgeDetailShare"));
    }
    EXPECT_EQ(detail->badgeShareViewBottomConstraint(), 0);
    EXPECT_TRUE(within(screenBounds, inWindow(detail->badgeShareView()->mailButton())));

    // A secret single badge: the open description, no date.
    detail->buttonToFinishController(nullptr);
    loop().runFor(1);
    // The cell has to be on the screen before the driver can tap it, and item 4 may lie below the
    // visible part on a small device.
    collection->scrollRectToVisible(collection->frameForItemAtIndexPath(ui::IndexPath::forItem(4, 0)), false);
    loop().runFor(1);
    ASSERT_TRUE(driver->tap(collection->cellForItemAtIndexPath(ui::IndexPath::forItem(4, 0))));
    loop().runFor(2);
    picture(name("BadgeDetailSecret"));
    // Asked of the Me screen again, since the local variable was filled for the level stack's
    // screen.
    me->badgeDetailViewController()->buttonToFinishController(nullptr);
    loop().runFor(1);

    // A new badge as the shell shows it, half way and at the end of its animation.
    auto fresh = BadgeDetailViewController::loadFromNib();
    // The flag and the badge are set before presenting, so that the screen has both when it
    // appears.
    fresh->setNewBadgeAchieved(true);
    auto items = gamification->badgeCategoriesForCurrentUser();
    ASSERT_TRUE(items);
    fresh->setGamificationDataItems({(*(*items)[0]->dataArray())[1]});
    // Presented without a transition, so the 0.3 seconds that follow are spent on the badge's own
    // animation.
    me->presentViewController(fresh, false);
    loop().runFor(0.3);
    picture(name("NewBadgeAnimation"));
    // Together with the first 0.3 seconds this gives the animation 16.3 seconds; the flipped
    // congratulation label then shows that it got that far.
    loop().runFor(16);
    picture(name("NewBadge"));
    EXPECT_TRUE(fresh->congratulationLabelAlreadyFlipped());
    me->dismissViewControllerAnimated(false);
    loop().runFor(1);
}

TEST_P(MeScreenPicturesTest, rendersTheNotLoggedInScreen) {
    // No user is stored before the module starts, so the dashboard's top screen is the one for
    // visitors without a login. The cast below gives null, and the test stops, if another screen
    // is there.
    startModule();
    showDashboard();
    loop().runFor(1);
    picture(name("NotLoggedIn"));
    auto screen = std::dynamic_pointer_cast<ZVMNotLoggedInViewController>(
        module->meDashboardViewController()->topViewController());
    ASSERT_TRUE(screen);
    EXPECT_LE(inWindow(screen->titleLabel()).maxY(), inWindow(screen->descriptionTextView()).y() + 1);
    EXPECT_LE(inWindow(screen->descriptionTextView()).maxY(), inWindow(screen->loginOrSingupButton()).y());
    // The explanation must show whole, not scroll.
    screen->descriptionTextView()->layoutIfNeeded();
    EXPECT_LE(screen->descriptionTextView()->contentSize().height,
              screen->descriptionTextView()->bounds().height())
        << "the explanation is cut";
}

// The library's own settings tables, which the application never shows (the Me tab's settings
// button leads to the application's settings screen); their title and section titles are fixed
// English texts in every language.
TEST_P(MeScreenPicturesTest, rendersTheSettingsTables) {
    auto settings = ZVMSettingsViewController::loadFromNib();
    ZVMeViewController::addDefaultSettingsToSettingsViewController(settings);
    auto navigation = ui::NavigationController::create(settings);
    // This test starts no module and shows no dashboard, so it fills the fixture's window and
    // driver itself; the picture helper needs the driver, and the tear-down releases both.
    window = ui::Window::create();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    driver = std::make_unique<ui::AutomationDriver>(window);
    loop().runFor(1);
    picture(name("LibrarySettingsTable"));
    // This row leads to the social settings; the cast of the top screen below confirms that the
    // tap pushed them.
    ASSERT_TRUE(driver->tap(settings->tableView()->cellForRowAtIndexPath({0, 1})));
    loop().runFor(1);
    auto social = std::dynamic_pointer_cast<ZVMSocialSettingsViewController>(navigation->topViewController());
    ASSERT_TRUE(social);
    picture(name("LibrarySocialSettingsTable"));
    auto cell = social->tableView()->cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    EXPECT_TRUE(within(ui::Screen::bounds(), inWindow(cell->accessoryView()))) << "the switch off the screen";
}

// Six combinations: the phone in all three languages, the tablet in English and German, the tall
// phone in English only.
INSTANTIATE_TEST_SUITE_P(Devices, MeScreenPicturesTest,
                         testing::Values(Device{"phone", device::DeviceProfile::phone(), "en"},
                                         Device{"tallphone", device::DeviceProfile::tallPhone(), "en"},
                                         Device{"tablet", device::DeviceProfile::tablet(), "en"},
                                         Device{"phone", device::DeviceProfile::phone(), "de"},
                                         Device{"phone", device::DeviceProfile::phone(), "fr"},
                                         Device{"tablet", device::DeviceProfile::tablet(), "de"}),
                         [](const testing::TestParamInfo<Device>& info) {
                             // Test names must be unique and may hold only letters, digits and
                             // underscores, hence "tallphone_en" in one word and the language
                             // after each device.
                             return std::string(info.param.name) + "_" + info.param.language;
                         });

} // namespace
