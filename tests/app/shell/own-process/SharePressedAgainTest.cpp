// A share button of the Workout home's share panel pressed again while the web service writes the
// post's content (the window minimised and restored meanwhile): nothing more is asked, no second
// sheet comes, and the one post reaches the network. Clicks and the pull that opens the panel go
// as the window sends them (host::Pointer).
#include "app/shell/LinkedAppFixture.h"

#include "app/database/RizareDatabase.h"
#include "app/shell/MainViewController.h"
#include "common/ConfiguredServices.h"
#include "device/Application.h"
#include "fakes/social/FakeSocialNetwork.h"
#include "frameworks/me-area/libs/social/ZVSLogin.h"
#include "host/WindowInput.h"
#include "support/net/FakeHttpServer.h"

#include "core/Json.h"
#include "core/SecretStore.h"
#include "sdk/AccountStore.h"
#include "sdk/ComposeViewController.h"
#include "sdk/SocialNetworkKit.h"
#include "sdk/SocialNetworkSession.h"
#include "sdk/internal/SocialNetworkLogin.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/WebView.h"

#include "support/MicroblogAccount.h"
#include "support/WindowClicks.h"
#include <algorithm>
#include <functional>
#include <ostream>

namespace {

struct SharedTwice {
    const char* name;
    // The button of the panel.
    std::function<std::shared_ptr<ui::Button>(const MainViewController&)> button;
    // The web service's call that writes the post's content.
    const char* call;
    // Whether the sheet comes before the content (the social network's: its Post asks for it)
    // or with it (the microblog's).
    bool sheetFirst;
    // The network's call that publishes: the microblog's, or else the social network's.
    const char* publish;
    bool microblog;
};

void PrintTo(const SharedTwice& c, std::ostream* out) {
    *out << c.name;
}

class SharePressedAgainTest : public LinkedAppTest, public ::testing::WithParamInterface<SharedTwice> {
protected:
    void SetUp() override {
        LinkedAppTest::SetUp();
        if (repeatSkipped()) return;
        microblog.route("POST", "/1.1/statuses/update.json", fakehttp::Reply::json(200, "{\"id\": 1}"));
        testsupport::microblogAccountOnTheDevice(microblog.baseUrl());
        // The social network, its login page in the application.
        core::Config::shared().setValue("facebook", core::Dictionary{{"appId", network.appId()},
                                                                     {"graphURL", network.baseURL()},
                                                                     {"dialogURL", network.baseURL()},
                                                                     {"loginInBrowser", false}});
    }
    void TearDown() override {
        if (!repeatSkipped()) service->releaseHeldAnswers();
        LinkedAppTest::TearDown();
    }

    std::shared_ptr<MainViewController> home() const {
        return std::dynamic_pointer_cast<MainViewController>(delegate->mainController());
    }
    std::shared_ptr<sdk::ComposeViewController> sheet() const {
        return std::dynamic_pointer_cast<sdk::ComposeViewController>(delegate->window()->topViewController());
    }
    // A second on the clock, moved by hand (testsupport::advanceByHand).
    void settle() { testsupport::advanceByHand(*clock, 1); }
    void click(const std::shared_ptr<ui::View>& view) {
        ASSERT_TRUE(view);
        testsupport::clickAt(driver->centerOf(*view));
        settle();
    }
    // The panel, pulled open on the home's level panel.
    void pullThePanelOpen() {
        host::Pointer finger;
        ui::Point at{160, 150};
        finger.press(at);
        for (int step = 0; step < 10; ++step) {
            at.y += 8;
            finger.move(at);
            runFor(0.02);
        }
        finger.release(at);
        runFor(1);
        ASSERT_TRUE(home()->sharePanelIsVisible());
    }
    void minimiseAndRestore() {
        testsupport::minimiseAndRestoreTheWindow();
        settle();
    }
    void waitForTheSheet() {
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                settle();
                return sheet() && !sheet()->isBeingPresented();
            },
            "the sheet"));
    }

    // The social network's login page over the sheet, once it has loaded; its Allow clicked.
    void allowOnTheLoginPage() {
        std::shared_ptr<sdk::internal::SocialNetworkLoginViewController> page;
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                settle();
                auto stack = std::dynamic_pointer_cast<ui::NavigationController>(
                    delegate->window()->topViewController());
                page = stack ? std::dynamic_pointer_cast<sdk::internal::SocialNetworkLoginViewController>(
                                   stack->topViewController())
                             : nullptr;
                return page && !page->isBeingPresented() && !page->webView()->isLoading() &&
                       !page->webView()->currentURL().empty();
            },
            "the login page"));
        auto area = page->webView()->frameOfLink("Allow");
        ASSERT_TRUE(area);
        testsupport::clickAt(page->webView()->convertPointToView({area->midX(), area->midY()}, nullptr));
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                settle();
                return delegate->window()->topViewController() != page->navigationController();
            },
            "the login page to close"));
    }

    fakehttp::FakeHttpServer microblog;
    fakesocial::FakeSocialNetwork network;
};

