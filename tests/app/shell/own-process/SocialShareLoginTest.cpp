// Sharing the level on the social network from the Workout home's share panel, against the
// fake web service started with --social: the composer's Post asks for the reading login and,
// inside its end while its page is still closing, for the publishing one, whose page comes once
// the first has gone; after the second "Allow" the post reaches the network. Escape on a login
// page cancels that login and leaves the composer usable; Cancel and Escape close the composer.
// A process of its own (SocialFakeFixture.h).
#include "app/shell/SocialFakeFixture.h"

#include "app/database/RizareDatabase.h"
#include "app/shell/MainViewController.h"
#include "sdk/ComposeViewController.h"
#include "ui/Button.h"
#include "ui/TabBarController.h"

namespace {

class SocialShareLoginTest : public SocialFakeTest {
protected:
    std::shared_ptr<MainViewController> home() const {
        return std::dynamic_pointer_cast<MainViewController>(delegate->mainController());
    }

    // The composer over the home, once it has slid in.
    std::shared_ptr<sdk::ComposeViewController> composer() {
        std::shared_ptr<sdk::ComposeViewController> sheet;
        until([&] {
            sheet = std::dynamic_pointer_cast<sdk::ComposeViewController>(
                delegate->window()->topViewController());
            return sheet && !sheet->isBeingPresented();
        });
        return sheet;
    }
    bool composerShown() const {
        return std::dynamic_pointer_cast<sdk::ComposeViewController>(
                   delegate->window()->topViewController()) != nullptr;
    }

    // The Facebook button of the share panel, which a pull on the home's content reveals.
    std::shared_ptr<sdk::ComposeViewController> share() {
        if (!home()->sharePanelIsVisible()) {
            driver->drag({160, 150}, {160, 350});
            runFor(1);
        }
        EXPECT_TRUE(home()->sharePanelIsVisible());
        EXPECT_TRUE(driver->tap(home()->facebookButton()));
        return composer();
    }
};

TEST_F(SocialShareLoginTest, afterTheLoginPagesTheComposerPostsAndCancelAndEscapeAlwaysWork) {
    launchLoggedIn();
    // A level to tell about.
    UserEntity user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    user.setTrainingsPlanLevel(2);
    user.setLastCompletedTrainingsPlanDay(3);
    ASSERT_TRUE(delegate->database()->save());
    home()->updateTrainingStats(false);
    runFor(2);

    // Cancel and Escape close a composer with nothing sent.
    auto sheet = share();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(driver->tap(sheet->cancelButton()));
    runFor(1);
    EXPECT_FALSE(composerShown());
    sheet = share();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(driver->pressEscape());
    runFor(1);
    EXPECT_FALSE(composerShown());

    sheet = share();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(driver->tap(driver->findByAccessibilityLabel("Post text")));
    ASSERT_TRUE(driver->type("Level two, day three!"));
    picture("facebook-composer");
    ASSERT_TRUE(driver->tap(sheet->postButton()));

    // The reading login's page over the composer; Escape cancels that login, and the composer
    // says the post did not go and may post again.
    auto page = loginPage();
    ASSERT_TRUE(page);
    picture("facebook-login-page");
    EXPECT_TRUE(driver->pressEscape());
    ASSERT_TRUE(until([&] { return !sheet->errorText().empty(); }));
    runFor(1);
    EXPECT_EQ(delegate->window()->topViewController(), sheet);
    EXPECT_TRUE(sheet->postButton()->isEnabled());
    picture("facebook-composer-after-a-cancelled-login");

    // Post again: "Allow" on the reading login's page; the publishing login asked for as that
    // page closes shows its page once it has gone.
    ASSERT_TRUE(driver->tap(sheet->postButton()));
    page = loginPage();
    ASSERT_TRUE(page);
    ASSERT_TRUE(tapOnPage(page, "Allow"));
    ASSERT_TRUE(until([&] { return said("POST /oauth/access_token -> 200"); }));
    // The first page has gone: the composer shows, its post on its way.
    ASSERT_TRUE(until([&] { return delegate->window()->topViewController() == sheet; }));
    EXPECT_FALSE(sheet->postButton()->isEnabled());
    picture("facebook-composer-after-login");
    auto publishing = loginPage();
    ASSERT_TRUE(publishing);
    EXPECT_NE(publishing, page);
    picture("facebook-publish-login-page");
    ASSERT_TRUE(tapOnPage(publishing, "Allow"));

    // The composer closes, the web service writes the post and the network receives it.
    ASSERT_TRUE(until([&] { return said("POST /me/feed -> 200"); })) << output();
    EXPECT_TRUE(said("message=\"Level two, day three!\"")) << output();
    ASSERT_TRUE(until([&] { return home()->facebookButton()->isSelected(); }));
    EXPECT_TRUE(until([&] { return !composerShown(); }));
    EXPECT_EQ(countSaid("POST /oauth/access_token -> 200"), 2u);
    runFor(2);
    picture("facebook-shared");

    // Logged in now: a new composer posts without a page, and its Cancel still closes it.
    sheet = share();
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(driver->tap(sheet->cancelButton()));
    runFor(1);
    EXPECT_FALSE(composerShown());
    EXPECT_EQ(countSaid("POST /me/feed -> 200"), 1u);
}

} // namespace
