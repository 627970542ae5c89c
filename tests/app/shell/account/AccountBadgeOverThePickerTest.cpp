// A badge won while the friend picker waits for the list, on the phone and on the tablet: the
// new badge's screen comes over the picker as any screen does. It is in front of the picker's box
// at once and takes its own clicks (X, Share); the list's answer, loaded or failed, waits for the
// picker and is shown once the badge's screen has gone; while the list is still on its way then,
// the box is back over the picker. Restoring the window leaves the picker's box where it is (only
// the login flow takes its own down). Clicks, wheel and keys go as the window sends them.
#include "ScreensOverTheBox.h"
#include "frameworks/me-area/me/BadgeCatalogue.h"

#include "frameworks/me-area/libs/social/ZVSInviteFriendsPickerViewController.h"
#include "frameworks/me-area/me/BadgeDetailViewController.h"

#include "core/Date.h"
#include "device/Application.h"
#include "fakes/webservice/RecordCalls.h"
#include "ui/Button.h"
#include "ui/Label.h"

namespace account_test {
namespace {

// Three friends as the network lists them.
constexpr char kThreeFriends[] = R"({"data": [
    {"id": "100002", "name": "Cid Moe", "first_name": "Cid", "last_name": "Moe",
     "picture": {"data": {"is_silhouette": true, "url": ""}}},
    {"id": "100003", "name": "Bob Abe", "first_name": "Bob", "last_name": "Abe",
     "picture": {"data": {"is_silhouette": true, "url": ""}}},
    {"id": "100004", "name": "Ann Zed", "first_name": "Ann", "last_name": "Zed",
     "picture": {"data": {"is_silhouette": true, "url": ""}}}]})";

struct Case {
    const char* name;
    // The list loads (else the network answers 500).
    bool listLoads;
    // The answer comes while the badge's screen covers the picker (else after it has gone).
    bool whileCovered;
    bool tablet = false;
};

class AccountBadgeOverThePickerTest : public ScreensOverTheBoxTest,
                                      public ::testing::WithParamInterface<Case> {
protected:
    bool onTheTablet() const override { return GetParam().tablet; }

    // Anna logs in with the login flow on a first launch, which stays with the application (and
    // hears of its returns to the foreground) from then on.
    void launchAndLogIn() {
        launchApp();
        ASSERT_TRUE(loginFlow());
        ASSERT_NO_FATAL_FAILURE(logInWith(kAnnaPassword));
        auto tabs = delegate->tabBarController();
        ASSERT_EQ(delegate->window()->rootViewController(), tabs);
        if (auto chooser = std::dynamic_pointer_cast<LevelViewController>(tabs->presentedViewController()))
            click(chooser->levelButtons().front()->button());
        ASSERT_FALSE(tabs->presentedViewController());
    }

    std::shared_ptr<ZVSInviteFriendsPickerViewController> picker() const {
        return std::dynamic_pointer_cast<ZVSInviteFriendsPickerViewController>(
            delegate->window()->topViewController());
    }
    // The picker shows the list's answer: its rows, or the note that it did not load.
    bool pickerShowsTheAnswer() const {
        auto shown = picker();
        if (!shown) return false;
        if (GetParam().listLoads) return driver->findByText("Bob Abe") != nullptr;
        return !shown->failureLabel()->isHidden();
    }
};

