#pragma once
// The account tests about what comes over the progress box, with the window's clicks, wheel and
// keys (host::Pointer, host::scrollWheel, host::pressEscape) and the social network's fake.
#include "app/shell/AccountFixture.h"

#include "app/shell/LevelButtonViewController.h"
#include "app/shell/LevelViewController.h"
#include "app/shell/MainViewController.h"

#include "core/Date.h"
#include "device/Device.h"
#include "fakes/webservice/RecordCalls.h"
#include "frameworks/me-area/me/BadgeCatalogue.h"
#include "host/WindowInput.h"
#include "support/Wait.h"
#include "ui/BarButtonItem.h"
#include "ui/NavigationItem.h"
#include "ui/Screen.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/internal/BarSupport.h"

#include "support/WindowClicks.h"
#include <algorithm>
#include <memory>

namespace account_test {

// The network's user that the fake network's "/me" answers for.
inline constexpr char kNetworkUser[] = "100001";

class ScreensOverTheBoxTest : public AccountFacebookTest {
protected:
    // The device the test runs on: the phone unless the test says the tablet.
    virtual bool onTheTablet() const { return false; }
    void SetUp() override {
        device::Device::current().setProfile(onTheTablet() ? device::DeviceProfile::tablet()
                                                           : device::DeviceProfile::phone());
        AccountFacebookTest::SetUp();
    }
    void TearDown() override {
        // Answers a test held and left held go before the service stops.
        if (!repeatSkipped() && service) service->releaseHeldAnswers();
        AccountFacebookTest::TearDown();
        device::Device::current().setProfile(device::DeviceProfile::phone());
    }

    // A badge awarded now, as the next gamification sync tells it: by default Anna's "1000
    // Sit-Ups" (the sit-ups catalogue's third).
    void awardABadgeAtTheNextSync(fakews::RecordCalls& records, size_t inCatalogue = 2,
                                  uint64_t account = kAnnaId) {
        const int64_t now = static_cast<int64_t>(core::Date::now().timeIntervalSince1970() * 1000);
        badges::Badge badge = badges::sitUpCatalogue().at(inCatalogue);
        badge.state = "awarded";
        badge.awardedAt = now;
        badges::servePictures(*service, {badge});
        const fakews::Json item = badges::badgeJson(*service, badge, now, account);
        records.update([&](fakews::RecordCallsState& s) {
            s.now = now;
            s.badges.push_back(item);
        });
    }

    // The window minimised and restored: the badge sync that the return brings awards a badge,
    // and its answer is held until releaseTheBadgeSync(), so that the test decides when it comes.
    void holdTheBadgeSyncThatAwardsABadge(fakews::RecordCalls& records) {
        awardABadgeAtTheNextSync(records);
        service->addFault(fakews::Fault::hold("/users/gamification/sync"));
        testsupport::minimiseAndRestoreTheWindow();
        ASSERT_TRUE(testsupport::waitUntil([&] { return service->heldAnswerCount() == 1; }, "the badge sync"));
    }
    // The held answer let go: the new badge's screen once it has come, none if it did not.
    std::shared_ptr<BadgeDetailViewController> releaseTheBadgeSync() {
        service->releaseHeldAnswers();
        testsupport::waitUntil(
            [&] {
                advance(0.1);
                return delegate->badgeDetailViewController() != nullptr;
            },
            "the new badge's screen");
        return delegate->badgeDetailViewController();
    }

    static sdk::ProgressHUD& hud() { return sdk::ProgressHUD::shared(); }

    // The service knows Anna as the network's user and logs her in with any token the network
    // gave out.
    void annaIsTheNetworkUser() {
        auto anna = service->accountWithGlobalId(kAnnaId);
        ASSERT_TRUE(anna);
        anna->facebookUserId = kNetworkUser;
        service->updateAccount(*anna);
        service->addCall("POST", "/auth/loginFb", false,
                         [this](fakews::FakeWebService& s, const fakews::ReceivedRequest& r) {
                             const auto issued = network.issuedTokens();
                             auto account = s.accountWithFacebookUserId(kNetworkUser);
                             if (!account || std::find(issued.begin(), issued.end(),
                                                       r.json.value("accessToken", "")) == issued.end())
                                 return fakews::Answer::json(402, {{"error", "not accepted"}});
                             s.logIn(account->globalId);
                             return fakews::Answer::json(200, {{"userId", account->globalId}});
                         });
    }
    bool loggedInAsAnna() const {
        return delegate->window()->rootViewController() == delegate->tabBarController() &&
               currentUser().globalId() == static_cast<int64_t>(kAnnaId);
    }

