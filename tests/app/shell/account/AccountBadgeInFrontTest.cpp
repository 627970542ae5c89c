// A badge won while something is up over the tabs, on the phone and on the tablet: the new
// badge's screen comes in front of it, whatever it is (a presented Settings, the Me tab's photo
// popover, the photo picker's popover), takes the clicks there and Escape, and once it has gone
// what it covered is as it was and works. Clicks and keys go as the window sends them.
#include "ScreensOverTheBox.h"

#include "frameworks/me-area/gamification/ZVMGamificationModule.h"
#include "frameworks/me-area/me/BadgeCatalogue.h"
#include "frameworks/me-area/me/BadgeDetailViewController.h"
#include "frameworks/me-area/me/ZVMeViewController.h"

#include "app/shell/SettingsViewController.h"
#include "core/Date.h"
#include "device/Application.h"
#include "fakes/webservice/RecordCalls.h"
#include "ui/ActionSheet.h"
#include "ui/ImageView.h"
#include "ui/PopoverController.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"

namespace account_test {
namespace {

enum class UpOver { Settings, PhotoSheet, PhotoPicker };

struct InFrontCase {
    const char* name;
    bool tablet;
    UpOver over;
};

class AccountBadgeInFrontTest : public ScreensOverTheBoxTest,
                                public ::testing::WithParamInterface<InFrontCase> {
protected:
    bool onTheTablet() const override { return GetParam().tablet; }

    // The window minimised and restored: the sync that the return brings awards the badge.
    void winTheBadge(fakews::RecordCalls& records) {
        // Half a day later: the return syncs the badges again, whatever synced them last (the
        // Me tab does when it shows).
        clock->advance(ZVMGamificationModule::kForegroundSyncInterval + 1);
        core::RunLoop::main().runPending();
        awardABadgeAtTheNextSync(records);
        testsupport::minimiseAndRestoreTheWindow();
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                advance(0.1);
                return delegate->badgeDetailViewController() != nullptr;
            },
            "the new badge's screen"));
        advance(2);
    }
    // The photo's sheet: a click on the Me tab's photo.
    void openThePhotoSheet() {
        ASSERT_NO_FATAL_FAILURE(openTheMeTab());
        auto me = driver->findAll([](const ui::View& v) {
            return std::dynamic_pointer_cast<ZVMeViewController>(v.viewController()) != nullptr;
        });
        ASSERT_FALSE(me.empty()) << driver->dump();
        auto screen = std::dynamic_pointer_cast<ZVMeViewController>(me.front()->viewController());
        click(std::static_pointer_cast<ui::View>(screen->userImageView()));
        ASSERT_TRUE(driver->findByText("Choose Photo")) << driver->dump();
    }
    std::shared_ptr<ui::ViewController> settingsShown() const {
        auto top = delegate->window()->topViewController();
        auto stack = std::dynamic_pointer_cast<ui::NavigationController>(top);
        return stack && std::dynamic_pointer_cast<SettingsViewController>(stack->viewControllers().front())
                   ? top
                   : nullptr;
    }
};

TEST_P(AccountBadgeInFrontTest, theBadgeComesInFrontOfWhatIsUpTakesItsClicksAndEscapeAndLeavesItAsItWas) {
    const InFrontCase& c = GetParam();
    auto records = fakews::addRecordCalls(*service);
    ASSERT_NO_FATAL_FAILURE(launchLoggedIn());

    // What is up when the badge comes, and a control of it under the badge's screen.
    std::shared_ptr<ui::View> beneath;
    switch (c.over) {
    case UpOver::Settings: {
        auto home = std::dynamic_pointer_cast<MainViewController>(delegate->mainController());
        ASSERT_TRUE(home);
        click(barButton(home->navigationItem()->rightBarButtonItem()));
        runFor(1);
        ASSERT_TRUE(settingsShown());
        beneath = driver->findByText("Voice Feedback");
        break;
    }
    case UpOver::PhotoSheet:
        ASSERT_NO_FATAL_FAILURE(openThePhotoSheet());
        beneath = driver->findByText("Choose Photo");
        break;
    case UpOver::PhotoPicker:
        ASSERT_NO_FATAL_FAILURE(openThePhotoSheet());
        click(driver->findByText("Choose Photo"));
        runFor(1);
        beneath = driver->findByText("Cancel");
        break;
    }
    ASSERT_TRUE(beneath) << driver->dump();
    const ui::Point spot = driver->centerOf(*beneath);
    const auto topBefore = delegate->window()->topViewController();
    const size_t windowSubviews = delegate->window()->subviews().size();

    ASSERT_NO_FATAL_FAILURE(winTheBadge(*records));
    auto badge = delegate->badgeDetailViewController();
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->isShownInFront()) << "the badge's screen is hidden behind what was up";

    // A click where the control beneath shows through nothing: the badge's screen takes it.
    clickAt(spot);
    runFor(1);
    EXPECT_EQ(delegate->badgeDetailViewController(), badge) << "a click went past the badge";
    EXPECT_EQ(delegate->window()->topViewController(), topBefore) << "a click reached what is beneath";
    EXPECT_GE(delegate->window()->subviews().size(), windowSubviews) << driver->dump();

    // Escape closes what is in front: the badge's screen, and only it.
    EXPECT_TRUE(host::pressEscape());
    runFor(2);
    EXPECT_FALSE(delegate->badgeDetailViewController());
    EXPECT_FALSE(delegate->badgeDetailContainerView());
    EXPECT_EQ(delegate->window()->topViewController(), topBefore);

    // What it covered is as it was, and takes clicks again.
    switch (c.over) {
    case UpOver::Settings:
        ASSERT_TRUE(settingsShown());
        break;
    case UpOver::PhotoSheet:
        // Up still; Escape now takes the popover down, as a click outside it does.
        ASSERT_TRUE(driver->findByText("Choose Photo")) << driver->dump();
        EXPECT_TRUE(host::pressEscape());
        runFor(1);
        EXPECT_FALSE(driver->findByText("Choose Photo")) << driver->dump();
        break;
    case UpOver::PhotoPicker:
        ASSERT_TRUE(driver->findByText("Cancel")) << driver->dump();
        clickAt(spot);
        runFor(1);
        EXPECT_FALSE(driver->findByText("Cancel")) << "the picker's Cancel took no click" << driver->dump();
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(Over, AccountBadgeInFrontTest,
                         ::testing::Values(InFrontCase{"SettingsOnThePhone", false, UpOver::Settings},
                                           InFrontCase{"SettingsOnTheTablet", true, UpOver::Settings},
                                           InFrontCase{"PhotoSheetOnTheTablet", true, UpOver::PhotoSheet},
                                           InFrontCase{"PhotoPickerOnTheTablet", true, UpOver::PhotoPicker}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace account_test
