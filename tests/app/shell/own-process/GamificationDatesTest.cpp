// The time of the account's gamification data travels with every request that can bring news:
// the gamification news of an upload's answer is stored with its time, so the Me tab's sync
// asks only for what changed since, and the time of that sync goes with the next upload.
#include "app/shell/AccountFixture.h"
#include "app/shell/LinkedAppFixture.h"

#include "app/database/RizareDatabase.h"
#include "app/database/TrainingsDayEntity.h"
#include "app/framework/FrameworkManager.h"
#include "frameworks/me-area/gamification/ZVMGamificationModule.h"
#include "ui/TabBarController.h"

namespace {

using account_test::FreeWorkout;

constexpr int64_t kUploadAnswerTime = 1767225000000;
constexpr int64_t kSyncAnswerTime = 1767226000000;

class GamificationDatesTest : public LinkedAppTest {
protected:
    std::vector<fakews::ReceivedRequest> uploads() const {
        return service->requestsTo("/runsessions/uploadManual");
    }
    // Logs a free training and lets its upload and the download after it run.
    void trainAndUpload(size_t uploadsAfter) {
        ASSERT_TRUE(delegate->logWorkoutForTrainingsDay(FreeWorkout::of({10, 8}), TrainingsDayEntity()));
        runFor(6);
        waitFor(
            [&] {
                return uploads().size() == uploadsAfter && !delegate->server()->isUploading() &&
                       !delegate->server()->isDownloadActive() &&
                       !ZVMGamificationModule::defaultModule()->isSyncing();
            },
            "the upload and what follows it");
    }
};

TEST_F(GamificationDatesTest, theUploadAndTheMeTabAskFromTheLastKnownTime) {
    // The service answers uploads with gamification news of its time, and the gamification
    // sync with its own later time.
    fakews::addSessionUploadCalls(*service, fakews::Json{{"now", kUploadAnswerTime},
                                                         {"badges", fakews::Json::array()},
                                                         {"records", fakews::Json::array()}});
    records->update([](fakews::RecordCallsState& s) { s.now = kSyncAnswerTime; });
    launchOnLevelOne();

    // Nothing is known yet: the first upload asks for no gamification news since a time.
    trainAndUpload(1);
    EXPECT_FALSE(uploads()[0].json.contains("gamification"));

    // The Me tab syncs from the time of the upload's answer.
    auto tabs = delegate->tabBarController();
    tabs->setSelectedIndex(3);
    runFor(1);
    waitFor(
        [&] {
            return !service->requestsTo("/users/gamification/sync").empty() &&
                   !ZVMGamificationModule::defaultModule()->isSyncing();
        },
        "the Me tab's sync");
    auto syncs = service->requestsTo("/users/gamification/sync");
    ASSERT_EQ(syncs.size(), 1u);
    EXPECT_EQ(syncs[0].json, (fakews::Json{{"lastUpdatedAt", std::to_string(kUploadAnswerTime)}}));
    tabs->setSelectedIndex(1);
    runFor(1);

    // The next upload carries the time of that sync.
    trainAndUpload(2);
    EXPECT_EQ(uploads()[1].json.value("gamification", fakews::Json()),
              (fakews::Json{{"lastUpdatedAt", std::to_string(kSyncAnswerTime)}}));
}

} // namespace
