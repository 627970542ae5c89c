#pragma once
// The launched application with the web service's loopback fake configured: the login flow at
// start, the account hand-over and the sync against the fake, driven through the window. Each
// test has an application, a data folder and per-class stores of its own; the application ends
// with the test (the fixture checks it).
#include "ServiceAppFixture.h"

#include "app/database/LoggableWorkout.h"
#include "app/database/RizareDatabase.h"
#include "app/shell/SettingsViewController.h"
#include "fakes/social/FakeSocialNetwork.h"
#include "fakes/webservice/FakeWebService.h"
#include "frameworks/me-area/libs/database/ZVDatabase.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/login/TermsOfServiceViewController.h"
#include "frameworks/me-area/login/ZVLoginStartViewController.h"
#include "frameworks/me-area/login/ZVLoginViewController.h"
#include "frameworks/me-area/login/ZVUINavigationController.h"
#include "frameworks/me-area/login/register/ZVRegisterEmailViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterHeightViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterNameViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterUserInfoViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterViewController.h"
#include "frameworks/me-area/login/widgets/ZVLargeButton.h"

#include "core/Bundle.h"
#include "core/Calendar.h"
#include "core/FileSystem.h"
#include "sdk/ProgressHUD.h"
#include "sdk/internal/SocialNetworkLogin.h"
#include "ui/AlertView.h"
#include "ui/AutomationDriver.h"
#include "ui/Button.h"
#include "ui/DatePicker.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/TextField.h"
#include "ui/WebView.h"

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace account_test {

constexpr uint64_t kAnnaId = 4242;
constexpr char kAnnaEmail[] = "anna@example.com";
constexpr char kAnnaPassword[] = "correct horse";
// What a login or registration says when the web service could not be reached.
constexpr char kServiceUnreachable[] =
    "The service could not be reached. Check your internet connection or try again later.";

// A free training of sets of ten, as the workout screen hands it over.
struct FreeSet : LoggableSet {
    int done = 0;
    int repetitions() const override { return 0; }
    int actualRepetitions() const override { return done; }
    int pauseSeconds() const override { return 60; }
    int actualPauseSeconds() const override { return 60; }
    double duration() const override { return 30; }
    bool failed() const override { return false; }
};
struct FreeWorkout : LoggableWorkout {
    core::Date start = core::Date::now();
    std::vector<std::shared_ptr<const LoggableSet>> sets;
    int type() const override { return kRizareDefaultWorkoutType; }
    std::optional<core::Date> startDate() const override { return start; }
    int totalRepetitions() const override {
        int sum = 0;
        for (const auto& s : sets)
            sum += s->actualRepetitions();
        return sum;
    }
    double totalDuration() const override { return 30.0 * sets.size(); }
    double totalPause() const override { return 60.0 * sets.size(); }
    bool failed() const override { return false; }
    int totalWorkoutAndPauseCaloriesForWeight(float) const override { return totalRepetitions(); }
    std::vector<std::shared_ptr<const LoggableSet>> loggableSets() const override { return sets; }
    static std::shared_ptr<FreeWorkout> of(std::vector<int> repetitions) {
        auto w = std::make_shared<FreeWorkout>();
        for (int r : repetitions) {
            auto s = std::make_shared<FreeSet>();
            s->done = r;
            w->sets.push_back(s);
        }
        return w;
    }
};

class AccountTest : public ServiceAppTest {
protected:
    void SetUp() override {
        ServiceAppTest::SetUp();
        if (repeatSkipped()) return;
        startService(anna());
    }

    // The account the fake knows.
    static fakews::Account anna() {
        fakews::Account anna;
        anna.globalId = kAnnaId;
        anna.email = kAnnaEmail;
        anna.password = kAnnaPassword;
        anna.userData = {{"firstName", "Anna"}, {"lastName", "Berg"}, {"avatarUrl", "https://img/anna.png"}};
        return anna;
    }

    void TearDown() override {
        if (repeatSkipped()) return;
        for (int i = 0; i < 5; ++i)
            if (auto alert = ui::AlertView::visibleAlert()) alert->dismissWithClickedButtonIndex(0, false);
        sdk::ProgressHUD::shared().hide();
        ZVNetworkEngine::defaultEngine()->setUserAuthenticationFailedBlock(nullptr);
        stopService();
        driver.reset();
        ServiceAppTest::TearDown();
    }

    // Launches; the start-up screen ends in the login flow (nobody logged in) or the tabs.
    void launchApp() {
        ASSERT_TRUE(device::Application::shared().finishLaunching());
        driver = std::make_unique<ui::AutomationDriver>(delegate->window());
        runFor(2.5);
    }

    // An account logged in at an earlier run, its password the one given.
    static std::shared_ptr<ZVDatabaseUser> storeLoggedInAccount(const std::string& password) {
        ZVDatabase::setupDatabaseStackWithDatabaseClasses({&ZVDatabaseUser::databaseClass()});
        auto account = ZVDatabaseUser::createEntity();
        account->setGlobalId(kAnnaId);
        account->setEmail(std::string(kAnnaEmail));
        account->setPassword(password);
        account->setFirstname(std::string("Anna"));
        account->setImageURLString(std::string("https://img/anna.png"));
        EXPECT_TRUE(account->save());
        core::UserDefaults::standard().setObjectForKey(core::Value(account->objectId()),
                                                       ZVMeModule::kCurrentUserDefaultsKey);
        return account;
    }

    std::shared_ptr<ZVLoginModuleViewController> loginFlow() const {
        return std::dynamic_pointer_cast<ZVLoginModuleViewController>(
            delegate->window()->rootViewController());
    }
    std::shared_ptr<ZVRegisterViewController> step() const {
        auto flow = loginFlow();
        if (!flow) return nullptr;
        int index = flow->currentViewControllerIndex();
        const auto& steps = flow->registerViewControllers();
        return index >= 0 && index < static_cast<int>(steps.size()) ? steps[static_cast<size_t>(index)]
                                                                    : nullptr;
    }
    template <class T> std::shared_ptr<T> stepAs() const { return std::dynamic_pointer_cast<T>(step()); }

    void tap(const std::shared_ptr<ui::View>& view) {
        ASSERT_TRUE(view);
        ASSERT_TRUE(driver->tap(view)) << driver->dump();
        runFor(1);
    }
    void next() { tap(loginFlow()->nextButton); }
    // The registration's e-mail and name steps, filled in for the person given, up to the step
    // of the body data.
    void fillEmailAndNames(const std::string& address, const std::string& firstName,
                           const std::string& lastName) {
        auto email = stepAs<ZVRegisterEmailViewController>();
        ASSERT_TRUE(email);
        email->emailTextField->setText(address);
        email->passwordTextField->setText("s3cret!");
        email->repeatPasswordTextField->setText("s3cret!");
        next();
        runFor(1);
        auto names = stepAs<ZVRegisterNameViewController>();
        ASSERT_TRUE(names);
        names->firstNameTextField->setText(firstName);
        names->lastNameTextField->setText(lastName);
        next();
    }
    // Registration by e-mail from the start screen as Nina Neu, up to the step of her body data.
    void registerEmailAndNames() {
        auto flow = loginFlow();
        ASSERT_TRUE(flow);
        tap(flow->startViewController()->emailButton);
        fillEmailAndNames("nina@example.com", "Nina", "Neu");
    }
    // The registration's steps from the body data to the height step: born on 17 May 1990, the
    // next step as it comes.
    void registerBodyDataUpToTheHeight() {
        auto info = stepAs<ZVRegisterUserInfoViewController>();
        ASSERT_TRUE(info);
        core::DateComponents birthday;
        birthday.year = 1990;
        birthday.month = 5;
        birthday.day = 17;
        info->birthdayPicker->setDate(*core::Calendar::current().dateFromComponents(birthday));
        next();
        next();
        ASSERT_TRUE(stepAs<ZVRegisterHeightViewController>());
    }
    // The registration's last steps from the body data on, then the time the service takes to
    // create the account.
    void finishRegistration() {
        ASSERT_NO_FATAL_FAILURE(registerBodyDataUpToTheHeight());
        next();
        runFor(10);
    }
    // "Remind Me Later" on the start screen: the terms page it brings (none: null).
    std::shared_ptr<TermsOfServiceViewController> termsOfLater() {
        tap(loginFlow()->startViewController()->ltButton);
        auto stack = std::dynamic_pointer_cast<ui::NavigationController>(
            loginFlow()->navController()->presentedViewController());
        return stack ? std::dynamic_pointer_cast<TermsOfServiceViewController>(stack->topViewController())
                     : nullptr;
    }
    // The terms accepted: the tabs without an account, the level chooser closed, and the Me tab
    // chosen (its stack in `meTab`).
    void acceptTermsAndOpenMeTab(const std::shared_ptr<TermsOfServiceViewController>& terms,
                                 std::shared_ptr<ui::NavigationController>& meTab) {
        tap(terms->acceptButton);
        auto tabs = delegate->tabBarController();
        ASSERT_EQ(delegate->window()->rootViewController(), tabs);
        tabs->dismissViewControllerAnimated(false); // the level chooser
        runFor(1);
        tabs->setSelectedIndex(3);
        runFor(1);
        meTab = std::dynamic_pointer_cast<ui::NavigationController>(tabs->viewControllers()[3]);
        ASSERT_TRUE(meTab);
    }
    // The flow's e-mail login screen, reached from the start screen when that shows; none
    // (and a failure) without the flow.
    auto loginScreen() -> std::decay_t<decltype(loginFlow()->loginViewController())> {
        auto flow = loginFlow();
        if (!flow) {
            ADD_FAILURE() << "no login flow";
            return nullptr;
        }
        if (flow->navController()->topViewController() != flow->loginViewController())
            tap(flow->startViewController()->lgButton);
        auto login = flow->loginViewController();
        if (!login) ADD_FAILURE() << "no login screen";
        return login;
    }
    // The e-mail login from the start screen (or the login screen), with the password given.
    void logInWith(const std::string& password) {
        auto login = loginScreen();
        ASSERT_TRUE(login);
        login->emailTextField->setText(kAnnaEmail);
        login->passwordTextField->setText(password);
        next();
        runFor(3);
    }
    // The settings screen, opened from the Me module; none (and a failure) when it did not come.
    std::shared_ptr<SettingsViewController> openSettings() {
        delegate->meModuleSettingsButtonPressed(*delegate->meModule());
        runFor(1);
        auto stack = std::dynamic_pointer_cast<ui::NavigationController>(
            delegate->tabBarController()->presentedViewController());
        auto settings =
            stack ? std::dynamic_pointer_cast<SettingsViewController>(stack->topViewController()) : nullptr;
        if (!settings) ADD_FAILURE() << "no settings screen";
        return settings;
    }
    // The settings screen closing with the wish to log in (the level chooser that came with a
    // login is put away first).
    void closeSettingsAskingForLogin() {
        delegate->tabBarController()->dismissViewControllerAnimated(false);
        runFor(1);
        auto settings = openSettings();
        ASSERT_TRUE(settings);
        delegate->settingsViewControllerDidFinishShouldShowLogin(*settings, true);
    }
    // The alert on the screen as "title | message" (empty when none), and taking it down.
    static std::string alert() {
        auto shown = ui::AlertView::visibleAlert();
        return shown ? shown->title() + " | " + shown->message() : std::string();
    }
    void closeAlert() {
        if (auto shown = ui::AlertView::visibleAlert()) shown->dismissWithClickedButtonIndex(0, false);
        runFor(1);
    }
    static UserEntity currentUser() {
        return FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    }
    // Whether a text is anywhere in the user-defaults file.
    static bool defaultsHold(const std::string& text) {
        auto file = core::FileSystem::readFile(core::UserDefaults::standard().path());
        return file && file->find(text) != std::string::npos;
    }

    std::unique_ptr<ui::AutomationDriver> driver;
};

// The account tests with the social network's loopback fake configured, its login page shown in
// the application.
class AccountFacebookTest : public AccountTest {
protected:
    void SetUp() override {
        AccountTest::SetUp();
        if (repeatSkipped()) return;
        core::Config::shared().setValue("facebook", core::Dictionary{{"appId", network.appId()},
                                                                     {"graphURL", network.baseURL()},
                                                                     {"dialogURL", network.baseURL()},
                                                                     {"loginInBrowser", false}});
    }

    // The network's login page over the login flow, once it has loaded.
    std::shared_ptr<sdk::internal::SocialNetworkLoginViewController> loginPage() {
        std::shared_ptr<sdk::internal::SocialNetworkLoginViewController> page;
        const bool shown = core::RunLoop::main().runUntil(
            [&] {
                auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(
                    delegate->window()->topViewController());
                page = navigation
                           ? std::dynamic_pointer_cast<sdk::internal::SocialNetworkLoginViewController>(
                                 navigation->topViewController())
                           : nullptr;
                return page && !page->webView()->isLoading() && !page->webView()->currentURL().empty();
            },
            10.0);
        return shown ? page : nullptr;
    }

    // "Allow" on the network's login page, once it has come, and the time the answer takes.
    void allowOnLoginPage() {
        auto page = loginPage();
        ASSERT_TRUE(page);
        const auto allow = network.loginPageLink(page->webView()->currentURL());
        ASSERT_TRUE(allow);
        page->webView()->linkActivated(*allow);
        runFor(3);
    }

    fakesocial::FakeSocialNetwork network;
};

} // namespace account_test
