// The demonstration's synthetic day: the repetition counter counts every planned repetition,
// none of them before the workout screen's count-down has run.
#include "app/motion/ZVRizareModule.h"
#include "app/shell/RizareDemo.h"

#include "core/Clock.h"
#include "core/NotificationCenter.h"
#include "core/RunLoop.h"
#include "device/Device.h"
#include "device/MotionSource.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

TEST(DemoShellTest, theDayTraceGivesEveryPlannedRepetitionAfterTheCountdown) {
    auto previous = core::sharedClock();
    auto clock = std::make_shared<core::ManualClock>();
    core::setClock(clock);
    const double countdown = 6.0;
    device::Trace day = RizareDemo::makeDayTrace({{5, 45}, {7, 10}, {3, 0}}, countdown);
    ASSERT_EQ(day.expectedCount, 15);
    auto trace = std::make_shared<const device::Trace>(day);
    device::MotionSource::useTrace(trace);

    auto module = ZVRizareModule::sharedZVRizareModule();
    // As the workout screen does, the counter follows the turns of the phone.
    core::Observation rotations = core::NotificationCenter::defaultCenter().addObserver(
        device::kOrientationDidChangeNotification, nullptr, [&](const core::Notification&) {
            module->setInterfaceOrientation(device::Device::current().interfaceOrientation());
        });
    module->setInterfaceOrientation(device::Device::current().interfaceOrientation());
    std::vector<double> counted;
    const double started = clock->timeIntervalSince1970();
    core::Observation observation = core::NotificationCenter::defaultCenter().addObserver(
        MotionDetectedNotification, nullptr,
        [&](const core::Notification&) { counted.push_back(clock->timeIntervalSince1970() - started); });
    module->suppressMotionDetection(false);
    module->beginGeneratingMotionDetectionNotifications(3);
    core::RunLoop::main().runFor(trace->duration() + 0.5);
    module->endGeneratingMotionDetectionNotifications(3);
    core::RunLoop::main().runFor(0.1);
    device::MotionSource::useNone();
    core::setClock(previous);

    // Upright at the end, as before the sensors started.
    EXPECT_EQ(device::Device::current().interfaceOrientation(), device::kOrientationPortrait);
    ASSERT_EQ(counted.size(), 15u);
    EXPECT_GT(counted.front(), countdown);
    // The first set's five repetitions come well before its 45 s pause ends; the second set's
    // first repetition only after it.
    EXPECT_GT(counted[5] - counted[4], 45.0);
}

} // namespace
