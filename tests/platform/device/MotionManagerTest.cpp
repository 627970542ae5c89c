/*
 * Plays traces built in memory through MotionManager and Device on a manual clock, and checks
 * which samples arrive, when and on which thread. A test picks the source, starts a feed and turns
 * the main loop with runFor. Samples then come to the handler on the "sensors" queue, which notes
 * them under a mutex, and results are read once that queue has drained. The last test goes through
 * Device instead, where proximity changes come as notifications on the main thread. The source is
 * static state, so it is cleared after each test.
 */
#include "ClockFixture.h"

#include "device/Device.h"
#include "device/MotionManager.h"
#include "device/MotionSource.h"

#include "core/NotificationCenter.h"
#include "core/OperationQueue.h"

#include <mutex>
#include <thread>
#include <vector>

using device::TraceEvent;

namespace {

// One call of the accelerometer handler, copied out so that it can be checked after the queue has
// drained. Without a record the two numbers are 0, so `record` has to be read before they mean
// anything.
struct Seen {
    double timestamp;
    double x;    // acceleration x or roll
    bool record; // false: the handler got no record
    bool onMain;
};

class MotionManagerTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        queue = core::OperationQueue::create("sensors");
    }
    void TearDown() override {
        // The order matters: with the manager gone first, the wait covers the last handlers it
        // queued. Those handlers use `mutex` and `seen` through `this`, and both are destroyed
        // before `queue` is, so nothing may still be running when TearDown ends.
        manager.reset();
        queue->waitUntilAllOperationsAreFinished();
        device::MotionSource::useNone();
        ManualClockTest::TearDown();
    }

    // A trace of `count` samples of each kind, x (and roll) = the sample's number.
    static std::shared_ptr<device::Trace> trace(int count, bool deviceMotion = true) {
        // The first sample lies one interval after the start, not at 0: trace(3) has samples 1, 2,
        // 3 at 0.02, 0.04 and 0.06 s. A sample's value therefore tells its place in the recording,
        // which shows skips, repeats and restarts.
        auto t = std::make_shared<device::Trace>();
        t->header.deviceMotionAvailable = deviceMotion;
        for (int k = 1; k <= count; ++k) {
            t->events.push_back(TraceEvent::accelerationAt(0.02 * k, {double(k), 0, -1}));
            if (deviceMotion) t->events.push_back(TraceEvent::deviceMotionAt(0.02 * k, {double(k), 0, 0}));
        }
        return t;
    }

    void startAccelerometer(double interval) {
        // The thread is asked for inside the handler, since it can't be told afterwards. A null
        // `data` is noted as a call too, so an empty `seen` means that the handler never ran.
        manager->startAccelerometerUpdatesToQueue(queue, [this](const device::AccelerometerData* data) {
            std::lock_guard lock(mutex);
            seen.push_back({data ? data->timestamp : 0, data ? data->acceleration.x : 0, data != nullptr,
                            core::RunLoop::isMainThread()});
        });
        // Set after the start, so the tests also rely on a running feed taking up a new interval.
        manager->setAccelerometerUpdateInterval(interval);
    }

    std::vector<Seen> taken() {
        // Wait first, lock second. The handlers need the same mutex, so waiting with it held would
        // never end.
        queue->waitUntilAllOperationsAreFinished();
        std::lock_guard lock(mutex);
        return seen;
    }

    std::shared_ptr<core::OperationQueue> queue;
    // Made before a test picks its source, so the manager has to go by the source in place when it
    // is asked, not by the one at its creation.
    std::shared_ptr<device::MotionManager> manager = device::MotionManager::create();
    std::mutex mutex;
    std::vector<Seen> seen;
};

TEST_F(MotionManagerTest, SamplesReachTheQueueAtTheIntervalStampedWithClockTime) {
    device::MotionSource::useTrace(trace(50));
    double start = core::now();
    startAccelerometer(0.02);
    core::RunLoop::main().runFor(0.5);

    auto samples = taken();
    // 0.5 s at 0.02 s is 25 ticks, half of the trace.
    ASSERT_EQ(samples.size(), 25u);
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(samples[i].record);
        EXPECT_FALSE(samples[i].onMain);
        EXPECT_DOUBLE_EQ(samples[i].x, double(i + 1));
        EXPECT_NEAR(samples[i].timestamp, start + 0.02 * double(i + 1), 1e-5);
    }
}

