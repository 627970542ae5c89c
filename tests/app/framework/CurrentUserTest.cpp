// The current user, set-up and logout of the shared framework manager, over a fresh store.
#include "app/database/DatabaseFixture.h"
#include "app/framework/FrameworkManager.h"
#include "app/settings/RizareSettings.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/module-framework/StorageAdapter.h"

#include "core/DispatchQueue.h"
#include "core/NotificationCenter.h"
#include "net/Reachability.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the process-wide manager against the database of the current test. The manager outlives the
// fixture, so SetUp() hands it this test's store and TearDown() takes it away again. The
// notifications of interest are collected in posted, in the order they arrive.
class FrameworkManagerTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // The internet is reachable unless a test cuts it, whatever this machine's network.
        net::Reachability::setSimulatedStatus(net::NetworkStatus::ReachableViaWiFi);
        // Static, so the creation and its one-second wait happen for the first test of the process
        // and are skipped by later ones.
        static bool created = false;
        if (!created) {
            created = true;
            // The switch fetch made one second after creation goes to the unconfigured shared
            // engine; its refusal is delivered off the main loop, away from these tests.
            ZVNetworkEngine::defaultEngine()->setCallback_queue(
                core::DispatchQueue::createSerial("test.framework.switches"));
            FrameworkManager::sharedFrameworkManager();
            // Lets the delayed fetch start here, so that it cannot fall into the middle of a test.
            loop().runFor(1.0);
        }
        manager = FrameworkManager::sharedFrameworkManager();
        // The lambda reads db at the time of the call and holds this, so it must be removed before
        // the fixture is gone.
        manager->setDatabaseProvider([this] { return db; });
        // Observing starts after the manager is made, so nothing posted by its creation is
        // recorded. The filter keeps four names, and other notifications cannot upset the exact
        // counts in the tests.
        observation = core::NotificationCenter::defaultCenter().addObserver(
            "", nullptr, [this](const core::Notification& n) {
                if (n.name == UserDidChangeNotification || n.name == UserDidLogoutNotification ||
                    n.name == kNotifyLogout || n.name == RizareSettingsDidChangeNotification)
                    posted.push_back({n.name, n.object});
            });
    }
    void TearDown() override {
        // The observer and the provider both refer to this fixture, so they go before the base
        // class tears down.
        observation = {};
        manager->setDatabaseProvider(nullptr);
        DatabaseTest::TearDown();
    }

    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& p : posted)
            out.push_back(p.first);
        return out;
    }

    std::shared_ptr<FrameworkManager> manager;
    core::Observation observation;
    // Name and sender of each notification. The sender is a bare address, meant for comparing and
    // not for use.
    std::vector<std::pair<std::string, const void*>> posted;
};

TEST_F(FrameworkManagerTest, oneInstanceHandedToTheModuleFramework) {
    EXPECT_EQ(FrameworkManager::sharedFrameworkManager(), manager);
    // alloc() hands out nothing and copy() returns the same object, so neither leads to a second
    // manager.
    EXPECT_EQ(FrameworkManager::alloc(), nullptr);
    EXPECT_EQ(manager->copy(), manager);

    auto framework = ZVFramework::sharedZVFramework();
    EXPECT_EQ(framework->delegate(), manager);
    EXPECT_EQ(framework->settings(), manager->settings());
    EXPECT_EQ(framework->storage(), manager->storage());
    EXPECT_EQ(StorageAdapter::sharedStorageAdapter(), manager->storage());

    // The adapter reaches the voices table of the current store facade.
    ASSERT_TRUE(db->initializeVoices());
    EXPECT_EQ(manager->storage()->allVoices().size(), 5u);
    // Without a database the adapter answers with an empty list instead of failing.
    manager->setDatabaseProvider(nullptr);
    EXPECT_TRUE(manager->storage()->allVoices().empty());
}

