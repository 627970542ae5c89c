// The fitness-diary partner link through the application: the partner's application opening
// this one, the authorization round trip against the loopback partner and web service (a
// callback with a wrong state, one without a code, the right one), and unlinking.
#include "app/shell/LinkedAppFixture.h"

#include "app/partner/MyFitnessPalViewController.h"
#include "app/settings/RizareSettings.h"

#include "core/FileSystem.h"
#include "core/Json.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"

#include <sstream>

namespace {

std::vector<std::string> analyticsEventNames() {
    std::vector<std::string> names;
    auto text = core::FileSystem::readFile(sdk::Analytics::filePath());
    std::istringstream lines(text.value_or(""));
    for (std::string line; std::getline(lines, line);) {
        auto record = core::Json::parse(line);
        if (!record || (*record)["type"].stringOr("") != "event") continue;
        std::string name = (*record)["name"].stringOr("");
        if (name.rfind("Settings.PartnerAccounts", 0) != 0) continue;
        if (auto connected = (*record)["parameters"]["Connected"].asString()) name += " " + *connected;
        names.push_back(name);
    }
    return names;
}

class PartnerLinkTest : public LinkedAppTest {
protected:
    static bool linked() {
        return FrameworkManager::sharedFrameworkManager()->currentUserEntity().isConnectedToMyFitnessPal();
    }
    // Taps the screen's button; the partner's page it opened (empty when none).
    std::string tapConnect(const std::shared_ptr<MyFitnessPalViewController>& screen) {
        device::Application::shared().clearOpenedURLs();
        EXPECT_TRUE(driver->tap(screen->connectButton()));
        auto urls = device::Application::shared().openedURLs();
        return urls.empty() ? std::string() : urls.back();
    }
};

TEST_F(PartnerLinkTest, linkingWithTheRightStateAndCodeOnlyAndUnlinkingAfterTheServiceConfirmed) {
    launchLoggedIn();
    auto& application = device::Application::shared();

    // The partner's application opens this one: its screen comes with that activation only.
    application.resignActive();
    EXPECT_TRUE(application.receiveURL("mfpzelvorrizare://open"));
    application.becomeActive();
    runFor(1);
    auto screen = partnerScreen();
    ASSERT_TRUE(screen);
    EXPECT_FALSE(delegate->myFitnessPalHandler()->applicationActivatedFromMyFitnessPal());
    auto done = screen->navigationItem()->leftBarButtonItem();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->systemItem(), ui::BarButtonSystemItem::Done);
    EXPECT_EQ(screen->viewState(), MyFitnessPalViewController::NotConnected);
    EXPECT_EQ(screen->titleLabel()->text(), "Connect to MyFitnessPal");

    // The partner comes back without a code: nothing is linked, the screen stops waiting.
    std::string page = tapConnect(screen);
    ASSERT_EQ(page, delegate->myFitnessPalHandler()->client()->pendingAuthorizationURL());
    EXPECT_TRUE(screen->activityIndicator()->isAnimating());
    auto approved = partner->approve(page);
    ASSERT_TRUE(approved);
    const std::string state = approved->substr(approved->find("state="));
    EXPECT_TRUE(application.receiveURL("mfpzelvorrizare://authorize?" + state));
    runFor(0.5);
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    EXPECT_EQ(screen->viewState(), MyFitnessPalViewController::NotConnected);
    EXPECT_TRUE(service->requestsTo("/ext/mfp/connect").empty());

    // A callback with a state this application did not send changes nothing; the right one
    // links through the web service.
    records->update([](fakews::RecordCallsState& s) { s.partnerAuthorizationCode = "diary-code-1"; });
    partner->setCode("diary-code-1");
    page = tapConnect(screen);
    approved = partner->approve(page);
    ASSERT_TRUE(approved);
    EXPECT_TRUE(application.receiveURL(withState(*approved, "made-up-state-0123456789")));
    runFor(0.5);
    EXPECT_TRUE(screen->activityIndicator()->isAnimating());
    EXPECT_TRUE(service->requestsTo("/ext/mfp/connect").empty());
    EXPECT_TRUE(application.receiveURL(*approved));
    waitFor([&] { return screen->viewState() == MyFitnessPalViewController::Connected; }, "the partner link");
    EXPECT_TRUE(linked());
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    ASSERT_EQ(service->requestsTo("/ext/mfp/connect").size(), 1u);
    EXPECT_EQ(service->requestsTo("/ext/mfp/connect")[0].json["authorizationCode"], "diary-code-1");
    EXPECT_EQ(records->snapshot().connectedUsers, std::vector<uint64_t>{kAnnaId});
    EXPECT_EQ(screen->connectButton()->titleForState(ui::ControlState::Normal), "Disconnect MyFitnessPal");

    // Unlinking that the web service refuses keeps the link and says so.
    service->addFault(fakews::Fault::withStatus(500, "/ext/mfp/disconnect"), 5);
    ASSERT_TRUE(driver->tap(screen->connectButton()));
    waitFor([] { return ui::AlertView::visibleAlert() != nullptr; }, "the alert of the refused unlink");
    EXPECT_EQ(ui::AlertView::visibleAlert()->title(),
              "Can’t disconnect account from MyFitnessPal. Please try again later.");
    ui::AlertView::visibleAlert()->dismissWithClickedButtonIndex(0, false);
    runFor(0.5);
    EXPECT_TRUE(linked());
    EXPECT_EQ(screen->viewState(), MyFitnessPalViewController::Connected);

    service->clearFaults();
    ASSERT_TRUE(driver->tap(screen->connectButton()));
    waitFor([&] { return screen->viewState() == MyFitnessPalViewController::NotConnected; }, "the unlink");
    EXPECT_FALSE(linked());
    EXPECT_TRUE(records->snapshot().connectedUsers.empty());
    const std::vector<std::string> expected{
        "Settings.PartnerAccounts.MFP.Connect",       "Settings.PartnerAccounts.MFP.Connect",
        "Settings.PartnerAccounts.MFP.Connected yes", "Settings.PartnerAccounts.MFP.Disconnect",
        "Settings.PartnerAccounts.MFP.Disconnect",    "Settings.PartnerAccounts.MFP.Connected no"};
    EXPECT_EQ(analyticsEventNames(), expected);

    // Done closes the screen; an activation of its own brings no partner screen.
    done->sendAction();
    runFor(1);
    EXPECT_FALSE(partnerScreen());
    application.resignActive();
    application.becomeActive();
    runFor(1);
    EXPECT_FALSE(partnerScreen());
}

} // namespace
