// A slow or hung web service never gets a workout twice, nor puts one twice into the store: the
// upload on its way is not sent again, neither by a new sync nor by a second try after its one
// try timed out, the service stores it once it recovers, and the sync that runs again by itself
// five minutes later finds that copy and keeps the workout once, under the copy's id.
#include "app/shell/AccountFixture.h"
#include "app/shell/LinkedAppFixture.h"

#include "app/database/RizareDatabase.h"
#include "app/database/TrainingsDayEntity.h"
#include "app/framework/FrameworkManager.h"
#include "ui/Label.h"
#include "ui/TabBarController.h"

namespace {

using account_test::FreeWorkout;

class UploadCopiesTest : public LinkedAppTest {
protected:
    // Moves the clock by hand and runs what fell due: turning the loop would wait for the
    // worker that waits for a held answer.
    void advance(double seconds) {
        clock->advance(seconds);
        core::RunLoop::main().runPending();
    }
    // Lets a try that waits for its answer time out: the clock moves past the 20 s a try may
    // stay idle, then on a second at a time (the worker notes the try's last activity in its
    // own time) until `done` holds.
    bool timeOutUntil(const std::function<bool()>& done, const std::string& what) {
        advance(19);
        for (int second = 0; second < 60 && !done(); ++second) {
            advance(1);
            (void)testsupport::waitUntil(done, what, 0.2);
        }
        if (!done()) ADD_FAILURE() << "no time-out led to " << what << "\n" << received();
        return done();
    }
    size_t uploads() const { return service->requestsTo("/runsessions/uploadManual").size(); }
    // What the service received, for failure messages.
    std::string received() const {
        std::string text;
        for (const auto& r : service->requests())
            text += r.method + " " + r.call + " -> " + std::to_string(r.answeredStatus) + "\n";
        return text;
    }
    RizareServer& server() const { return *delegate->server(); }
    std::vector<RizareWorkoutEntity> workouts() const {
        return delegate->database()->workoutsForUser(
            FrameworkManager::sharedFrameworkManager()->currentUserEntity());
    }
    // The repetitions of this month as the History tab shows them.
    std::string historyRepetitions() {
        delegate->tabBarController()->setSelectedIndex(0);
        core::RunLoop::main().runPending();
        auto found = driver->findAll(
            [](const ui::View& v) { return v.accessibilityIdentifier() == "history.repetitions"; });
        auto label = found.empty() ? nullptr : std::dynamic_pointer_cast<ui::Label>(found.front());
        delegate->tabBarController()->setSelectedIndex(1);
        core::RunLoop::main().runPending();
        return label ? label->text() : "<none>";
    }
};

TEST_F(UploadCopiesTest, aHungServiceLeavesEachWorkoutOnceAndTheHistoryAsTrained) {
    launchOnLevelOne();
    ASSERT_FALSE(server().isUploading());

    // A workout of three sit-ups goes up as usual, five seconds after it was logged.
    ASSERT_TRUE(delegate->logWorkoutForTrainingsDay(FreeWorkout::of({2, 1}), TrainingsDayEntity()));
    runFor(5);
    waitFor([&] { return uploads() == 1 && !server().isUploading() && !server().isDownloadActive(); },
            "the first workout to go up");
    ASSERT_EQ(workouts().size(), 1u);
    const int64_t firstId = workouts()[0].globalSessionId();
    EXPECT_NE(firstId, 0);

    // The service hangs: it keeps every upload without answering. Two more sit-ups.
    service->addFault(fakews::Fault::hold("/runsessions/uploadManual"), 3);
    const size_t syncCallsBefore = service->requestsTo("/runsessions/v2/sync").size();
    ASSERT_TRUE(delegate->logWorkoutForTrainingsDay(FreeWorkout::of({2}), TrainingsDayEntity()));
    EXPECT_EQ(historyRepetitions(), "5");
    advance(5);
    ASSERT_TRUE(service->waitForHeldAnswers(1)) << received();
    EXPECT_EQ(uploads(), 2u);

    // While it is on its way, syncs asked for neither send it nor queue it again.
    delegate->syncSessions();
    delegate->syncSessions();
    core::RunLoop::main().runPending();
    EXPECT_TRUE(server().isUploading());
    EXPECT_EQ(server().queuedWorkoutCount(), 0u);

    // The try times out after 20 s without an answer. The service may have stored the workout:
    // the upload is not tried again (a second try would be held as well, and the upload would
    // go on), it ends without an answer and the sync fails.
    ASSERT_TRUE(timeOutUntil([&] { return !server().isUploading(); }, "the upload to give up"));
    EXPECT_TRUE(server().isRetryScheduled());
    EXPECT_EQ(uploads(), 2u) << received();
    EXPECT_EQ(service->heldAnswerCount(), 1u);
    EXPECT_EQ(service->requestsTo("/runsessions/v2/sync").size(), syncCallsBefore);
    std::vector<RizareWorkoutEntity> stored = workouts();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[1].globalSessionId(), 0);

    // The service recovers and stores the upload it kept.
    service->releaseHeldAnswers();
    waitFor([&] { return service->syncSessions(kAnnaId).size() == 2; }, "the service to store it");

    // Nothing is sent again before the sync runs again by itself, five minutes after it failed.
    advance(RizareServer::kRetryAfterFailureSeconds - 1);
    EXPECT_TRUE(server().isRetryScheduled());
    EXPECT_EQ(uploads(), 2u);
    const size_t downloadsBefore = service->requestsTo("/runsessions/v2/sync").size();
    advance(1);
    waitFor(
        [&] {
            return service->requestsTo("/runsessions/v2/sync").size() > downloadsBefore &&
                   !server().isDownloadActive() && !server().isUploading();
        },
        "the sync to run again");

    // It found the copy: the workout is on the service under the copy's id, and nothing was
    // uploaded again. The service holds each workout once.
    stored = workouts();
    ASSERT_EQ(stored.size(), 2u);
    EXPECT_EQ(stored[0].globalSessionId(), firstId);
    EXPECT_EQ(stored[1].globalSessionId(), firstId + 1);
    EXPECT_EQ(stored[1].totalRepetitions(), 2);
    EXPECT_TRUE(delegate->database()
                    ->localWorkoutsForUser(FrameworkManager::sharedFrameworkManager()->currentUserEntity())
                    .empty());
    EXPECT_EQ(uploads(), 2u);
    EXPECT_EQ(service->syncSessions(kAnnaId).size(), 2u);
    EXPECT_FALSE(server().isRetryScheduled());
    EXPECT_GT(server().lastSuccessfulSync(), 0);
    EXPECT_EQ(historyRepetitions(), "5");

    // A later sync changes nothing.
    delegate->syncSessions();
    waitFor([&] { return !server().isDownloadActive() && !server().isUploading(); }, "the next sync");
    EXPECT_EQ(workouts().size(), 2u);
    EXPECT_EQ(historyRepetitions(), "5");
}

} // namespace
