/*
 * Builds a complete sign-in environment for a test and drives the login flow in it. SetUp replaces
 * process-wide state (clock, locale, configuration, reachability, database stacks, style sheet)
 * and points the shared engine at the fake service; show() then creates the flow and hands it the
 * engine, the owner and the social network. Taps send requests to the fake or to the scripted
 * network, whose answers come from worker threads, and a test reads the results from the owner's
 * events, the alert and the progress box. The main loop must be turned with runFor for queued
 * answers to arrive. TearDown quiets the requests before it takes the environment apart and
 * restores the clock last.
 */
#pragma once
// The login flow in a window of its own on the manual clock, talking to a loopback fake of the
// web service through the shared engine, signing in with a scripted social network, and
// reporting to a recording owner. Driven like a person would: taps and typing.
#include "frameworks/me-area/login/TermsOfServiceViewController.h"
#include "frameworks/me-area/login/ZVLoginModuleViewController.h"
#include "frameworks/me-area/login/ZVLoginSocialNetwork.h"
#include "frameworks/me-area/login/ZVLoginStartViewController.h"
#include "frameworks/me-area/login/ZVLoginViewController.h"
#include "frameworks/me-area/login/ZVUINavigationController.h"
#include "frameworks/me-area/login/register/ZVRegisterEmailViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterHeightViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterNameViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterUserInfoViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterViewController.h"
#include "frameworks/me-area/login/widgets/ZVLargeButton.h"

#include "fakes/webservice/FakeWebService.h"
#include "frameworks/me-area/libs/database/ZVDatabase.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/stylesheet/ZVDefaultStyleSheet.h"
#include "frameworks/stylesheet/ZVStyleSheetTools.h"
#include "platform/core/TempDataRoot.h"

#include "common/InternetReachabilityModule.h"
#include "core/Bundle.h"
#include "core/Calendar.h"
#include "core/Clock.h"
#include "core/Config.h"
#include "core/DispatchQueue.h"
#include "core/Locale.h"
#include "core/RunLoop.h"
#include "core/UserDefaults.h"
#include "device/Device.h"
#include "net/Reachability.h"
#include "sdk/ProgressHUD.h"
#include "ui/AlertView.h"
#include "ui/AutomationDriver.h"
#include "ui/Button.h"
#include "ui/DatePicker.h"
#include "ui/Image.h"
#include "ui/Label.h"
#include "ui/TextField.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace login_test {

constexpr uint64_t kAnnaId = 4242;
constexpr char kAnnaEmail[] = "anna@example.com";
constexpr char kAnnaPassword[] = "correct horse";
// SetUp gives this token and the id below to the fake's account, and the scripted network hands
// out the same ones by default, so both sides agree on who Anna is until a test changes one of
// them.
constexpr char kAnnaToken[] = "fb-token-anna";
constexpr char kAnnaFacebookId[] = "fb-anna";

inline core::DateComponents ymd(int year, int month, int day) {
    core::DateComponents components;
    components.year = year;
    components.month = month;
    components.day = day;
    return components;
}

// What the owner of the flow heard, as "<event> <global id>".
struct Owner : ZVLoginModuleViewControllerDelegate {
    // In order of arrival, for example "changed 4242". They pile up across flows, as show() does
    // not clear them.
    std::vector<std::string> events;
    std::shared_ptr<ZVDatabaseUser> user;
    // A null user is recorded as "none", so a change to no user reads "changed none" instead of
    // crashing the recorder.
    static std::string id(const std::shared_ptr<ZVDatabaseUser>& u) {
        return u ? std::to_string(u->globalId()) : std::string("none");
    }
    void userChangedTo(const std::shared_ptr<ZVDatabaseUser>& u) override {
        events.push_back("changed " + id(u));
        // Kept from this callback alone: registering, finishing and logging out leave it as it
        // was, and a change to no user makes it null.
        user = u;
    }
    void didRegisterUser(const std::shared_ptr<ZVDatabaseUser>& u) override {
        events.push_back("registered " + id(u));
    }
    void loginModuleViewControllerDidFinishWithUser(ZVLoginModuleViewController*,
                                                    const std::shared_ptr<ZVDatabaseUser>& u) override {
        events.push_back("finished " + id(u));
    }
    void loginModuleViewControllerLogoutUser(ZVLoginModuleViewController*) override {
        // The one event without an id, as the callback names no user.
        events.push_back("logout");
    }
    void loginModuleViewControllerDidShowWithLoginModuleType(ZVLoginModuleViewController*,
                                                             int type) override {
        shownTypes.push_back(type);
    }
    // Kept apart from the events, so that a test can expect no events at all although a screen was
    // shown.
    std::vector<int> shownTypes;
};

