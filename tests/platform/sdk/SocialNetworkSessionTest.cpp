// The social network's kit against its loopback fake: OAuth 2 logins in the system browser
// and in the kit's web view (state checked, code with PKCE, cancel), the token kept owner-only
// across runs, graph requests and their error categories, the install report.
#include "sdk/SocialNetworkSession.h"
#include "sdk/SocialNetworkKit.h"
#include "sdk/internal/SocialNetworkLogin.h"

#include "fakes/social/FakeSocialNetwork.h"
#include "platform/core/TempDataRoot.h"
#include "platform/ui/UiTestSupport.h"
#include "support/Wait.h"

#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "core/SecretStore.h"
#include "device/Application.h"
#include "device/Device.h"
#include "ui/AutomationDriver.h"
#include "ui/NavigationController.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <future>

namespace {

using sdk::SocialNetworkSession;
using sdk::SocialNetworkSessionState;

// One call of a session's state handler as `recorder()` saw it. `error` stays empty when the
// change carried no error, and `SocialNetworkErrors::category` takes the optional as it is.
struct Change {
    SocialNetworkSessionState state;
    std::optional<core::Error> error;
};

// Points the kit at the loopback fake and gathers what the session's handlers report. A login runs
// from the open call to an address, in `openedURL()` or in a web view, then through the fake to a
// callback, and ends as an entry in `changes`. Kit, configuration and opened addresses are shared
// by the whole process, so SetUp must put them in a known state for each test.
class SocialNetworkSessionTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        device::Device::current().setProfile(device::DeviceProfile::phone());
        // `openedURL()` reads the last address of a list the shared application keeps, so an
        // address left by an earlier test would pass for this one's login page.
        device::Application::shared().clearOpenedURLs();
        // Graph requests and login pages both go to the fake's own address. The browser login is
        // the default here; the web view tests switch `loginInBrowser` off before they open a
        // session.
        core::Config::shared().setValues({{"facebook", core::Dictionary{{"graphURL", network.baseURL()},
                                                                        {"dialogURL", network.baseURL()},
                                                                        {"loginInBrowser", true}}}});
        // The reset comes before the suffix and the app ID, so that these two are set on a fresh
        // kit. A test that plays a second run repeats the same three calls.
        sdk::SocialNetworkKit::resetForTesting();
        sdk::SocialNetworkKit::setDefaultURLSchemeSuffix("pro");
        sdk::SocialNetworkKit::setDefaultAppID(network.appId());
    }
    void TearDown() override {
        UiTest::TearDown();
        sdk::SocialNetworkKit::resetForTesting();
        // The configuration outlives the fixture, and without this later tests would still find
        // the address of a fake that is gone.
        core::Config::shared().setValues({});
    }

    // The handler holds a plain pointer to the fixture, so it must not be called once the fixture
    // is destroyed. It appends, so `changes` keeps the order in which the states came.
    SocialNetworkSession::StateHandler recorder() {
        return [this](const std::shared_ptr<SocialNetworkSession>&, SocialNetworkSessionState state,
                      const std::optional<core::Error>& error) {
            changes.push_back({state, error});
        };
    }
    // Turns the main loop until a state change arrived (the token exchange answers from a worker).
    ::testing::AssertionResult waitForChange(size_t count = 1) {
        // Counts everything recorded since the list was last cleared, not just new entries. A test
        // that logs in twice must clear `changes` in between, or the second wait returns at once
        // on the old entry.
        return testsupport::waitUntil([&] { return changes.size() >= count; },
                                      "a state change of the session");
    }
    // Gives the newest address, or an empty string when nothing went to the browser.
    std::string openedURL() const {
        const auto urls = device::Application::shared().openedURLs();
        return urls.empty() ? std::string() : urls.back();
    }
    // Opens a session in the system browser and lets the fake's login page allow it.
    std::shared_ptr<SocialNetworkSession> logIn(const std::vector<std::string>& permissions) {
        // The open call leaves the session waiting with its address handed to the browser.
        // `approve` plays the user and returns the callback, and `handleOpenURL` takes it and sets
        // off the token exchange that `waitForChange` waits for. The checks are EXPECT, since
        // googletest's ASSERT macros cannot be used in a function that returns a value;
        // `value_or("")` keeps a missing callback from being dereferenced. The login leaves its
        // entry in `changes`.
        SocialNetworkSession::openActiveSessionWithReadPermissions(permissions, true, recorder());
        auto session = SocialNetworkSession::activeSession();
        const auto callback = network.approve(openedURL());
        EXPECT_TRUE(callback);
        EXPECT_TRUE(session->handleOpenURL(callback.value_or("")));
        EXPECT_TRUE(waitForChange());
        return session;
    }

    // Members are built in this order and destroyed in reverse, so the data root is there before
    // the fake starts and until after it has gone.
    TempDataRoot root;
    fakesocial::FakeSocialNetwork network;
    std::vector<Change> changes;
};

} // namespace

