// The progress box belongs to the screen that put it up and to that screen's request: a screen
// that comes over it (the social network's login page, the fitness diary's link screen) is in
// front of the box and takes its own clicks, and the request's answer takes effect, or is told,
// once the screen is in front again. Without a request under way no box shows: the login page
// in the browser holds nothing, and a browser that cannot be started is told. Register pressed
// again after the box went waits for the registration on its way. The alert of a session refused
// under the box takes the clicks on its OK while it fades in and out. Clicks and keys go as the
// window sends them (host::Pointer, host::pressEscape).
#include "ScreensOverTheBox.h"

#include "app/partner/MyFitnessPalViewController.h"
#include "frameworks/me-area/login/ZVForgotPasswordViewController.h"

#include "device/Application.h"
#include "sdk/SocialNetworkKit.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace account_test {
namespace {

namespace fs = std::filesystem;

constexpr char kDiaryLinkURL[] = "mfpzelvorrizare://open";

class AccountScreensOverTheBoxTest : public ScreensOverTheBoxTest {
protected:
    void SetUp() override {
        ScreensOverTheBoxTest::SetUp();
        if (repeatSkipped()) return;
        network.setConsent(fakesocial::FakeSocialNetwork::Consent::Redirect);
    }

    std::shared_ptr<MyFitnessPalViewController> linkScreen() const {
        auto stack =
            std::dynamic_pointer_cast<ui::NavigationController>(delegate->window()->topViewController());
        return stack ? std::dynamic_pointer_cast<MyFitnessPalViewController>(stack->topViewController())
                     : nullptr;
    }
    // The fitness diary hands its link to the running window; its screen comes over the one in
    // front, the box (if any) behind it.
    void handOverTheLink() {
        ASSERT_TRUE(device::Application::shared().bringForwardWithURL(kDiaryLinkURL));
        advance(1);
        ASSERT_TRUE(linkScreen()) << driver->dump();
        EXPECT_FALSE(hud().isVisible()) << "the box covers the link screen";
        EXPECT_EQ(ui::Window::frontWindow(), delegate->window());
    }
    // OK of the alert in front, once it has faded in.
    void clickOK() {
        runFor(1);
        auto shown = ui::AlertView::visibleAlert();
        ASSERT_TRUE(shown);
        click(shown->buttonAtIndex(0));
        EXPECT_EQ(alert(), "");
    }
    void clickDone() {
        auto screen = linkScreen();
        ASSERT_TRUE(screen);
        click(barButton(screen->navigationItem()->leftBarButtonItem()), false);
        advance(1);
        ASSERT_FALSE(linkScreen());
    }
};

// "Sign up with Facebook" on a first launch: the network's page comes in front of the box and
// takes its clicks. Its Cancel (or Escape) brings the start back, its button live; Allow goes on
// under the box to the registration's steps.
TEST_F(AccountScreensOverTheBoxTest, theNetworksPageIsInFrontOfTheBoxAndTakesItsClicks) {
    launchApp();
    auto flow = loginFlow();
    ASSERT_TRUE(flow);
    auto start = flow->startViewController();

    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        click(start->fbButton);
        auto page = loginPage();
        ASSERT_TRUE(page);
        EXPECT_NE(hud().showing(), 0u) << "the sign-up's box waits behind the page";
        EXPECT_FALSE(hud().isVisible());
        EXPECT_EQ(ui::Window::frontWindow(), delegate->window());
        if (escape)
            EXPECT_TRUE(host::pressEscape());
        else
            click(barButton(page->navigationItem()->leftBarButtonItem()));
        runFor(1);
        EXPECT_EQ(delegate->window()->topViewController(), flow->navController());
        EXPECT_EQ(hud().showing(), 0u);
        EXPECT_EQ(alert(), "");
        EXPECT_EQ(flow->loginModuleStage(), ZVLoginModuleViewController::StartStage);
    }