TEST_F(FrameworkManagerTest, setupMakesTheAnonymousUserCurrentSilently) {
    UserEntity anonymous = db->anonymousUser();
    core::Date yesterday = core::Date::now().addingTimeInterval(-86400);
    // A past date shows the difference from setCurrentUserEntity(), which would move it to now;
    // setup() leaves it alone.
    anonymous.setNextTraining(yesterday);

    manager->setup();

    EXPECT_EQ(manager->currentUserEntity(), anonymous);
    EXPECT_TRUE(manager->currentUserEntity().isAnonymousUser());
    EXPECT_EQ(manager->currentUserEntity().nextTraining(), yesterday);
    EXPECT_TRUE(posted.empty());
    EXPECT_EQ(manager->currentUser().object<store::Object>(), anonymous.object());
}

TEST_F(FrameworkManagerTest, makingAUserCurrentMovesAPastNextTrainingToNow) {
    // Taken once for the whole table. The exact comparisons below need the clock to stand still
    // while the cases run.
    core::Date now = core::Date::now();
    struct Case {
        const char* what;
        std::optional<core::Date> next;
        std::optional<core::Date> expected;
    };
    for (const Case& c :
         {Case{"yesterday", now.addingTimeInterval(-86400), now},
          Case{"a second ago", now.addingTimeInterval(-1), now}, Case{"exactly now", now, now},
          Case{"tomorrow", now.addingTimeInterval(86400), now.addingTimeInterval(86400)},
          Case{"none", std::nullopt, std::nullopt}}) {
        posted.clear();
        UserEntity user = db->createNewUserWithId(0);
        user.setNextTraining(c.next);
        // Saves the user first, so that changes found in the context afterwards come from making
        // it current.
        ASSERT_TRUE(db->save());

        manager->setCurrentUserEntity(user);

        EXPECT_EQ(manager->currentUserEntity(), user) << c.what;
        EXPECT_EQ(user.nextTraining(), c.expected) << c.what;
        ASSERT_EQ(posted.size(), 1u) << c.what;
        EXPECT_EQ(posted[0].first, UserDidChangeNotification);
        EXPECT_EQ(posted[0].second, user.object().get());
        // Kept in the context until the next save of the store.
        EXPECT_EQ(context()->hasChanges(), c.next != c.expected) << c.what;
    }
}

TEST_F(FrameworkManagerTest, aMissingUserIsStoredAndAnnouncedAsNothing) {
    // Gives the manager a user to lose. setup() posts nothing, so the one notification counted
    // below belongs to the next call.
    manager->setup();
    manager->setCurrentUserEntity(UserEntity());
    EXPECT_FALSE(manager->currentUserEntity());
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0],
              std::make_pair(std::string(UserDidChangeNotification), static_cast<const void*>(nullptr)));
    EXPECT_TRUE(manager->currentUser().isNull());
}

TEST_F(FrameworkManagerTest, logoutReturnsToTheAnonymousUserAndAnnouncesIt) {
    UserEntity user = db->createNewUserWithId(0);
    manager->setCurrentUserEntity(user);
    // Making the user current has already posted a change, which must not show up in the list
    // below.
    posted.clear();
    manager->settings()->setShowRateDialog(false);

    manager->logout();

    EXPECT_TRUE(manager->currentUserEntity().isAnonymousUser());
    // The order is part of the check, and so is what is absent: logout does not post
    // UserDidChangeNotification, although the current user changes.
    EXPECT_EQ(names(), (std::vector<std::string>{RizareSettingsDidChangeNotification,
                                                 UserDidLogoutNotification, kNotifyLogout}));
    // The two logout notifications differ in their sender: the first has none, the second names
    // the manager.
    EXPECT_EQ(posted[1].second, nullptr);
    EXPECT_EQ(posted[2].second, manager.get());
    // The settings were written.
    EXPECT_FALSE(RizareSettings::create()->showRateDialog());
    // The settings outlive this test, both in the shared manager and as saved, so the flag is put
    // back and written again.
    manager->settings()->setShowRateDialog(true);
    manager->saveSettings();
}

} // namespace
