// Recorded sit-up sessions trained as a free training from the home screen, the way
// `rizare --trace` feeds them: the session plays from the end of the count-down, in either
// landscape orientation, with device motion or with the accelerometer alone, and the workout
// stored holds what the repetition counter counts on the same session, also when the window
// loses the focus or is minimised in the middle of it.
#include "HomeFixture.h"

#include "app/database/RizareWorkoutEntity.h"
#include "app/motion/ZVRizareModule.h"
#include "app/motion/ZVVorarDetector.h"
#include "app/settings/RizareSettings.h"
#include "app/training/RizareWorkout.h"
#include "app/workout/UnlockSliderView.h"
#include "app/workout/WorkoutViewController.h"
#include "core/Format.h"
#include "core/NotificationCenter.h"
#include "core/UserDefaults.h"
#include "device/Application.h"
#include "device/MotionSource.h"
#include "device/SitUpGenerator.h"
#include "device/Trace.h"

#include <functional>

namespace {

class TraceTrainingHomeTest : public WorkoutsHomeTest {
protected:
    // What the repetition counter alone counts on the trace, played as the counting tool
    // plays it: straight into the motion module, from the moment the sensors start.
    int detectorCount(const std::shared_ptr<const device::Trace>& trace) {
        device::MotionSource::useTrace(trace);
        auto module = ZVRizareModule::sharedZVRizareModule();
        module->setInterfaceOrientation(device::Device::current().interfaceOrientation());
        int count = 0;
        auto& center = core::NotificationCenter::defaultCenter();
        core::Observation rotations = center.addObserver(
            device::kOrientationDidChangeNotification, nullptr, [&](const core::Notification&) {
                module->setInterfaceOrientation(device::Device::current().interfaceOrientation());
            });
        core::Observation repetitions = center.addObserver(MotionDetectedNotification, nullptr,
                                                           [&](const core::Notification&) { ++count; });
        module->suppressMotionDetection(false);
        module->beginGeneratingMotionDetectionNotifications(3);
        runFor(trace->duration() + 0.5);
        module->endGeneratingMotionDetectionNotifications(2);
        runFor(0.1);
        device::MotionSource::useNone();
        return count;
    }

    // SESSION / RECORD on the trace, which starts on its cue; `midway` halfway through the
    // session; then Stop & Save and the summary closed. The repetitions stored.
    int trainFreely(const std::shared_ptr<const device::Trace>& trace,
                    const std::function<void()>& midway = {}) {
        device::MotionSource::useTrace(trace, device::MotionSource::Start::OnCue);
        if (!driver->tap(home->startWorkoutButton())) return -1;
        runFor(1);
        auto screen = home->workoutController();
        if (!screen) return -1;
        // The count-down: the sensors run, but the session has not started yet.
        runFor(4);
        EXPECT_EQ(device::MotionSource::currentPlayback().trace, nullptr);
        EXPECT_TRUE(driver->waitUntil([&] { return screen->state() == 2 && !screen->isCountingDown(); }, 5));
        if (!device::MotionSource::isDeviceMotionAvailable()) {
            auto detector = ZVRizareModule::sharedZVRizareModule()->motionDetector();
            EXPECT_TRUE(std::dynamic_pointer_cast<ZVVorarDetector>(detector));
            // The counter reads the tilt in the orientation the screen shows.
            EXPECT_EQ(detector ? detector->interfaceOrientation() : 0, screen->interfaceOrientation());
        }
        EXPECT_EQ(screen->interfaceOrientation(), trace->header.orientation);
        runFor(trace->duration() / 2);
        if (midway) midway();
        EXPECT_EQ(home->workoutController(), screen);
        runFor(trace->duration() / 2 + 1);
        slideStopAndSave();
        runFor(2);
        if (auto close = driver->findByAccessibilityLabel("close")) {
            driver->tap(close);
            runFor(1);
        }
        // The outcome's message goes by.
        runFor(5);
        auto stored = database().workoutsForUser(user());
        return stored.empty() ? 0 : stored.back().totalRepetitions();
    }
};

TEST_F(TraceTrainingHomeTest, bothLandscapeOrientationsWithAndWithoutDeviceMotionAreStoredAsCounted) {
    struct Case {
        int orientation;
        bool deviceMotion;
        double period, amplitude, rest;
        uint32_t seed;
    };
    const Case cases[] = {
        {device::kOrientationLandscapeLeft, false, 1.8, 55, 0.4, 11},
        {device::kOrientationLandscapeRight, false, 2.3, 70, 0.7, 12},
        {device::kOrientationLandscapeLeft, true, 2.1, 50, 0.3, 13},
        {device::kOrientationLandscapeRight, true, 1.6, 65, 0.6, 14},
    };
    int stored = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(core::format("orientation %d, %s", c.orientation,
                                  c.deviceMotion ? "device motion" : "accelerometer only"));
        // A person's session: a lead-in, a dozen sit-ups at their own pace, the phone's own
        // noise and the gravity and user acceleration a device reports.
        device::SitUpParameters p;
        p.count = 12;
        p.period = c.period;
        p.amplitude = c.amplitude;
        p.rest = c.rest;
        p.leadIn = 2.0;
        p.noise = 0.01;
        p.orientation = c.orientation;
        p.deviceMotionAvailable = c.deviceMotion;
        p.motionDetails = true;
        p.seed = c.seed;
        auto trace = std::make_shared<const device::Trace>(device::makeSitUpTrace(p));

        const int counted = detectorCount(trace);
        EXPECT_EQ(counted, p.count);
        EXPECT_EQ(trainFreely(trace), counted);
        // Each case stores its own workout.
        EXPECT_EQ(database().workoutsForUser(user()).size(), static_cast<size_t>(++stored));
    }
}

TEST_F(TraceTrainingHomeTest, aSessionGoesOnWhileTheWindowLosesTheFocusOrIsMinimised) {
    device::SitUpParameters p;
    p.count = 12;
    p.leadIn = 2.0;
    p.orientation = device::kOrientationLandscapeLeft;
    p.seed = 21;
    auto trace = std::make_shared<const device::Trace>(device::makeSitUpTrace(p));
    const int counted = detectorCount(trace);
    EXPECT_EQ(counted, p.count);
    auto& application = device::Application::shared();
    application.becomeActive();
    // Another program takes the focus for a while, then the window is minimised and restored.
    EXPECT_EQ(trainFreely(trace,
                          [&] {
                              application.resignActive();
                              runFor(1);
                              application.becomeActive();
                              application.enterBackground();
                              runFor(1);
                              application.enterForeground();
                              application.becomeActive();
                          }),
              counted);
}

} // namespace
