// A download whose sessions the store cannot take is a failed sync: the sync point stays where
// it was, the sync counts as failed, and it runs again by itself after the failure's wait of
// five minutes (not the half hour after a success), bringing the session then.
#include "app/shell/LinkedAppFixture.h"

#include "app/database/RizareDatabase.h"
#include "app/framework/FrameworkManager.h"
#include "store/Error.h"
#include "store/PersistentStore.h"

namespace {

constexpr char kSyncPointKey[] = "LastSyncTimestampDefaultsKey_4242";

class DownloadStoreFailureTest : public LinkedAppTest {
protected:
    // A sit-up session trained on another device.
    static fakews::Json sessionFromElsewhere(int64_t id, int64_t start) {
        return fakews::sitUpSession(
            id, start, {{{"repetitions", "10"}, {"repetitionsGoal", "12"}, {"duration", "40000"}}});
    }
    static std::string syncPoint() {
        return core::UserDefaults::standard().stringForKey(kSyncPointKey).value_or("");
    }
    bool stored(int64_t id) const {
        return static_cast<bool>(delegate->database()->workoutWithGlobalSessionId(id));
    }
    void advance(double seconds) {
        clock->advance(seconds);
        core::RunLoop::main().runPending();
    }
};

TEST_F(DownloadStoreFailureTest, aDownloadTheStoreRefusesIsAFailedSyncTriedAgainAfterFiveMinutes) {
    launchLoggedIn();
    RizareServer& server = *delegate->server();
    ASSERT_GT(server.lastSuccessfulSync(), 0);
    const std::string pointBefore = syncPoint();
    ASSERT_EQ(pointBefore, "1767225600000");

    // A session trained elsewhere comes down while the disk takes no writes.
    service->setSyncSessions(kAnnaId, {sessionFromElsewhere(9001, 1767200000000)});
    service->setSyncNow(1767230000000);
    delegate->persistentStoreCoordinator()->setFaultHook([](store::PersistentStore::Write) {
        return std::optional<core::Error>(store::makeError(store::ErrorCode::Database, "disk I/O error"));
    });
    const size_t syncCalls = service->requestsTo("/runsessions/v2/sync").size();
    delegate->syncSessions();
    waitFor(
        [&] {
            return service->requestsTo("/runsessions/v2/sync").size() > syncCalls &&
                   !server.isDownloadActive();
        },
        "the download to end");
    delegate->persistentStoreCoordinator()->setFaultHook(nullptr);

    EXPECT_FALSE(stored(9001));
    EXPECT_EQ(syncPoint(), pointBefore);
    EXPECT_GT(server.lastFailedSync(), 0);
    EXPECT_EQ(server.lastSuccessfulSync(), 0);

    // The failure's wait applies: nothing before five minutes, the download again after them.
    advance(RizareServer::kRetryAfterFailureSeconds - 1);
    EXPECT_TRUE(server.isRetryScheduled());
    EXPECT_EQ(service->requestsTo("/runsessions/v2/sync").size(), syncCalls + 1);
    advance(1);
    waitFor([&] { return server.lastSuccessfulSync() > 0 && !server.isDownloadActive(); },
            "the sync to run again");
    EXPECT_TRUE(stored(9001));
    EXPECT_EQ(syncPoint(), "1767230000000");
    EXPECT_EQ(server.lastFailedSync(), 0);
    EXPECT_FALSE(server.isRetryScheduled());
}

} // namespace
