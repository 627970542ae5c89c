// The partner screen's button pressed again while the web service links or unlinks (the window
// minimised and restored meanwhile, the screen closed and brought again by the diary's link):
// nothing more goes out, no second authorization page opens, the screen shows that it waits,
// and the one answer ends the wait. Clicks go as the window sends them (host::Pointer).
#include "app/shell/LinkedAppFixture.h"

#include "app/partner/MyFitnessPalViewController.h"

#include "device/Application.h"
#include "host/WindowInput.h"
#include "support/WindowClicks.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/NavigationItem.h"
#include "ui/internal/BarSupport.h"

namespace {

constexpr char kDiaryLinkURL[] = "mfpzelvorrizare://open";

class PartnerPressedAgainTest : public LinkedAppTest {
protected:
    void TearDown() override {
        if (!repeatSkipped()) service->releaseHeldAnswers();
        LinkedAppTest::TearDown();
    }

    static bool linked() {
        return FrameworkManager::sharedFrameworkManager()->currentUserEntity().isConnectedToMyFitnessPal();
    }
    // The diary opens this application: its link brings the partner screen.
    std::shared_ptr<MyFitnessPalViewController> bringTheScreen() {
        auto& application = device::Application::shared();
        application.resignActive();
        EXPECT_TRUE(application.receiveURL(kDiaryLinkURL));
        application.becomeActive();
        settle();
        auto screen = partnerScreen();
        EXPECT_TRUE(screen) << driver->dump();
        return screen;
    }
    // A second on the clock, moved by hand (testsupport::advanceByHand).
    void settle() { testsupport::advanceByHand(*clock, 1); }
    void click(const std::shared_ptr<ui::View>& view) {
        ASSERT_TRUE(view);
        testsupport::clickAt(driver->centerOf(*view));
        settle();
    }
    // The button that shows the bar item.
    std::shared_ptr<ui::View> barButtonOf(const std::shared_ptr<ui::BarButtonItem>& item) const {
        auto found = driver->findAll([&](const ui::View& v) {
            auto* button = dynamic_cast<const ui::BarButton*>(&v);
            return button && button->item() == item;
        });
        return found.empty() ? nullptr : found.front();
    }
    // Clicks the screen's button; the partner's pages it opened.
    std::vector<std::string> clickTheButton(const std::shared_ptr<MyFitnessPalViewController>& screen) {
        device::Application::shared().clearOpenedURLs();
        click(screen->connectButton());
        return device::Application::shared().openedURLs();
    }
    void minimiseAndRestore() {
        testsupport::minimiseAndRestoreTheWindow();
        settle();
    }
    void holdUntilSent(const char* call) {
        ASSERT_TRUE(testsupport::waitUntil([&] { return service->heldAnswerCount() >= 1; }, call));
        EXPECT_EQ(service->requestsTo(call).size(), 1u);
    }
    // Nothing more went out once the answer came (a second call would have waited in the
    // engine's queue behind the first), and nothing was told but the new state.
    void answeredOnce(const char* call) {
        ASSERT_TRUE(testsupport::waitForWorkers());
        runFor(2);
        EXPECT_EQ(service->requestsTo(call).size(), 1u);
        EXPECT_EQ(ui::AlertView::visibleAlert(), nullptr);
    }
};

TEST_F(PartnerPressedAgainTest, theLinkAndTheUnlinkOnTheirWayAreSentOnceWhateverThePressesMeanwhile) {
    launchLoggedIn();
    auto screen = bringTheScreen();
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->viewState(), MyFitnessPalViewController::NotConnected);

    // Connect: the partner's page, and its code handed to the web service, which holds it.
    records->update([](fakews::RecordCallsState& s) { s.partnerAuthorizationCode = "diary-code-1"; });
    partner->setCode("diary-code-1");
    const auto pages = clickTheButton(screen);
    ASSERT_EQ(pages.size(), 1u);
    const auto approved = partner->approve(pages.back());
    ASSERT_TRUE(approved);
    service->addFault(fakews::Fault::hold("/ext/mfp/connect"));
    EXPECT_TRUE(device::Application::shared().receiveURL(*approved));
    ASSERT_NO_FATAL_FAILURE(holdUntilSent("/ext/mfp/connect"));
    settle();
    EXPECT_TRUE(screen->activityIndicator()->isAnimating());

    minimiseAndRestore();
    EXPECT_TRUE(clickTheButton(screen).empty()) << "a second authorization while the link is on its way";
    EXPECT_TRUE(screen->activityIndicator()->isAnimating()) << "the press shows nothing of its wait";
    service->releaseHeldAnswers();
    waitFor([&] { return screen->viewState() == MyFitnessPalViewController::Connected; }, "the partner link");
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    ASSERT_NO_FATAL_FAILURE(answeredOnce("/ext/mfp/connect"));
    EXPECT_TRUE(linked());

    // Disconnect, held; pressed again, then the screen closed and brought again by the diary's
    // link, and pressed there: one unlink, whose answer ends the new screen's wait.
    service->addFault(fakews::Fault::hold("/ext/mfp/disconnect"));
    EXPECT_TRUE(clickTheButton(screen).empty());
    ASSERT_NO_FATAL_FAILURE(holdUntilSent("/ext/mfp/disconnect"));
    EXPECT_TRUE(clickTheButton(screen).empty());
    click(barButtonOf(screen->navigationItem()->leftBarButtonItem()));
    ASSERT_FALSE(partnerScreen());
    minimiseAndRestore();
    auto again = bringTheScreen();
    ASSERT_TRUE(again);
    EXPECT_NE(again, screen);
    EXPECT_EQ(again->viewState(), MyFitnessPalViewController::Connected)
        << "the unlink has not been answered";
    EXPECT_TRUE(clickTheButton(again).empty());
    EXPECT_TRUE(again->activityIndicator()->isAnimating());
    service->releaseHeldAnswers();
    waitFor([&] { return again->viewState() == MyFitnessPalViewController::NotConnected; }, "the unlink");
    EXPECT_FALSE(again->activityIndicator()->isAnimating());
    ASSERT_NO_FATAL_FAILURE(answeredOnce("/ext/mfp/disconnect"));
    EXPECT_FALSE(linked());
}

} // namespace
