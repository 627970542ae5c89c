// A burst of clicks through the window's pointer is one press, on every control: a switch, a
// segment, a toggling button, a button whose click slides another under the pointer. Escape in
// the window leaves the screen in front as its own way out does (its X or OK, its bar's Cancel or
// Done, its Back) and never what lies beneath; an alert keeps it.
#include "host/WindowInput.h"

#include "core/Clock.h"
#include "core/RunLoop.h"
#include "device/Device.h"
#include "ui/AlertView.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/DatePicker.h"
#include "ui/FrameOnScreen.h"
#include "ui/GestureRecognizer.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/Screen.h"
#include "ui/ScrollView.h"
#include "ui/SegmentedControl.h"
#include "ui/Slider.h"
#include "ui/Switch.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// A screen whose way out is a button of its own (an X, an OK): Escape presses it while it can be
// pressed, as the application's screens of that kind do.
class ScreenWithOwnWayOut : public ui::ViewController {
public:
    std::shared_ptr<ui::Button> wayOut;
    bool accessibilityPerformEscape() override {
        if (!wayOut || !wayOut->window() || wayOut->isHidden() || !wayOut->isEnabled()) return false;
        wayOut->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
        return true;
    }
};

class WindowBurstsTest : public ::testing::Test {
protected:
    void SetUp() override {
        _previous = core::sharedClock();
        core::setClock(std::make_shared<core::ManualClock>());
        // The controls lie where a portrait screen has them, whatever way the tests before this
        // one turned the device.
        device::Device::current().setInterfaceOrientation(device::kOrientationPortrait);
        window = ui::Window::create(ui::Screen::bounds());
        root = std::make_shared<ScreenWithOwnWayOut>();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        loop().runPending();
    }
    void TearDown() override {
        window->setHidden(true);
        window.reset();
        root.reset();
        loop().runFor(2);
        ui::FrameOnScreen::clear();
        core::setClock(_previous);
    }
    static core::RunLoop& loop() { return core::RunLoop::main(); }

    static void clickAt(ui::Point at) {
        host::Pointer pointer;
        pointer.press(at);
        pointer.release(at);
        loop().runPending();
    }
    // Clicks at the point, `gap` seconds of the clock apart.
    static void clicks(ui::Point at, int count, double gap) {
        for (int i = 0; i < count; ++i) {
            if (i > 0) loop().runFor(gap);
            clickAt(at);
        }
    }
    static ui::Point centerOf(const ui::View& view) {
        return view.convertPointToView({view.bounds().midX(), view.bounds().midY()}, nullptr);
    }
    // The next click begins a burst of its own.
    static void pause() { loop().runFor(ui::Window::kBurstInterval + 0.05); }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ScreenWithOwnWayOut> root;

private:
    std::shared_ptr<core::Clock> _previous;
};

// Each control in turn, double-clicked at 30 and at 400 ms, and clicked four times 0.3 s apart:
// it changes once. A click after a pause changes it again.
TEST_F(WindowBurstsTest, aBurstOnAControlChangesItOnce) {
    auto& screen = *root->view();
    auto toggle = ui::Switch::create({100, 100, 51, 31});
    screen.addSubview(toggle);
    auto segments = ui::SegmentedControl::create({"Week", "Month", "Year"}, {20, 160, 280, 30});
    segments->setSelectedSegmentIndex(1);
    int segmentChanges = 0;
    segments->addAction([&](ui::Control&) { ++segmentChanges; }, ui::ControlEvent::ValueChanged);
    screen.addSubview(segments);
    // An icon that switches between two states (a globe, a tick on a row).
    auto icon = ui::Button::create(ui::ButtonType::Custom);
    icon->setFrame({20, 220, 44, 44});
    icon->addAction([](ui::Control& c) { c.setSelected(!c.isSelected()); }, ui::ControlEvent::TouchUpInside);
    screen.addSubview(icon);
    // A button whose click slides a bar up with a button of its own under the pointer.
    auto share = ui::Button::create(ui::ButtonType::Custom);
    share->setFrame({120, 400, 80, 44});
    auto bar = ui::View::create({0, ui::Screen::bounds().height(), ui::Screen::bounds().width(), 60});
    auto facebook = ui::Button::create(ui::ButtonType::Custom);
    facebook->setFrame({120, 8, 80, 44});
    int composed = 0;
    facebook->addAction([&](ui::Control&) { ++composed; }, ui::ControlEvent::TouchUpInside);
    bar->addSubview(facebook);
    screen.addSubview(bar);
    share->addAction(
        [&](ui::Control&) {
            ui::View::animate(0.2, [&] { bar->setFrame({0, 392, ui::Screen::bounds().width(), 60}); });
        },
        ui::ControlEvent::TouchUpInside);
    screen.addSubview(share);

    const struct {
        const char* name;
        std::function<ui::Point()> spot;
        std::function<int()> changes;
        std::function<void()> reset;
    } controls[] = {
        {"switch", [&] { return centerOf(*toggle); }, [&] { return toggle->isOn() ? 1 : 0; },
         [&] { toggle->setOn(false); }},
        {"segment",
         [&] {
             return ui::Point{segments->frame().x() + 230, segments->frame().midY()};
         },
         [&] { return segmentChanges; },
         [&] {
             segments->setSelectedSegmentIndex(1);
             segmentChanges = 0;
         }},
        {"toggling icon", [&] { return centerOf(*icon); }, [&] { return icon->isSelected() ? 1 : 0; },
         [&] { icon->setSelected(false); }},
        {"button that slides another under the pointer", [&] { return centerOf(*share); },
         [&] { return (bar->frame().y() < ui::Screen::bounds().height() ? 1 : 0) + composed * 10; },
         [&] {
             bar->setFrame({0, ui::Screen::bounds().height(), ui::Screen::bounds().width(), 60});
             composed = 0;
         }},
    };
    const struct {
        const char* name;
        int count;
        double gap;
    } bursts[] = {{"double click at 30 ms", 2, 0.03},
                  {"double click at 400 ms", 2, 0.4},
                  {"triple click", 3, 0.05},
                  {"four clicks 0.3 s apart", 4, 0.3}};
    for (const auto& control : controls)
        for (const auto& burst : bursts) {
            SCOPED_TRACE(std::string(control.name) + ", " + burst.name);
            control.reset();
            pause();
            clicks(control.spot(), burst.count, burst.gap);
            loop().runFor(0.5);
            EXPECT_EQ(control.changes(), 1);
        }

    // Clicks with a pause between them are each taken: the switch goes on and off again.
    toggle->setOn(false);
    pause();
    clickAt(centerOf(*toggle));
    pause();
    clickAt(centerOf(*toggle));
    EXPECT_FALSE(toggle->isOn());
}