    // Moves the clock by hand and runs what falls due: turning the loop would wait for a worker
    // that waits on a held answer.
    void advance(double seconds) { testsupport::advanceByHand(*clock, seconds); }

    // A click at a screen point as the window sends it; the clock moves on after it unless a
    // worker waits on the service (the main loop then only runs what is due).
    void clickAt(ui::Point at, bool moveOn = true) {
        testsupport::clickAt(at);
        if (moveOn)
            runFor(0.5);
        else
            core::RunLoop::main().runPending();
    }
    void click(const std::shared_ptr<ui::View>& view, bool moveOn = true) {
        ASSERT_TRUE(view) << driver->dump();
        clickAt(driver->centerOf(*view), moveOn);
    }
    // A click on the link of the page with that text, where the page shows it.
    void clickLink(const std::shared_ptr<sdk::internal::SocialNetworkLoginViewController>& page,
                   const std::string& text, bool moveOn = true) {
        ASSERT_TRUE(page);
        auto area = page->webView()->frameOfLink(text);
        ASSERT_TRUE(area) << "no link " << text;
        clickAt(page->webView()->convertPointToView({area->midX(), area->midY()}, nullptr), moveOn);
    }
    // The button that shows the bar item of the screen.
    std::shared_ptr<ui::View> barButton(const std::shared_ptr<ui::BarButtonItem>& item) const {
        auto found = driver->findAll([&](const ui::View& v) {
            auto* button = dynamic_cast<const ui::BarButton*>(&v);
            return button && button->item() == item;
        });
        return found.empty() ? nullptr : found.front();
    }

    // Anna, logged in at an earlier run, on the tabs after the launch (the level chooser that
    // the launch's sync brings for a user without a level chosen away).
    void launchLoggedIn() {
        storeLoggedInAccount(kAnnaPassword);
        launchApp();
        runFor(3);
        auto tabs = delegate->tabBarController();
        ASSERT_EQ(delegate->window()->rootViewController(), tabs);
        if (auto chooser = std::dynamic_pointer_cast<LevelViewController>(tabs->presentedViewController()))
            click(chooser->levelButtons().front()->button());
        ASSERT_FALSE(tabs->presentedViewController());
    }

    // The Me tab, by a click on its item (the clock moves on after it as after a click).
    void openTheMeTab(bool moveOn = true) {
        auto tabs = delegate->tabBarController();
        auto bar = tabs->tabBar();
        const auto& items = bar->items();
        size_t index = 0;
        while (index < items.size() && items[index]->title() != "Me")
            ++index;
        ASSERT_LT(index, items.size());
        const ui::Rect frame = bar->convertRectToView(bar->bounds(), nullptr);
        const double width = frame.width() / static_cast<double>(items.size());
        clickAt({frame.x() + width * (static_cast<double>(index) + 0.5), frame.midY()}, moveOn);
        if (moveOn) runFor(1);
    }
    // Settings from the Workout home's bar, and its row "Invite friends via Facebook", scrolled
    // to with the wheel.
    void inviteFromSettings() {
        auto home = std::dynamic_pointer_cast<MainViewController>(delegate->mainController());
        ASSERT_TRUE(home);
        click(barButton(home->navigationItem()->rightBarButtonItem()));
        runFor(1);
        std::shared_ptr<ui::View> row;
        for (int notch = 0; notch < 20 && !row; ++notch) {
            row = driver->findByText("Invite friends via Facebook");
            if (row && !ui::Screen::bounds().contains(driver->centerOf(*row))) row = nullptr;
            if (!row) host::scrollWheel({160, 300}, {0, host::kWheelNotch});
        }
        ASSERT_TRUE(row) << driver->dump();
        click(row);
    }

    // Invite from Settings, and Allow on the network's page: the picker asks for the friends, and
    // shows its box while they do not come.
    void openTheFriendPicker() {
        ASSERT_NO_FATAL_FAILURE(inviteFromSettings());
        ASSERT_NO_FATAL_FAILURE(clickLink(loginPage(), "Allow", false));
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                advance(0.1);
                return hud().isVisible() && hud().text() == "Loading Friends...";
            },
            "the picker loading the friends"));
    }
};

} // namespace account_test
