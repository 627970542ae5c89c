// Sharing a new badge on the social network from the new-badge screen laid over the window,
// against the fake web service started with --social: the composer over the badge, the reading
// login's page, and after its "Allow" the publishing login's page once the first has gone;
// after the second "Allow" the network receives the post and the badge's Facebook button is
// marked. A process of its own (SocialFakeFixture.h).
#include "app/shell/SocialFakeFixture.h"

#include "frameworks/me-area/libs/database/ZVDatabaseGamificationData.h"
#include "frameworks/me-area/me/BadgeDetailViewController.h"
#include "frameworks/me-area/me/BadgeShareView.h"
#include "sdk/ComposeViewController.h"
#include "ui/Button.h"
#include "ui/TabBarController.h"

namespace {

class SocialBadgeShareLoginTest : public SocialFakeTest {};

TEST_F(SocialBadgeShareLoginTest, afterTheLoginPagesTheComposerOverTheNewBadgePosts) {
    launchLoggedIn();
    auto item = ZVDatabaseGamificationData::createEntity();
    item->setResourceId(9001);
    item->setCategoryName("situps");
    item->setContentName("badge_9001");
    item->setTitle("1000 Sit-Ups");
    item->setCurrentState(ZVDatabaseGamificationData::kStateAwarded);
    item->setFulfilled(true);
    item->setStateReachedAwarded(core::Date(core::Date::now().timeIntervalSince1970() - 5));
    delegate->meModuleDisplayNewBadgesViewControllerWithNewBadges(
        *delegate->meModule(), BadgeDetailViewController::loadFromNib(), {item});
    auto overlay = delegate->badgeDetailViewController();
    ASSERT_TRUE(overlay);
    // The award animation ends with the share panel shown.
    runFor(16);
    auto facebook = overlay->badgeShareView()->facebookButton();
    // The composer, wherever the badge screen presents it from.
    std::shared_ptr<sdk::ComposeViewController> sheet;
    auto composer = [&] {
        std::shared_ptr<ui::ViewController> host = overlay;
        while (host->parentViewController())
            host = host->parentViewController();
        sheet = std::dynamic_pointer_cast<sdk::ComposeViewController>(host->presentedViewController());
        return sheet && !sheet->isBeingPresented() && !sheet->isBeingDismissed();
    };
    // Escape closes the composer over the badge screen, too.
    ASSERT_TRUE(driver->tap(facebook));
    ASSERT_TRUE(until(composer));
    EXPECT_TRUE(driver->pressEscape());
    EXPECT_TRUE(until([&] { return !composer() && !sheet; }));

    ASSERT_TRUE(driver->tap(facebook));
    ASSERT_TRUE(until(composer));
    picture("badge-composer");
    ASSERT_TRUE(driver->tap(sheet->postButton()));
    auto page = loginPage();
    ASSERT_TRUE(page);
    picture("badge-login-page");
    ASSERT_TRUE(tapOnPage(page, "Allow"));
    auto publishing = until([&] { return said("POST /oauth/access_token -> 200"); }) ? loginPage() : nullptr;
    ASSERT_TRUE(publishing);
    EXPECT_NE(publishing, page);
    ASSERT_TRUE(tapOnPage(publishing, "Allow"));

    ASSERT_TRUE(until([&] { return said("POST /me/feed -> 200") || said("POST /me/photos -> 200"); }))
        << output();
    EXPECT_TRUE(said("name=\"")) << output();
    ASSERT_TRUE(until([&] { return facebook->isSelected(); }));
    EXPECT_TRUE(until([&] { return !sheet->presentingViewController(); }));
    runFor(2);
    picture("badge-shared");
    EXPECT_EQ(delegate->badgeDetailViewController(), overlay) << "the badge screen stays until closed";
}

} // namespace
