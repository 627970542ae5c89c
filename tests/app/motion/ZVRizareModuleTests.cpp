/*
 * Runs the motion module from input to notification: a synthetic trace or a simulated proximity
 * change goes in, the module picks a detector and a feed for the motion type, and the
 * notifications posted on the main loop are counted. The module is shared by the whole process, so
 * audio use, suppression and proximity monitoring could pass from one test to the next; the
 * fixture ends detection and checks the audio count after each test. A trace is put in use first,
 * then detection begins, then the loop runs to play it.
 */
#include "MotionTestSupport.h"
#include "app/motion/ZVPullupDetector.h"
#include "app/motion/ZVRizareDetector.h"
#include "app/motion/ZVRizareModule.h"
#include "app/motion/ZVSquatDetector.h"
#include "app/motion/ZVVorarDetector.h"
#include "app/motion/ZVVorarDetector2.h"
#include "core/NotificationCenter.h"
#include "core/OperationQueue.h"
#include "core/RunLoop.h"
#include "device/Device.h"
#include "device/MotionManager.h"
#include "device/MotionSource.h"
#include "device/SitUpGenerator.h"
#include "frameworks/module-framework/ZVAudioSessionModule.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The module is one per process: every test ends what it began and plays its own trace on a
// manual clock.
class ZVRizareModuleTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        _observation = core::NotificationCenter::defaultCenter().addObserver(
            MotionDetectedNotification, nullptr, [this](const core::Notification& n) {
                ++notifications;
                if (n.object || !n.userInfo.empty()) ++notificationsWithContent;
            });
        module->suppressMotionDetection(false);
    }
    void TearDown() override {
        // Ending with type 2 stops whichever detector is running and also turns proximity
        // monitoring off. The short run of the loop lets queued work finish before the source is
        // taken away. An audio count above 0 afterwards means that a begin was not balanced.
        module->endGeneratingMotionDetectionNotifications(2);
        loop().runFor(0.1);
        device::MotionSource::useNone();
        EXPECT_EQ(audioUsers(), 0);
        ManualClockTest::TearDown();
    }

    static int audioUsers() { return ZVAudioSessionModule::sharedZVAudioSessionModule()->activeCount(); }

    static std::shared_ptr<const device::Trace> sitUps(device::SitUpParameters p) {
        return std::make_shared<const device::Trace>(device::makeSitUpTrace(p));
    }
    void use(std::shared_ptr<const device::Trace> trace) {
        device::MotionSource::useTrace(trace);
        // The sign of the tilt depends on the orientation, so the module must be told the one the
        // trace was made for; with the opposite one the same sit-ups are not counted.
        module->setInterfaceOrientation(trace->header.orientation);
    }
    // Begins sit-up detection, plays the whole trace and ends; the repetitions posted.
    int playSitUps(std::shared_ptr<const device::Trace> trace) {
        use(trace);
        const int before = notifications;
        module->beginGeneratingMotionDetectionNotifications(3);
        // The extra half second leaves time for the last repetition to be recognised and posted.
        // The result is a difference of counts, so one test can play several sessions.
        loop().runFor(trace->duration() + 0.5);
        module->endGeneratingMotionDetectionNotifications(2);
        loop().runFor(0.1);
        return notifications - before;
    }

    std::shared_ptr<ZVRizareModule> module = ZVRizareModule::sharedZVRizareModule();
    int notifications = 0;
    int notificationsWithContent = 0;

private:
    core::Observation _observation;
};

} // namespace

TEST_F(ZVRizareModuleTest, OneSharedModule) {
    EXPECT_EQ(ZVRizareModule::sharedZVRizareModule(), module);
    EXPECT_NE(module->motionManager(), nullptr);
    EXPECT_NE(module->opQueue(), nullptr);
    EXPECT_EQ(module->motionDetector(), nullptr);
}

