// Becoming active again re-runs the workout sync after an absence that fits the last sync's
// outcome: more than 300 s after a failed one, more than 1800 s after a successful one, and
// never before the run's first sync has finished; a minimised window is away as well.
#include "app/shell/LinkedAppFixture.h"

namespace {

class ActivitySyncTest : public LinkedAppTest {
protected:
    enum class Away { FocusElsewhere, Minimised };
    // Away for that long (on the manual clock), then active again: the focus given to another
    // program and taken back, or the window minimised (the background alone, as a window
    // reports it) and restored with the focus.
    void awayFor(double seconds, Away how = Away::FocusElsewhere) {
        auto& application = device::Application::shared();
        if (how == Away::Minimised)
            application.enterBackground();
        else
            application.resignActive();
        clock->advance(seconds);
        if (how == Away::Minimised) application.enterForeground();
        application.becomeActive();
        core::RunLoop::main().runPending();
    }
    // Waits until the sync call has been answered `count` times and the answer came in.
    void waitForSyncs(size_t count) {
        waitFor(
            [&] {
                return service->requestsTo("/runsessions/v2/sync").size() >= count &&
                       !delegate->server()->isDownloadActive();
            },
            "the sync's answers");
    }
};

TEST_F(ActivitySyncTest, theAbsenceThatStartsTheSyncDependsOnTheLastOutcome) {
    service->addFault(fakews::Fault::hold("/runsessions/v2/sync"));
    // The start-up runs on the manual clock moved by hand: turning the loop would wait for the
    // worker that waits for the held answer.
    ASSERT_TRUE(device::Application::shared().finishLaunching());
    device::Application::shared().becomeActive();
    for (int step = 0; step < 20 && service->heldAnswerCount() == 0; ++step) {
        clock->advance(0.1);
        core::RunLoop::main().runPending();
    }
    ASSERT_TRUE(service->waitForHeldAnswers(1));
    EXPECT_EQ(delegate->syncSessionsCount(), 1);
    // The run's first sync has not finished: no absence starts another.
    awayFor(3600);
    EXPECT_EQ(delegate->syncSessionsCount(), 1);
    EXPECT_EQ(delegate->enteredBackgroundAt(), 0);
    service->releaseHeldAnswers();
    waitFor([&] { return delegate->server()->lastSuccessfulSync() > 0; }, "a successful sync");

    // After a successful sync: 1000 s away changes nothing, 1801 s syncs.
    awayFor(1000);
    EXPECT_EQ(delegate->syncSessionsCount(), 1);
    awayFor(1801, Away::Minimised);
    EXPECT_EQ(delegate->syncSessionsCount(), 2);
    waitForSyncs(2);

    // The next one fails.
    service->addFault(fakews::Fault::withStatus(500, "/runsessions/v2/sync"), 3);
    awayFor(1801);
    EXPECT_EQ(delegate->syncSessionsCount(), 3);
    waitFor([&] { return delegate->server()->lastFailedSync() > 0; }, "a failed sync");
    EXPECT_EQ(delegate->server()->lastSuccessfulSync(), 0);

    // After a failed sync: 299 s away changes nothing, 301 s syncs.
    awayFor(299, Away::Minimised);
    EXPECT_EQ(delegate->syncSessionsCount(), 3);
    awayFor(301);
    EXPECT_EQ(delegate->syncSessionsCount(), 4);
    waitForSyncs(4);
}

} // namespace