TEST_F(SocialNetworkSessionTest, aBrowserLoginOpensTheSessionOnlyWithTheCallbackOfItsOwnState) {
    // The capture begins before the login, so that the scan at the end covers lines written at any
    // step of it.
    core::LogCapture log;
    SocialNetworkSession::openActiveSessionWithReadPermissions({"email", "user_birthday"}, true, recorder());
    auto session = SocialNetworkSession::activeSession();
    EXPECT_EQ(session->state(), SocialNetworkSessionState::CreatedOpening);
    const std::string url = openedURL();
    ASSERT_EQ(url, session->pendingAuthorizationURL());
    // Handing the address to the browser is not yet a visit: the fake counts an authorization when
    // its page is asked for, which `approve` does below.
    ASSERT_EQ(network.authorizations().size(), 0u);

    const auto callback = network.approve(url);
    ASSERT_TRUE(callback);
    const auto authorization = network.authorizations().at(0);
    EXPECT_EQ(authorization.scope, "email,user_birthday");
    // The state is what ties a callback to this login, so it has to be long enough not to be
    // guessed; the test asks for 16 characters or more.
    EXPECT_GE(authorization.state.size(), 16u);

    // A made-up callback (another state, or none) is refused and changes nothing.
    const std::string code =
        callback->substr(callback->find("code="), callback->find('&') - callback->find("code="));
    // `code` still has its name in front, for example `code=abc` cut from `...?code=abc&state=s`,
    // so it can follow the question mark directly. The code is the genuine one in all three
    // attempts: the first has a wrong state, the second none, and the third the right state but
    // another application's scheme.
    EXPECT_FALSE(
        session->handleOpenURL(network.redirectURI() + "?" + code + "&state=forged0123456789abcdef"));
    EXPECT_FALSE(session->handleOpenURL(network.redirectURI() + "?" + code));
    EXPECT_FALSE(session->handleOpenURL("fb999other://authorize?" + code + "&state=" + authorization.state));
    // Gives a change that was queued by mistake the chance to arrive; without it the list could be
    // empty merely because the main loop had not turned.
    runPending();
    EXPECT_TRUE(changes.empty());
    EXPECT_EQ(network.tokenRequests(), 0u);

    // The genuine callback still works after the three refusals, so a forged one cannot use up the
    // pending login.
    ASSERT_TRUE(session->handleOpenURL(*callback));
    ASSERT_TRUE(waitForChange());
    EXPECT_EQ(changes[0].state, SocialNetworkSessionState::Open);
    EXPECT_FALSE(changes[0].error);
    EXPECT_TRUE(session->isOpen());
    ASSERT_EQ(network.issuedTokens().size(), 1u);
    EXPECT_EQ(session->accessToken(), network.issuedTokens()[0]);
    EXPECT_EQ(session->permissions(), (std::vector<std::string>{"email", "user_birthday"}));
    EXPECT_FALSE(session->handleOpenURL(*callback)) << "a callback is taken once";

    // Neither the token nor the code may show in a log line, and that includes the lines about
    // refused callbacks.
    for (const auto& line : log.lines()) {
        EXPECT_EQ(line.find(network.issuedTokens()[0]), std::string::npos) << line;
        EXPECT_EQ(line.find(code), std::string::npos) << line;
    }
}

