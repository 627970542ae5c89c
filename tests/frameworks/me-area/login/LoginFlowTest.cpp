// Logging in: the e-mail login and its answers, the password reset, the social-network sign-up
// and login (with the one renewal of a rejected token), "Remind Me Later" and the terms, the
// return to the foreground, and the body-data and re-login flows.
#include "LoginFlowFixture.h"

#include "support/net/FakeHttpServer.h"

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

#include "frameworks/me-area/login/ZVForgotPasswordViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterEmailViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterHeightViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterNameViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterUserCalcViewController.h"

#include "core/NotificationCenter.h"
#include "device/Application.h"
#include "ui/ActivityIndicatorView.h"
#include "ui/BarButtonItem.h"

namespace login_test {
namespace {

// Adds one shortcut to the common flow fixture. The tests below call openLogin() themselves
// instead of finding the flow already open, so each one starts from a freshly shown start screen.
class EmailLoginTest : public LoginFlowTest {
protected:
    // Goes the user's way, through the start screen's button, and hands back the controller the
    // flow itself holds. The result can be null if the tap opened nothing, so callers that use it
    // assert it first.
    std::shared_ptr<ZVLoginViewController> openLogin() {
        show();
        tap(start()->lgButton);
        return flow->loginViewController();
    }
};

TEST_F(EmailLoginTest, inputIsCheckedBeforeAnythingIsSentAndTheServiceDecides) {
    auto login = openLogin();
    ASSERT_TRUE(login);
    EXPECT_EQ(flow->loginModuleStage(), ZVLoginModuleViewController::EmailLoginStage);
    EXPECT_EQ(flow->navController()->topViewController(), login);
    EXPECT_EQ(backTitle(), "    Back");
    EXPECT_EQ(nextTitle(), "Login    ");
    // The bar is 44 points high and starts at 436, so it ends at 480, the bottom edge. On the
    // start screen its frame begins at 480 instead, which is just below that edge.
    EXPECT_EQ(flow->buttonBarView->frame(), ui::Rect(0, 436, 320, 44));
    // The header is parked above the top: -73 plus its height of 73 puts its lower edge at 0, so
    // none of it shows during the login.
    EXPECT_EQ(flow->registerHeaderView()->frame(), ui::Rect(0, -73, 320, 73));
    EXPECT_TRUE(login->errorLabel->isHidden());

    struct Case {
        const char* email;
        const char* password;
        const char* message;
    };
    // The first two rows each break a single rule: "anna@" comes with six letters, and "abcde" is
    // one letter short beside a valid address. The third breaks both, to show which message wins.
    const Case refused[] = {
        {"anna@", "abcdef", "Please enter a valid email address!"},
        {"anna@example.co", "abcde", "Password must be at least 6 letters!"},
        // The password's message replaces the address's.
        {"anna", "abc", "Password must be at least 6 letters!"},
    };
    // The rows run on the same screen one after the other, so the label still holds the previous
    // row's message when the next is entered. Comparing the text, and not only the visibility,
    // proves that each attempt sets it anew.
    for (const Case& c : refused) {
        login->emailTextField->setText(c.email);
        login->passwordTextField->setText(c.password);
        next();
        EXPECT_EQ(login->errorLabel->text(), c.message) << c.email;
        EXPECT_FALSE(login->errorLabel->isHidden());
    }
    // None of the three refusals reached the service. The count of 2 further down relies on this
    // zero.
    EXPECT_EQ(fake.requestsTo("/auth/login").size(), 0u);
    EXPECT_EQ(flow->loginModuleStage(), ZVLoginModuleViewController::EmailLoginStage);

    // The keyboard lifts the fields by 80 points and hides the social-network login.
    const double emailTop = login->emailTextField->frame().y();
    typeInto(login->emailTextField, kAnnaEmail);
    // Half a second lets the move of the fields finish. Compared earlier, the frame could still be
    // on its way to its final place.
    runFor(0.5);
    EXPECT_EQ(login->emailTextField->frame().y(), emailTop - 80);
    EXPECT_EQ(login->facebookButton->alpha(), 0);

    // A wrong password, sent with the return key: the service's 402 in the alert, and the user
    // may try again.
    typeInto(login->passwordTextField, "wrong password\n");
    // Covers two things at once: the answer of the service, and the fields sliding back to
    // emailTop after the return key has ended the editing.
    runFor(1);
    EXPECT_EQ(login->emailTextField->frame().y(), emailTop);
    // alert() joins title and message with " | ", and gives an empty string when no alert is up,
    // as the last check of this test uses it.
    EXPECT_EQ(alert(), "Login failed | Incorrect email or password.");
    EXPECT_TRUE(flow->isNextEnabled());
    EXPECT_FALSE(hud().isVisible());
    closeAlert();
    // While the answer is on its way, the flow waits; an error of the service's own is told as
    // such.
    fake.addFault(fakews::Fault::withStatus(500, "/auth/login"));
    // Called directly, with no running of the event loop after it, so that the state between
    // sending and answer can be looked at: button blocked, indicator up.
    flow->nextStep(flow->nextButton);
    EXPECT_FALSE(flow->isNextEnabled());
    EXPECT_EQ(hud().text(), "Logging in...");
    flow->nextStep(flow->nextButton); // a second confirmation sends nothing
    runFor(1);
    EXPECT_EQ(alert(), "Login failed | The service had a problem. Please try again later.");
    closeAlert();
    // One request for the wrong password and one for the 500. The second confirmation would have
    // made it 3.
    EXPECT_EQ(fake.requestsTo("/auth/login").size(), 2u);

    // The 500 was used up by the request before, so this attempt gets the service's regular
    // answer. Address and flow are the same as in the failed attempts, which shows that a failure
    // leaves nothing behind that blocks a later login.
    login->passwordTextField->setText(kAnnaPassword);
    next();
    runFor(1);
    // The owner hears of the login exactly once, with the number of the user. The failed attempts
    // before it have left no event in the list.
    EXPECT_EQ(owner->events, (std::vector<std::string>{"changed 4242"}));
    EXPECT_EQ(owner->user->email(), std::string(kAnnaEmail));
    // The flow waits for its owner to end it.
    EXPECT_FALSE(flow->isNextEnabled());
    EXPECT_EQ(alert(), "");
}

TEST_F(EmailLoginTest, backLeavesTheLoginForTheStartScreen) {
    openLogin();
    back();
    EXPECT_EQ(flow->loginModuleStage(), ZVLoginModuleViewController::StartStage);
    EXPECT_EQ(flow->navController()->topViewController(), start());
    // Back at 480, the bar lies wholly below the visible area, since the start screen has its own
    // buttons.
    EXPECT_EQ(flow->buttonBarView->frame(), ui::Rect(0, 480, 320, 44));
}

TEST_F(EmailLoginTest, passwordResetTellsWhatTheServiceAnswered) {
    auto login = openLogin();
    tap(login->forgotPasswordButton);
    auto reset = presentedOnTop<ZVForgotPasswordViewController>();
    ASSERT_TRUE(reset);
    // The field has the focus as soon as the screen is up. The typing below depends on that,
    // because the driver types without naming a field.
    EXPECT_TRUE(reset->emailTextField->isEditing());
    EXPECT_FALSE(reset->resetPasswordButton->isEnabled());
    // The button follows every edit: enabled exactly while the address is valid.
    ASSERT_TRUE(driver->type("anna@example"));
    EXPECT_FALSE(reset->resetPasswordButton->isEnabled());
    ASSERT_TRUE(driver->type(".co"));
    EXPECT_TRUE(reset->resetPasswordButton->isEnabled());
    ASSERT_TRUE(driver->deleteBackward(2));
    EXPECT_FALSE(reset->resetPasswordButton->isEnabled());
    reset->emailTextField->setText(kAnnaEmail);

    // Without a fault the fake service decides by the address alone; with one, its status replaces
    // the answer for that row's request.
    struct Case {
        const char* what;
        const char* email;
        std::optional<int> fault;
        const char* message;
    };
    const Case cases[] = {
        {"a known address", kAnnaEmail, std::nullopt,
         "You will receive an email with instructions on how to reset your password shortly."},
        {"an unknown address (402)", "nobody@example.com", std::nullopt,
         "The entered email was not found. Please enter your email again."},
        {"another failure", kAnnaEmail, 500, "An error occurred while resetting your password. (500)"},
    };
    for (const Case& c : cases) {
        if (c.fault) fake.addFault(fakews::Fault::withStatus(*c.fault, "/auth/resetPassword"));
        reset->emailTextField->setText(c.email);
        // The handler is called directly, so the row does not depend on the button's enabled
        // state, and the indicator's text can be read before the answer comes in.
        reset->resetPasswordButtonPressed(nullptr);
        EXPECT_EQ(hud().text(), "Resetting Password ...") << c.what;
        runFor(1);
        // This alert has no title, hence the expected text begins with the bare separator.
        EXPECT_EQ(alert(), std::string(" | ") + c.message) << c.what;
        EXPECT_FALSE(hud().isVisible());
        closeAlert();
        // The screen stays until the user closes it.
        EXPECT_EQ(presentedOnTop<ZVForgotPasswordViewController>(), reset);
    }
    // One request for each row: asking again after a failure works, and no failure is retried
    // behind the user's back.
    EXPECT_EQ(fake.requestsTo("/auth/resetPassword").size(), 3u);
    reset->cancelButton->sendAction();
    // Gives the dismissal time to end. Until then the navigation controller may still report the
    // screen as presented.
    runFor(1);
    EXPECT_FALSE(flow->navController()->presentedViewController());
}

// ---------------------------------------------------------------------------------------------

class FacebookTest : public LoginFlowTest {};

// The account is looked up first, by the network's user id. Since the service knows it, the flow
// reports the user and builds no registration steps, so the stage remains the one of the start
// screen.
TEST_F(FacebookTest, anAccountTheServiceKnowsLogsInWithoutAnyStep) {
    show();
    start()->registerFacebookButtonClicked(nullptr);
    EXPECT_EQ(hud().text(), "Connecting to Facebook");
    runFor(2);
    EXPECT_EQ(owner->events, (std::vector<std::string>{"changed 4242"}));
    EXPECT_TRUE(flow->registerViewControllers().empty());
    EXPECT_EQ(flow->loginModuleStage(), ZVLoginModuleViewController::StartStage);
    EXPECT_EQ(fake.requestsTo("/auth/checkUserExist").back().json.value("fbUserId", ""), kAnnaFacebookId);
    EXPECT_EQ(owner->user->facebookAccessToken(), std::string(kAnnaToken));
    EXPECT_FALSE(hud().isVisible());
}

TEST_F(FacebookTest, aNewAccountRegistersThroughTheStepsWithTheProfileFilledIn) {
    // The token and the profile are set before show() and the tap, so the first request of the
    // flow already sees Nina, an account that the service does not know.
    social->token = "fb-token-nina";
    social->profile = core::Dictionary{{"id", "fb-nina"},      {"email", "nina@example.com"},
                                       {"first_name", "Nina"}, {"last_name", "Neu"},
                                       {"gender", "male"},     {"birthday", "05/17/1990"}};
    show();
    tap(start()->fbButton);
    runFor(2);
    EXPECT_TRUE(owner->events.empty());
    EXPECT_EQ(flow->loginModuleStage(), ZVLoginModuleViewController::FacebookRegistrationStage);
    // One step more than the body-data flow, which has four and begins with the name. Here the
    // e-mail step comes first, filled in from the profile.
    ASSERT_EQ(flow->registerViewControllers().size(), 5u);
    auto email = stepAs<ZVRegisterEmailViewController>();
    ASSERT_TRUE(email);
    EXPECT_EQ(email->emailTextField->text(), "nina@example.com");
    EXPECT_EQ(flow->user()->firstname(), std::string("Nina"));
    EXPECT_TRUE(flow->user()->genderIsMale());
    // Read in UTC on purpose: the birthday is kept as midnight UTC of that day. A calendar of a
    // zone west of it would give 16 May, and the hour below would not be 0.
    core::DateComponents birthday = core::Calendar("UTC").components(*flow->user()->birthday());
    EXPECT_EQ(birthday.year, 1990);
    EXPECT_EQ(birthday.month, 5);
    EXPECT_EQ(birthday.day, 17);
    EXPECT_EQ(birthday.hour, 0);
    EXPECT_FALSE(hud().isVisible());
    // The list of tokens is shared with the scripted network, so it is read under that object's
    // mutex.
    std::lock_guard lock(social->mutex);
    EXPECT_EQ(social->profileTokens, (std::vector<std::string>{"fb-token-nina"}));
}

// A token the web service rejects is renewed once; a second rejection ends the attempt.
TEST_F(FacebookTest, aRejectedTokenIsRenewedOnceAndTheLoginTriedAgain) {
    social->token = "stale";
    social->renewedToken = std::string(kAnnaToken);
    show();
    tap(start()->lgButton);
    auto login = flow->loginViewController();
    ASSERT_TRUE(login);
    tap(login->facebookButton);
    runFor(2);
    EXPECT_EQ(owner->events, (std::vector<std::string>{"changed 4242"}));
    EXPECT_EQ(social->renewals.load(), 1);
    EXPECT_EQ(fake.requestsTo("/auth/loginFb").size(), 2u);
    // The renewed token replaces the rejected one on the user, so later requests do not begin with
    // a token already known to be bad.
    EXPECT_EQ(flow->user()->facebookAccessToken(), std::string(kAnnaToken));

    owner->events.clear();
    // The token accepted a moment ago would log in straight away. Without it the flow has to ask
    // the network again and goes through the rejection once more.
    flow->user()->setFacebookAccessToken(std::nullopt);
    social->renewedToken = "still stale";
    tap(login->facebookButton);
    EXPECT_TRUE(owner->events.empty());
    EXPECT_EQ(social->renewals.load(), 2);
    EXPECT_EQ(fake.requestsTo("/auth/loginFb").size(), 4u);
    // Looked at right after the tap, with no waiting in between: the error disappears by itself,
    // and a long wait could miss it.
    EXPECT_TRUE(hud().isShowingError());
    EXPECT_EQ(hud().text(), "Login failed.");
    // The longest time an error may stay up. After it the indicator must be gone without any
    // action of the user.
    runFor(sdk::ProgressHUD::kMaximumErrorSeconds);
    EXPECT_FALSE(hud().isVisible());
}

// A login kept from earlier whose token the network no longer takes is renewed, and the
// profile asked for again, instead of failing every attempt the same way.
TEST_F(FacebookTest, aTokenTheNetworkNoLongerTakesIsRenewedForTheProfile) {
    social->token = "kept";
    social->renewedToken = std::string(kAnnaToken);
    // Only the first profile request is turned down; the one made with the renewed token is
    // answered.
    social->profileRejections = 1;
    show();
    tap(start()->fbButton);
    runFor(2);
    EXPECT_EQ(social->renewals.load(), 1);
    EXPECT_EQ(owner->events, (std::vector<std::string>{"changed 4242"}));
    EXPECT_FALSE(hud().isVisible());
    std::lock_guard lock(social->mutex);
    // The order matters: the kept token is tried first, and the renewed one only after its
    // rejection. Two entries also show that the profile is not asked for a third time.
    EXPECT_EQ(social->profileTokens, (std::vector<std::string>{"kept", kAnnaToken}));
}

// "Login with Facebook" for a user of the network whom the service knows no account of: the
// rejection is looked into and told, the token is not renewed in vain.
TEST_F(FacebookTest, aLoginWithoutAnAccountAtTheServiceIsToldSo) {
    social->token = "fb-token-nina";
    social->profile = core::Dictionary{{"id", "fb-nina"}, {"first_name", "Nina"}};
    show();
    tap(start()->lgButton);
    tap(flow->loginViewController()->facebookButton);
    runFor(2);
    EXPECT_EQ(alert(), "Login failed | No account uses this Facebook login yet. Sign up with Facebook to "
                       "create one.");
    EXPECT_FALSE(hud().isVisible());
    EXPECT_TRUE(owner->events.empty());
    EXPECT_EQ(social->renewals.load(), 0);
    EXPECT_EQ(fake.requestsTo("/auth/loginFb").size(), 1u);
    ASSERT_EQ(fake.requestsTo("/auth/checkUserExist").size(), 1u);
    EXPECT_EQ(fake.requestsTo("/auth/checkUserExist")[0].json.value("fbUserId", ""), "fb-nina");
    // The token that led to no login is not left on the user, and the login screen stays open for
    // another way in.
    EXPECT_FALSE(flow->user()->facebookAccessToken());
    EXPECT_EQ(flow->navController()->topViewController(), flow->loginViewController());
}

TEST_F(FacebookTest, whatEndsASocialNetworkAttempt) {
    struct Case {
        const char* what;
        // The functions reach the network through the fixture's member and not through a copied
        // pointer. They therefore change the object made for the current row, though the table is
        // built before the loop replaces it.
        std::function<void()> arrange;
        int alerts;
        std::string hudError; // empty: the indicator is gone
    };
    const Case cases[] = {
        {"the user cancels the login", [this] { social->loginStatus = ZVLoginSocialNetwork::Cancelled; }, 0,
         ""},
        {"an account without a token", [this] { social->token = std::nullopt; }, 1, ""},
        {"the profile request fails",
         [this] {
             social->profileError =
                 core::Error{"com.example.graph", 5, "The network connection was lost.", {}};
         },
         0, "The network connection was lost."},
        {"the existence check fails",
         [this] { fake.addFault(fakews::Fault::withStatus(503, "/auth/checkUserExist")); }, 0,
         "No Connection"},
    };
    for (const Case& c : cases) {
        // The order counts. A new network drops the previous row's script, hiding the indicator
        // drops its error, and the row's own setting must be in place before the flow is shown and
        // the login starts.
        social = std::make_shared<ScriptedSocialNetwork>();
        hud().hide();
        c.arrange();
        show();
        start()->registerFacebookButtonClicked(nullptr);
        // Long enough for the scripted answers, and short enough that an error is still on the
        // screen when it is checked.
        runFor(0.5);
        EXPECT_EQ(social->alerts, c.alerts) << c.what;
        // The text counts only while an error is shown; otherwise the progress text could be taken
        // for one. An empty expectation means no error, and the check below then also wants the
        // indicator gone.
        EXPECT_EQ(hud().isShowingError() ? hud().text() : std::string(), c.hudError) << c.what;
        if (c.hudError.empty()) {
            EXPECT_FALSE(hud().isVisible()) << c.what;
        }
        EXPECT_TRUE(owner->events.empty()) << c.what;
        EXPECT_EQ(flow->navController()->topViewController(), start()) << c.what;
    }
}

// The renewal of a rejected token needs the account again; without one it ends at once.
TEST_F(FacebookTest, aRenewalWithoutAnAccountEndsAtOnce) {
    show();
    tap(start()->lgButton);
    flow->user()->setFacebookAccessToken(std::string("stale"));
    social->loginStatus = ZVLoginSocialNetwork::Failed;
    tap(flow->loginViewController()->facebookButton);
    runFor(2);
    EXPECT_EQ(fake.requestsTo("/auth/loginFb").size(), 1u);
    EXPECT_EQ(social->renewals.load(), 0);
    EXPECT_EQ(social->alerts, 1);
    EXPECT_FALSE(hud().isVisible());
    EXPECT_FALSE(flow->user()->facebookAccessToken());
}

// ---------------------------------------------------------------------------------------------

class RemindLaterTest : public LoginFlowTest {
protected:
    // The second after the tap is enough for either outcome, the terms being presented or the
    // owner being told that the flow has ended.
    void later() {
        tap(start()->ltButton);
        runFor(1);
    }
};

// Goes through the three states in order: not answered yet, declined, accepted. Declining must
// lead to the same question at the next tap, and accepting must hold for a flow shown later.
TEST_F(RemindLaterTest, theTermsComeFirstUntilAccepted) {
    show();
    later();
    auto terms = presentedOnTop<TermsOfServiceViewController>();
    ASSERT_TRUE(terms);
    EXPECT_TRUE(terms->shouldDisplayAcceptButton());
    EXPECT_FALSE(terms->acceptButton->isHidden());
    EXPECT_EQ(terms->leftBarButtonItem->systemItem(), ui::BarButtonSystemItem::Cancel);
    EXPECT_EQ(terms->title(), "Terms of Service");

    // Declined: the flag says so and the user stays on the start screen.
    terms->leftBarButtonItem->sendAction();
    runFor(1);
    EXPECT_FALSE(flow->navController()->presentedViewController());
    EXPECT_FALSE(termsAccepted());
    EXPECT_TRUE(core::UserDefaults::standard()
                    .objectForKey(TermsOfServiceViewController::kAcceptedTermsOfServiceKey)
                    .asBool());
    EXPECT_TRUE(owner->events.empty());

    later();
    // Fetched again, because the pointer from before belongs to the screen that was declined and
    // closed.
    terms = presentedOnTop<TermsOfServiceViewController>();
    ASSERT_TRUE(terms);
    tap(terms->acceptButton);
    runFor(1);
    EXPECT_TRUE(termsAccepted());
    EXPECT_EQ(owner->events, (std::vector<std::string>{"finished none"}));

    // Accepted once, "Remind Me Later" ends the flow at once, the spinner turning meanwhile.
    owner->events.clear();
    // A new flow, while the acceptance is kept in the user defaults. That is what makes the terms
    // be skipped now.
    show();
    // Not done with later(), since its second of waiting would be past the moment at which the
    // spinner turns and the owner has not yet been told.
    start()->laterButtonClicked(start()->ltButton);
    EXPECT_TRUE(start()->activityIndicator->isAnimating());
    EXPECT_TRUE(owner->events.empty());
    runFor(0.1);
    EXPECT_EQ(owner->events, (std::vector<std::string>{"finished none"}));
    EXPECT_FALSE(flow->navController()->presentedViewController());
}

// The terms page comes from the web portal when there is one and it answers; every other case
// shows the copy in the package.
TEST_F(RemindLaterTest, theTermsPageIsThePortalsOrThePackagedCopy) {
    fakehttp::FakeHttpServer portal;
    const std::string path = "/in-app/iphone/" + std::string("com_zelvor_rizare") + "/terms";
    portal.route("GET", path,
                 fakehttp::Reply::text(200,
                                       "<html><head><title>Portal terms</title></head><body>x</body></html>",
                                       "text/html"));
    // No base address is configured at this point, so there is no address to ask for.
    EXPECT_EQ(TermsOfServiceViewController::termsOfServiceURL(), std::nullopt);

    struct Case {
        const char* what;
        std::string base;
        bool reachable;
        bool portalFails;
        bool packaged;
    };
    // "The portal fails" has to come last, as its route takes the place of the good page and is
    // not put back. The row that succeeds has a slash at the end of its base, and the address
    // requested must still equal the one without a doubled slash.
    const Case cases[] = {
        {"no portal configured", "", true, false, true},
        {"a portal over plain HTTP elsewhere", "http://portal.example", true, false, true},
        {"no connection", portal.baseUrl(), false, false, true},
        {"the portal answers", portal.baseUrl() + "/", true, false, false},
        {"the portal fails", portal.baseUrl(), true, true, true},
    };
    for (const Case& c : cases) {
        core::Config::shared().setValue(TermsOfServiceViewController::kPortalBaseURLConfigKey,
                                        core::Value(c.base));
        InternetReachabilityModule::sharedInternetReachabilityModule()->setIsInternetReachable(c.reachable);
        if (c.portalFails) portal.route("GET", path, fakehttp::Reply::text(500, "error page"));
        auto terms = TermsOfServiceViewController::create();
        auto stack = ZVUINavigationController::create(terms);
        window->setRootViewController(stack);
        runFor(2);
        EXPECT_EQ(terms->isShowingPackagedPage(), c.packaged) << c.what;
        EXPECT_EQ(terms->webview->title(), c.packaged ? "Terms of Service" : "Portal terms") << c.what;
        EXPECT_FALSE(terms->activityIndicator->isAnimating()) << c.what;
        if (!c.packaged) {
            EXPECT_EQ(terms->requestedURL(), portal.url(path)) << c.what;
        }
    }
    // The module is one shared object, so it is left as reachable for whatever runs next.
    InternetReachabilityModule::sharedInternetReachabilityModule()->setIsInternetReachable(true);
}

// The portal's page may name files of this machine, by absolute file URLs or through a <base>
// of one: it is shown without them. Read, the style sheet would turn the page green, and the
// FIFO and the device would hold the window or fill its memory.
TEST_F(RemindLaterTest, thePortalsTermsPageReachesNoFileOfThisMachine) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "rizare-terms-files";
    // A run that stopped early leaves the folder behind, and mkfifo fails when the name already
    // exists.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The stream is a temporary, closed at the end of this statement, so the style sheet is
    // complete on disk before the page is loaded.
    std::ofstream(folder / "look.css") << "body { background: #00ff00; }";
    // Opening a FIFO for reading blocks until someone opens it for writing, and nobody does here.
    // A loader that tried would hang.
    ASSERT_EQ(::mkfifo((folder / "pipe.css").c_str(), 0600), 0);
    // The slash at the end makes this a folder for the base: "look.css" is then resolved inside
    // it. Without the slash the last part of the path would be replaced by the file's name.
    const std::string files = "file://" + folder.string() + "/";
    fakehttp::FakeHttpServer portal;
    const std::string path = "/in-app/iphone/" + std::string("com_zelvor_rizare") + "/terms";
    // Three ways to a local file in one page: a relative name through the base, an absolute file
    // URL to the FIFO, and a picture from a device whose data has no end.
    portal.route("GET", path,
                 fakehttp::Reply::text(200,
                                       "<html><head><title>Portal terms</title><base href=\"" + files +
                                           "\"><link rel=\"stylesheet\" href=\"look.css\"><link "
                                           "rel=\"stylesheet\" href=\"" +
                                           files +
                                           "pipe.css\"></head><body><img src=\"file:///dev/zero\" "
                                           "width=\"20\" height=\"20\">Terms</body></html>",
                                       "text/html"));
    core::Config::shared().setValue(TermsOfServiceViewController::kPortalBaseURLConfigKey,
                                    core::Value(portal.baseUrl() + "/"));
    auto terms = TermsOfServiceViewController::create();
    window->setRootViewController(ZVUINavigationController::create(terms));
    runFor(2);
    // Had the packaged copy been shown, the colour below would prove nothing, so the test stops
    // here in that case.
    ASSERT_FALSE(terms->isShowingPackagedPage());
    EXPECT_EQ(terms->webview->title(), "Portal terms");
    // At scale 1.0 one point is one pixel, so the view's coordinates can be used directly to pick
    // a pixel.
    auto picture = driver->screenshot(1.0);
    ASSERT_TRUE(picture);
    const ui::Rect page = terms->webview->convertRectToView(terms->webview->bounds(), nullptr);
    // Ten points above the lower edge in the middle of the page, away from the short text and the
    // picture at the top, so the background itself is sampled.
    const ui::Color shown =
        picture->pixelAt(static_cast<int>(page.midX()), static_cast<int>(page.maxY()) - 10);
    // Red is tested as well, because a white background also has full green. Only #00ff00, with
    // green at 1 and red at 0, meets both conditions.
    EXPECT_FALSE(shown.green() > 0.9 && shown.red() < 0.1) << "the page took a style sheet of this machine";
    std::filesystem::remove_all(folder);
}

// ---------------------------------------------------------------------------------------------

TEST_F(LoginFlowTest, returningToTheForegroundUnblocksAFlowWaitingForAnAnswer) {
    show();
    tap(start()->lgButton);
    auto login = flow->loginViewController();
    login->emailTextField->setText(kAnnaEmail);
    login->passwordTextField->setText("wrong password");
    // Sent without running the loop, which leaves the answer outstanding when the notification is
    // posted.
    flow->nextStep(nullptr);
    EXPECT_FALSE(flow->isNextEnabled());
    EXPECT_TRUE(hud().isVisible());
    core::NotificationCenter::defaultCenter().post(device::kApplicationWillEnterForegroundNotification);
    // Checked straight after the post: the flow is released while the notification is being
    // handled, not through the answer that comes later.
    EXPECT_TRUE(flow->isNextEnabled());
    EXPECT_FALSE(hud().isVisible());
    // Lets the outstanding answer arrive within this test and clears its alert away.
    runFor(1);
    closeAlert();
}

TEST_F(LoginFlowTest, theBodyDataFlowSavesWithoutARegistration) {
    show(ZVLoginModuleViewController::EditUserData);
    EXPECT_EQ(owner->shownTypes, std::vector<int>{ZVLoginModuleViewController::EditUserData});
    EXPECT_EQ(flow->loginModuleStage(), ZVLoginModuleViewController::UserDataStage);
    ASSERT_EQ(flow->registerViewControllers().size(), 4u);
    auto names = stepAs<ZVRegisterNameViewController>();
    ASSERT_TRUE(names);
    names->firstNameTextField->setText("Anna");
    names->lastNameTextField->setText("Berg");
    // Set on the user directly, as the loop below only steps through the remaining screens and
    // enters nothing in them.
    flow->user()->setBirthday(*core::Calendar::current().dateFromComponents(ymd(1980, 1, 2)));
    // Three confirmations lead from the first of the four steps to the last, whose button reads
    // "Save". The fourth one, after the loop, ends the flow.
    for (int i = 0; i < 3; ++i)
        next();
    EXPECT_EQ(nextTitle(), "Save    ");
    next();
    // The owner is handed a user, with number 0 as no service has given one. Leaving by the back
    // button, as below, hands over none.
    EXPECT_EQ(owner->events, (std::vector<std::string>{"finished 0"}));
    // Counts requests to every path, so this also rules out a login or a check made on the way.
    EXPECT_EQ(fake.requestCount(), 0u);

    // Back from the first step leaves without a user.
    owner->events.clear();
    show(ZVLoginModuleViewController::EditUserData);
    back();
    EXPECT_EQ(owner->events, (std::vector<std::string>{"finished none"}));
}

// The flow opens on the login itself, and the left button takes on another meaning: it reports
// "logout" to the owner, where in the ordinary login it returns to the start screen.
TEST_F(LoginFlowTest, theReloginFlowExplainsItselfAndOffersTheLogout) {
    show(ZVLoginModuleViewController::Relogin);
    auto login = flow->loginViewController();
    ASSERT_TRUE(login);
    EXPECT_TRUE(login->isRelogin());
    EXPECT_FALSE(login->reloginInfoLabel->isHidden());
    EXPECT_EQ(login->reloginInfoLabel->text(), "It seems that your password/email has changed. Please login "
                                               "again.\nOr logout to use a different account");
    EXPECT_EQ(backTitle(), "    Logout");
    EXPECT_EQ(nextTitle(), "Login    ");
    back();
    EXPECT_EQ(owner->events, (std::vector<std::string>{"logout"}));
}

} // namespace
} // namespace login_test
