// Inviting friends on the social network from Settings and from the Leaderboard tab, against the
// fake web service started with --social: "Invite friends via Facebook" logs in on the
// network's page, and after "Allow" the friend picker comes once that page has gone, with the
// network's friends (its application's users first), ready to tick. The network's invitation
// dialog answered with an error ends as one that did not load, and Escape leaves a loaded one
// as its Cancel does. A process of its own (SocialFakeFixture.h).
#include "app/shell/SocialFakeFixture.h"

#include "app/shell/MainViewController.h"
#include "app/shell/SettingsViewController.h"
#include "frameworks/me-area/leaderboard/LeaderboardOverviewViewController.h"
#include "frameworks/me-area/libs/social/ZVSFacebookFriend.h"
#include "frameworks/me-area/libs/social/ZVSInviteFriendsPickerViewController.h"

#include "core/Locale.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/TabBarController.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"

namespace {

class SocialInviteLoginTest : public SocialFakeTest {
protected:
    // "Invite friends via Facebook" in Settings (the row's text in the language shown), further
    // down: the user scrolls to it and taps it.
    void inviteFromSettings(const std::string& row = "Invite friends via Facebook") {
        auto home = std::dynamic_pointer_cast<MainViewController>(delegate->mainController());
        ASSERT_TRUE(home);
        home->settingsButtonPressed(nullptr);
        runFor(1);
        auto navigation =
            std::dynamic_pointer_cast<ui::NavigationController>(delegate->window()->topViewController());
        ASSERT_TRUE(navigation);
        auto settings = std::dynamic_pointer_cast<SettingsViewController>(navigation->topViewController());
        ASSERT_TRUE(settings);
        settings->tableView()->scrollToRowAtIndexPath({3, 1}, ui::TableViewScrollPosition::Middle, false);
        runFor(0.5);
        auto cell = driver->findByText(row);
        ASSERT_TRUE(cell) << driver->dump();
        ASSERT_TRUE(driver->tap(cell));
    }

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
    ASSERT_NO_FATAL_FAILURE(inviteFromSettings());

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

// The network's invitation dialog answers 500 and then 404 (the fake started with
// --social-fail), as a person met it: each answer ends the dialog as one that did not load,
// with the alert over the picker, which is back with the friends still ticked. Once the network
// answers again the dialog comes, and Escape leaves it as its Cancel does.
struct DialogFailureLanguage {
    const char* language;
    const char* row;   // Settings' "Invite friends via Facebook"
    const char* alert; // "title | message"
};
void PrintTo(const DialogFailureLanguage& language, std::ostream* os) {
    *os << language.language;
}

class SocialInviteDialogFailureTest : public SocialInviteLoginTest,
                                      public ::testing::WithParamInterface<DialogFailureLanguage> {
protected:
    void SetUp() override {
        core::Locale::setPreferredLanguages(std::vector<std::string>{GetParam().language});
        SocialInviteLoginTest::SetUp();
    }
    void TearDown() override {
        SocialInviteLoginTest::TearDown();
        core::Locale::setPreferredLanguages(std::nullopt);
    }
    std::vector<std::string> fakeOptions() const override {
        return {"--social-fail", "/dialog/apprequests:500,404"};
    }
    static std::string alert() {
        auto shown = ui::AlertView::visibleAlert();
        return shown ? shown->title() + " | " + shown->message() : std::string();
    }
};

TEST_P(SocialInviteDialogFailureTest, anErrorAnswerEndsTheDialogAndThePickerIsBack) {
    const std::string language = GetParam().language;
    launchLoggedIn();
    ASSERT_NO_FATAL_FAILURE(inviteFromSettings(GetParam().row));
    auto picker = allowAndWaitForThePicker();
    ASSERT_TRUE(picker);
    ASSERT_TRUE(driver->tap(picker->tableView()->cellForRowAtIndexPath({0, 1})));
    runFor(1);
    ASSERT_EQ(picker->recipients().size(), 1u);

    for (const int status : {500, 404}) {
        SCOPED_TRACE(status);
        ASSERT_TRUE(driver->tap(picker->inviteButton()));
        ASSERT_TRUE(until([&] {
            return ui::AlertView::visibleAlert() && !picker->presentedViewController();
        })) << output();
        EXPECT_TRUE(said("GET /dialog/apprequests -> " + std::to_string(status)));
        EXPECT_EQ(alert(), GetParam().alert);
        runFor(1);
        if (status == 500) picture("invite-dialog-failed-" + language);
        ui::AlertView::visibleAlert()->dismissWithClickedButtonIndex(0, true);
        runFor(1);
        EXPECT_EQ(delegate->window()->topViewController(), picker);
        EXPECT_EQ(picker->recipients().size(), 1u) << "the friends stay ticked";
    }

    // The network answers again: the dialog comes, and Escape is its Cancel.
    ASSERT_TRUE(driver->tap(picker->inviteButton()));
    std::shared_ptr<ZVSInviteDialogViewController> dialog;
    ASSERT_TRUE(until([&] {
        dialog = std::dynamic_pointer_cast<ZVSInviteDialogViewController>(picker->presentedViewController());
        return dialog && !dialog->isBeingPresented() && !dialog->webView()->isLoading() &&
               !dialog->webView()->currentURL().empty();
    }));
    EXPECT_TRUE(said("GET /dialog/apprequests -> 200"));
    EXPECT_TRUE(driver->pressEscape());
    EXPECT_TRUE(until([&] { return delegate->window()->topViewController() == picker; }));
    EXPECT_FALSE(ui::AlertView::visibleAlert());
    EXPECT_EQ(picker->recipients().size(), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Languages, SocialInviteDialogFailureTest,
    ::testing::Values(
        DialogFailureLanguage{"en", "Invite friends via Facebook",
                              "Facebook Invite | Loading Facebook invite failed. Check your internet "
                              "connection or try again later."},
        DialogFailureLanguage{"de", "Freunde über Facebook einladen",
                              "Facebook-Einladung | Die Facebook-Einladung konnte nicht geladen werden. "
                              "Prüfe deine Internetverbindung oder versuche es später noch einmal."}),
    [](const ::testing::TestParamInfo<DialogFailureLanguage>& info) {
        return std::string(info.param.language);
    });

} // namespace