TEST_P(SharePressedAgainTest, sendsNothingMoreWhileThePostsContentIsOnItsWay) {
    const SharedTwice& c = GetParam();
    // The posts at the network.
    const auto posts = [&] {
        if (!c.microblog) return network.posts().size();
        const auto sent = microblog.requests();
        return static_cast<size_t>(
            std::count_if(sent.begin(), sent.end(), [&](const auto& r) { return r.path == c.publish; }));
    };
    launchOnLevelOne();
    // A level to tell about.
    UserEntity user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    user.setTrainingsPlanLevel(2);
    user.setLastCompletedTrainingsPlanDay(3);
    ASSERT_TRUE(delegate->database()->save());
    home()->updateTrainingStats(false);
    runFor(2);
    ASSERT_NO_FATAL_FAILURE(pullThePanelOpen());

    service->addFault(fakews::Fault::hold(c.call));
    click(c.button(*home()));
    if (c.sheetFirst) {
        // The social network's: Post asks for the reading login, then for the publishing one.
        ASSERT_NO_FATAL_FAILURE(waitForTheSheet());
        click(sheet()->postButton());
        ASSERT_NO_FATAL_FAILURE(allowOnTheLoginPage());
        ASSERT_NO_FATAL_FAILURE(allowOnTheLoginPage());
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return service->heldAnswerCount() >= 1; }, c.call));
    settle();
    EXPECT_FALSE(sheet()) << "a sheet while the content is on its way";

    minimiseAndRestore();
    click(c.button(*home()));
    EXPECT_FALSE(sheet()) << "the second press brought a sheet of its own";

    service->releaseHeldAnswers();
    if (!c.sheetFirst) {
        ASSERT_NO_FATAL_FAILURE(waitForTheSheet());
        click(sheet()->postButton());
    }
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            settle();
            return posts() >= 1 && !sheet();
        },
        "the post at the network"));
    // A second request for the content would have waited in the engine's queue behind the
    // first; a second sheet would have come with its answer.
    ASSERT_TRUE(testsupport::waitForWorkers());
    runFor(3);
    EXPECT_FALSE(sheet());
    EXPECT_EQ(service->requestsTo(c.call).size(), 1u);
    EXPECT_EQ(posts(), 1u);
}

const SharedTwice kSharedTwice[] = {
    {"Microblog", [](const MainViewController& home) { return home.twitterButton(); },
     "/socialMedia/v2/sportSession/twitter", false, "/1.1/statuses/update.json", true},
    {"SocialNetwork", [](const MainViewController& home) { return home.facebookButton(); },
     "/socialMedia/v2/sportSession/facebook", true, "/me/feed", false},
};

INSTANTIATE_TEST_SUITE_P(Buttons, SharePressedAgainTest, ::testing::ValuesIn(kSharedTwice),
                         [](const ::testing::TestParamInfo<SharedTwice>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
