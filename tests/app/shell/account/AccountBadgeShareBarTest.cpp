// A badge won at a sync whose answer the service held while Settings was up, on the tablet: its
// screen comes in front at once, and its "SHARE IT" bar slides in later. A click where one of the
// bar's buttons will stand, before the bar is drawn there, presses none of them; once the bar stands
// there, the click presses Facebook. Clicks go as the window sends them.
#include "ScreensOverTheBox.h"

#include "frameworks/me-area/gamification/ZVMGamificationModule.h"
#include "frameworks/me-area/me/BadgeDetailViewController.h"
#include "frameworks/me-area/me/BadgeShareView.h"

#include "app/shell/SettingsViewController.h"
#include "sdk/ComposeViewController.h"
#include "ui/Button.h"

#include <cmath>
#include <iterator>
#include <vector>

namespace account_test {
namespace {

class AccountBadgeShareBarTest : public ScreensOverTheBoxTest {
protected:
    bool onTheTablet() const override { return true; }
};

TEST_F(AccountBadgeShareBarTest, aClickWhereAShareButtonWillStandPressesItOnlyOnceItIsDrawnThere) {
    auto records = fakews::addRecordCalls(*service);
    ASSERT_NO_FATAL_FAILURE(launchLoggedIn());
    auto home = std::dynamic_pointer_cast<MainViewController>(delegate->mainController());
    ASSERT_TRUE(home);
    click(barButton(home->navigationItem()->rightBarButtonItem()));
    runFor(1);
    auto settings = delegate->window()->topViewController();
    ASSERT_TRUE(settings);

    // Half a day later the window's return syncs the badges; the answer is held 5 seconds.
    clock->advance(ZVMGamificationModule::kForegroundSyncInterval + 1);
    core::RunLoop::main().runPending();
    ASSERT_NO_FATAL_FAILURE(holdTheBadgeSyncThatAwardsABadge(*records));
    advance(5);
    auto badge = releaseTheBadgeSync();
    ASSERT_TRUE(badge);
    const auto& bar = *badge->badgeShareView();
    const struct {
        const char* name;
        std::shared_ptr<ui::Button> button;
    } buttons[] = {
        {"Facebook", bar.facebookButton()}, {"Twitter", bar.twitterButton()}, {"mail", bar.mailButton()}};
    std::vector<int> pressed(std::size(buttons), 0);
    for (size_t i = 0; i < std::size(buttons); ++i) {
        ASSERT_TRUE(buttons[i].button) << buttons[i].name;
        buttons[i].button->addAction([&pressed, i](ui::Control&) { ++pressed[i]; },
                                     ui::ControlEvent::TouchUpInside);
    }
    // Where the bar puts a button once it has slid in.
    const auto whereItStands = [&](const ui::View& button) {
        badge->view()->layoutIfNeeded();
        const ui::Point now = driver->centerOf(button);
        return ui::Point{now.x, now.y - badge->badgeShareViewBottomConstraint()};
    };

    // From 1.5 to 2.5 seconds after the answer the screen shows its dark body there.
    double since = 0.1;
    for (const double at : {1.5, 1.7, 1.9, 2.1, 2.3, 2.5}) {
        advance(at - since);
        since = at;
        const auto& aimed = buttons[static_cast<size_t>(std::lround(at * 5)) % std::size(buttons)];
        SCOPED_TRACE(testing::Message() << aimed.name << ", " << at << " s after the answer");
        clickAt(whereItStands(*aimed.button), false);
        EXPECT_EQ(pressed, std::vector<int>(std::size(buttons), 0)) << "pressed where it is not drawn";
        EXPECT_EQ(delegate->badgeDetailViewController(), badge);
        EXPECT_EQ(badge->presentedViewController(), nullptr) << "a share sheet came";
    }

    // Slid in: Facebook stands there and takes the click.
    advance(4);
    ASSERT_EQ(badge->badgeShareViewBottomConstraint(), 0);
    clickAt(whereItStands(*buttons[0].button), false);
    EXPECT_EQ(pressed[0], 1);

    // It opened the social network's sheet over the badge; Escape cancels it, as a person
    // would, and the badge's screen stays.
    runFor(1);
    ASSERT_TRUE(std::dynamic_pointer_cast<sdk::ComposeViewController>(badge->presentedViewController()))
        << driver->dump();
    EXPECT_TRUE(host::pressEscape());
    runFor(1);
    EXPECT_EQ(badge->presentedViewController(), nullptr);
    EXPECT_EQ(delegate->badgeDetailViewController(), badge);
}

} // namespace
} // namespace account_test