// A social network whose answers the test writes; it answers on a worker thread, as the social
// library may.
struct ScriptedSocialNetwork : ZVLoginSocialNetwork {
    // With a status other than LoggedIn, requestAccount answers with a null account.
    int loginStatus = LoggedIn;
    // An empty optional still gives an account when the status is LoggedIn, but one without a
    // token; that is a different case from no account.
    std::optional<std::string> token = std::string(kAnnaToken);
    int renewStatus = LoggedIn;
    // Separate from the first token, so a test can tell from profileTokens which of the two the
    // flow used after a renewal.
    std::optional<std::string> renewedToken = std::string(kAnnaToken);
    // The id and e-mail are those of the fake's account. The birthday is written month first:
    // 05/17/1990 is 17 May 1990.
    std::optional<core::Dictionary> profile =
        core::Dictionary{{"id", kAnnaFacebookId}, {"email", kAnnaEmail}, {"first_name", "Anna"},
                         {"last_name", "Berg"},   {"gender", "female"},  {"birthday", "05/17/1990"}};
    // When set, it is answered in place of the profile, even if a profile is there.
    std::optional<core::Error> profileError;
    // How many profile requests still answer that the network no longer takes the token.
    std::atomic<int> profileRejections{0};

    std::atomic<int> accountRequests{0};
    std::atomic<int> renewals{0};
    int alerts = 0;
    // Guards profileTokens, which requestMe extends on whichever thread calls it.
    std::mutex mutex;
    // The tokens in the order they were tried, refused ones included, as a token is noted before
    // its answer is chosen.
    std::vector<std::string> profileTokens;

    void requestAccount(AccountHandler handler) override {
        ++accountRequests;
        auto account = loginStatus == LoggedIn ? std::make_shared<Account>(Account{token, nullptr}) : nullptr;
        // The status and account are fixed here and copied into the block, so changing the script
        // later affects later requests and not an answer already on its way.
        int status = loginStatus;
        core::DispatchQueue::global()->async([handler, status, account] { handler(status, account); });
    }
    void renewCredentialsOfAccount(const std::shared_ptr<Account>& account, AccountHandler handler) override {
        // Counted even when the renewal is about to fail.
        ++renewals;
        auto renewed = account && renewStatus == LoggedIn
                           ? std::make_shared<Account>(Account{renewedToken, nullptr})
                           : nullptr;
        // Without an account there is nothing to renew: the answer is Failed whatever renewStatus
        // says.
        int status = account ? renewStatus : Failed;
        core::DispatchQueue::global()->async([handler, status, renewed] { handler(status, renewed); });
    }
    void requestMe(const std::string& accessToken, ProfileHandler handler) override {
        {
            std::lock_guard lock(mutex);
            profileTokens.push_back(accessToken);
        }
        auto answer = profileError ? std::nullopt : profile;
        auto error = profileError;
        // A rejection wins over both profileError and the profile. With profileRejections at 1,
        // the first request hears kErrorTokenRejected and the second gets the scripted answer.
        if (profileRejections > 0) {
            --profileRejections;
            answer = std::nullopt;
            error = core::Error{kErrorDomain, kErrorTokenRejected, "Error validating access token", {}};
        }
        core::DispatchQueue::global()->async([handler, answer, error] { handler(answer, error); });
    }
    // Counts the call and shows nothing, so alert() stays empty on its account.
    void showAuthenticationFailedAlert() override { ++alerts; }
};

