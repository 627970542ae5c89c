// Skip on the friend picker, and Skip in its "Are you sure?" clicked twice, as a double click
// makes it: the second click reaches neither the picker sliding away nor the Settings row that
// it uncovers, so no second picker opens and the friends are asked for once. Clicks go as the
// window sends them.
#include "ScreensOverTheBox.h"

#include "frameworks/me-area/libs/social/ZVSInviteFriendsPickerViewController.h"

#include "app/shell/SettingsViewController.h"
#include "ui/AlertView.h"
#include "ui/Button.h"

namespace account_test {
namespace {

constexpr char kFriends[] = R"({"data": [
    {"id": "100002", "name": "Cid Moe", "first_name": "Cid", "last_name": "Moe",
     "picture": {"data": {"is_silhouette": true, "url": ""}}}]})";

// Seconds between the two clicks on Skip.
class AccountPickerSkipBurstTest : public ScreensOverTheBoxTest,
                                   public ::testing::WithParamInterface<double> {
protected:
    std::shared_ptr<ZVSInviteFriendsPickerViewController> picker() const {
        return std::dynamic_pointer_cast<ZVSInviteFriendsPickerViewController>(
            delegate->window()->topViewController());
    }
    size_t friendsRequests() {
        size_t n = 0;
        for (const auto& request : network.server().requests())
            n += request.path == "/me/friends";
        return n;
    }
};

TEST_P(AccountPickerSkipBurstTest, aDoubleClickOnSkipClosesThePickerOnce) {
    network.server().route("GET", "/me/friends", [](const fakehttp::RecordedRequest&) {
        return fakehttp::Reply::json(200, kFriends);
    });
    ASSERT_NO_FATAL_FAILURE(launchLoggedIn());
    ASSERT_NO_FATAL_FAILURE(inviteFromSettings());
    ASSERT_NO_FATAL_FAILURE(clickLink(loginPage(), "Allow", false));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            advance(0.1);
            auto shown = picker();
            return shown && !shown->isBeingPresented() && shown->friends().size() == 1 && !hud().isVisible();
        },
        "the picker with the friends"));
    ASSERT_EQ(friendsRequests(), 1u);
    auto settings = delegate->window()->topViewController()->presentingViewController();
    ASSERT_TRUE(settings);

    click(picker()->skipButton());
    auto sure = ui::AlertView::visibleAlert();
    ASSERT_TRUE(sure);
    const ui::Point skip = driver->centerOf(*sure->buttonAtIndex(sure->cancelButtonIndex()));
    clickAt(skip, false);
    advance(GetParam());
    clickAt(skip, false);
    advance(3);

    EXPECT_FALSE(ui::AlertView::visibleAlert());
    EXPECT_FALSE(picker()) << "a second picker opened";
    EXPECT_EQ(delegate->window()->topViewController(), settings)
        << delegate->window()->topViewController()->className() << driver->dump();
    EXPECT_EQ(friendsRequests(), 1u);
    EXPECT_FALSE(loginPage()) << "the invitation began again";
}

INSTANTIATE_TEST_SUITE_P(Gaps, AccountPickerSkipBurstTest, ::testing::Values(0.03, 0.2, 0.35, 0.5),
                         [](const auto& info) {
                             return std::to_string(static_cast<int>(info.param * 1000)) + "ms";
                         });

} // namespace
} // namespace account_test