// Plays two runs in one process: the first logs in and stores the token, the second starts from a
// reset kit with the same secret store and the same fake.
TEST_F(SocialNetworkSessionTest, theTokenIsKeptOwnerOnlyAndOpensTheNextRunsSessionWithoutALogin) {
    auto session = logIn({"email"});
    ASSERT_TRUE(session->isOpen());
    const std::string token = session->accessToken();
    const auto stored = core::SecretStore::shared().get(sdk::SocialNetworkKit::kSessionSecretKey);
    ASSERT_TRUE(stored);
    // Asks just that the token stands somewhere in the stored entry, so the entry is free to hold
    // other session data beside it.
    EXPECT_NE(stored->find(token), std::string::npos);
    // Octal 0600 is read and write for the owner and nothing for group or others.
    EXPECT_EQ(core::FileSystem::permissions(core::SecretStore::shared().path()), 0600u);

    // The next run: the kit starts with the kept token, and opening it needs no login page.
    sdk::SocialNetworkKit::resetForTesting();
    sdk::SocialNetworkKit::setDefaultURLSchemeSuffix("pro");
    sdk::SocialNetworkKit::setDefaultAppID(network.appId());
    // No open call has been made since the reset, so a session found here can come from nothing
    // but the stored entry. Its state tells it from a login in progress, which would be
    // `CreatedOpening`.
    auto next = SocialNetworkSession::activeSession();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->state(), SocialNetworkSessionState::CreatedTokenLoaded);
    EXPECT_EQ(next->accessToken(), token);
    // `logIn` left an Open entry behind; if it stayed, the wait below would end before the second
    // session had opened.
    changes.clear();
    next->openWithHandler(recorder());
    ASSERT_TRUE(waitForChange());
    EXPECT_EQ(changes[0].state, SocialNetworkSessionState::Open);
    // The one authorization is that of `logIn`. A second would mean the kept token had not been
    // enough.
    EXPECT_EQ(network.authorizations().size(), 1u);

    // Clearing has to reach both copies of the token, the one in the secret store and the one in
    // the session, or the next run would be logged in again.
    next->closeAndClearTokenInformation();
    EXPECT_FALSE(core::SecretStore::shared().get(sdk::SocialNetworkKit::kSessionSecretKey));
    EXPECT_EQ(next->accessToken(), "");
    // The Closed change arrives through the main loop, so it is checked after a turn of it, and as
    // the last entry because the Open one comes before it.
    runPending();
    EXPECT_EQ(changes.back().state, SocialNetworkSessionState::Closed);
}

// A refusal comes back as a callback too: `approve` with false still returns an address, and
// `handleOpenURL` accepts it as belonging to this login. The failure then reaches the handler as a
// state change.
TEST_F(SocialNetworkSessionTest, cancellingAtTheLoginPageFailsTheLoginAsCancelledByTheUser) {
    SocialNetworkSession::openActiveSessionWithReadPermissions({"email"}, true, recorder());
    auto session = SocialNetworkSession::activeSession();
    const auto callback = network.approve(openedURL(), false);
    ASSERT_TRUE(callback);
    ASSERT_TRUE(session->handleOpenURL(*callback));
    ASSERT_TRUE(waitForChange());
    EXPECT_EQ(changes[0].state, SocialNetworkSessionState::ClosedLoginFailed);
    EXPECT_EQ(sdk::SocialNetworkErrors::category(changes[0].error),
              sdk::SocialNetworkErrorCategory::UserCancelled);
    // A cancelled login brings no code, so there is nothing to exchange for a token.
    EXPECT_EQ(network.tokenRequests(), 0u);
}