// A quick correction: a click on another control, one that stood where it stands when the burst
// began, is a press of its own (the other segment, the row below a switch, the arrow beside a
// label), and a burst of its own: clicked again at once, it changes once. A control that the
// first click brought there is not pressed by the clicks after it.
TEST_F(WindowBurstsTest, aClickOnAnotherControlThatStoodThereAllAlongIsAPressOfItsOwn) {
    auto& screen = *root->view();
    std::map<std::string, int> pressed;
    const auto button = [&](const std::string& name, ui::Rect frame) {
        auto b = ui::Button::create(ui::ButtonType::Custom);
        b->setFrame(frame);
        b->addAction([&pressed, name](ui::Control&) { ++pressed[name]; }, ui::ControlEvent::TouchUpInside);
        screen.addSubview(b);
        return b;
    };
    // Two segments 20 points apart, each a button to the person.
    auto gender = ui::SegmentedControl::create({"Female", "Male"}, {100, 60, 40, 30});
    gender->addAction(
        [&](ui::Control&) { ++pressed[gender->selectedSegmentIndex() == 0 ? "Female" : "Male"]; },
        ui::ControlEvent::ValueChanged);
    screen.addSubview(gender);
    // A switch, and the row whose middle lies 31 points below the switch's.
    auto voice = ui::Switch::create({100, 140, 51, 31});
    voice->addAction([&](ui::Control&) { ++pressed["switch"]; }, ui::ControlEvent::ValueChanged);
    screen.addSubview(voice);
    button("row", {0, 180, 320, 44});
    // A date and the arrow 38 points to its left.
    button("date", {140, 260, 100, 30});
    button("arrow", {82, 260, 40, 30});
    // A button whose click shows another one beside it.
    auto more = button("more", {20, 340, 60, 30});
    auto shown = button("shown", {100, 340, 60, 30});
    shown->setHidden(true);
    more->addAction([&](ui::Control&) { shown->setHidden(false); }, ui::ControlEvent::TouchUpInside);

    const struct {
        const char* first;
        ui::Point at;
        const char* then;
        ui::Point thenAt;
        int thenPressed;
    } cases[] = {
        {"Male", {130, 75}, "Female", {110, 75}, 1},
        {"switch", centerOf(*voice), "row", {centerOf(*voice).x, centerOf(*voice).y + 31}, 1},
        {"date", {145, 275}, "arrow", {107, 275}, 1},
        {"more", {75, 355}, "shown", {110, 355}, 0},
    };
    gender->setSelectedSegmentIndex(0);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.first) + ", then " + c.then);
        pressed.clear();
        pause();
        clickAt(c.at);
        loop().runFor(0.3);
        // The correction, and a second click on it right after.
        clickAt(c.thenAt);
        loop().runFor(0.3);
        clickAt(c.thenAt);
        loop().runFor(0.5);
        EXPECT_EQ(pressed[c.first], 1);
        EXPECT_EQ(pressed[c.then], c.thenPressed);
    }
    EXPECT_EQ(gender->selectedSegmentIndex(), 0) << "Female was not chosen again";
    EXPECT_TRUE(voice->isOn());
}

