// The friend picker when the social network no longer takes the token it holds (the friends
// request answered with the network's error 190, the token expired or its access taken back):
// the token is forgotten, the network's login page comes over the picker, and after "Allow" the
// list loads with the new token, which is kept for the next start in the old one's place. From
// Settings' "Invite friends via Facebook" with a token kept from an earlier run, and from the
// Leaderboard tab's invite button with one taken back during the run. Cancel on that page says
// the friends could not be loaded, and the next try asks the page again instead of sending the
// refused token. Clicks go as the window sends them (host::Pointer, the wheel).
#include "ScreensOverTheBox.h"
#include "app/shell/AccountFixture.h"

#include "app/shell/LevelButtonViewController.h"
#include "app/shell/LevelViewController.h"
#include "app/shell/MainViewController.h"
#include "frameworks/me-area/leaderboard/LeaderboardOverviewViewController.h"
#include "frameworks/me-area/libs/social/ZVSInviteFriendsPickerViewController.h"

#include "core/Json.h"
#include "core/SecretStore.h"
#include "host/WindowInput.h"
#include "sdk/SocialNetworkKit.h"
#include "ui/BarButtonItem.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/Screen.h"
#include "ui/TabBar.h"
#include "ui/TabBarItem.h"
#include "ui/internal/BarSupport.h"

namespace account_test {
namespace {

// A token the network gave out at an earlier run and no longer takes (the fake never gave it).
constexpr char kKeptToken[] = "tok-kept-from-an-earlier-run";

nlohmann::json friendNamed(const std::string& id, const std::string& first, const std::string& last) {
    return {{"id", id}, {"name", first + " " + last}, {"first_name", first}, {"last_name", last}};
}

class AccountFriendPickerTokenTest : public ScreensOverTheBoxTest {
protected:
    void SetUp() override {
        ScreensOverTheBoxTest::SetUp();
        if (repeatSkipped()) return;
        network.setConsent(fakesocial::FakeSocialNetwork::Consent::Redirect);
        network.setFriends(
            {friendNamed("1", "Ann", "Zed"), friendNamed("2", "Bob", "Abe"), friendNamed("3", "Cid", "Moe")});
    }

    // The network's login kept for the next start, as a run before this one left it.
    static void keepLoginOfAnEarlierRun(const std::string& appId) {
        const core::Dictionary kept{{"appId", appId},
                                    {"token", kKeptToken},
                                    {"expires", 0},
                                    {"permissions", core::Array{"email", "user_birthday"}}};
        ASSERT_TRUE(core::SecretStore::shared().set(sdk::SocialNetworkKit::kSessionSecretKey,
                                                    core::Json::serialize(core::Value(kept))));
    }
    // The token kept for the next start; empty when none is.
    static std::string keptToken() {
        const auto text = core::SecretStore::shared().get(sdk::SocialNetworkKit::kSessionSecretKey);
        if (!text) return {};
        return core::Json::parse(*text).value_or(core::Value())["token"].stringOr(std::string());
    }

    // A click on the link of the login page with that text, where the page shows it.
    void clickLink(const std::string& text) {
        auto page = loginPage();
        ASSERT_TRUE(page) << "no login page";
        // Still sliding in, it takes no clicks.
        ASSERT_TRUE(core::RunLoop::main().runUntil(
            [&] {
                auto stack = page->navigationController();
                return stack && !stack->isBeingPresented();
            },
            5.0));
        auto area = page->webView()->frameOfLink(text);
        ASSERT_TRUE(area) << "no link " << text;
        clickAt(page->webView()->convertPointToView({area->midX(), area->midY()}, nullptr));
    }
    // The Leaderboard tab, and its invite button once the landing page has loaded.
    void inviteFromTheLeaderboard() {
        auto tabs = delegate->tabBarController();
        auto stack = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers().at(2));
        ASSERT_TRUE(stack);
        if (tabs->selectedIndex() != 2) click(tabs->tabBar()->buttonForItem(*stack->tabBarItem()));
        auto leaderboard =
            std::dynamic_pointer_cast<LeaderboardOverviewViewController>(stack->viewControllers().front());
        ASSERT_TRUE(leaderboard);
        std::shared_ptr<ui::View> invite;
        ASSERT_TRUE(core::RunLoop::main().runUntil(
            [&] {
                return (invite = barButton(leaderboard->navigationItem()->rightBarButtonItem())) != nullptr;
            },
            10.0))
            << driver->dump();
        click(invite);
    }

    std::shared_ptr<ZVSInviteFriendsPickerViewController> picker() const {
        return std::dynamic_pointer_cast<ZVSInviteFriendsPickerViewController>(
            delegate->window()->topViewController());
    }
    // The picker in front with the network's three friends.
    ::testing::AssertionResult friendsListed() {
        if (core::RunLoop::main().runUntil(
                [&] {
                    auto shown = picker();
                    return shown && !shown->isBeingPresented() && shown->friends().size() == 3;
                },
                10.0))
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "no list of friends\n" << driver->dump();
    }
    // Skip, and Skip again in its "Are you sure?".
    void skipThePicker() {
        auto shown = picker();
        ASSERT_TRUE(shown);
        click(shown->skipButton());
        auto sure = ui::AlertView::visibleAlert();
        ASSERT_TRUE(sure);
        click(sure->buttonAtIndex(sure->cancelButtonIndex()));
        runFor(1);
        ASSERT_FALSE(picker());
    }

