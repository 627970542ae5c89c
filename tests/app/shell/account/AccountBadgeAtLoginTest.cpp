// A badge that the service awards at the badge sync of a login from the Me tab, on the phone and
// on the tablet: "Remind Me Later", the terms, a level, Me, Login, "I have an Account", the
// address and password typed, Login. The new badge's screen comes once, with its award sound,
// over what is in front (the level chooser of an account without a level, else the Me tab),
// takes the clicks there, and goes with its X or Escape; whether the sync is answered at once or
// 2 seconds late. So for the first login of the data folder, for the same account logging in
// again, and for a second account. Clicks and keys go as the window sends them.
#include "ScreensOverTheBox.h"

#include "device/AudioOutput.h"
#include "frameworks/me-area/me/BadgeDetailViewController.h"
#include "frameworks/me-area/me/ZVMNotLoggedInViewController.h"
#include "frameworks/me-area/me/ZVMeModule.h"
#include "frameworks/me-area/me/ZVMeViewController.h"
#include "ui/Keyboard.h"
#include "ui/Label.h"

namespace account_test {
namespace {

constexpr uint64_t kBobId = 5151;
constexpr char kBobEmail[] = "bob@example.com";
constexpr char kBobPassword[] = "bobs secret";

enum class Close { X, Escape };

struct LoginCase {
    const char* name;
    bool tablet;
    bool syncHeld; // the service answers each login's badge sync 2 seconds late
};

class AccountBadgeAtLoginTest : public ScreensOverTheBoxTest,
                                public ::testing::WithParamInterface<LoginCase> {
protected:
    bool onTheTablet() const override { return GetParam().tablet; }
    void SetUp() override {
        ScreensOverTheBoxTest::SetUp();
        // As in the window: the machine's keyboard types into the fields.
        ui::Keyboard::setPhysical(true);
    }
    void TearDown() override {
        ui::Keyboard::setPhysical(false);
        ScreensOverTheBoxTest::TearDown();
    }

    std::shared_ptr<LevelViewController> levelChooser() const {
        return std::dynamic_pointer_cast<LevelViewController>(
            delegate->tabBarController()->presentedViewController());
    }
    // The chooser that a login of an account without a level brings: at once, or when the
    // download of the account's workouts that the login started has ended.
    std::shared_ptr<LevelViewController> theLevelChooser() {
        EXPECT_TRUE(testsupport::waitUntil(
            [&] {
                advance(0.1);
                return levelChooser() != nullptr;
            },
            "the level chooser"));
        return levelChooser();
    }
    static int awardSounds() {
        int played = 0;
        for (const device::PlayedClip& clip : device::AudioOutput::playedClips())
            played += clip.path.find("award.mp3") != std::string::npos ? 1 : 0;
        return played;
    }
    size_t badgeScreensShown() const {
        return driver
            ->findAll([](const ui::View& v) {
                auto screen = std::dynamic_pointer_cast<BadgeDetailViewController>(v.viewController());
                return screen && screen->viewIfLoaded().get() == &v;
            })
            .size();
    }

    // From the login flow's start screen to the Me tab without an account: "Remind Me Later",
    // the terms (they come until they are accepted once), level 1 on the chooser where the
    // anonymous user has no level yet, and the Me tab.
    void laterToTheMeTab() {
        ASSERT_TRUE(loginFlow()) << driver->dump();
        click(loginFlow()->startViewController()->ltButton);
        runFor(1);
        if (auto flow = loginFlow()) {
            auto stack = std::dynamic_pointer_cast<ui::NavigationController>(
                flow->navController()->presentedViewController());
            auto terms =
                stack ? std::dynamic_pointer_cast<TermsOfServiceViewController>(stack->topViewController())
                      : nullptr;
            ASSERT_TRUE(terms) << driver->dump();
            click(terms->acceptButton);
            runFor(1);
        }
        ASSERT_EQ(delegate->window()->rootViewController(), delegate->tabBarController()) << driver->dump();
        if (auto chooser = levelChooser()) {
            click(chooser->levelButtons().front()->button());
            runFor(1);
        }
        ASSERT_FALSE(levelChooser());
        ASSERT_NO_FATAL_FAILURE(openTheMeTab());
    }

    // The Me tab's Login, "I have an Account", the address and the password typed, and Login;
    // back on the tabs once the service has taken the login, and the badge sync that the login
    // brings answered (2 seconds late where the case says so).
    void logInFromTheMeTab(const std::string& email, const std::string& password) {
        auto meTab = std::dynamic_pointer_cast<ui::NavigationController>(
            delegate->tabBarController()->viewControllers().at(3));
        auto notLoggedIn =
            meTab ? std::dynamic_pointer_cast<ZVMNotLoggedInViewController>(meTab->topViewController())
                  : nullptr;
        ASSERT_TRUE(notLoggedIn) << driver->dump();
        click(notLoggedIn->loginOrSingupButton());
        runFor(1);
        ASSERT_TRUE(loginFlow()) << driver->dump();
        click(loginFlow()->startViewController()->lgButton);
        runFor(1);
        auto login = loginFlow()->loginViewController();
        ASSERT_TRUE(login);
        click(login->emailTextField);
        host::typeText(email);
        click(login->passwordTextField);
        host::typeText(password);
        // The badge sync may be held: the clock moves by hand from here on.
        if (GetParam().syncHeld) service->addFault(fakews::Fault::hold("/users/gamification/sync"));
        click(loginFlow()->nextButton, false);
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                advance(0.1);
                return delegate->window()->rootViewController() == delegate->tabBarController();
            },
            "the tabs after the login"));
        if (!GetParam().syncHeld) return;
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                advance(0.1);
                return service->heldAnswerCount() == 1;
            },
            "the badge sync"));
        advance(2);
        EXPECT_FALSE(delegate->badgeDetailViewController());
        service->releaseHeldAnswers();
    }

    // The new badge's screen once it has come, faded in and begun its award animation; none
    // (and a failure) when it does not come.
    std::shared_ptr<BadgeDetailViewController> theNewBadge() {
        EXPECT_TRUE(testsupport::waitUntil(
            [&] {
                advance(0.1);
                return delegate->badgeDetailViewController() != nullptr;
            },
            "the new badge's screen"));
        advance(3);
        return delegate->badgeDetailViewController();
    }

    // The badge's screen as it must be: shown once, in front, its title, its award sound once
    // (`soundsBefore` were played before it); a click where `beneath` shows through goes to
    // the badge's screen; then it goes as the person closes it, and does not come again.
    void seeTheBadgeOnceAndClose(const std::string& title, int soundsBefore, Close how,
                                 const std::shared_ptr<ui::View>& beneath) {
        auto badge = theNewBadge();
        ASSERT_TRUE(badge) << driver->dump();
        EXPECT_TRUE(badge->newBadgeAchieved());
        EXPECT_EQ(badge->headlineLabel()->text(), title);
        EXPECT_TRUE(badge->isShownInFront()) << driver->dump();
        EXPECT_EQ(badgeScreensShown(), 1u) << driver->dump();
        EXPECT_EQ(awardSounds(), soundsBefore + 1);
        const auto topBefore = delegate->window()->topViewController();

        if (beneath) {
            clickAt(driver->centerOf(*beneath), false);
            advance(1);
            EXPECT_EQ(delegate->badgeDetailViewController(), badge) << "a click went past the badge";
            EXPECT_EQ(delegate->window()->topViewController(), topBefore)
                << "a click reached what is beneath";
        }

        if (how == Close::X) {
            const auto closers = driver->findAll([&](const ui::View& v) {
                return v.accessibilityLabel() == "close" && v.isDescendantOfView(badge->view().get());
            });
            ASSERT_EQ(closers.size(), 1u) << driver->dump();
            clickAt(driver->centerOf(*closers.front()), false);
        } else {
            EXPECT_TRUE(host::pressEscape());
        }
        advance(2);
        EXPECT_FALSE(delegate->badgeDetailViewController());
        EXPECT_FALSE(delegate->badgeDetailContainerView());
        EXPECT_EQ(delegate->window()->topViewController(), topBefore) << "more than the badge went";

        // Once: nothing brings it back.
        advance(5);
        EXPECT_FALSE(delegate->badgeDetailViewController());
        EXPECT_EQ(badgeScreensShown(), 0u);
        EXPECT_EQ(awardSounds(), soundsBefore + 1);
    }

    // The chooser under the badge's screen, which takes its click once the badge has gone.
    void chooseLevelOne() {
        auto chooser = levelChooser();
        ASSERT_TRUE(chooser);
        click(chooser->levelButtons().front()->button(), false);
        advance(1);
        EXPECT_FALSE(levelChooser()) << "the chooser took no click";
    }

    // The Me tab's gear, and "Log out" on the settings, scrolled to with the wheel.
    void logOutFromTheMeTab() {
        ASSERT_NO_FATAL_FAILURE(openTheMeTab());
        click(barButton(delegate->meModule()->settingsButton()));
        runFor(1);
        std::shared_ptr<ui::View> row;
        for (int notch = 0; notch < 30 && !row; ++notch) {
            row = driver->findByText("Log out");
            if (row && !ui::Screen::bounds().contains(driver->centerOf(*row))) row = nullptr;
            if (!row) {
                host::scrollWheel(ui::Screen::bounds().center(), {0, host::kWheelNotch});
                runFor(0.1);
            }
        }
        ASSERT_TRUE(row) << driver->dump();
        click(row);
        runFor(2);
        ASSERT_TRUE(loginFlow()) << driver->dump();
    }
};

