// Quick corrections through the window's clicks, on the application's screens: a click on another
// control that stood there all along, right after a click, is a press of its own (History's arrow
// after its date, Settings' Language row after the Voice Feedback switch), a drag right after a
// click on the same spot drags (Stop & Save's slider), and clicks are timed when the person made
// them (two on History's arrow a second apart, handled together by a busy main thread, go back
// two months).
#include "HomeFixture.h"

#include "app/database/DatabaseFixture.h"
#include "app/history/HistoryViewController.h"
#include "app/training/RizareWorkout.h"
#include "app/shell/SettingsViewController.h"
#include "core/Calendar.h"
#include "device/SitUpGenerator.h"
#include "device/Trace.h"
#include "host/WindowInput.h"
#include "ui/BarButtonItem.h"
#include "ui/KeyValue.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Switch.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/TableViewCell.h"
#include "ui/internal/BarSupport.h"

#include "support/WindowClicks.h"

#include <memory>
#include <string>

namespace {

class QuickCorrectionHomeTest : public WorkoutsHomeTest {
protected:
    static void clickAt(ui::Point at) {
        testsupport::clickAt(at);
        core::RunLoop::main().runPending();
    }
    // The next click begins a burst of its own.
    static void pause() { runFor(ui::Window::kBurstInterval + 0.5); }
    static ui::Rect onScreen(const ui::View& view) { return view.convertRectToView(view.bounds(), nullptr); }
    static core::Date day(int year, int month, int dayOfMonth) {
        core::DateComponents c;
        c.year = year;
        c.month = month;
        c.day = dayOfMonth;
        c.hour = 18;
        return *core::Calendar::current().dateFromComponents(c);
    }
    void store(core::Date start, int repetitions) {
        auto workout = std::make_shared<FakeWorkout>();
        workout->start = start;
        workout->exerciseSeconds = repetitions * 2.0;
        auto set = std::make_shared<FakeSet>();
        set->done = repetitions;
        workout->sets.push_back(set);
        ASSERT_TRUE(database().logWorkoutForUserAndTrainingsDay(workout, user(), TrainingsDayEntity()));
    }
};

TEST_F(QuickCorrectionHomeTest, historysArrowRightAfterItsDateAndTwoClicksTimedASecondApart) {
    clock->set(day(2026, 6, 20).timeIntervalSince1970());
    for (int month = 1; month <= 6; ++month)
        store(day(2026, month, 10), 20 + month);
    auto bar = delegate->tabBarController()->tabBar();
    const ui::Rect tabs = onScreen(*bar);
    clickAt({tabs.x() + tabs.width() / 8, tabs.midY()});
    runFor(1.5);
    auto stack = std::dynamic_pointer_cast<ui::NavigationController>(
        delegate->tabBarController()->selectedViewController());
    ASSERT_TRUE(stack);
    auto history = std::dynamic_pointer_cast<HistoryViewController>(stack->topViewController());
    ASSERT_TRUE(history);
    auto date =
        std::dynamic_pointer_cast<ui::View>(ui::valueForKeyPath(*history, "dateRangeLabel").asObject());
    auto previous =
        std::dynamic_pointer_cast<ui::Button>(ui::valueForKeyPath(*history, "previousButton").asObject());
    ASSERT_TRUE(date && previous);
    const int start = history->page();
    ASSERT_GE(start, 3);

    // The date, then 0.3 s later the arrow 38 points to the left of where the date was clicked.
    const ui::Point onDate{onScreen(*date).x() + 10, onScreen(*date).midY()};
    const ui::Point onArrow{onDate.x - 38, onDate.y};
    ASSERT_TRUE(onScreen(*previous).contains(onArrow));
    pause();
    clickAt(onDate);
    runFor(0.3);
    clickAt(onArrow);
    runFor(1);
    EXPECT_EQ(history->page(), start - 1) << "the arrow's click was dropped";

    // Two clicks on the arrow made a second apart, handled at one moment.
    pause();
    host::Pointer pointer;
    const double made = core::now() - 1.2;
    for (double at : {made, made + 1}) {
        pointer.press(onArrow, at);
        pointer.release(onArrow, at + 0.05);
    }
    core::RunLoop::main().runPending();
    runFor(1);
    EXPECT_EQ(history->page(), start - 3);
}

TEST_F(QuickCorrectionHomeTest, settingsLanguageRowRightAfterTheVoiceFeedbackSwitch) {
    auto item = home->navigationItem()->rightBarButtonItem();
    auto buttons = driver->findAll([&](const ui::View& v) {
        auto* button = dynamic_cast<const ui::BarButton*>(&v);
        return button && button->item() == item;
    });
    ASSERT_FALSE(buttons.empty()) << driver->dump();
    clickAt(driver->centerOf(*buttons.front()));
    runFor(1.5);
    auto stack = std::dynamic_pointer_cast<ui::NavigationController>(delegate->window()->topViewController());
    ASSERT_TRUE(stack);
    auto settings = std::dynamic_pointer_cast<SettingsViewController>(stack->topViewController());
    ASSERT_TRUE(settings);
    auto voice = settings->enableVoiceFeedbackSwitch();
    auto language = driver->findByText("Language");
    ASSERT_TRUE(voice && language) << driver->dump();
    const bool wasOn = voice->isOn();
    const ui::Point onSwitch = driver->centerOf(*voice);
    const ui::Point onRow{onSwitch.x, onSwitch.y + 31};
    // The Language row lies there.
    auto row = language->superview();
    while (row && !dynamic_cast<const ui::TableViewCell*>(row.get()))
        row = row->superview();
    ASSERT_TRUE(row && onScreen(*row).contains(onRow)) << driver->dump();

    pause();
    clickAt(onSwitch);
    runFor(0.3);
    clickAt(onRow);
    runFor(1.5);
    EXPECT_NE(voice->isOn(), wasOn);
    EXPECT_NE(stack->topViewController(), settings) << "the Language row's click was dropped";
}

TEST_F(QuickCorrectionHomeTest, stopAndSavesSliderDraggedRightAfterAClickOnIt) {
    device::SitUpParameters still;
    still.count = 0;
    still.leadIn = 1.0;
    device::MotionSource::useTrace(std::make_shared<const device::Trace>(device::makeSitUpTrace(still)));
    clickAt(driver->centerOf(*home->startTrainingButton()));
    runFor(1);
    auto screen = home->workoutController();
    ASSERT_TRUE(screen) << driver->dump();
    ASSERT_TRUE(driver->waitUntil([&] { return screen->state() == 2 && !screen->isCountingDown(); }, 90));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(host::playOneSitUp());
    ASSERT_TRUE(driver->waitUntil([&] { return screen->workout()->totalRepetitions() == 3; }, 20));

    // A click on the slider's knob, then 0.3 s later the knob dragged to the end.
    const ui::Rect area = onScreen(*screen->unlockSliderView());
    const ui::Point knob{area.x() + 20, area.midY()};
    pause();
    clickAt(knob);
    runFor(0.3);
    host::Pointer pointer;
    pointer.press(knob);
    for (int step = 1; step <= 10; ++step) {
        runFor(0.02);
        pointer.move({knob.x + (area.width() - 30) * step / 10.0, knob.y});
    }
    pointer.release({area.maxX() - 10, knob.y});
    runFor(2);
    EXPECT_EQ(database().workoutsForUser(user()).size(), 1u) << "the drag was dropped\n" << driver->dump();
}

} // namespace
