// Inviting friends on the social network from Settings and from the Leaderboard tab, against the
// fake web service started with --social: "Invite friends via Facebook" logs in on the
// network's page, and after "Allow" the friend picker comes once that page has gone, with the
// network's friends (its application's users first), ready to tick. A process of its own
// (SocialFakeFixture.h).
#include "app/shell/SocialFakeFixture.h"

#include "app/shell/MainViewController.h"
#include "app/shell/SettingsViewController.h"
#include "frameworks/me-area/leaderboard/LeaderboardOverviewViewController.h"
#include "frameworks/me-area/libs/social/ZVSFacebookFriend.h"
#include "frameworks/me-area/libs/social/ZVSInviteFriendsPickerViewController.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

namespace {

class SocialInviteLoginTest : public SocialFakeTest {
protected:
    // "Allow" on the network's login page, then the picker once that page has gone, with the
    // network's three friends.
    std::shared_ptr<ZVSInviteFriendsPickerViewController> allowAndWaitForThePicker() {
        auto page = loginPage();
        if (!page || !tapOnPage(page, "Allow")) {
            ADD_FAILURE() << "no login page to allow";
            return nullptr;
        }
        std::shared_ptr<ZVSInviteFriendsPickerViewController> picker;
        if (!until([&] {
                picker = std::dynamic_pointer_cast<ZVSInviteFriendsPickerViewController>(
                    delegate->window()->topViewController());
                return picker && !picker->isBeingPresented() && picker->friends().size() == 3;
            })) {
            ADD_FAILURE() << "no friend picker\n" << output();
            return nullptr;
        }
        return picker;
    }
};

TEST_F(SocialInviteLoginTest, afterTheLoginPageTheFriendPickerShowsTheFriends) {
    launchLoggedIn();
    auto home = std::dynamic_pointer_cast<MainViewController>(delegate->mainController());
    ASSERT_TRUE(home);
    home->settingsButtonPressed(nullptr);
    runFor(1);
    auto navigation =
        std::dynamic_pointer_cast<ui::NavigationController>(delegate->window()->topViewController());
    ASSERT_TRUE(navigation);
    auto settings = std::dynamic_pointer_cast<SettingsViewController>(navigation->topViewController());
    ASSERT_TRUE(settings);
    // The invitations are further down: the user scrolls to them.
    settings->tableView()->scrollToRowAtIndexPath({3, 1}, ui::TableViewScrollPosition::Middle, false);
    runFor(0.5);
    auto row = driver->findByText("Invite friends via Facebook");
    ASSERT_TRUE(row);
    ASSERT_TRUE(driver->tap(row));

    ASSERT_TRUE(loginPage());
    picture("invite-login-page");
    auto picker = allowAndWaitForThePicker();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(said("GET /me/friends -> 200"));
    std::vector<std::string> names;
    for (const auto& person : picker->friends())
        names.push_back(person->name());
    EXPECT_EQ(names, (std::vector<std::string>{"Cid Moe", "Bob Abe", "Ann Zed"}));
    runFor(1);
    picture("invite-friend-picker");

    // A tap ticks a friend and the invite button counts it.
    auto table = picker->tableView();
    ASSERT_TRUE(table);
    ASSERT_TRUE(driver->tap(table->cellForRowAtIndexPath({0, 1})));
    runFor(1);
    ASSERT_EQ(picker->recipients().size(), 1u);
    EXPECT_EQ(picker->recipients()[0]->name(), "Bob Abe");
    EXPECT_EQ(picker->inviteButton()->titleForState(ui::ControlState::Normal), "Invite (1)");
    picture("invite-friend-picker-ticked");
}

// The Leaderboard tab's invite button presents from a screen inside the tab's stack: the
// picker comes over the tabs all the same.
TEST_F(SocialInviteLoginTest, theLeaderboardsInviteButtonLeadsToTheSamePicker) {
    launchLoggedIn();
    auto tabs = delegate->tabBarController();
    ASSERT_TRUE(tabs);
    tabs->setSelectedIndex(2);
    runFor(1);
    auto tab = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers().at(2));
    ASSERT_TRUE(tab);
    auto leaderboard =
        std::dynamic_pointer_cast<LeaderboardOverviewViewController>(tab->viewControllers().front());
    ASSERT_TRUE(leaderboard);
    // What the invite button in the tab's bar calls.
    leaderboard->inviteFriendsClicked(nullptr);

    auto picker = allowAndWaitForThePicker();
    ASSERT_TRUE(picker);
    EXPECT_TRUE(said("GET /me/friends -> 200"));
    EXPECT_EQ(picker->friends().front()->name(), "Cid Moe");
    runFor(1);
    picture("invite-friend-picker-from-leaderboard");
}

} // namespace