TEST_F(MotionManagerTest, EachSampleIsHandledAtItsOwnTime) {
    // A handler that reads "now" sees the time of its sample, not a later one.
    device::MotionSource::useTrace(trace(10));
    std::vector<double> lag;
    // The handler runs on the queue's thread while the main loop moves the clock. A lag of exactly
    // 0 requires that the clock stands still from the tick until the handler has read it; a
    // tolerance would hide a clock that runs ahead.
    manager->startAccelerometerUpdatesToQueue(queue, [&](const device::AccelerometerData* data) {
        std::lock_guard lock(mutex);
        lag.push_back(core::now() - data->timestamp);
    });
    manager->setAccelerometerUpdateInterval(0.02);
    core::RunLoop::main().runFor(0.2);
    queue->waitUntilAllOperationsAreFinished();
    std::lock_guard lock(mutex);
    ASSERT_EQ(lag.size(), 10u);
    for (double l : lag)
        EXPECT_EQ(l, 0.0);
}

TEST_F(MotionManagerTest, ATickTheMainThreadRunsLateHandsOnTheSampleOfEveryIntervalItMissed) {
    // As a sensor goes on sampling while the application is busy: nothing of the movement is
    // left out, each sample keeps its time, and they come in their order.
    device::MotionSource::useTrace(trace(50));
    const double start = core::now();
    startAccelerometer(0.02);
    core::RunLoop::main().runFor(0.1);
    for (double busy : {0.2, 0.05, 0.3}) {
        // Moving the clock from inside a main loop task makes time pass while no tick can run. 0.2
        // s spans ten intervals and 0.3 s fifteen, while 0.05 s is two and a half, so a late tick
        // need not fall on an interval's edge.
        core::RunLoop::main().async([this, busy] { clock->advance(busy); });
        core::RunLoop::main().runFor(0.1);
    }
    core::RunLoop::main().runFor(0.5);

    auto samples = taken();
    // At least 0.1 + 0.55 + 0.5 = 1.15 s have passed, beyond the last sample at 1.0 s. Exactly 50
    // means that none is lost or handed on twice, and none is made up after the end.
    ASSERT_EQ(samples.size(), 50u);
    for (size_t i = 0; i < samples.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(samples[i].x, double(i + 1));
        // Stamped when it was sampled: within an interval of its time in the recording.
        EXPECT_GE(samples[i].timestamp, start + 0.02 * double(i + 1) - 1e-5);
        EXPECT_LT(samples[i].timestamp, start + 0.02 * double(i + 2));
    }
}

TEST_F(MotionManagerTest, SlowerFeedGetsTheNewestSampleAndStopEndsIt) {
    device::MotionSource::useTrace(trace(50));
    startAccelerometer(0.1);
    core::RunLoop::main().runFor(0.5);
    manager->stopAccelerometerUpdates();
    EXPECT_FALSE(manager->isAccelerometerActive());
    core::RunLoop::main().runFor(0.5);

    auto samples = taken();
    std::vector<double> xs;
    for (const auto& s : samples)
        xs.push_back(s.x);
    // Five samples fall into each 0.1 s and the fifth is handed on. Here the others are skipped
    // because the interval asks for it, unlike the late tick above. Samples 26 to 50 fall due
    // after the stop and must not show up.
    EXPECT_EQ(xs, (std::vector<double>{5, 10, 15, 20, 25}));
}

TEST_F(MotionManagerTest, CallbacksWithoutRecordAndDeviceMotion) {
    auto t = trace(3);
    // One interval after the third sample at 0.06 s. The handler must be called with null at this
    // point rather than passed over, and the time left up to 0.2 s must bring no further call.
    t->events.push_back(TraceEvent::noRecordAt(0.08, device::MotionFeed::DeviceMotion));
    device::MotionSource::useTrace(t);
    ASSERT_TRUE(manager->isDeviceMotionAvailable());
    std::vector<std::pair<bool, double>> motions;
    manager->startDeviceMotionUpdatesToQueue(queue, [&](const device::DeviceMotion* motion) {
        std::lock_guard lock(mutex);
        motions.emplace_back(motion != nullptr, motion ? motion->attitude.roll : 0);
    });
    manager->setDeviceMotionUpdateInterval(0.02);
    core::RunLoop::main().runFor(0.2);
    queue->waitUntilAllOperationsAreFinished();
    std::lock_guard lock(mutex);
    EXPECT_EQ(motions, (std::vector<std::pair<bool, double>>{{true, 1}, {true, 2}, {true, 3}, {false, 0}}));
}

