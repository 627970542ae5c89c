#pragma once
// The launched application with an account logged in at an earlier run, against loopback
// fakes of the web service and of the fitness-diary partner.
#include "ServiceAppFixture.h"

#include "app/database/RizareDatabase.h"
#include "app/database/UserEntity.h"
#include "app/framework/FrameworkManager.h"
#include "app/partner/MyFitnessPalHandler.h"
#include "app/partner/MyFitnessPalViewController.h"
#include "app/server/RizareServer.h"
#include "fakes/partner/FakePartner.h"
#include "fakes/webservice/FakeWebService.h"
#include "fakes/webservice/RecordCalls.h"
#include "frameworks/me-area/libs/database/ZVDatabase.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/me/ZVMeModule.h"

#include "core/Bundle.h"
#include "core/Config.h"
#include "core/UserDefaults.h"
#include "sdk/Analytics.h"
#include "sdk/PartnerAuthClient.h"
#include "ui/AlertView.h"
#include "ui/AutomationDriver.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

#include "support/Wait.h"

#include <memory>
#include <string>

class LinkedAppTest : public ServiceAppTest {
protected:
    static constexpr uint64_t kAnnaId = 4242;

    void SetUp() override {
        ServiceAppTest::SetUp();
        if (repeatSkipped()) return;
        sdk::Analytics::shared().resetForTesting();
        fakews::Account anna;
        anna.globalId = kAnnaId;
        anna.email = "anna@example.com";
        anna.password = "correct horse";
        startService(anna, [&](fakews::FakeWebService& calls) {
            fakews::addBuiltInCalls(calls);
            records = fakews::addRecordCalls(calls);
        });
        partner = std::make_unique<fakepartner::FakePartner>("zelvor", "mfpzelvorrizare://authorize");
        core::Config::shared().setValue(sdk::PartnerAuthClient::kAuthorizationURLConfigKey,
                                        partner->authorizationURL());

        // Anna logged in at an earlier run.
        ZVDatabase::setupDatabaseStackWithDatabaseClasses({&ZVDatabaseUser::databaseClass()});
        account = ZVDatabaseUser::createEntity();
        account->setGlobalId(kAnnaId);
        account->setEmail(std::string("anna@example.com"));
        account->setPassword(std::string("correct horse"));
        account->setFirstname(std::string("Anna"));
        EXPECT_TRUE(account->save());
        core::UserDefaults::standard().setObjectForKey(core::Value(account->objectId()),
                                                       ZVMeModule::kCurrentUserDefaultsKey);
    }

    void TearDown() override {
        if (repeatSkipped()) return;
        driver.reset();
        stopService();
        ServiceAppTest::TearDown();
    }

    // Launches; the launch's sync has finished when it returns.
    void launchLoggedIn() {
        launch();
        driver = std::make_unique<ui::AutomationDriver>(delegate->window());
        waitFor(
            [&] {
                return delegate->server()->lastSuccessfulSync() > 0 ||
                       delegate->server()->lastFailedSync() > 0;
            },
            "the launch's sync to end");
    }
    // Launched with the account, which trains on level 1 (no level chooser in the way).
    void launchOnLevelOne() {
        launchLoggedIn();
        UserEntity user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
        user.setTrainingsPlanLevel(1);
        ASSERT_TRUE(delegate->database()->save());
        delegate->tabBarController()->dismissViewControllerAnimated(false);
        runFor(1);
    }
    // The partner screen, in the stack in front of the window (none: null); it comes over what
    // the tabs show, such as the level chooser of an account without a level.
    std::shared_ptr<MyFitnessPalViewController> partnerScreen() const {
        auto navigation =
            std::dynamic_pointer_cast<ui::NavigationController>(delegate->window()->topViewController());
        return navigation
                   ? std::dynamic_pointer_cast<MyFitnessPalViewController>(navigation->topViewController())
                   : nullptr;
    }
    // The partner's callback URL with its state replaced (the state is its last parameter).
    static std::string withState(std::string url, const std::string& state) {
        return url.replace(url.find("state=") + 6, std::string::npos, state);
    }
    // Waits for the answers of worker threads without moving the clock; a failure naming `what`
    // when they do not come.
    static void waitFor(const std::function<bool()>& condition, const std::string& what) {
        EXPECT_TRUE(testsupport::waitUntil(condition, what));
    }

    std::shared_ptr<fakews::RecordCalls> records;
    std::unique_ptr<fakepartner::FakePartner> partner;
    std::shared_ptr<ZVDatabaseUser> account;
    std::unique_ptr<ui::AutomationDriver> driver;
};
