// Launch with an account logged in at an earlier run.
#include "app/shell/AppDelegateFixture.h"

#include "app/framework/FrameworkManager.h"
#include "core/UserDefaults.h"
#include "frameworks/me-area/libs/database/ZVDatabase.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/me/ZVMeModule.h"
#include "store/Context.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

namespace {

class LoggedInLaunchTest : public AppDelegateTest {
protected:
    bool runsOncePerProcess() const override { return true; }
};

// An account logged in at an earlier run: its local user becomes current and the workout sync
// starts as soon as the start-up screen has finished.
TEST_F(LoggedInLaunchTest, aLoggedInAccountGetsItsLocalUserAndTheSyncAtOnce) {
    // The account's store, as the Me module opens it at start-up.
    ZVDatabase::setupDatabaseStackWithDatabaseClasses({&ZVDatabaseUser::databaseClass()});
    auto account = ZVDatabaseUser::createEntity();
    account->setGlobalId(4711);
    account->setEmail(std::string("anna@example.com"));
    account->setFirstname(std::string("Anna"));
    account->setImageURLString(std::string("https://img/anna.png"));
    EXPECT_TRUE(account->save());
    core::UserDefaults::standard().setObjectForKey(core::Value(account->objectId()),
                                                   ZVMeModule::kCurrentUserDefaultsKey);

    ASSERT_TRUE(device::Application::shared().finishLaunching());
    ASSERT_TRUE(delegate->meModule());
    EXPECT_FALSE(delegate->meModule()->shouldPresentLoginViewController());
    EXPECT_EQ(delegate->syncSessionsCount(), 0);
    runFor(1.5);
    const UserEntity& user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    ASSERT_TRUE(user);
    EXPECT_FALSE(user.isAnonymousUser());
    EXPECT_EQ(user.globalId(), 4711);
    EXPECT_EQ(delegate->syncSessionsCount(), 1);
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    // The account store outlives the test's data folder: later launches must not find him.
    core::UserDefaults::standard().removeObjectForKey(ZVMeModule::kCurrentUserDefaultsKey);
    ASSERT_TRUE(account->managedObjectContext()->deleteObject(account->persistentObject()));
    EXPECT_TRUE(account->save());
}

} // namespace