TEST_F(SocialNetworkSessionTest, theWebViewLoginCatchesTheRedirectAndCloses) {
    // Must be set before the session is opened, as it decides where the login page is shown.
    core::Config::shared().setValue("facebook.loginInBrowser", false);
    auto rootScreen = ui::ViewController::create();
    auto window = ui::Window::create();
    // The login page is presented on a screen, so the test needs a visible window with a root
    // controller first.
    window->setRootViewController(rootScreen);
    window->makeKeyAndVisible();

    SocialNetworkSession::openActiveSessionWithPublishPermissions(
        {"publish_actions"}, sdk::SocialNetworkAudienceFriends, true, recorder());
    auto session = SocialNetworkSession::activeSession();
    runFor(1);
    // The login controller sits inside a navigation controller, which is what the root screen
    // presents; both casts give null if anything else is on show.
    auto navigation =
        std::dynamic_pointer_cast<ui::NavigationController>(rootScreen->presentedViewController());
    ASSERT_TRUE(navigation);
    auto login = std::dynamic_pointer_cast<sdk::internal::SocialNetworkLoginViewController>(
        navigation->topViewController());
    ASSERT_TRUE(login);
    EXPECT_TRUE(device::Application::shared().openedURLs().empty());
    // The address and the recorded authorization can be read once the page has loaded, because
    // here it is the web view's own request that the fake records.
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return !login->webView()->isLoading(); }));
    EXPECT_EQ(login->webView()->currentURL(), session->pendingAuthorizationURL());
    EXPECT_EQ(network.authorizations().at(0).defaultAudience, "friends");
    // The picture is written for people to look at; nothing compares it.
    ui::AutomationDriver(window).screenshot((outputDir() / "social-login-web-view.png").string());

    // The user taps "Allow": the page's link to the application's scheme.
    const auto allow = network.loginPageLink(session->pendingAuthorizationURL());
    ASSERT_TRUE(allow);
    // Following the link hands the application's address to the login controller, which completes
    // the login without a call to `handleOpenURL` from the test.
    login->webView()->linkActivated(*allow);
    ASSERT_TRUE(waitForChange());
    EXPECT_EQ(changes[0].state, SocialNetworkSessionState::Open);
    EXPECT_EQ(session->permissions(), std::vector<std::string>{"publish_actions"});
    EXPECT_EQ(session->defaultAudience(), sdk::SocialNetworkAudienceFriends);
    // The change can arrive while the page is still being dismissed, so the clock has to move on
    // before the screen is checked to be free.
    runFor(1);
    EXPECT_EQ(rootScreen->presentedViewController(), nullptr);

    // Cancel in the bar ends the next login as cancelled.
    changes.clear();
    SocialNetworkSession::openActiveSessionWithReadPermissions({"email"}, true, recorder());
    runFor(1);
    navigation = std::dynamic_pointer_cast<ui::NavigationController>(rootScreen->presentedViewController());
    ASSERT_TRUE(navigation);
    // Calls `cancel` on the controller directly instead of finding and tapping the button.
    std::dynamic_pointer_cast<sdk::internal::SocialNetworkLoginViewController>(
        navigation->topViewController())
        ->cancel();
    ASSERT_TRUE(waitForChange());
    EXPECT_EQ(sdk::SocialNetworkErrors::category(changes[0].error),
              sdk::SocialNetworkErrorCategory::UserCancelled);
    runFor(1);
    EXPECT_EQ(rootScreen->presentedViewController(), nullptr);
    window->setHidden(true);
}