TEST_P(AccountBadgeAtLoginTest, theFirstLoginsBadgeComesOnceOverTheLevelChooserAndGoesWithItsX) {
    auto records = fakews::addRecordCalls(*service);
    launchApp();
    ASSERT_NO_FATAL_FAILURE(laterToTheMeTab());
    awardABadgeAtTheNextSync(*records);
    const int sounds = awardSounds();

    ASSERT_NO_FATAL_FAILURE(logInFromTheMeTab(kAnnaEmail, kAnnaPassword));
    // The account has no level yet: the chooser comes with the login.
    auto chooser = theLevelChooser();
    ASSERT_TRUE(chooser) << driver->dump();
    ASSERT_NO_FATAL_FAILURE(
        seeTheBadgeOnceAndClose("1000 Sit-Ups", sounds, Close::X, chooser->levelButtons().front()->button()));
    ASSERT_NO_FATAL_FAILURE(chooseLevelOne());
    advance(3);
    EXPECT_FALSE(delegate->badgeDetailViewController()) << "the badge came again after the chooser";
    EXPECT_EQ(service->requestsTo("/users/gamification/sync").size(), 1u);
}

// The Me screen is there from the first login on: the later logins come back to it.
TEST_P(AccountBadgeAtLoginTest, theSameAccountAgainAndASecondAccountSeeTheirBadgeOnce) {
    auto records = fakews::addRecordCalls(*service);
    fakews::Account bob;
    bob.globalId = kBobId;
    bob.email = kBobEmail;
    bob.password = kBobPassword;
    bob.userData = {{"firstName", "Bob"}, {"lastName", "Moe"}};
    service->addAccount(bob);
    launchApp();
    ASSERT_NO_FATAL_FAILURE(laterToTheMeTab());

    // Anna's first login: her badge over the chooser, gone with Escape; level 1.
    awardABadgeAtTheNextSync(*records);
    int sounds = awardSounds();
    ASSERT_NO_FATAL_FAILURE(logInFromTheMeTab(kAnnaEmail, kAnnaPassword));
    ASSERT_TRUE(theLevelChooser());
    ASSERT_NO_FATAL_FAILURE(seeTheBadgeOnceAndClose("1000 Sit-Ups", sounds, Close::Escape, nullptr));
    ASSERT_NO_FATAL_FAILURE(chooseLevelOne());
    ASSERT_NO_FATAL_FAILURE(logOutFromTheMeTab());

    // Anna again: she has her level, so the badge comes over the Me tab.
    ASSERT_NO_FATAL_FAILURE(laterToTheMeTab());
    awardABadgeAtTheNextSync(*records, 3); // 5000 sit-ups
    sounds = awardSounds();
    ASSERT_NO_FATAL_FAILURE(logInFromTheMeTab(kAnnaEmail, kAnnaPassword));
    auto me = std::dynamic_pointer_cast<ZVMeViewController>(
        std::dynamic_pointer_cast<ui::NavigationController>(
            delegate->tabBarController()->viewControllers().at(3))
            ->topViewController());
    ASSERT_TRUE(me) << driver->dump();
    ASSERT_NO_FATAL_FAILURE(seeTheBadgeOnceAndClose("5000 Sit-Ups", sounds, Close::X,
                                                    std::static_pointer_cast<ui::View>(me->userImageView())));
    EXPECT_FALSE(levelChooser());
    ASSERT_NO_FATAL_FAILURE(logOutFromTheMeTab());

    // Bob, after Anna has seen hers: his own badge over his level chooser.
    ASSERT_NO_FATAL_FAILURE(laterToTheMeTab());
    awardABadgeAtTheNextSync(*records, 4, kBobId); // the first workout
    sounds = awardSounds();
    ASSERT_NO_FATAL_FAILURE(logInFromTheMeTab(kBobEmail, kBobPassword));
    auto chooser = theLevelChooser();
    ASSERT_TRUE(chooser) << driver->dump();
    ASSERT_NO_FATAL_FAILURE(seeTheBadgeOnceAndClose("First Workout", sounds, Close::X,
                                                    chooser->levelButtons().front()->button()));
    ASSERT_NO_FATAL_FAILURE(chooseLevelOne());
    EXPECT_EQ(service->requestsTo("/users/gamification/sync").size(), 3u) << "one badge sync for each login";
}

INSTANTIATE_TEST_SUITE_P(Devices, AccountBadgeAtLoginTest,
                         ::testing::Values(LoginCase{"Phone", false, false},
                                           LoginCase{"PhoneSyncAnsweredLate", false, true},
                                           LoginCase{"Tablet", true, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace account_test
