/*
 * Checks the settings that the detectors' create functions give, and the way the proximity
 * detector reports. The first test runs one table through the common ZVMotionDetector interface.
 * The second drives the process-wide device by hand and reads what reaches a recorder standing in
 * as the delegate, so its steps depend on their order and it has to leave the device as it found
 * it idle.
 */
#include "MotionTestSupport.h"
#include "app/motion/ZVPullupDetector.h"
#include "app/motion/ZVRizareDetector.h"
#include "app/motion/ZVSquatDetector.h"
#include "app/motion/ZVVorarDetector.h"
#include "app/motion/ZVVorarDetector2.h"
#include "core/NotificationCenter.h"
#include "device/Device.h"

#include <gtest/gtest.h>

#include <functional>

TEST(ExerciseDetectors, CreationParameters) {
    struct Case {
        const char* name;
        // Wraps each create function to return the base type, so one loop can check them all.
        std::function<std::shared_ptr<ZVMotionDetector>(std::weak_ptr<ZVMotionDetectorDelegate>)> create;
        int motionType;
        float x, y, z;
        int updateInterval;
        float threshold;
        int downsampling;
        double minimumDetectionInterval;
    };
    // Values stand in the order of the fields above: type, x, y, z, update interval, threshold,
    // downsampling, minimum interval.
    const Case cases[] = {
        {"ZVRizareDetector", [](auto d) { return ZVRizareDetector::create(d); }, 2, 0, 0, 0, 1, 0, 1, 0.5},
        {"ZVPullupDetector", [](auto d) { return ZVPullupDetector::create(d); }, 1, 0, 1, 0, 4, 0.06f, 4,
         0.6},
        {"ZVSquatDetector", [](auto d) { return ZVSquatDetector::create(d); }, 4, 1, 0, 0, 4, 0.1f, 4, 0.7},
        {"ZVVorarDetector", [](auto d) { return ZVVorarDetector::create(d); }, 3, 0, 0, 1, 4, 0.08f, 4, 0.3},
        {"ZVVorarDetector2", [](auto d) { return ZVVorarDetector2::create(d); }, 3, 0, 0, 1, 4, 0.08f, 4,
         0.3},
    };
    for (const auto& c : cases) {
        // The factory takes a weak pointer, so this shared one has to stay alive for
        // delegate().lock() to find it.
        auto recorder = std::make_shared<MotionRecorder>();
        auto d = c.create(recorder);
        EXPECT_EQ(d->motionType(), c.motionType) << c.name;
        EXPECT_EQ(d->delegate().lock(), recorder) << c.name;
        // Exact comparison is meant: the values are stored, not computed, and the f suffix keeps
        // both sides the same float.
        EXPECT_EQ(d->xAxisContribution(), c.x) << c.name;
        EXPECT_EQ(d->yAxisContribution(), c.y) << c.name;
        EXPECT_EQ(d->zAxisContribution(), c.z) << c.name;
        EXPECT_EQ(d->updateInterval(), c.updateInterval) << c.name;
        EXPECT_EQ(d->threshold(), c.threshold) << c.name;
        EXPECT_EQ(d->downsampling(), c.downsampling) << c.name;
        EXPECT_EQ(d->minimumDetectionInterval(), c.minimumDetectionInterval) << c.name;
        EXPECT_EQ(d->sampleBufferSize(), 128) << c.name;
        EXPECT_EQ(d->sampleRate(), 0) << c.name;
    }
}

TEST(ZVRizareDetector, CoveringTheSensorIsOneRepetition) {
    auto& device = device::Device::current();
    // Starts from uncovered, so that the first true below is a change.
    device.setProximityDetected(false);
    device.setProximityMonitoringEnabled(true);
    auto recorder = std::make_shared<MotionRecorder>();
    auto detector = ZVRizareDetector::create(recorder);
    device.setProximityDetected(true);
    EXPECT_EQ(recorder->motionTypes, std::vector<int>{2});
    device.setProximityDetected(false);
    EXPECT_EQ(recorder->count(), 1) << "uncovering reports nothing";
    // Comes right after the first covering, well within the 0.5 minimum interval that the table
    // expects of this detector, and still counts.
    device.setProximityDetected(true);
    EXPECT_EQ(recorder->count(), 2) << "no time gate";

    // Released, it no longer observes.
    device.setProximityDetected(false);
    // Drops the test's reference; the covering that follows must leave the count at 2.
    detector.reset();
    device.setProximityDetected(true);
    EXPECT_EQ(recorder->count(), 2);
    // The device outlives the test, so later tests would otherwise begin covered and monitored.
    device.setProximityDetected(false);
    device.setProximityMonitoringEnabled(false);
}