// A publishing login asked for when the reading one ends, while its page is still closing:
// the second page comes once the first has gone (the screen refuses a presentation during a
// dismissal). A login with no screen to show its page on fails at once and says why.
TEST_F(SocialNetworkSessionTest, aPageAskedForWhileAnotherClosesComesAfterItAndOneWithoutAScreenFails) {
    core::Config::shared().setValue("facebook.loginInBrowser", false);
    auto rootScreen = ui::ViewController::create();
    auto window = ui::Window::create();
    window->setRootViewController(rootScreen);
    window->makeKeyAndVisible();
    // Gives the login page on show, or null when nothing is presented or it is something else. A
    // page being dismissed still counts, which is why the wait further down compares with `first`.
    auto pageOf = [&]() -> std::shared_ptr<sdk::internal::SocialNetworkLoginViewController> {
        auto navigation =
            std::dynamic_pointer_cast<ui::NavigationController>(rootScreen->presentedViewController());
        return navigation ? std::dynamic_pointer_cast<sdk::internal::SocialNetworkLoginViewController>(
                                navigation->topViewController())
                          : nullptr;
    };

    std::shared_ptr<SocialNetworkSession> session;
    bool published = false;
    std::optional<core::Error> publishError;
    // This handler takes the place of `recorder()` because it has to ask for the publishing login
    // from inside the Open change. It refers to locals of the test, so they are declared before
    // it.
    SocialNetworkSession::openActiveSessionWithReadPermissions(
        {"email"}, true,
        [&](const std::shared_ptr<SocialNetworkSession>& opened, SocialNetworkSessionState state,
            const std::optional<core::Error>&) {
            changes.push_back({state, std::nullopt});
            // Guards the request below, so that a change to another state does not start a second
            // publishing login.
            if (state != SocialNetworkSessionState::Open) return;
            // Still closing: the page went out with its answer, the token came back meanwhile.
            EXPECT_TRUE(rootScreen->presentedViewController() &&
                        rootScreen->presentedViewController()->isBeingDismissed());
            opened->requestNewPublishPermissions(
                {"publish_actions"}, sdk::SocialNetworkAudienceFriends,
                [&](const std::shared_ptr<SocialNetworkSession>&, const std::optional<core::Error>& error) {
                    published = true;
                    publishError = error;
                });
        });
    session = SocialNetworkSession::activeSession();
    runFor(1);
    auto first = pageOf();
    ASSERT_TRUE(first);
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return !first->webView()->isLoading(); }));
    first->webView()->linkActivated(*network.loginPageLink(session->pendingAuthorizationURL()));
    // The token's answer comes before the clock lets the page finish closing.
    ASSERT_TRUE(waitForChange());
    // Four conditions make sure that it is the second page and that it is ready: one is presented,
    // it is not the page still closing, it is not loading, and it has an address. The last is
    // needed because a web view that has not begun to load is not loading either.
    ASSERT_TRUE(core::RunLoop::main().runUntil([&] {
        auto page = pageOf();
        return page && page != first && !page->webView()->isLoading() &&
               !page->webView()->currentURL().empty();
    }));
    EXPECT_TRUE(device::Application::shared().openedURLs().empty()) << "nothing went to the browser";
    // The second login asks for the permission already granted together with the new one, so the
    // session ends up with both.
    EXPECT_EQ(network.authorizations().back().scope, "email,publish_actions");
    // The address is read again, since the same session now waits for an answer to its second
    // login.
    pageOf()->webView()->linkActivated(*network.loginPageLink(session->pendingAuthorizationURL()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return published; }, "the publishing login"));
    EXPECT_FALSE(publishError);
    EXPECT_EQ(session->permissions(), (std::vector<std::string>{"email", "publish_actions"}));
    runFor(1);
    EXPECT_FALSE(rootScreen->presentedViewController());

    // No window shows anything: no page, no browser, a failed login with its message.
    window->setHidden(true);
    // Keeps the count from before the failed attempt, so the comparison at the end shows that this
    // attempt loaded no page.
    const size_t pagesLoaded = network.authorizations().size();
    changes.clear();
    SocialNetworkSession::openActiveSessionWithReadPermissions({"email"}, true, recorder());
    ASSERT_TRUE(waitForChange());
    EXPECT_EQ(changes[0].state, SocialNetworkSessionState::ClosedLoginFailed);
    EXPECT_EQ(sdk::SocialNetworkErrors::userMessage(changes[0].error), "The login page could not be opened.");
    EXPECT_TRUE(sdk::SocialNetworkErrors::shouldNotifyUser(changes[0].error));
    EXPECT_TRUE(device::Application::shared().openedURLs().empty());
    EXPECT_EQ(network.authorizations().size(), pagesLoaded);
}

