// The looks of the workout screen and the summary on a phone and a tablet: a text dump of the
// counting area per look (golden files) and PNGs in build/ui/workout for a person to look at.
#include "WorkoutScreenFixture.h"
#include "app/training/RizareSet.h"
#include "app/training/RizareWorkout.h"
#include "app/workout/SessionSummaryViewController.h"
#include "app/workout/TrainingViewController.h"
#include "app/workout/UnlockSliderView.h"

namespace {

using workout_test::WorkoutScreenTest;

struct Device {
    const char* name;
    device::DeviceProfile (*profile)(double);
    double scale;
};

class WorkoutLooksTest : public WorkoutScreenTest, public ::testing::WithParamInterface<Device> {
protected:
    void capture(const std::string& look) {
        const std::string name = std::string("Workout-") + GetParam().name + "-" + look;
        writePNG(name);
        expectGolden(name + ".txt", ui::ViewDump::dump(*screen->centerContentView()));
    }
};

TEST_P(WorkoutLooksTest, CountDownActivePauseAndSummary) {
    useDevice(GetParam().profile(GetParam().scale));
    storeRecord(12);
    auto training = TrainingViewController::loadFromNib();
    training->setTrainingsDay(planDay({{15, 60}, {12, 60}, {10, 0}}));
    present(training);

    runFor(2.6);
    ASSERT_TRUE(screen->isCountingDown());
    capture("countdown");

    ASSERT_TRUE(runUntil([&] { return screen->state() == 2; }, 6));
    double trace = sitUps(3);
    ASSERT_TRUE(runUntil([&] { return screen->workout()->totalRepetitions() == 3; }, trace + 1));
    runFor(1.0);
    capture("active");

    // The rest of the set, then a few seconds into its pause.
    trace = sitUps(12);
    ASSERT_TRUE(runUntil([&] { return screen->state() == 1; }, trace + 1));
    lieStill();
    runFor(3.0);
    capture("pause");

    core::NotificationCenter::defaultCenter().post(UnlockSliderDidUnlockNotification,
                                                   screen->unlockSliderView().get());
    runFor(3.0);
    auto summary = std::dynamic_pointer_cast<SessionSummaryViewController>(window->topViewController());
    ASSERT_TRUE(summary);
    const std::string name = std::string("Summary-") + GetParam().name;
    writePNG(name);
    expectGolden(name + ".txt", ui::ViewDump::dump(*summary->sessionDetailsView()));
    // The share panel has come up to the bottom edge.
    EXPECT_NEAR(summary->shareButtonsView()->frame().maxY(), summary->view()->bounds().height(), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Devices, WorkoutLooksTest,
                         ::testing::Values(Device{"phone", &device::DeviceProfile::phone, 2},
                                           Device{"tablet", &device::DeviceProfile::tablet, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
