// Upgrading from the legacy single store: the first launch carries its account and badge
// records over into the per-class stores, keeps the old file, and later launches leave it.
#include "app/shell/ServiceAppFixture.h"

#include "app/framework/FrameworkManager.h"
#include "fakes/webservice/FakeWebService.h"
#include "frameworks/me-area/libs/database/ZVDatabase.h"
#include "frameworks/me-area/libs/database/ZVDatabaseGamificationData.h"
#include "frameworks/me-area/libs/database/ZVDatabaseGamificationDataValue.h"
#include "frameworks/me-area/libs/database/ZVDatabaseModelFile.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/me/ZVMeModule.h"

#include "core/Bundle.h"
#include "core/FileSystem.h"
#include "core/Log.h"
#include "store/Context.h"
#include "store/FetchRequest.h"
#include "store/PersistentStore.h"
#include "store/Predicate.h"
#include "ui/TabBarController.h"
#include "ui/Window.h"

#include <algorithm>

namespace {

class LegacyMigrationLaunchTest : public ServiceAppTest {
protected:
    // The web service knows the carried-over account, so the sync of the logged-in launch
    // runs against it.
    void SetUp() override {
        ServiceAppTest::SetUp();
        if (repeatSkipped()) return;
        fakews::Account anna;
        anna.globalId = 4711;
        anna.email = "anna@example.com";
        anna.password = "s3cret-anna";
        anna.userData = {{"firstName", "Anna"}, {"lastName", "Berg"}};
        startService(anna);
    }
    void TearDown() override {
        if (repeatSkipped()) return;
        stopService();
        ServiceAppTest::TearDown();
    }

    // The object id of the legacy user with this first name, as the legacy store gives it.
    static std::string legacyUserId(const std::string& path, const std::string& firstName) {
        auto model = ZVDatabaseModelFile::mergedModelInBundleNamed(*core::Bundle::main(),
                                                                   ZVDatabase::kLegacyModelBundleName);
        auto legacyStore = store::PersistentStore::create(path, model);
        auto context = store::Context::createRoot(legacyStore);
        auto found = context->fetch(
            store::FetchRequest("ZVCoreDataUser", store::Predicate::equal("firstName", firstName)));
        return found.size() == 1 ? found[0]->objectIdText() : std::string();
    }

    // A later start of the program over the same data folder.
    void relaunch() {
        ZVDatabase::tearDownAllStacks();
        newApplication();
        ASSERT_TRUE(device::Application::shared().finishLaunching());
        runFor(1.5);
    }

    // The migration's report of the users it carried over, one line per migration.
    std::vector<std::string> migrations() const {
        std::vector<std::string> found;
        for (const std::string& line : log.lines())
            if (line.find("legacy migration:") != std::string::npos) found.push_back(line);
        return found;
    }

    core::LogCapture log;
};

TEST_F(LegacyMigrationLaunchTest, theFirstLaunchCarriesTheAccountAndItsBadgesOverOnce) {
    // The legacy store of the earlier version, Anna logged in there.
    const std::string legacy = ZVDatabase::sqliteFilePathForFileName(ZVDatabase::kLegacyStoreFileName);
    ASSERT_TRUE(core::FileSystem::copyItem(LEGACY_STORE_WITH_USERS, legacy));
    const std::string annaLegacyId = legacyUserId(legacy, "Anna");
    ASSERT_FALSE(annaLegacyId.empty());
    core::UserDefaults::standard().setObjectForKey(core::Value(annaLegacyId),
                                                   ZVMeModule::kCurrentUserDefaultsKey);
    const std::optional<std::string> legacyBytes = core::FileSystem::readFile(legacy);
    ASSERT_TRUE(legacyBytes);

    ASSERT_TRUE(device::Application::shared().finishLaunching());
    runFor(1.5);
    EXPECT_TRUE(ZVDatabase::isRizareDatabaseMigrationCompleted());
    ASSERT_EQ(migrations().size(), 1u);
    EXPECT_NE(migrations()[0].find("2 users"), std::string::npos) << migrations()[0];

    // Still logged in: the Me module restored the carried-over account, the tabs came without
    // the login flow, and the account's local user is current.
    auto anna = delegate->meModule()->currentUser();
    ASSERT_TRUE(anna);
    EXPECT_EQ(anna->globalId(), 4711u);
    EXPECT_EQ(anna->email(), "anna@example.com");
    EXPECT_EQ(anna->password(), "s3cret-anna");
    EXPECT_FALSE(delegate->meModule()->shouldPresentLoginViewController());
    EXPECT_EQ(delegate->window()->rootViewController(), delegate->tabBarController());
    EXPECT_EQ(FrameworkManager::sharedFrameworkManager()->currentUserEntity().globalId(), 4711);

    // Her badge and record, tied to her new record, in the store the gamification module reads.
    auto items =
        ZVDatabaseGamificationData::findAllByAttributeWithValue("userId", core::Value(anna->objectId()));
    std::vector<std::string> titles;
    for (const auto& item : items)
        titles.push_back(item->title().value_or(""));
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Best Set", "First Steps"}));

    // The old file is kept as it was.
    EXPECT_EQ(core::FileSystem::readFile(legacy), legacyBytes);

    // The next start finds the flag and migrates nothing again.
    const std::string annaId = anna->objectId();
    relaunch();
    EXPECT_EQ(migrations().size(), 1u);
    EXPECT_EQ(ZVDatabaseUser::findAllByPredicate(store::Predicate()).size(), 2u);
    EXPECT_EQ(delegate->meModule()->currentUser()->objectId(), annaId);
    // The gamification module of a new process registers its value class first; the badges are
    // in the store it opens.
    ZVDatabase::setupDatabaseStackWithDatabaseClasses(
        {&ZVDatabaseGamificationDataValue::databaseClass(), &ZVDatabaseGamificationData::databaseClass()});
    EXPECT_EQ(ZVDatabaseGamificationData::findAllByPredicate(store::Predicate()).size(), 3u);
    EXPECT_TRUE(core::FileSystem::exists(legacy));
}

} // namespace
