#pragma once
// A launched application on the manual clock over a fresh data root: the delegate, its store
// and its window, as the process entry sets them up.
#include "app/framework/FrameworkManager.h"
#include "app/rating/ZVAppirater.h"
#include "app/settings/RizareSettings.h"
#include "app/shell/RizareAppDelegate.h"
#include "frameworks/me-area/libs/database/ZVDatabase.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/login/TermsOfServiceViewController.h"
#include "frameworks/me-area/login/ZVLoginModuleViewController.h"
#include "platform/core/TempDataRoot.h"

#include "core/Clock.h"
#include "core/Config.h"
#include "core/DispatchQueue.h"
#include "core/Once.h"
#include "core/RunLoop.h"
#include "core/UserDefaults.h"
#include "device/Application.h"
#include "net/Reachability.h"
#include "sdk/SocialNetworkKit.h"
#include "ui/AlertView.h"
#include "ui/View.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>

class AppDelegateTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A test that leaves its mark on a module of the process runs once per process: a
        // repeated round (--gtest_repeat) would meet what the first one left.
        if (runsOncePerProcess() && ranEarlierInThisProcess()) {
            _repeatSkipped = true;
            GTEST_SKIP() << "run by an earlier repetition: it leaves its mark on the process";
        }
        _previousClock = core::sharedClock();
        clock = std::make_shared<core::ManualClock>();
        core::setClock(clock);
        ui::View::setAnimationsEnabled(true);
        core::Config::shared().setValues({});
        // The settings bag is the process's (the framework manager of the first test made it):
        // it is read again from this test's fresh data folder, as a launch there would find it.
        if (auto manager = core::SharedInstance<FrameworkManager>::current())
            manager->settings()->setUpAgainFromUserDefaults();
        // So is the social network's session: a login of an earlier test is not this one's.
        sdk::SocialNetworkKit::resetForTesting();
        // And so are the per-class stores of the account: set up in an earlier test's folder
        // they would hold its users; the launch sets them up in this test's.
        ZVDatabase::tearDownAllStacks();
        // The internet is reachable unless a test cuts it, whatever this machine's network.
        net::Reachability::setSimulatedStatus(net::NetworkStatus::ReachableViaWiFi);
        // The web service's answers, refusals of an unconfigured service included, come on the
        // main queue as in the application: what they lead to (a sync that ends, the home
        // screen's figures read again) reads the main-queue stores.
        ZVNetworkEngine::defaultEngine()->setCallback_queue(nullptr);
        newApplication();
    }

    void TearDown() override {
        if (_repeatSkipped) return;
        // Alerts live on their own windows: none may wait over the next test's screens.
        for (int i = 0; i < 10; ++i)
            if (auto alert = ui::AlertView::visibleAlert()) alert->dismissWithClickedButtonIndex(0, false);
        core::RunLoop::main().runFor(30);
        device::Application::shared().resetForTesting();
        endApplication();
        core::setClock(_previousClock);
    }

    // A new application over the same data folder, in place of the one before; not launched.
    void newApplication() {
        device::Application::shared().resetForTesting();
        endApplication();
        delegate = RizareAppDelegate::create();
        device::Application::shared().setDelegate(delegate);
    }

    // Lets go of the application: nothing of it may stay alive after it (its Me module would
    // go on hearing of the next application's account, its store facade would write into a
    // folder of a test that has ended).
    void endApplication() {
        if (!delegate) return;
        std::weak_ptr<RizareAppDelegate> application = delegate;
        std::weak_ptr<ZVMeModule> meModule = delegate->meModule();
        delegate.reset();
        EXPECT_TRUE(application.expired()) << "the application outlives its end";
        EXPECT_TRUE(meModule.expired()) << "the application's Me module outlives it";
    }

    // Launches and lets the start-up animation run to its end. Without an account the login
    // flow comes first; the screens' tests go past it to the tabs as they were before any
    // choice (the anonymous user current, no level chooser). The rating prompt counts as
    // answered ("Rate 5 Stars!"), so that it stays out of the screens' tests.
    void launch() {
        ASSERT_TRUE(device::Application::shared().finishLaunching());
        if (answeredRatingPrompt && delegate->appirater())
            core::UserDefaults::standard().setBoolForKey(
                true, delegate->appirater()->key(ZVAppirater::kUserClickedRate));
        runFor(1.5);
        if (std::dynamic_pointer_cast<ZVLoginModuleViewController>(
                delegate->window()->rootViewController())) {
            delegate->showMainView();
            runFor(0.5);
        }
    }

    // "Remind Me Later" on the login flow that is the window's root, the terms accepted before.
    void postponeLogin() {
        auto login =
            std::dynamic_pointer_cast<ZVLoginModuleViewController>(delegate->window()->rootViewController());
        ASSERT_TRUE(login);
        core::UserDefaults::standard().setBoolForKey(
            true, TermsOfServiceViewController::kAcceptedTermsOfServiceKey);
        runFor(1);
        login->laterButtonWasClicked();
        runFor(1);
    }

    static void runFor(double seconds) { core::RunLoop::main().runFor(seconds); }

    // Fixtures of the tests with a process of their own whose marks on the process's modules
    // (the analytics records sent, the one fetch of the service's switches) a repeated round
    // would meet answer true; their SetUps and TearDowns return at once when repeatSkipped().
    virtual bool runsOncePerProcess() const { return false; }
    bool repeatSkipped() const { return _repeatSkipped; }

    TempDataRoot dataRoot;
    bool answeredRatingPrompt = true;
    std::shared_ptr<core::ManualClock> clock;
    std::shared_ptr<RizareAppDelegate> delegate;

private:
    static bool ranEarlierInThisProcess() {
        static std::set<std::string> ran;
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        return !ran.insert(std::string(test->test_suite_name()) + "." + test->name()).second;
    }

    std::shared_ptr<core::Clock> _previousClock;
    bool _repeatSkipped = false;
};