TEST_F(ZVRizareModuleTest, SitUpsWithDeviceMotion) {
    device::SitUpParameters p;
    p.count = 8;
    use(sitUps(p));
    // Type 3 takes device motion where the source offers it. An interval of 0.02 s is 50 samples
    // per second, and the detector must be given the same rate, since block counts are turned into
    // seconds with it.
    module->beginGeneratingMotionDetectionNotifications(3);
    EXPECT_NE(std::dynamic_pointer_cast<ZVVorarDetector2>(module->motionDetector()), nullptr);
    EXPECT_TRUE(module->motionManager()->isDeviceMotionActive());
    EXPECT_FALSE(module->motionManager()->isAccelerometerActive());
    EXPECT_EQ(module->motionManager()->deviceMotionUpdateInterval(), 0.02);
    EXPECT_FALSE(device::Device::current().isProximityMonitoringEnabled());
    EXPECT_EQ(module->motionDetector()->sampleRate(), 50);
    EXPECT_EQ(audioUsers(), 1);
    module->endGeneratingMotionDetectionNotifications(2);
    EXPECT_FALSE(module->motionManager()->isDeviceMotionActive());
    EXPECT_EQ(audioUsers(), 0);

    EXPECT_EQ(playSitUps(sitUps(p)), 8);
    EXPECT_EQ(notificationsWithContent, 0) << "the notification carries nothing";
}

TEST_F(ZVRizareModuleTest, SitUpsWithoutDeviceMotion) {
    device::SitUpParameters p;
    p.count = 8;
    p.deviceMotionAvailable = false;
    use(sitUps(p));
    module->beginGeneratingMotionDetectionNotifications(3);
    EXPECT_NE(std::dynamic_pointer_cast<ZVVorarDetector>(module->motionDetector()), nullptr);
    EXPECT_TRUE(module->motionManager()->isAccelerometerActive());
    EXPECT_FALSE(module->motionManager()->isDeviceMotionActive());
    EXPECT_EQ(module->motionManager()->accelerometerUpdateInterval(), 0.02);
    EXPECT_FALSE(device::Device::current().isProximityMonitoringEnabled());
    module->endGeneratingMotionDetectionNotifications(2);
    EXPECT_FALSE(module->motionManager()->isAccelerometerActive());

    EXPECT_EQ(playSitUps(sitUps(p)), 8);
}

// Synthetic sessions from the device layer through the module, for both detectors.
TEST_F(ZVRizareModuleTest, CountsSyntheticSessionsExactly) {
    // Two feeds, two orientations, three amplitudes and three periods give 36 sessions. The
    // shortest repetition, 0.4 s, is just 20 samples long. The seed follows from orientation and
    // amplitude, for example 3 * 100 + 25 = 325, so a failing session can be repeated. As they
    // share one module, state left by one session could spoil the next.
    for (bool deviceMotion : {true, false})
        for (int orientation : {3, 4})
            for (double amplitude : {25.0, 55.0, 90.0})
                for (double period : {0.4, 1.2, 3.0}) {
                    device::SitUpParameters p;
                    p.count = 6;
                    p.deviceMotionAvailable = deviceMotion;
                    p.orientation = orientation;
                    p.amplitude = amplitude;
                    p.period = period;
                    p.rest = 0.3;
                    p.noise = 0.005;
                    p.seed = static_cast<uint32_t>(orientation * 100 + amplitude);
                    EXPECT_EQ(playSitUps(sitUps(p)), p.count)
                        << "device motion " << deviceMotion << " orientation " << orientation << " amplitude "
                        << amplitude << " period " << period;
                }
}

// A callback without a record is skipped. Fed as 0, 0, 0 it would be a tilt that is not a
// number for the accelerometer detector (whose block means then miss their crossings) and a
// jump of the reference angle for the device-motion detector. Here every fifth callback of
// the feed comes without a record.
TEST_F(ZVRizareModuleTest, CallbacksWithoutRecordAreSkipped) {
    for (bool deviceMotion : {true, false}) {
        device::SitUpParameters p;
        p.count = 8;
        p.period = 1.5;
        p.deviceMotionAvailable = deviceMotion;
        auto trace = std::make_shared<device::Trace>(device::makeSitUpTrace(p));
        const auto kind =
            deviceMotion ? device::TraceEvent::Kind::DeviceMotion : device::TraceEvent::Kind::Acceleration;
        int seen = 0;
        device::TraceEvents events;
        // The loop copies each event, so the trace stays whole until the new list replaces its
        // events. Counting just the events of the feed in use, numbers 5, 10, 15 and so on lose
        // their record but keep their place in the sequence.
        for (device::TraceEvent e : trace->events) {
            if (e.kind == kind && ++seen % 5 == 0) {
                e.kind = device::TraceEvent::Kind::NoRecord;
                e.feed = deviceMotion ? device::MotionFeed::DeviceMotion : device::MotionFeed::Accelerometer;
            }
            events.push_back(e);
        }
        trace->events = std::move(events);
        EXPECT_EQ(playSitUps(trace), 8) << "device motion " << deviceMotion;
    }
}