// What a tap on "Allow" or "Cancel" in the login page leads to, when the page links to the
// application's address and when the network's consent step redirects there (the usual way):
// the web view asks its delegate about every address it would load, a redirect's too.
TEST_F(SocialNetworkSessionTest, theWebViewLoginTakesTheAnswerByLinkOrByRedirectAndEndsEveryTime) {
    core::Config::shared().setValue("facebook.loginInBrowser", false);
    auto rootScreen = ui::ViewController::create();
    auto window = ui::Window::create();
    window->setRootViewController(rootScreen);
    window->makeKeyAndVisible();
    using Consent = fakesocial::FakeSocialNetwork::Consent;
    using State = fakesocial::FakeSocialNetwork::CallbackState;
    // One row per way the answer can come back, with the end it must lead to. The rows that end
    // Open expect `Invalid`, the category of a login without an error. The last row is a cancel
    // without a state and expects `Other`, not `UserCancelled`: the state counts before the answer
    // does, so a callback that cannot prove its origin cannot pass for the user's choice.
    const struct {
        Consent consent;
        State state;
        bool allow;
        SocialNetworkSessionState ends;
        sdk::SocialNetworkErrorCategory category;
    } cases[] = {
        {Consent::Link, State::AsSent, true, SocialNetworkSessionState::Open,
         sdk::SocialNetworkErrorCategory::Invalid},
        {Consent::Redirect, State::AsSent, true, SocialNetworkSessionState::Open,
         sdk::SocialNetworkErrorCategory::Invalid},
        {Consent::Redirect, State::AsSent, false, SocialNetworkSessionState::ClosedLoginFailed,
         sdk::SocialNetworkErrorCategory::UserCancelled},
        {Consent::Link, State::Other, true, SocialNetworkSessionState::ClosedLoginFailed,
         sdk::SocialNetworkErrorCategory::Other},
        {Consent::Redirect, State::Other, true, SocialNetworkSessionState::ClosedLoginFailed,
         sdk::SocialNetworkErrorCategory::Other},
        {Consent::Redirect, State::Missing, false, SocialNetworkSessionState::ClosedLoginFailed,
         sdk::SocialNetworkErrorCategory::Other},
    };
    // Grows by one for each row that opens a session, so the expected token requests run 1, 2 and
    // then stay at 2. A callback with a wrong or missing state must not get its code exchanged.
    size_t tokens = 0;
    for (const auto& c : cases) {
        // Packs the row into one number for the failure message: consent in the hundreds, state in
        // the tens, allow in the units.
        SCOPED_TRACE(static_cast<int>(c.consent) * 100 + static_cast<int>(c.state) * 10 + c.allow);
        changes.clear();
        // The fake is told how to answer before the login starts, because its page and link are
        // made from these settings.
        network.setConsent(c.consent);
        network.setCallbackState(c.state);
        SocialNetworkSession::openActiveSessionWithReadPermissions({"email"}, true, recorder());
        auto session = SocialNetworkSession::activeSession();
        runFor(1);
        auto navigation =
            std::dynamic_pointer_cast<ui::NavigationController>(rootScreen->presentedViewController());
        ASSERT_TRUE(navigation);
        auto login = std::dynamic_pointer_cast<sdk::internal::SocialNetworkLoginViewController>(
            navigation->topViewController());
        ASSERT_TRUE(login);
        ASSERT_TRUE(core::RunLoop::main().runUntil([&] { return !login->webView()->isLoading(); }));
        const auto link = network.loginPageLink(session->pendingAuthorizationURL(), c.allow);
        ASSERT_TRUE(link);
        // `rfind` with position 0 can match at the start alone, so this is a test for a prefix. A
        // consent step by redirect is an http address of the fake; a direct link has the
        // application's scheme.
        EXPECT_EQ(link->rfind("http", 0) == 0, c.consent == Consent::Redirect) << *link;
        login->webView()->linkActivated(*link);
        ASSERT_TRUE(waitForChange());
        EXPECT_EQ(changes[0].state, c.ends);
        EXPECT_EQ(sdk::SocialNetworkErrors::category(changes[0].error), c.category);
        if (c.ends == SocialNetworkSessionState::Open) ++tokens;
        EXPECT_EQ(network.tokenRequests(), tokens);
        // The page has to be gone before the next row, which presents its own on the same screen.
        runFor(1);
        EXPECT_EQ(rootScreen->presentedViewController(), nullptr) << "the login page has closed";
        EXPECT_TRUE(device::Application::shared().openedURLs().empty()) << "nothing went to the browser";
        // The local pointer keeps the login controller alive after its dismissal, so its web view
        // can still be asked for its address.
        EXPECT_EQ(login->webView()->currentURL().rfind("fb", 0), std::string::npos)
            << "the application's address is never loaded as a page";
    }
    window->setHidden(true);
}