TEST_F(MotionManagerTest, WithoutDeviceMotionOnlyTheAccelerometerRuns) {
    device::MotionSource::useTrace(trace(5, false));
    EXPECT_TRUE(manager->isAccelerometerAvailable());
    EXPECT_FALSE(manager->isDeviceMotionAvailable());
    // The start has to be refused outright: the feed doesn't become active, and a handler that ran
    // would fail the test.
    manager->startDeviceMotionUpdatesToQueue(queue, [](const device::DeviceMotion*) { FAIL(); });
    EXPECT_FALSE(manager->isDeviceMotionActive());

    device::MotionSource::useNone();
    EXPECT_FALSE(manager->isAccelerometerAvailable());
    startAccelerometer(0.02);
    core::RunLoop::main().runFor(0.2);
    // Calls without a record would be in the list too, so no source means no calls at all.
    EXPECT_TRUE(taken().empty());
}

TEST_F(MotionManagerTest, PlaybackStartsAgainWithTheNextFeed) {
    device::MotionSource::useTrace(trace(50));
    startAccelerometer(0.02);
    core::RunLoop::main().runFor(0.1);
    manager->stopAccelerometerUpdates();
    core::RunLoop::main().runFor(1.0);
    startAccelerometer(0.02);
    core::RunLoop::main().runFor(0.04);
    std::vector<double> xs;
    for (const auto& s : taken())
        xs.push_back(s.x);
    // Five samples in the first 0.1 s, then two in 0.04 s from the beginning again. A playback
    // that paused at the stop would give 6 and 7, and one that ran on through the idle second
    // would have passed its end.
    EXPECT_EQ(xs, (std::vector<double>{1, 2, 3, 4, 5, 1, 2}));
}

// A trace that starts on its cue: the feed runs and gets nothing until the cue, then the
// trace from its start; a cue before anyone listens does nothing, and the next listening waits
// for a cue of its own.
TEST_F(MotionManagerTest, ATraceOnCueStartsAtItsCue) {
    device::MotionSource::useTrace(trace(50), device::MotionSource::Start::OnCue);
    device::MotionSource::cue();
    startAccelerometer(0.02);
    core::RunLoop::main().runFor(1.0);
    EXPECT_TRUE(taken().empty());
    const double cued = core::now();
    device::MotionSource::cue();
    core::RunLoop::main().runFor(0.06);
    device::MotionSource::cue(); // playing already: nothing changes
    core::RunLoop::main().runFor(0.04);
    manager->stopAccelerometerUpdates();
    startAccelerometer(0.02);
    core::RunLoop::main().runFor(0.5);
    std::vector<double> xs;
    for (const auto& s : taken())
        xs.push_back(s.x);
    // Three samples in 0.06 s and two more in 0.04 s. Had the second cue started the trace over, 1
    // and 2 would follow the 3. The restarted feed adds nothing in its 0.5 s, because the earlier
    // cue doesn't count for it.
    EXPECT_EQ(xs, (std::vector<double>{1, 2, 3, 4, 5}));
    ASSERT_FALSE(taken().empty());
    // Times count from the cue, not from the start of listening a second earlier.
    EXPECT_NEAR(taken().front().timestamp - cued, 0.02, 1e-6);
}

TEST_F(MotionManagerTest, ProximityAndOrientationFollowTheTrace) {
    auto t = std::make_shared<device::Trace>();
    t->header.orientation = 4;
    t->events.push_back(TraceEvent::proximityAt(0.5, true));
    t->events.push_back(TraceEvent::proximityAt(1.0, false));
    t->events.push_back(TraceEvent::orientationAt(1.5, 3));
    device::MotionSource::useTrace(t);
    auto& dev = device::Device::current();
    // The header's orientation holds at once, before any time has passed or monitoring is on.
    EXPECT_EQ(dev.interfaceOrientation(), 4);

    std::vector<std::pair<double, bool>> changes;
    double start = core::now();
    core::Observation o = core::NotificationCenter::defaultCenter().addObserver(
        device::kProximityStateDidChangeNotification, nullptr, [&](const core::Notification&) {
            EXPECT_TRUE(core::RunLoop::isMainThread());
            changes.emplace_back(core::now() - start, dev.proximityState());
        });
    // Switching monitoring on starts the playback. The clock hasn't been turned since `start` was
    // read, so the trace's times can be compared with it directly.
    dev.setProximityMonitoringEnabled(true);
    core::RunLoop::main().runFor(2.0);
    dev.setProximityMonitoringEnabled(false);

    ASSERT_EQ(changes.size(), 2u);
    EXPECT_NEAR(changes[0].first, 0.5, 1e-6);
    EXPECT_TRUE(changes[0].second);
    EXPECT_NEAR(changes[1].first, 1.0, 1e-6);
    EXPECT_FALSE(changes[1].second);
    EXPECT_EQ(dev.interfaceOrientation(), 3);
    // Device::current() is shared between tests, so the 3 that the trace left must not stay for
    // the next one.
    dev.setInterfaceOrientation(1);
}

} // namespace
