// The application's answer to the window's question of orientations: with the device held in
// landscape from the start (as a sit-up trace starts), the tab screens stay upright and only
// the workout screen turns.
#include "HomeFixture.h"

#include "app/history/HistoryViewController.h"
#include "app/workout/UnlockSliderView.h"
#include "app/workout/WorkoutViewController.h"
#include "core/NotificationCenter.h"
#include "device/Device.h"
#include "device/MotionSource.h"
#include "device/SitUpGenerator.h"
#include "device/Trace.h"
#include "ui/NavigationController.h"
#include "ui/Screen.h"
#include "ui/TabBarController.h"

namespace {

class OrientationHomeTest : public HomeTest {
protected:
    void SetUp() override {
        // The phone lies on the chest in landscape before the application starts.
        device::SitUpParameters still;
        still.count = 0;
        still.leadIn = 600;
        device::Trace trace = device::makeSitUpTrace(still);
        trace.header.orientation = device::kOrientationLandscapeLeft;
        device::MotionSource::useTrace(std::make_shared<const device::Trace>(std::move(trace)));
        HomeTest::SetUp();
    }
    void TearDown() override {
        device::MotionSource::useNone();
        HomeTest::TearDown();
        device::Device::current().setInterfaceOrientation(device::kOrientationPortrait);
        delegate.reset();
    }
    int orientation() const { return delegate->window()->interfaceOrientation(); }
    ui::Size windowSize() const { return delegate->window()->bounds().size; }
};

TEST_F(OrientationHomeTest, theTabsStayUprightAndOnlyTheWorkoutTurns) {
    ASSERT_EQ(device::Device::current().interfaceOrientation(), device::kOrientationLandscapeLeft);
    auto u = user();
    u.setTutorialShown(true);
    placeUser(1, 0);
    EXPECT_EQ(orientation(), device::kOrientationPortrait);
    EXPECT_EQ(delegate->applicationSupportedInterfaceOrientationsForWindow(*delegate->window()), 6u);

    // A free training: the workout screen wants landscape, and the application allows both
    // landscape orientations while it is shown.
    ASSERT_TRUE(driver->tap(home->startWorkoutButton()));
    runFor(1);
    auto workout = home->workoutController();
    ASSERT_TRUE(workout);
    EXPECT_EQ(delegate->applicationSupportedInterfaceOrientationsForWindow(*delegate->window()), 24u);
    EXPECT_TRUE(ui::isLandscape(orientation()));
    EXPECT_EQ(windowSize(), (ui::Size{480, 320}));

    // Stopped at once (nothing counted): back on the tabs, which turn upright again.
    runFor(15);
    slideStopAndSave();
    runFor(3);
    ASSERT_FALSE(home->workoutController());
    EXPECT_EQ(delegate->applicationSupportedInterfaceOrientationsForWindow(*delegate->window()), 6u);
    EXPECT_EQ(orientation(), device::kOrientationPortrait);
    EXPECT_EQ(windowSize(), (ui::Size{320, 480}));

    // The History tab, and the device turned again: the tabs keep their portrait layout.
    delegate->tabBarController()->setSelectedIndex(0);
    runFor(1);
    device::Device::current().setInterfaceOrientation(device::kOrientationLandscapeRight);
    runFor(1);
    EXPECT_EQ(orientation(), device::kOrientationPortrait);
    auto history = std::dynamic_pointer_cast<ui::NavigationController>(
        delegate->tabBarController()->selectedViewController());
    ASSERT_TRUE(history);
    EXPECT_EQ(history->view()->frame().size.width, 320);
    screenshot("orientation-history-phone");
}

} // namespace
