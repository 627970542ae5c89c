// Bursts of clicks as an impatient person makes them, through the window's input: while a
// dialog, a sheet or a screen is coming or going nothing beneath it takes a click, so a burst
// does once what the first click meant, and no dialog is shown twice or left without a way out.
#include "HomeFixture.h"

#include "app/history/HistoryViewController.h"
#include "app/training/RizareWorkout.h"
#include "app/workout/SessionSummaryViewController.h"
#include "app/workout/TutorialViewController.h"
#include "device/MotionSource.h"
#include "device/SitUpGenerator.h"
#include "device/Trace.h"
#include "frameworks/widgets/History/ZVIconActionSheet.h"
#include "host/WindowInput.h"
#include "ui/BarButtonItem.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/PopoverController.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/internal/BarSupport.h"

#include "support/WindowClicks.h"
#include <vector>

namespace {

class ClickBurstHomeTest : public HomeTest, public testing::WithParamInterface<bool> {
protected:
    device::DeviceProfile profile() const override {
        return GetParam() ? device::DeviceProfile::tablet() : device::DeviceProfile::phone();
    }
    void TearDown() override {
        device::MotionSource::useNone();
        HomeTest::TearDown();
        device::Device::current().setInterfaceOrientation(device::kOrientationPortrait);
    }

    // A click as the window sends it: press and release at a screen point.
    static void clickAt(ui::Point at) {
        testsupport::clickAt(at);
        core::RunLoop::main().runPending();
    }
    // Clicks at the point with the gaps between them (seconds on the clock).
    static void burst(ui::Point at, const std::vector<double>& gaps) {
        clickAt(at);
        for (double gap : gaps) {
            runFor(gap);
            clickAt(at);
        }
    }
    ui::Point centerOf(const std::shared_ptr<ui::View>& view) const { return driver->centerOf(*view); }