// Subclasses vary the device and language by overriding profile(), language() and localeId().
// SetUp reads them before the test body runs, so changing them from the body would come too late.
class LoginFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        _previousClock = core::sharedClock();
        clock = std::make_shared<core::ManualClock>();
        // Installed before the window, engine settings and flow are made, so that they start out
        // on manual time.
        core::setClock(clock);
        ui::View::setAnimationsEnabled(true);
        device::Device::current().setProfile(profile());
        // Only scales 1 and 2 are used: a profile of scale 3 gets 2, one below 2 gets 1.
        ui::Image::setPreferredScale(profile().scale >= 2 ? 2 : 1);
        ui::Image::clearCache();
        core::Locale::setCurrentIdentifier(std::string(localeId()));
        core::Locale::setPreferredLanguages(std::vector<std::string>{language()});
        // The social network is set up (the scripted one answers for it).
        core::Config::shared().setValues({{"facebook.appId", "123456789012345"},
                                          {"facebook.graphURL", "http://127.0.0.1:9"},
                                          {"facebook.dialogURL", "http://127.0.0.1:9"}});
        // The internet is reachable unless a test cuts it, whatever this machine's network.
        net::Reachability::setSimulatedStatus(net::NetworkStatus::ReachableViaWiFi);
        InternetReachabilityModule::sharedInternetReachabilityModule()->setIsInternetReachable(true);
        // Stacks left from an earlier test must go first, so that the new one is set up afresh;
        // dataRoot, being a member, already exists by now.
        ZVDatabase::tearDownAllStacks();
        ZVDatabase::setupDatabaseStackWithDatabaseClasses({&ZVDatabaseUser::databaseClass()});
        ZVStyleSheet::setGlobalStyleSheet(std::make_shared<ZVDefaultStyleSheet>(
            ZVStyleSheetTools::getFullFilePath("VorarStylesheet").value_or(std::string())));

        fakews::Account anna;
        anna.globalId = kAnnaId;
        anna.email = kAnnaEmail;
        anna.password = kAnnaPassword;
        anna.facebookAccessToken = kAnnaToken;
        anna.facebookUserId = kAnnaFacebookId;
        fake.addAccount(anna);
        // Started before the engine is given its domain, which is read from the running service.
        fake.start();
        // The engine is shared by the whole process and keeps its settings between tests, so each
        // one used here is set anew.
        engine = ZVNetworkEngine::defaultEngine();
        engine->setServerDomain(fake.serverDomain());
        engine->setAppKey(fake.options().appKey);
        engine->setAppSecret(fake.options().appSecret);
        engine->setAppVersion("1.0");
        // Undoes a queue that a test put in to hold answers back.
        engine->setCallback_queue(nullptr);

        window = ui::Window::create();
        window->makeKeyAndVisible();
        driver = std::make_unique<ui::AutomationDriver>(window);
    }

    void TearDown() override {
        // Alerts wait their turn, so taking one down can bring up another; the bound keeps the
        // loop from running on.
        for (int i = 0; i < 5; ++i)
            if (auto alert = ui::AlertView::visibleAlert()) alert->dismissWithClickedButtonIndex(0, false);
        sdk::ProgressHUD::shared().hide();
        // Cancelled while the flow and the fake still exist; the turn of the loop after it lets
        // what is already queued reach living objects.
        engine->cancelAllRequests();
        runFor(2);
        fake.stop();
        // Drops the fixture's own reference; the window still holds the flow as its root until the
        // next line.
        flow.reset();
        window->setRootViewController(nullptr);
        window->setHidden(true);
        driver.reset();
        window.reset();
        // Lets work left over from closing the window run before the database goes.
        runFor(2);
        ZVDatabase::tearDownAllStacks();
        core::Locale::setCurrentIdentifier(std::nullopt);
        core::Locale::setPreferredLanguages(std::nullopt);
        device::Device::current().setProfile(device::DeviceProfile::phone());
        ui::Image::setPreferredScale(2);
        ui::Image::clearCache();
        // Last, because the runFor calls above count on the manual clock.
        core::setClock(_previousClock);
    }

    virtual device::DeviceProfile profile() const { return device::DeviceProfile::phone(); }
    virtual const char* language() const { return "en"; }
    virtual const char* localeId() const { return "en_US"; }

    // A new flow of the type, the window's root, shown.
    void show(int type = ZVLoginModuleViewController::Normal) {
        // The flow is configured fully before it becomes the root, which puts it on screen. Owner
        // and social network are handed over here, so a replacement for either must be in place
        // before show().
        flow = ZVLoginModuleViewController::create("ZVLoginModuleViewController");
        flow->setLoginModuleType(type);
        flow->setNetworkEngine(engine);
        flow->setLoginDelegate(owner);
        flow->setSocialNetwork(social);
        window->setRootViewController(flow);
        runFor(1);
    }

    static void runFor(double seconds) { core::RunLoop::main().runFor(seconds); }

    std::shared_ptr<ZVLoginStartViewController> start() const { return flow->startViewController(); }
    std::shared_ptr<ZVRegisterViewController> step() const {
        int index = flow->currentViewControllerIndex();
        const auto& steps = flow->registerViewControllers();
        // Null when the index names no step: with four steps, 0 to 3 give one, -1 and 4 do not.
        return index >= 0 && index < static_cast<int>(steps.size()) ? steps[static_cast<size_t>(index)]
                                                                    : nullptr;
    }
    // Null both when there is no current step and when it is of another type.
    template <class T> std::shared_ptr<T> stepAs() const { return std::dynamic_pointer_cast<T>(step()); }
    // The controller on top of the stack the flow presents over its own.
    template <class T> std::shared_ptr<T> presentedOnTop() const {
        // Null if nothing is presented, if what is presented is no navigation stack, or if its top
        // is not a T.
        auto stack = std::dynamic_pointer_cast<ui::NavigationController>(
            flow->navController()->presentedViewController());
        return stack ? std::dynamic_pointer_cast<T>(stack->topViewController()) : nullptr;
    }

    void tap(const std::shared_ptr<ui::View>& view) {
        ASSERT_TRUE(view);
        // A failed ASSERT leaves this helper only; the caller goes on with the failure recorded.
        // The dump shows what was on screen instead.
        ASSERT_TRUE(driver->tap(view)) << driver->dump();
        runFor(0.6);
    }
    // Taps the field and types the text ("\n" is the return key).
    void typeInto(const std::shared_ptr<ui::TextField>& field, const std::string& text) {
        ASSERT_TRUE(field);
        ASSERT_TRUE(driver->tap(field));
        // Typing goes to the field that has the focus, hence the tap first; clearing it makes the
        // text replace the old content rather than add to it.
        field->setText("");
        ASSERT_TRUE(driver->type(text));
        runFor(0.1);
    }
    void next() { tap(flow->nextButton); }
    void back() { tap(flow->previousButton); }

    // "Sign up with Email" on the start screen.
    void signUpWithEmail() {
        show();
        tap(start()->emailButton);
    }
    // The e-mail step filled in and confirmed with the return key of the repeat field.
    void fillEmailStep(const std::string& email, const std::string& password, const std::string& repeat) {
        auto email_ = stepAs<ZVRegisterEmailViewController>();
        ASSERT_TRUE(email_);
        typeInto(email_->emailTextField, email);
        typeInto(email_->passwordTextField, password);
        // The return key confirms the step, so no next() follows: "s3cret!" is typed as
        // "s3cret!\n".
        typeInto(email_->repeatPasswordTextField, repeat + "\n");
        runFor(1);
    }
    // Stays on the names step; goOnToHeightStep makes the move away from it.
    void fillNames(const std::string& first, const std::string& last) {
        auto names = stepAs<ZVRegisterNameViewController>();
        ASSERT_TRUE(names);
        typeInto(names->firstNameTextField, first);
        typeInto(names->lastNameTextField, last);
    }
    // From the names step to the height step, with a birthday old enough.
    void goOnToHeightStep() {
        next();
        auto info = stepAs<ZVRegisterUserInfoViewController>();
        ASSERT_TRUE(info);
        // The picker is set directly, to 2 January 1980, not turned by hand.
        info->birthdayPicker->setDate(*core::Calendar::current().dateFromComponents(ymd(1980, 1, 2)));
        // Two taps are needed from here before the height step is the current one.
        next();
        next();
        ASSERT_TRUE(stepAs<ZVRegisterHeightViewController>());
    }
    std::string nextTitle() const { return flow->nextButton->titleForState(ui::ControlState::Normal); }
    std::string backTitle() const { return flow->previousButton->titleForState(ui::ControlState::Normal); }

    // The alert on the screen as "title | message" (empty when none), and taking it down.
    static std::string alert() {
        auto shown = ui::AlertView::visibleAlert();
        // For example "Login failed | Incorrect email or password."
        return shown ? shown->title() + " | " + shown->message() : std::string();
    }
    void closeAlert() {
        if (auto shown = ui::AlertView::visibleAlert()) shown->dismissWithClickedButtonIndex(0, false);
        runFor(0.5);
    }
    // One box for the whole process, which is why TearDown hides it.
    static sdk::ProgressHUD& hud() { return sdk::ProgressHUD::shared(); }
    static bool termsAccepted() {
        return core::UserDefaults::standard().boolForKey(
            TermsOfServiceViewController::kAcceptedTermsOfServiceKey);
    }

    // Declared first so that it is destroyed last, after the members below.
    TempDataRoot dataRoot;
    std::shared_ptr<core::ManualClock> clock;
    fakews::FakeWebService fake;
    std::shared_ptr<ZVNetworkEngine> engine;
    std::shared_ptr<Owner> owner = std::make_shared<Owner>();
    std::shared_ptr<ScriptedSocialNetwork> social = std::make_shared<ScriptedSocialNetwork>();
    std::shared_ptr<ui::Window> window;
    std::unique_ptr<ui::AutomationDriver> driver;
    // Null until show(); start(), step(), next() and back() rely on it being set.
    std::shared_ptr<ZVLoginModuleViewController> flow;

private:
    std::shared_ptr<core::Clock> _previousClock;
};

} // namespace login_test