    // Allow: the page goes, and the box is in front again while the service is asked about the
    // network's user.
    service->addFault(fakews::Fault::hold("/auth/checkUserExist"));
    click(start->fbButton);
    auto page = loginPage();
    ASSERT_NO_FATAL_FAILURE(clickLink(page, "Allow", false));
    ASSERT_TRUE(testsupport::waitUntil([&] { return page->navigationController()->isBeingDismissed(); },
                                       "the page to close"));
    advance(1);
    ASSERT_TRUE(testsupport::waitUntil([&] { return service->heldAnswerCount() >= 1; },
                                       "the service asked about the network's user"));
    EXPECT_EQ(delegate->window()->topViewController(), flow->navController()) << "the page has gone";
    EXPECT_TRUE(hud().isVisible());
    EXPECT_EQ(hud().text(), "Connecting to Facebook");
    service->releaseHeldAnswers();
    ASSERT_TRUE(testsupport::waitUntil([&] { return stepAs<ZVRegisterEmailViewController>() != nullptr; },
                                       "the registration's first step"));
    EXPECT_EQ(flow->loginModuleStage(), ZVLoginModuleViewController::FacebookRegistrationStage);
    EXPECT_FALSE(hud().isVisible());
    EXPECT_EQ(alert(), "");
}

// "I have an Account", "Login with Facebook", Allow on the page: logged in.
TEST_F(AccountScreensOverTheBoxTest, loginWithTheNetworkThroughItsPageLogsIn) {
    ASSERT_NO_FATAL_FAILURE(annaIsTheNetworkUser());
    launchApp();
    ASSERT_TRUE(loginFlow());
    click(loginFlow()->startViewController()->lgButton);
    auto login = loginFlow()->loginViewController();
    ASSERT_TRUE(login);
    click(login->facebookButton);
    auto page = loginPage();
    ASSERT_TRUE(page);
    EXPECT_FALSE(hud().isVisible());
    ASSERT_NO_FATAL_FAILURE(clickLink(page, "Allow"));
    runFor(3);
    EXPECT_TRUE(loggedInAsAnna());
    EXPECT_TRUE(currentUser().isFacebookUser());
    EXPECT_EQ(alert(), "");
}

// The login page in the browser: while the browser has it, nothing holds the window; the
// browser's answer logs in. A browser that cannot be started ends the login and is told, and
// the button takes the next click.
TEST_F(AccountScreensOverTheBoxTest, theLoginInTheBrowserHoldsNothingAndABrowserThatCannotStartIsTold) {
    ASSERT_NO_FATAL_FAILURE(annaIsTheNetworkUser());
    core::Config::shared().setValue(sdk::SocialNetworkKit::kLoginInBrowserConfigKey, true);
    auto& application = device::Application::shared();
    launchApp();
    ASSERT_TRUE(loginFlow());
    click(loginFlow()->startViewController()->lgButton);
    auto login = loginFlow()->loginViewController();
    ASSERT_TRUE(login);

    // A desktop whose opener finds no browser (xdg-open's status 3).
    const fs::path folder = fs::temp_directory_path() / ("rizare-no-browser-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    {
        std::ofstream opener(folder / "xdg-open");
        opener << "#!/bin/sh\nexit 3\n";
    }
    fs::permissions(folder / "xdg-open", fs::perms::owner_all);
    const char* path = std::getenv("PATH");
    const std::string previousPath = path ? path : "";
    ::setenv("PATH", (folder.string() + ":" + previousPath).c_str(), 1);
    application.setDesktopOpenerEnabled(true);
    click(login->facebookButton);
    const bool told = testsupport::waitUntil([&] { return !alert().empty(); }, "the browser's failure");
    application.setDesktopOpenerEnabled(false);
    ::setenv("PATH", previousPath.c_str(), 1);
    fs::remove_all(folder);
    ASSERT_TRUE(told);
    EXPECT_EQ(alert(), " | The browser could not be started to show the login page.");
    EXPECT_EQ(hud().showing(), 0u);
    ASSERT_NO_FATAL_FAILURE(clickOK());

    // A browser that takes the page: the window stays the person's meanwhile, and the page's
    // answer logs in.
    application.clearOpenedURLs();
    click(login->facebookButton);
    ASSERT_EQ(application.openedURLs().size(), 1u);
    const std::string page = application.openedURLs().back();
    EXPECT_EQ(hud().showing(), 0u);
    EXPECT_EQ(ui::Window::frontWindow(), delegate->window());
    application.resignActive();
    const auto answer = network.approve(page);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(application.bringForwardWithURL(*answer));
    runFor(3);
    EXPECT_TRUE(loggedInAsAnna());
    EXPECT_EQ(alert(), "");
}

