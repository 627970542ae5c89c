// URLs that reach the running application from another process, as the desktop's URL handler
// brings them (`rizare URL`, here the executable in a child process, against this process's
// application listening on its data folder): the partner link waiting for its callback
// completes with the approved one; a forged state or an unknown scheme changes nothing. The
// partner's application opening this one brings the partner screen first. The desktop entry
// declares the schemes that the application answers to.
#include "app/main/RizareProcess.h"
#include "app/shell/LinkedAppFixture.h"

#include "app/partner/MyFitnessPalViewController.h"
#include "common/ZVAdXHandler.h"

#include "core/Folders.h"
#include "device/URLHandOver.h"
#include "sdk/AttributionTracker.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationController.h"

#include <set>
#include <sstream>

namespace {

class URLFromAnotherProcessTest : public LinkedAppTest {
protected:
    // `rizare URL` on this application's data folder; the main loop turns until it has ended,
    // since the application answers it from there.
    rizaretest::Outcome openFromAnotherProcess(const std::string& url) {
        rizaretest::Rizare sender(scratch, "sender", {url},
                                  {.environment = {{"RIZARE_DATA_DIR", core::Folders::dataRoot()}}});
        waitFor([&] { return sender.ended(); }, "rizare " + url);
        return sender.wait();
    }
    // The schemes of the desktop entry's "MimeType=x-scheme-handler/...;" line.
    static std::set<std::string> desktopEntrySchemes() {
        auto path = core::Bundle::main()->pathForResource("rizare", "desktop");
        EXPECT_TRUE(path);
        std::istringstream lines(core::FileSystem::readFile(path.value_or("")).value_or(""));
        std::set<std::string> schemes;
        const std::string prefix = "x-scheme-handler/";
        for (std::string line; std::getline(lines, line);) {
            if (line.rfind("MimeType=", 0) != 0) continue;
            std::istringstream types(line.substr(9));
            for (std::string type; std::getline(types, type, ';');)
                if (type.rfind(prefix, 0) == 0) schemes.insert(type.substr(prefix.size()));
        }
        return schemes;
    }

    rizaretest::Scratch scratch;
};

TEST_F(URLFromAnotherProcessTest, ThePartnerLinkCompletesWithTheApprovedCallbackFromAnotherProcessOnly) {
    launchLoggedIn();
    std::string notTaken;
    auto urls = device::URLHandOver::listen(core::Folders::dataRoot(), &notTaken);
    ASSERT_TRUE(urls) << notTaken;
    EXPECT_EQ(desktopEntrySchemes(),
              (std::set<std::string>{delegate->myFitnessPalHandler()->client()->urlScheme(),
                                     ZVAdXHandler::defaultHandler()->tracker()->urlScheme()}));

    // Launched and active, until the partner's application takes the focus and opens this one:
    // the application comes forward, active again, with the partner screen.
    auto& application = device::Application::shared();
    application.becomeActive();
    application.resignActive();
    rizaretest::Outcome partnerOpened = openFromAnotherProcess("mfpzelvorrizare://open");
    EXPECT_TRUE(partnerOpened.exited && partnerOpened.status == 0) << partnerOpened.status << "\n"
                                                                   << partnerOpened.out << partnerOpened.err;
    runFor(1);
    auto screen = partnerScreen();
    ASSERT_TRUE(screen);
    EXPECT_EQ(application.applicationState(), device::ApplicationState::Active);
    EXPECT_FALSE(delegate->myFitnessPalHandler()->applicationActivatedFromMyFitnessPal());

    // "Connect to MyFitnessPal": the partner's page is open and the screen waits.
    EXPECT_EQ(screen->titleLabel()->text(), "Connect to MyFitnessPal");
    records->update([](fakews::RecordCallsState& s) { s.partnerAuthorizationCode = "diary-code-1"; });
    partner->setCode("diary-code-1");
    device::Application::shared().clearOpenedURLs();
    ASSERT_TRUE(driver->tap(screen->connectButton()));
    auto opened = device::Application::shared().openedURLs();
    ASSERT_EQ(opened.size(), 1u);
    auto approved = partner->approve(opened[0]);
    ASSERT_TRUE(approved);
    EXPECT_TRUE(screen->activityIndicator()->isAnimating());

    // A state this application never sent, and the callback under a scheme nobody takes: both
    // are handed over, and nothing changes.
    const std::string unknownScheme = "other-app" + approved->substr(approved->find("://"));
    for (const std::string& url : {withState(*approved, "made-up-state-0123456789"), unknownScheme}) {
        SCOPED_TRACE(url);
        rizaretest::Outcome handed = openFromAnotherProcess(url);
        EXPECT_TRUE(handed.exited && handed.status == 0) << handed.status << "\n" << handed.out << handed.err;
        runFor(0.5);
        EXPECT_TRUE(screen->activityIndicator()->isAnimating());
        EXPECT_EQ(screen->viewState(), MyFitnessPalViewController::NotConnected);
        EXPECT_TRUE(service->requestsTo("/ext/mfp/connect").empty());
    }

    // The approved callback links the account through the web service.
    rizaretest::Outcome handed = openFromAnotherProcess(*approved);
    EXPECT_TRUE(handed.exited && handed.status == 0) << handed.status << "\n" << handed.out << handed.err;
    waitFor([&] { return screen->viewState() == MyFitnessPalViewController::Connected; }, "the partner link");
    EXPECT_EQ(screen->titleLabel()->text(), "Connected to MyFitnessPal");
    EXPECT_FALSE(screen->activityIndicator()->isAnimating());
    EXPECT_TRUE(FrameworkManager::sharedFrameworkManager()->currentUserEntity().isConnectedToMyFitnessPal());
    ASSERT_EQ(service->requestsTo("/ext/mfp/connect").size(), 1u);
    EXPECT_EQ(service->requestsTo("/ext/mfp/connect")[0].json["authorizationCode"], "diary-code-1");
    // Each URL made the application active again; the partner screen came once.
    EXPECT_EQ(partnerScreen(), screen);
}

} // namespace