TEST_F(ZVRizareModuleTest, OrientationReachesTheDetector) {
    device::SitUpParameters p;
    p.deviceMotionAvailable = false;
    use(sitUps(p));
    // The orientation is set before a detector exists and must be handed over when one is created;
    // the later change must reach the detector already running.
    module->setInterfaceOrientation(4);
    module->beginGeneratingMotionDetectionNotifications(3);
    EXPECT_EQ(module->motionDetector()->interfaceOrientation(), 4);
    module->setInterfaceOrientation(3);
    EXPECT_EQ(module->motionDetector()->interfaceOrientation(), 3);
    EXPECT_EQ(module->interfaceOrientation(), 3);

    // Sit-ups in landscape left seen as landscape right tilt away from the user.
    const int before = notifications;
    loop().runFor(sitUps(p)->duration());
    EXPECT_EQ(notifications, before);
}

TEST_F(ZVRizareModuleTest, SuppressionDropsSamplesAndResetsTheDetector) {
    device::SitUpParameters p;
    p.count = 5;
    p.deviceMotionAvailable = false;
    auto trace = sitUps(p);
    use(trace);
    module->suppressMotionDetection(true);
    module->beginGeneratingMotionDetectionNotifications(3);
    EXPECT_TRUE(module->suppressMotions()) << "a beginning keeps suppressing";
    loop().runFor(trace->duration() + 0.5);
    EXPECT_EQ(notifications, 0);
    // The head is checked as well as the count, because dropping just the reports would leave old
    // samples in the buffer, where they could lead to a report once suppression ends.
    EXPECT_EQ(module->motionDetector()->bufferHead(), 0) << "no sample reached the detector";

    // Unsuppressed, the next session counts; suppressing again resets the buffer.
    module->suppressMotionDetection(false);
    // Setting the trace again plays it from the start for the feed already running, so no second
    // begin is needed.
    use(trace);
    loop().runFor(trace->duration() + 0.5);
    EXPECT_EQ(notifications, 5);
    EXPECT_NE(module->motionDetector()->bufferHead(), 0);
    module->suppressMotionDetection(true);
    EXPECT_EQ(module->motionDetector()->bufferHead(), 0);

    module->endGeneratingMotionDetectionNotifications(2);
    EXPECT_FALSE(module->suppressMotions()) << "an end clears suppression";
}

TEST_F(ZVRizareModuleTest, ReportedWhileSuppressedPostsNothing) {
    // Type 2 works by proximity, so no samples interfere while the test makes the delegate call
    // itself. The final count of 1, not 2, shows that the suppressed report was dropped and not
    // kept for later.
    module->beginGeneratingMotionDetectionNotifications(2);
    module->suppressMotionDetection(true);
    module->didDetectMotion(2);
    loop().runPending();
    EXPECT_EQ(notifications, 0);
    module->suppressMotionDetection(false);
    module->didDetectMotion(2);
    EXPECT_EQ(notifications, 0) << "posted later, on the main queue";
    loop().runPending();
    EXPECT_EQ(notifications, 1);
}

// The sound behaviour: the replaced detector's audio-session use ends with it.
TEST_F(ZVRizareModuleTest, BeginningTwiceLeavesOneFeedOneDetectorOneAudioUser) {
    device::SitUpParameters p;
    use(sitUps(p));
    module->beginGeneratingMotionDetectionNotifications(3);
    // Holding the first detector keeps its address in use, so a new one cannot be placed there and
    // make the comparison below fail by chance.
    auto first = module->motionDetector();
    module->beginGeneratingMotionDetectionNotifications(3);
    EXPECT_NE(module->motionDetector(), first);
    EXPECT_TRUE(module->motionManager()->isDeviceMotionActive());
    EXPECT_EQ(audioUsers(), 1);

    // Going from type 3 to type 4 changes the feed although device motion is still available, so
    // the begin has to stop one feed and start the other.
    module->beginGeneratingMotionDetectionNotifications(4);
    EXPECT_FALSE(module->motionManager()->isDeviceMotionActive());
    EXPECT_TRUE(module->motionManager()->isAccelerometerActive());
    EXPECT_EQ(audioUsers(), 1);
    module->endGeneratingMotionDetectionNotifications(2);
    EXPECT_EQ(audioUsers(), 0);
}