// A link handed over while a login or a password reset waits: its screen comes in front of the
// box and its Done takes the click; the answer takes effect, or is told, once the screen it
// belongs to is in front again, whether it came before or after Done.
TEST_F(AccountScreensOverTheBoxTest, aLinkOverTheBoxLeavesTheRequestsAnswerForTheScreenBehindIt) {
    launchApp();
    auto login = loginScreen();
    ASSERT_TRUE(login);

    // A wrong password, answered after Done: told over the form.
    login->emailTextField->setText(kAnnaEmail);
    login->passwordTextField->setText("wrong password");
    service->addFault(fakews::Fault::hold("/auth/login"));
    click(loginFlow()->nextButton, false);
    ASSERT_TRUE(service->waitForHeldAnswers(1));
    core::RunLoop::main().runPending();
    EXPECT_TRUE(hud().isVisible());
    ASSERT_NO_FATAL_FAILURE(handOverTheLink());
    ASSERT_NO_FATAL_FAILURE(clickDone());
    EXPECT_TRUE(hud().isVisible()) << "the login's box is back over its form";
    EXPECT_EQ(hud().text(), "Logging in...");
    service->releaseHeldAnswers();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !alert().empty(); }, "the login's answer"));
    EXPECT_EQ(alert(), "Login failed | Incorrect email or password.");
    ASSERT_NO_FATAL_FAILURE(clickOK());

    // A password reset answered while the link screen is up: confirmed once Done brings the
    // form back.
    click(login->forgotPasswordButton);
    auto formStack = std::dynamic_pointer_cast<ui::NavigationController>(
        loginFlow()->navController()->presentedViewController());
    ASSERT_TRUE(formStack) << alert() << "\n" << driver->dump();
    auto form = std::dynamic_pointer_cast<ZVForgotPasswordViewController>(formStack->topViewController());
    ASSERT_TRUE(form);
    host::typeText(kAnnaEmail);
    service->addFault(fakews::Fault::hold("/auth/resetPassword"));
    click(form->resetPasswordButton, false);
    ASSERT_TRUE(service->waitForHeldAnswers(1));
    core::RunLoop::main().runPending();
    EXPECT_EQ(hud().text(), "Resetting Password ...");
    ASSERT_NO_FATAL_FAILURE(handOverTheLink());
    service->releaseHeldAnswers();
    ASSERT_TRUE(testsupport::waitForWorkers("the reset's answer"));
    advance(1);
    EXPECT_EQ(alert(), "") << "told over the link screen";
    ASSERT_NO_FATAL_FAILURE(clickDone());
    EXPECT_EQ(alert(),
              " | You will receive an email with instructions on how to reset your password shortly.");
    ASSERT_NO_FATAL_FAILURE(clickOK());
    EXPECT_TRUE(host::pressEscape());
    runFor(1);
    ASSERT_FALSE(loginFlow()->navController()->presentedViewController());

    // The right password, answered while the link screen is up: the login takes effect once
    // Done brings the form back.
    login->passwordTextField->setText(kAnnaPassword);
    service->addFault(fakews::Fault::hold("/auth/login"));
    click(loginFlow()->nextButton, false);
    ASSERT_TRUE(service->waitForHeldAnswers(1));
    core::RunLoop::main().runPending();
    ASSERT_NO_FATAL_FAILURE(handOverTheLink());
    service->releaseHeldAnswers();
    ASSERT_TRUE(testsupport::waitForWorkers("the login's answer"));
    advance(1);
    EXPECT_TRUE(currentUser().isAnonymousUser()) << "logged in under the link screen";
    ASSERT_NO_FATAL_FAILURE(clickDone());
    runFor(2);
    EXPECT_TRUE(loggedInAsAnna());
    EXPECT_EQ(alert(), "");
}