    // The views of tutorials in the window, shown or fading.
    size_t tutorialsShown() const {
        return driver
            ->findAll([](const ui::View& v) {
                return std::dynamic_pointer_cast<TutorialViewController>(v.viewController()) != nullptr;
            })
            .size();
    }
    // The tab bar's item at the index, as the window shows it.
    ui::Point tabItem(int index) const {
        auto bar = delegate->tabBarController()->tabBar();
        const ui::Rect frame = bar->convertRectToView(bar->bounds(), nullptr);
        const double width = frame.width() / static_cast<double>(bar->items().size());
        return {frame.x() + width * (index + 0.5), frame.midY()};
    }
    // The History tab's share sheet, opened by a click on its bar button, `settle` seconds after it.
    void openHistorySheet(std::shared_ptr<ZVIconActionSheet>& sheet, double settle = 1) {
        clickAt(tabItem(0));
        runFor(1.5);
        auto stack = std::dynamic_pointer_cast<ui::NavigationController>(
            delegate->tabBarController()->selectedViewController());
        ASSERT_TRUE(stack);
        auto history = std::dynamic_pointer_cast<HistoryViewController>(stack->topViewController());
        ASSERT_TRUE(history);
        auto item = history->navigationItem()->rightBarButtonItem();
        auto share = driver->findAll([&](const ui::View& v) {
            auto* button = dynamic_cast<const ui::BarButton*>(&v);
            return button && button->item() == item;
        });
        ASSERT_FALSE(share.empty()) << driver->dump();
        clickAt(centerOf(share.front()));
        runFor(settle);
        sheet = history->sharePanel();
        ASSERT_TRUE(sheet);
        ASSERT_TRUE(sheet->window());
    }
    // Stop & Save: the slider dragged to its end as a finger does.
    void slideStopAndSaveByHand() {
        auto screen = home->workoutController();
        ASSERT_TRUE(screen);
        auto slider = screen->unlockSliderView();
        const ui::Point start = driver->centerOf(*slider);
        const ui::Rect area = slider->convertRectToView(slider->bounds(), nullptr);
        host::Pointer pointer;
        pointer.press({area.x() + 20, start.y});
        for (int step = 1; step <= 10; ++step) {
            runFor(0.02);
            pointer.move({area.x() + 20 + (area.width() - 30) * step / 10.0, start.y});
        }
        pointer.release({area.maxX() - 10, start.y});
        runFor(2);
    }
};

// The phone's share sheet slides up with clicks allowed while it moves: a click where its Cancel
// will stand, made before the sheet is drawn there, presses nothing; once it stands there, Cancel
// takes the click.
TEST_P(ClickBurstHomeTest, aClickWhereTheShareSheetsCancelWillStandWaitsUntilItIsDrawnThere) {
    if (GetParam()) GTEST_SKIP() << "the tablet shows the sheet in a popover, which takes no click as it comes";
    std::shared_ptr<ZVIconActionSheet> sheet;
    ASSERT_NO_FATAL_FAILURE(openHistorySheet(sheet, 0.05));
    auto cancel = driver->findByText("Cancel");
    ASSERT_TRUE(cancel) << driver->dump();
    const ui::Point standsAt = centerOf(cancel);
    clickAt(standsAt);
    runFor(1.5);
    EXPECT_TRUE(sheet->window()) << "Cancel took a click where it was not drawn";
    clickAt(standsAt);
    runFor(1);
    EXPECT_FALSE(sheet->window());
}

TEST_P(ClickBurstHomeTest, aBurstOnTheTutorialsOKStartsOneWorkoutAndLeavesNoTutorialBehind) {
    placeUser(1, 0);
    ASSERT_FALSE(user().tutorialShown());
    device::SitUpParameters still;
    still.count = 0;
    still.leadIn = 1.0;
    device::MotionSource::useTrace(std::make_shared<const device::Trace>(device::makeSitUpTrace(still)));

    clickAt(centerOf(home->startTrainingButton()));
    runFor(1);
    ASSERT_EQ(tutorialsShown(), 1u);
    auto ok = driver->findByText("OK");
    ASSERT_TRUE(ok);
    // Four clicks on OK, the last ones while the tutorial fades out and the workout screen comes.
    burst(centerOf(ok), {0.03, 0.07, 0.2});
    runFor(2);
    EXPECT_EQ(tutorialsShown(), 0u) << driver->dump();
    EXPECT_FALSE(home->tutorialController());
    auto screen = home->workoutController();
    ASSERT_TRUE(screen) << driver->dump();
    auto stack = std::dynamic_pointer_cast<ui::NavigationController>(presented());
    ASSERT_TRUE(stack);
    EXPECT_EQ(stack->topViewController(), screen);

    // Three sit-ups (the window's sit-up key), Stop & Save, the summary closed: the Workout tab,
    // and nothing over it.
    ASSERT_TRUE(driver->waitUntil([&] { return screen->state() == 2 && !screen->isCountingDown(); }, 90));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(host::playOneSitUp());
    ASSERT_TRUE(driver->waitUntil([&] { return screen->workout()->totalRepetitions() == 3; }, 20));
    ASSERT_NO_FATAL_FAILURE(slideStopAndSaveByHand());
    auto close = driver->findByAccessibilityLabel("close");
    ASSERT_TRUE(close) << driver->dump();
    burst(centerOf(close), {0.03, 0.07});
    runFor(3);
    EXPECT_FALSE(presented()) << presented()->className() << driver->dump();
    EXPECT_EQ(tutorialsShown(), 0u) << driver->dump();
    EXPECT_EQ(database().workoutsForUser(user()).size(), 1u);
    // The tabs take clicks again.
    clickAt(tabItem(0));
    runFor(1);
    EXPECT_EQ(delegate->tabBarController()->selectedIndex(), 0);
}

// Escape on the tutorial is its OK: the tutorial goes and the workout it stood before starts.
TEST_P(ClickBurstHomeTest, escapeOnTheTutorialIsItsOK) {
    placeUser(1, 0);
    ASSERT_FALSE(user().tutorialShown());
    clickAt(centerOf(home->startTrainingButton()));
    runFor(1);
    ASSERT_EQ(tutorialsShown(), 1u);
    EXPECT_TRUE(host::pressEscape());
    runFor(2);
    EXPECT_EQ(tutorialsShown(), 0u) << driver->dump();
    EXPECT_TRUE(user().tutorialShown());
    auto stack = std::dynamic_pointer_cast<ui::NavigationController>(presented());
    ASSERT_TRUE(stack) << driver->dump();
    EXPECT_EQ(stack->topViewController(), home->workoutController());
}

// The History tab's share sheet (a sheet over the window on the phone, a popover on the tablet)
// closed by a double click: by Cancel on the phone, by a click outside it on the tablet, each
// over the Me tab's item. The second click reaches neither the tab beneath nor the sheet.
TEST_P(ClickBurstHomeTest, aDoubleClickThatClosesTheHistorySheetReachesNothingBeneathIt) {
    std::shared_ptr<ZVIconActionSheet> sheet;
    ASSERT_NO_FATAL_FAILURE(openHistorySheet(sheet));

    ui::Point spot = tabItem(3);
    if (!GetParam()) {
        auto cancel = driver->findByText("Cancel");
        ASSERT_TRUE(cancel);
        spot.y = centerOf(cancel).y;
        ASSERT_TRUE(cancel->convertRectToView(cancel->bounds(), nullptr).contains(spot));
    }
    auto bar = delegate->tabBarController()->tabBar();
    ASSERT_TRUE(bar->convertRectToView(bar->bounds(), nullptr).contains(spot)) << "the Me tab beneath";
    burst(spot, {0.03});
    runFor(1);
    EXPECT_EQ(delegate->tabBarController()->selectedIndex(), 0) << "the second click opened the tab beneath";
    EXPECT_FALSE(sheet->window()) << "the sheet is still up";
    // A click of its own later reaches the tab.
    runFor(ui::Window::kBurstInterval);
    clickAt(tabItem(3));
    runFor(1);
    EXPECT_EQ(delegate->tabBarController()->selectedIndex(), 3);
}

// Escape leaves the History tab's share sheet as its Cancel does on the phone and a click outside
// its popover does on the tablet; the tab stays where it was.
TEST_P(ClickBurstHomeTest, escapeLeavesTheHistorySheet) {
    std::shared_ptr<ZVIconActionSheet> sheet;
    ASSERT_NO_FATAL_FAILURE(openHistorySheet(sheet));
    EXPECT_TRUE(host::pressEscape());
    runFor(1);
    EXPECT_FALSE(sheet->window()) << "the sheet is still up";
    EXPECT_EQ(delegate->tabBarController()->selectedIndex(), 0);
    EXPECT_FALSE(host::pressEscape()) << "the History screen has no way out";
}

INSTANTIATE_TEST_SUITE_P(Devices, ClickBurstHomeTest, testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Tablet" : "Phone"; });

} // namespace