    // The tokens the friends requests carried, in turn.
    std::vector<std::string> friendsTokens() {
        std::vector<std::string> tokens;
        for (const auto& request : network.server().requests()) {
            if (request.path != "/me/friends") continue;
            const auto query = fakesocial::parseForm(request.query);
            const std::string* token = fakesocial::find(query, "access_token");
            tokens.push_back(token ? *token : std::string());
        }
        return tokens;
    }
    std::string lastIssued() const {
        const auto issued = network.issuedTokens();
        return issued.empty() ? std::string() : issued.back();
    }
};

TEST_F(AccountFriendPickerTokenTest, fromSettingsAndFromTheLeaderboardTheLoginPageGivesANewTokenForTheList) {
    keepLoginOfAnEarlierRun(network.appId());
    ASSERT_NO_FATAL_FAILURE(launchLoggedIn());

    // Settings: the kept login opens without a page, and the network refuses its token once.
    // The token is forgotten and the network's page comes over the picker.
    ASSERT_NO_FATAL_FAILURE(inviteFromSettings());
    auto page = loginPage();
    ASSERT_TRUE(page) << "the list asked for with " << testing::PrintToString(friendsTokens());
    EXPECT_TRUE(std::dynamic_pointer_cast<ZVSInviteFriendsPickerViewController>(
        page->navigationController()->presentingViewController()))
        << "the page comes over the picker";
    EXPECT_EQ(friendsTokens(), std::vector<std::string>{kKeptToken}) << "the refused token, once";
    EXPECT_EQ(keptToken(), "") << "the refused token is kept no longer";
    ASSERT_NO_FATAL_FAILURE(clickLink("Allow"));
    ASSERT_TRUE(friendsListed());
    ASSERT_EQ(network.issuedTokens().size(), 1u);
    EXPECT_EQ(friendsTokens(), (std::vector<std::string>{kKeptToken, lastIssued()}));
    EXPECT_EQ(keptToken(), lastIssued()) << "the new token is kept for the next start";
    EXPECT_TRUE(picker()->failureLabel()->isHidden());
    EXPECT_FALSE(sdk::ProgressHUD::shared().isVisible());
    ASSERT_NO_FATAL_FAILURE(skipThePicker());
    auto settings =
        std::dynamic_pointer_cast<ui::NavigationController>(delegate->window()->topViewController());
    ASSERT_TRUE(settings);
    click(barButton(settings->topViewController()->navigationItem()->rightBarButtonItem())); // Done
    runFor(1);

    // The network takes that token back during the run: the Leaderboard tab's invite button
    // leads to the same renewal.
    const std::string taken = lastIssued();
    network.expireTokens();
    ASSERT_NO_FATAL_FAILURE(inviteFromTheLeaderboard());
    ASSERT_TRUE(loginPage()) << "the list asked for with " << testing::PrintToString(friendsTokens());
    EXPECT_EQ(friendsTokens().back(), taken);
    ASSERT_NO_FATAL_FAILURE(clickLink("Allow"));
    ASSERT_TRUE(friendsListed());
    ASSERT_EQ(network.issuedTokens().size(), 2u);
    EXPECT_NE(lastIssued(), taken);
    const auto tokens = friendsTokens();
    ASSERT_EQ(tokens.size(), 4u) << "one request with the refused token, one with the new";
    EXPECT_EQ(tokens[2], taken);
    EXPECT_EQ(tokens[3], lastIssued());
    EXPECT_EQ(keptToken(), lastIssued());
}

TEST_F(AccountFriendPickerTokenTest, aCancelledLoginPageLeavesTheListUnloadedAndTheNextTryAsksThePageAgain) {
    keepLoginOfAnEarlierRun(network.appId());
    ASSERT_NO_FATAL_FAILURE(launchLoggedIn());

    ASSERT_NO_FATAL_FAILURE(inviteFromTheLeaderboard());
    ASSERT_TRUE(loginPage()) << "the list asked for with " << testing::PrintToString(friendsTokens());
    ASSERT_NO_FATAL_FAILURE(clickLink("Cancel"));
    ASSERT_TRUE(core::RunLoop::main().runUntil(
        [&] { return picker() && !picker()->failureLabel()->isHidden(); }, 10.0))
        << driver->dump();
    EXPECT_EQ(picker()->failureLabel()->text(),
              "Your friends could not be loaded. Check your internet connection and try again later.");
    EXPECT_TRUE(picker()->friends().empty());
    EXPECT_EQ(network.tokenRequests(), 0u);
    EXPECT_EQ(keptToken(), "");
    runFor(6); // the box's error goes
    ASSERT_NO_FATAL_FAILURE(skipThePicker());

    // The next try: the page at once, before any picker, and the list with the new token. The
    // refused token is never sent again.
    ASSERT_NO_FATAL_FAILURE(inviteFromTheLeaderboard());
    ASSERT_TRUE(loginPage()) << driver->dump();
    EXPECT_EQ(friendsTokens().size(), 1u);
    ASSERT_NO_FATAL_FAILURE(clickLink("Allow"));
    ASSERT_TRUE(friendsListed());
    EXPECT_EQ(friendsTokens(), (std::vector<std::string>{kKeptToken, lastIssued()}));
    EXPECT_EQ(keptToken(), lastIssued());
}

} // namespace
} // namespace account_test