// Register held, the window hidden and shown again (the box goes), Register pressed again: the
// second press waits for the first registration, whose success is the one told.
TEST_F(AccountScreensOverTheBoxTest, registerPressedAgainWaitsForTheRegistrationOnItsWay) {
    launchApp();
    ASSERT_NO_FATAL_FAILURE(registerEmailAndNames());
    ASSERT_NO_FATAL_FAILURE(registerBodyDataUpToTheHeight());

    service->addFault(fakews::Fault::hold("/auth/register"));
    click(loginFlow()->nextButton, false);
    ASSERT_TRUE(service->waitForHeldAnswers(1));
    core::RunLoop::main().runPending();
    EXPECT_TRUE(hud().isVisible());
    auto& application = device::Application::shared();
    application.enterBackground();
    application.becomeActive();
    core::RunLoop::main().runPending();
    EXPECT_FALSE(hud().isVisible()) << "the return to the foreground takes the box down";
    // A while later: the next press is one of its own, no part of a double click.
    advance(ui::Window::kBurstInterval + 0.05);

    click(loginFlow()->nextButton, false);
    EXPECT_TRUE(hud().isVisible());
    EXPECT_EQ(service->requestsTo("/auth/register").size(), 1u) << "a second registration went out";
    service->releaseHeldAnswers();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return delegate->window()->rootViewController() == delegate->tabBarController(); },
        "the registered account"));
    runFor(2);
    EXPECT_EQ(alert(), "");
    EXPECT_EQ(service->requestsTo("/auth/register").size(), 1u);
    auto registered = service->accountWithEmail("nina@example.com");
    ASSERT_TRUE(registered);
    EXPECT_EQ(currentUser().globalId(), static_cast<int64_t>(registered->globalId));
}

// A session refused while "Loading Friends..." shows brings the login flow with its alert, the
// alert's OK over the flow's "Sign up with Email". For as long as the alert is drawn, fading in
// and fading out too, a click on its OK is the alert's: it never reaches the button drawn
// beneath. Once the alert has gone the button takes the click.
TEST_F(AccountScreensOverTheBoxTest, theRefusedSessionsAlertTakesTheClicksOnItsOKForAsLongAsItIsDrawn) {
    ASSERT_NO_FATAL_FAILURE(launchLoggedIn());
    // The picker asks for the friends, who never come.
    auto never = std::make_shared<fakehttp::Gate>();
    network.server().route("GET", "/me/friends", [never](const fakehttp::RecordedRequest&) {
        auto reply = fakehttp::Reply::json(200, R"({"data": []})");
        reply.gate = never;
        return reply;
    });
    // The list comes once the test is over, so that no worker waits on it at the end.
    const std::shared_ptr<void> atTheEnd(nullptr, [never](void*) { never->open(2); });
    ASSERT_NO_FATAL_FAILURE(openTheFriendPicker());

    // The service takes the account's login but no session: the next sync is refused.
    service->refuseSessions(fakews::SessionRefusal::DroppedAfterLogin);
    delegate->syncSessions();
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            advance(0.1);
            return ui::AlertView::visibleAlert() != nullptr;
        },
        "the refused login's alert"));
    auto flow = loginFlow();
    ASSERT_TRUE(flow);
    EXPECT_FALSE(hud().isVisible()) << "the picker's box over the login flow";
    auto shown = ui::AlertView::visibleAlert();
    EXPECT_EQ(alert(), "Incorrect email or password. | "
                       "It seems that your password/email has changed. Please login again.");
    const ui::Point ok = driver->centerOf(*shown->buttonAtIndex(0));
    auto email = flow->startViewController()->emailButton;
    ASSERT_TRUE(email->convertRectToView(email->bounds(), nullptr).contains(ok))
        << "no button of the start screen under the alert's OK";

    const auto clickOnOK = [&](const char* when) {
        SCOPED_TRACE(when);
        clickAt(ok, false);
        EXPECT_EQ(flow->loginModuleStage(), ZVLoginModuleViewController::StartStage)
            << "the click went to the button drawn beneath the alert";
    };
    advance(0.1);
    clickOnOK("fading in");
    EXPECT_EQ(ui::AlertView::visibleAlert(), shown);
    advance(1);
    clickOnOK("shown");
    clickOnOK("fading out, at once");
    advance(0.1);
    clickOnOK("fading out");
    advance(1);
    EXPECT_EQ(alert(), "") << "OK did not take the click";
    EXPECT_EQ(flow->loginModuleStage(), ZVLoginModuleViewController::StartStage);
    click(email, false);
    advance(1);
    EXPECT_EQ(flow->loginModuleStage(), ZVLoginModuleViewController::EmailRegistrationStage);
}

} // namespace
} // namespace account_test