TEST_P(AccountBadgeOverThePickerTest, theBadgesScreenIsInFrontOfThePickersBoxAndTheListWaitsForThePicker) {
    const Case& c = GetParam();
    auto records = fakews::addRecordCalls(*service);
    ASSERT_NO_FATAL_FAILURE(launchAndLogIn());
    auto held = std::make_shared<fakehttp::Gate>();
    network.server().route("GET", "/me/friends", [held, c](const fakehttp::RecordedRequest&) {
        auto reply = c.listLoads ? fakehttp::Reply::json(200, kThreeFriends)
                                 : fakehttp::Reply::json(500, R"({"error": {"message": "unavailable"}})");
        reply.gate = held;
        return reply;
    });
    // The list comes at the end in any case, so that no worker waits on it then.
    const std::shared_ptr<void> atTheEnd(nullptr, [held](void*) { held->open(2); });
    ASSERT_NO_FATAL_FAILURE(openTheFriendPicker());
    auto shownPicker = picker();
    ASSERT_TRUE(shownPicker);

    // The window minimised and restored: the picker's box stays, and the badge sync that the
    // return brings awards a badge. Its answer is held until the box has been looked at: how
    // soon it comes is the service's, not the test's.
    ASSERT_NO_FATAL_FAILURE(holdTheBadgeSyncThatAwardsABadge(*records));
    EXPECT_TRUE(hud().isVisible()) << "restoring the window took the picker's box down";
    EXPECT_EQ(hud().text(), "Loading Friends...");
    EXPECT_FALSE(delegate->badgeDetailViewController());
    auto badgeScreen = releaseTheBadgeSync();
    ASSERT_TRUE(badgeScreen);

    // In front at once, while it fades in: the box waits behind it, the window takes its input.
    EXPECT_LT(badgeScreen->view()->presentationAlpha(), 1.0);
    EXPECT_FALSE(hud().isVisible()) << "the picker's box is drawn over the badge's screen";
    EXPECT_NE(hud().showing(), 0u);
    EXPECT_EQ(ui::Window::frontWindow(), delegate->window());
    advance(1.5);
    // Shown whole (on a busy machine its fade-in may begin late): a screen still fading in takes
    // no click.
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            if (badgeScreen->view()->presentationAlpha() >= 1.0) return true;
            advance(0.1);
            return false;
        },
        "the new badge's screen shown whole"));
    advance(0.2);
    click(badgeScreen->shareButton(), false);
    advance(BadgeDetailViewController::kSharePanelDuration + 0.2);
    EXPECT_EQ(badgeScreen->badgeShareViewBottomConstraint(), 0) << "Share did not take the click";

    if (c.whileCovered) {
        held->open(2);
        ASSERT_TRUE(testsupport::waitForWorkers("the list's answer"));
        advance(1);
        EXPECT_FALSE(pickerShowsTheAnswer()) << "shown behind the badge's screen";
        EXPECT_FALSE(hud().isVisible());
    }

    // X: the badge's screen fades out and goes.
    auto close = driver->findByAccessibilityLabel("close");
    ASSERT_TRUE(close);
    click(close, false);
    advance(1.5);
    EXPECT_FALSE(delegate->badgeDetailViewController());
    EXPECT_FALSE(delegate->badgeDetailContainerView());
    ASSERT_EQ(picker(), shownPicker);

    if (!c.whileCovered) {
        EXPECT_TRUE(hud().isVisible()) << "the box is not back while the list is on its way";
        EXPECT_EQ(hud().text(), "Loading Friends...");
        EXPECT_EQ(ui::Window::frontWindow(), hud().panel()->window());
        held->open(2);
        ASSERT_TRUE(testsupport::waitForWorkers("the list's answer"));
        advance(1);
    }
    EXPECT_TRUE(pickerShowsTheAnswer()) << driver->dump();
    if (c.listLoads) {
        EXPECT_FALSE(hud().isVisible());
        EXPECT_TRUE(shownPicker->failureLabel()->isHidden());
    } else {
        EXPECT_TRUE(hud().isShowingError());
        EXPECT_EQ(hud().text(), "Loading Friends Failed");
    }
}

INSTANTIATE_TEST_SUITE_P(Answers, AccountBadgeOverThePickerTest,
                         ::testing::Values(Case{"ListWhileCovered", true, true},
                                           Case{"ListAfterwards", true, false},
                                           Case{"FailureWhileCovered", false, true},
                                           Case{"FailureAfterwards", false, false},
                                           Case{"ListWhileCoveredOnTheTablet", true, true, true},
                                           Case{"FailureAfterwardsOnTheTablet", false, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace account_test