// A wheel notch between two clicks moves a row under the pointer: the person put it there, and
// its click is a press of its own.
TEST_F(WindowBurstsTest, aRowTheWheelBroughtUnderThePointerTakesTheNextClick) {
    auto list = ui::ScrollView::create({0, 100, 320, 120});
    list->setContentSize({320, 400});
    std::vector<int> pressed(10, 0);
    for (int row = 0; row < 10; ++row) {
        auto b = ui::Button::create(ui::ButtonType::Custom);
        b->setFrame({0, row * host::kWheelNotch, 320, host::kWheelNotch});
        b->addAction([&pressed, row](ui::Control&) { ++pressed[static_cast<size_t>(row)]; },
                     ui::ControlEvent::TouchUpInside);
        list->addSubview(b);
    }
    root->view()->addSubview(list);
    const ui::Point spot{160, 120};
    clickAt(spot);
    loop().runFor(0.1);
    ASSERT_TRUE(host::scrollWheel(spot, {0, host::kWheelNotch}));
    loop().runFor(0.2);
    clickAt(spot);
    EXPECT_EQ(pressed[0], 1);
    EXPECT_EQ(pressed[1], 1);
}

// A press right after a click on the same control that moves as a drag is a drag, from where the
// button went down: a slider follows it, a time picker's wheel turns.
TEST_F(WindowBurstsTest, aDragRightAfterAClickOnTheSameSpotDrags) {
    // Track 228 wide, thumb 28: the thumb's middle goes 200 points from x = 24.
    auto slider = ui::makeView<ui::Slider>({10, 60, 228, 31});
    root->view()->addSubview(slider);
    auto time = ui::DatePicker::create({0, 200, 320, 216});
    time->setDatePickerMode(ui::DatePickerMode::Time);
    const core::Date set = time->date();
    root->view()->addSubview(time);
    const struct {
        const char* name;
        ui::Point from, to;
        std::function<bool()> moved;
    } cases[] = {
        {"slider", {24, 75}, {124, 75}, [&] { return std::abs(slider->value() - 0.5) < 1e-6; }},
        {"wheel", {160, 308}, {160, 228}, [&] { return time->date() != set; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pause();
        clickAt(c.from);
        loop().runFor(0.3);
        host::Pointer pointer;
        pointer.press(c.from);
        for (int step = 1; step <= 4; ++step) {
            loop().runFor(0.02);
            pointer.move(c.from + (c.to - c.from) * (step / 4.0));
        }
        pointer.release(c.to);
        loop().runFor(1);
        EXPECT_TRUE(c.moved());
    }
}

// Clicks are timed when the person made them: two handled together (a main thread held up) that
// were made a second apart are two presses; made 0.2 s apart, one.
TEST_F(WindowBurstsTest, clicksAreTimedWhenMadeNotWhenHandled) {
    auto icon = ui::Button::create(ui::ButtonType::Custom);
    icon->setFrame({20, 220, 44, 44});
    int pressed = 0;
    icon->addAction([&](ui::Control&) { ++pressed; }, ui::ControlEvent::TouchUpInside);
    root->view()->addSubview(icon);
    for (const auto& [apart, presses] : {std::pair{1.0, 2}, std::pair{0.2, 1}}) {
        SCOPED_TRACE(testing::Message() << "made " << apart << " s apart");
        pressed = 0;
        // Far from the clicks before, however they were timed.
        loop().runFor(2);
        const double made = core::now() - apart - 0.1;
        host::Pointer pointer;
        for (double at : {made, made + apart}) {
            pointer.press(centerOf(*icon), at);
            pointer.release(centerOf(*icon), at + 0.05);
        }
        loop().runPending();
        EXPECT_EQ(pressed, presses);
    }
}

// A view that asks for a double tap still gets it: the one kind of view a burst's later clicks
// reach, and only where the first one went.
TEST_F(WindowBurstsTest, aDoubleTapRecogniserStillSeesBothTaps) {
    auto target = ui::View::create({40, 100, 200, 200});
    root->view()->addSubview(target);
    auto doubleTap = std::make_shared<ui::TapGestureRecognizer>();
    doubleTap->setNumberOfTapsRequired(2);
    int recognised = 0;
    doubleTap->addAction([&](ui::GestureRecognizer&) { ++recognised; });
    target->addGestureRecognizer(doubleTap);
    clicks(centerOf(*target), 2, 0.1);
    EXPECT_EQ(recognised, 1);
}

// Escape on each kind of screen in front: it goes as that screen's own way out takes it, and the
// screen beneath stays.
TEST_F(WindowBurstsTest, escapeLeavesTheScreenInFrontAsItsWayOutDoes) {
    int pressedBeneath = 0;
    auto beneathX = ui::Button::create(ui::ButtonType::Custom);
    beneathX->setFrame({270, 20, 44, 44});
    beneathX->addAction([&](ui::Control&) { ++pressedBeneath; }, ui::ControlEvent::TouchUpInside);
    root->view()->addSubview(beneathX);
    root->wayOut = beneathX;

    // A screen laid over the root as a view of its own, closed by its OK.
    {
        SCOPED_TRACE("a screen laid over the others, with an OK");
        auto overlay = std::make_shared<ScreenWithOwnWayOut>();
        auto ok = ui::Button::create(ui::ButtonType::Custom);
        ok->setFrame({100, 300, 120, 44});
        ok->addAction([&](ui::Control&) { overlay->view()->removeFromSuperview(); },
                      ui::ControlEvent::TouchUpInside);
        overlay->view()->setFrame(root->view()->bounds());
        overlay->view()->addSubview(ok);
        overlay->wayOut = ok;
        root->view()->addSubview(overlay->view());
        // A disabled OK is no way out.
        ok->setEnabled(false);
        EXPECT_FALSE(host::pressEscape());
        ok->setEnabled(true);
        EXPECT_TRUE(host::pressEscape());
        EXPECT_FALSE(overlay->view()->superview());
        EXPECT_EQ(pressedBeneath, 0);
    }
    // A page in a window of its own above the alerts, closed by its X.
    {
        SCOPED_TRACE("a page in a window above, with an X");
        auto page = std::make_shared<ScreenWithOwnWayOut>();
        auto x = ui::Button::create(ui::ButtonType::Custom);
        x->setFrame({270, 0, 50, 50});
        auto above = ui::Window::create(ui::Screen::bounds());
        above->setWindowLevel(ui::WindowLevel::Alert + 1);
        x->addAction([&](ui::Control&) { above->setHidden(true); }, ui::ControlEvent::TouchUpInside);
        page->view()->addSubview(x);
        page->wayOut = x;
        above->setRootViewController(page);
        above->makeKeyAndVisible();
        EXPECT_TRUE(host::pressEscape());
        EXPECT_TRUE(above->isHidden());
        EXPECT_EQ(pressedBeneath, 0);
    }
    // A presented stack: Back pops its pushed page, then Done (or Cancel) closes it.
    for (const auto closing : {ui::BarButtonSystemItem::Done, ui::BarButtonSystemItem::Cancel}) {
        SCOPED_TRACE(closing == ui::BarButtonSystemItem::Done ? "Back, then Done" : "Back, then Cancel");
        auto first = ui::ViewController::create();
        first->setTitle("First");
        auto button = ui::BarButtonItem::createWithSystemItem(closing);
        button->setAction([&](ui::BarButtonItem&) { root->dismissViewControllerAnimated(false); });
        first->navigationItem()->setRightBarButtonItem(button);
        auto stack = ui::NavigationController::create(first);
        root->presentViewController(stack, false);
        stack->pushViewController(ui::ViewController::create(), false);
        loop().runFor(1);
        ASSERT_EQ(stack->viewControllers().size(), 2u);
        EXPECT_TRUE(host::pressEscape());
        loop().runFor(1);
        EXPECT_EQ(stack->viewControllers().size(), 1u);
        EXPECT_EQ(root->presentedViewController(), stack);
        EXPECT_TRUE(host::pressEscape());
        loop().runFor(1);
        EXPECT_FALSE(root->presentedViewController());
        EXPECT_EQ(pressedBeneath, 0);
    }
    // An alert must be answered: Escape leaves it, and what is beneath it, as they are.
    {
        SCOPED_TRACE("an alert");
        auto alert = ui::AlertView::create("Log out?", "", {}, "Cancel", {"Log out"});
        alert->show();
        loop().runFor(1);
        EXPECT_FALSE(host::pressEscape());
        EXPECT_TRUE(alert->isVisible());
        alert->dismissWithClickedButtonIndex(0, false);
        loop().runFor(1);
    }
    // A panel laid straight on the window over the screens (a download's progress) keeps it from
    // the screen beneath.
    {
        SCOPED_TRACE("a panel laid on the window");
        auto panel = ui::View::create(window->bounds());
        window->addSubview(panel);
        EXPECT_FALSE(host::pressEscape());
        panel->removeFromSuperview();
        EXPECT_EQ(pressedBeneath, 0);
    }
    // With nothing over it, the screen's own X takes Escape.
    EXPECT_TRUE(host::pressEscape());
    EXPECT_EQ(pressedBeneath, 1);
}

} // namespace
