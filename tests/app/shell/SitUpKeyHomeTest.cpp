// The window's sit-up key in a free training: the phone lies still on the chest, as the
// window's sensors do without a trace, and every press while the session counts is one
// repetition counted and stored, however quickly the presses follow each other.
#include "HomeFixture.h"

#include "app/database/RizareWorkoutEntity.h"
#include "app/settings/RizareSettings.h"
#include "app/training/RizareWorkout.h"
#include "app/workout/UnlockSliderView.h"
#include "app/workout/WorkoutViewController.h"
#include "core/NotificationCenter.h"
#include "core/UserDefaults.h"
#include "device/MotionSource.h"
#include "device/SitUpGenerator.h"
#include "device/Trace.h"
#include "host/WindowInput.h"

namespace {

class SitUpKeyHomeTest : public WorkoutsHomeTest {
protected:
    void SetUp() override {
        WorkoutsHomeTest::SetUp();
        device::SitUpParameters still;
        still.count = 0;
        still.leadIn = 1.0;
        device::MotionSource::useTrace(std::make_shared<const device::Trace>(device::makeSitUpTrace(still)));
    }
};

TEST_F(SitUpKeyHomeTest, eachPressWhileTheSessionCountsIsOneRepetition) {
    EXPECT_FALSE(host::playOneSitUp()) << "no workout";
    ASSERT_TRUE(driver->tap(home->startWorkoutButton()));
    runFor(1);
    auto screen = home->workoutController();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(driver->waitUntil([&] { return screen->state() == 2 && !screen->isCountingDown(); }, 10));
    // Once a second, then three in a second.
    const double gaps[] = {1.0, 1.0, 1.0, 1.0, 0.3, 0.3, 0.3};
    for (double gap : gaps) {
        ASSERT_TRUE(host::playOneSitUp());
        runFor(gap);
    }
    const int pressed = static_cast<int>(std::size(gaps));
    EXPECT_TRUE(
        driver->waitUntil([&] { return screen->workout()->totalRepetitions() == pressed; }, 2.5 * pressed));
    runFor(5);
    EXPECT_EQ(screen->workout()->totalRepetitions(), pressed) << "one for each press, no more";

    slideStopAndSave();
    runFor(2);
    auto close = driver->findByAccessibilityLabel("close");
    ASSERT_TRUE(close);
    ASSERT_TRUE(driver->tap(close));
    runFor(5);
    const auto stored = database().workoutsForUser(user());
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored.back().totalRepetitions(), pressed);
}

} // namespace