TEST_F(ZVRizareModuleTest, EndStopsEverything) {
    device::SitUpParameters p;
    p.count = 20;
    auto trace = sitUps(p);
    use(trace);
    module->beginGeneratingMotionDetectionNotifications(3);
    loop().runFor(trace->duration() / 2);
    module->endGeneratingMotionDetectionNotifications(2);
    // Notifications queued before the end are delivered now and belong to atEnd; otherwise they
    // would look like reports made afterwards. About half of the 20 repetitions are still to come
    // and would raise the count if the feed kept running.
    loop().runPending();
    const int atEnd = notifications;
    EXPECT_GT(atEnd, 0);
    EXPECT_EQ(module->motionDetector(), nullptr);
    EXPECT_EQ(module->opQueue()->operationCount(), 0u);
    EXPECT_FALSE(module->motionManager()->isDeviceMotionActive());
    loop().runFor(trace->duration());
    EXPECT_EQ(notifications, atEnd);

    // An end without a detector only switches proximity monitoring off.
    module->endGeneratingMotionDetectionNotifications(2);
    // The second end has no audio use to give back, so the count must stay at 0 and not fall to
    // -1.
    EXPECT_EQ(audioUsers(), 0);
}

TEST_F(ZVRizareModuleTest, OtherMotionTypesStartNothing) {
    device::SitUpParameters p;
    // With a source in use, it is the type alone that keeps the feeds from starting. The end that
    // follows must not release an audio use that was never taken.
    use(sitUps(p));
    for (int type : {0, 5, -1}) {
        module->beginGeneratingMotionDetectionNotifications(type);
        EXPECT_EQ(module->motionDetector(), nullptr);
        EXPECT_FALSE(module->motionManager()->isDeviceMotionActive());
        EXPECT_FALSE(module->motionManager()->isAccelerometerActive());
        EXPECT_EQ(audioUsers(), 0);
        module->endGeneratingMotionDetectionNotifications(type);
        EXPECT_EQ(audioUsers(), 0);
    }
}

TEST_F(ZVRizareModuleTest, PushUpsByProximity) {
    module->beginGeneratingMotionDetectionNotifications(2);
    EXPECT_NE(std::dynamic_pointer_cast<ZVRizareDetector>(module->motionDetector()), nullptr);
    EXPECT_TRUE(device::Device::current().isProximityMonitoringEnabled());
    EXPECT_FALSE(module->motionManager()->isAccelerometerActive());
    // The sensor is set directly, so no trace is needed. Covered, uncovered, covered, uncovered
    // makes two changes to covered and therefore two repetitions.
    device::Device::current().setProximityDetected(true);
    device::Device::current().setProximityDetected(false);
    device::Device::current().setProximityDetected(true);
    device::Device::current().setProximityDetected(false);
    loop().runPending();
    EXPECT_EQ(notifications, 2) << "covering counts, uncovering does not";
    module->endGeneratingMotionDetectionNotifications(2);
    EXPECT_FALSE(device::Device::current().isProximityMonitoringEnabled());
}

TEST_F(ZVRizareModuleTest, PullUpsAndSquatsOnTheAccelerometer) {
    device::SitUpParameters p;
    use(sitUps(p));
    module->beginGeneratingMotionDetectionNotifications(1);
    EXPECT_NE(std::dynamic_pointer_cast<ZVPullupDetector>(module->motionDetector()), nullptr);
    EXPECT_TRUE(module->motionDetector()->differentiateAndIntegrateInputSignal());
    EXPECT_TRUE(module->motionManager()->isAccelerometerActive());
    EXPECT_TRUE(device::Device::current().isProximityMonitoringEnabled());

    // Type 4 replaces type 1 without an end in between, so the begin itself must turn off the
    // proximity monitoring that type 1 turned on. The teardown of the fixture ends this last
    // detection.
    module->beginGeneratingMotionDetectionNotifications(4);
    EXPECT_NE(std::dynamic_pointer_cast<ZVSquatDetector>(module->motionDetector()), nullptr);
    EXPECT_TRUE(module->motionDetector()->differentiateAndIntegrateInputSignal());
    EXPECT_TRUE(module->motionManager()->isAccelerometerActive());
    EXPECT_FALSE(device::Device::current().isProximityMonitoringEnabled());
    EXPECT_EQ(audioUsers(), 1);
}