// The steps run from a good answer to no server at all. The order matters: once the tokens have
// expired and the server has stopped, the earlier requests could no longer succeed.
TEST_F(SocialNetworkSessionTest, graphRequestsAnswerJsonOrAnErrorOfItsCategory) {
    auto session = logIn({"email"});
    struct Result {
        core::Value value;
        std::optional<core::Error> error;
        bool done = false;
    };
    // Sends a request and turns the main loop until its handler has run. The result is shared with
    // the handler, which may therefore run after this call has given up waiting.
    auto request = [&](const std::string& path, const std::string& method) {
        auto result = std::make_shared<Result>();
        sdk::SocialNetworkKit::startGraphRequest(
            session, path, {{"message", "hi"}}, method,
            [result](const core::Value& value, const std::optional<core::Error>& error) {
                result->value = value;
                result->error = error;
                result->done = true;
            });
        core::RunLoop::main().runUntil([&] { return result->done; });
        return *result;
    };
    Result me = request("/me", "GET");
    EXPECT_FALSE(me.error);
    EXPECT_EQ(me.value["name"], core::Value("Ann Example"));

    // A redirect to another origin is not followed, and is no answer to the request.
    network.server().route("GET", "/me/moved", [&](const fakehttp::RecordedRequest&) {
        // The host differs while the port is the same, and that is enough to make another origin.
        fakehttp::Reply moved = fakehttp::Reply::text(302, "");
        moved.headers.emplace_back("Location",
                                   "http://127.0.0.2:" + std::to_string(network.server().port()) + "/me");
        return moved;
    });
    Result moved = request("/me/moved", "GET");
    ASSERT_TRUE(moved.error);
    // With no graph error to read, the HTTP status serves as the error's code and is also kept
    // under `statusCode`.
    EXPECT_EQ(moved.error->code, 302);
    EXPECT_EQ(moved.error->userInfo.at("statusCode"), core::Value(302));

    Result feed = request("me/feed", "POST");
    ASSERT_TRUE(feed.error);
    // This 200 is an error code and not an HTTP success, and it belongs to the category
    // Permissions. The session was opened with `email` alone.
    EXPECT_EQ(feed.error->code, 200);
    EXPECT_EQ(sdk::SocialNetworkErrors::category(feed.error), sdk::SocialNetworkErrorCategory::Permissions);

    // The session still holds its token, but the fake no longer accepts it. The category tells the
    // caller that a new login is needed, not another try.
    network.expireTokens();
    Result expired = request("/me", "GET");
    ASSERT_TRUE(expired.error);
    EXPECT_EQ(expired.error->code, sdk::SocialNetworkErrorInvalidToken);
    EXPECT_EQ(sdk::SocialNetworkErrors::category(expired.error),
              sdk::SocialNetworkErrorCategory::AuthenticationReopenSession);

    // With nothing listening there is no reply to read a code from, and the failure counts as one
    // worth trying again.
    network.server().stop();
    Result offline = request("/me", "GET");
    ASSERT_TRUE(offline.error);
    EXPECT_EQ(sdk::SocialNetworkErrors::category(offline.error), sdk::SocialNetworkErrorCategory::Retry);
    EXPECT_TRUE(sdk::SocialNetworkErrors::shouldNotifyUser(offline.error));
}

TEST_F(SocialNetworkSessionTest, theInstallIsReported) {
    std::promise<bool> published;
    auto future = published.get_future();
    // `set_value` throws when called a second time, so the handler must report once.
    sdk::SocialNetworkKit::publishInstall(network.appId(),
                                          [&published](bool ok) { published.set_value(ok); });
    // Blocks the test's thread without turning the main loop, so the report has to be delivered
    // from another thread or this would wait forever.
    EXPECT_TRUE(future.get());
    EXPECT_EQ(network.installReports(), 1u);
}
