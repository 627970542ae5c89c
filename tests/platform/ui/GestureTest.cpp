/*
 * Drives a window with scripted touches and checks what comes out: the calls a plain view
 * receives, the callbacks of tap, pan and swipe recognisers, and the events controls send. The
 * fixture puts a touch-logging view in the top half of a 320 by 480 window. Tests hang recognisers
 * on it or on the window, or place controls below it, from y = 300 down, where touches miss the
 * log view. Touches enter through the window, which passes them to the view under the point. The
 * clock moves on a little after each touch, so a test that needs a longer pause runs it itself.
 */
#include "UiTestSupport.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/SegmentedControl.h"
#include "ui/Slider.h"
#include "ui/Switch.h"
#include "ui/Window.h"

using namespace ui;

namespace {

// Records the touches it receives.
class TouchLog : public View {
public:
    std::vector<std::string> log;
    void touchesBegan(const TouchList&, const Event&) override { log.push_back("began"); }
    void touchesMoved(const TouchList&, const Event&) override { log.push_back("moved"); }
    void touchesEnded(const TouchList&, const Event&) override { log.push_back("ended"); }
    void touchesCancelled(const TouchList&, const Event&) override { log.push_back("cancelled"); }
};

class GestureTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        window = Window::create({0, 0, 320, 480});
        window->makeKeyAndVisible();
        target = makeView<TouchLog>({0, 0, 320, 240});
        window->addSubview(target);
    }
    // Sends one touch and then runs the clock for `advance`, so that successive touches are spaced
    // in time.
    void touch(TouchPhase phase, Point p, double advance = 0.01) {
        window->sendTouch(phase, p);
        runFor(advance);
    }
    // Plays a whole gesture: began at the first point, moved for each later one, ended where the
    // last one was, so the end adds no movement. A single point makes a tap with no move in it.
    // The list must hold at least one point, as the first is read straight away.
    void dragPath(std::initializer_list<Point> points) {
        auto it = points.begin();
        touch(TouchPhase::Began, *it);
        Point last = *it;
        for (++it; it != points.end(); ++it) {
            touch(TouchPhase::Moved, *it);
            last = *it;
        }
        touch(TouchPhase::Ended, last);
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<TouchLog> target;
};

TEST_F(GestureTest, TouchesReachTheHitView) {
    dragPath({{10, 10}, {20, 10}});
    EXPECT_EQ(target->log, (std::vector<std::string>{"began", "moved", "ended"}));
    target->log.clear();
    touch(TouchPhase::Began, {10, 10});
    touch(TouchPhase::Cancelled, {10, 10});
    EXPECT_EQ(target->log, (std::vector<std::string>{"began", "cancelled"}));
}

TEST_F(GestureTest, TapRecognisesAndCancelsTheViewsTouches) {
    auto tap = std::make_shared<TapGestureRecognizer>();
    int taps = 0;
    tap->addAction([&](GestureRecognizer& g) {
        EXPECT_EQ(g.state(), GestureRecognized);
        ++taps;
    });
    target->addGestureRecognizer(tap);
    dragPath({{50, 50}});
    EXPECT_EQ(taps, 1);
    // Once the tap is recognised, the view's touch is cancelled where it would otherwise have
    // ended, so the view does not act on the same touch as well.
    EXPECT_EQ(target->log, (std::vector<std::string>{"began", "cancelled"}));
    EXPECT_EQ(tap->state(), GestureState::Possible); // reset after the sequence
    // Moving too far is no tap.
    dragPath({{50, 50}, {70, 50}});
    EXPECT_EQ(taps, 1);
    // Disabled: not consulted.
    tap->setEnabled(false);
    dragPath({{50, 50}});
    EXPECT_EQ(taps, 1);
    // A double tap needs the second touch soon after the first.
    tap->setEnabled(true);
    tap->setNumberOfTapsRequired(2);
    // The pause keeps earlier taps from counting as the first half of the double tap; the next tap
    // alone must leave the count at 1.
    runFor(1);
    dragPath({{50, 50}});
    EXPECT_EQ(taps, 1);
    dragPath({{52, 50}});
    EXPECT_EQ(taps, 2);
}

TEST_F(GestureTest, PanReportsTranslationAndStates) {
    auto pan = std::make_shared<PanGestureRecognizer>();
    std::vector<std::pair<GestureState, double>> seen;
    pan->addAction([&](GestureRecognizer& g) {
        auto& p = static_cast<PanGestureRecognizer&>(g);
        seen.emplace_back(g.state(), p.translationInView(target.get()).x);
    });
    target->addGestureRecognizer(pan);
    dragPath({{10, 100}, {15, 100}, {40, 100}, {160, 100}, {160, 100}});
    // At least three, not exactly: the path stops at x = 160 twice, and the test leaves open
    // whether a move of no distance is reported as another change. The first move, 5 points, is
    // too short to start the pan and brings no callback.
    ASSERT_GE(seen.size(), 3u);
    EXPECT_EQ(seen.front().first, GestureState::Began);
    EXPECT_DOUBLE_EQ(seen.front().second, 30); // from the touch-down point
    EXPECT_EQ(seen[1].first, GestureState::Changed);
    EXPECT_DOUBLE_EQ(seen[1].second, 150);
    EXPECT_EQ(seen.back().first, GestureState::Ended);
    EXPECT_DOUBLE_EQ(seen.back().second, 150);

    // Resetting the translation while panning.
    seen.clear();
    // Both actions append to `seen`, so with the first still in place each callback would be
    // recorded twice.
    pan->removeAllTargets();
    pan->addAction([&](GestureRecognizer& g) {
        auto& p = static_cast<PanGestureRecognizer&>(g);
        seen.emplace_back(g.state(), p.translationInView(target.get()).x);
        p.setTranslation({0, 0}, target.get());
    });
    // With the translation set back to zero in each callback, every value is the step since the
    // one before: 30 - 10 = 20, 50 - 30 = 20, 55 - 50 = 5. The touch ends at 55 again, which
    // leaves 0.
    dragPath({{10, 100}, {30, 100}, {50, 100}, {55, 100}});
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_DOUBLE_EQ(seen[0].second, 20);
    EXPECT_DOUBLE_EQ(seen[1].second, 20);
    EXPECT_DOUBLE_EQ(seen[2].second, 5);
    EXPECT_EQ(seen[3].first, GestureState::Ended);
    EXPECT_DOUBLE_EQ(seen[3].second, 0);
    // A short drag is no pan.
    seen.clear();
    dragPath({{10, 100}, {15, 100}});
    EXPECT_TRUE(seen.empty());
}

// A recogniser left as created takes swipes to the right, so only the other one has its direction
// set. Both sit on the same view and see the same touches, and a swipe must count for one of them
// alone.
TEST_F(GestureTest, SwipesByDirection) {
    auto right = std::make_shared<SwipeGestureRecognizer>();
    auto left = std::make_shared<SwipeGestureRecognizer>();
    left->setDirection(SwipeDirection::Left);
    int rights = 0, lefts = 0;
    right->addAction([&](GestureRecognizer&) { ++rights; });
    left->addAction([&](GestureRecognizer&) { ++lefts; });
    target->addGestureRecognizer(right);
    target->addGestureRecognizer(left);
    dragPath({{20, 100}, {60, 100}, {120, 105}});
    EXPECT_EQ(rights, 1);
    EXPECT_EQ(lefts, 0);
    dragPath({{200, 100}, {100, 100}});
    EXPECT_EQ(lefts, 1);
    dragPath({{100, 50}, {110, 150}}); // mostly vertical: neither
    EXPECT_EQ(rights + lefts, 2);
}

// Lists the events a control sends, in the order they come. An action is told the control but not
// the event, so each event gets an action of its own that holds its number by value. The actions
// keep a pointer to the log, which must stay in place for as long as the control can send.
struct EventLog {
    std::vector<unsigned> events;
    void attach(Control& c) {
        for (unsigned e :
             {ControlEvent::TouchDown, ControlEvent::TouchUpInside, ControlEvent::TouchUpOutside,
              ControlEvent::TouchDragExit, ControlEvent::TouchDragEnter, ControlEvent::ValueChanged})
            c.addAction([this, e](Control&) { events.push_back(e); }, e);
    }
};

TEST_F(GestureTest, ButtonEventsAndHighlighting) {
    auto button = Button::create(ButtonType::Custom, {100, 300, 100, 44});
    window->addSubview(button);
    EventLog log;
    log.attach(*button);
    touch(TouchPhase::Began, {150, 320});
    EXPECT_TRUE(button->isHighlighted());
    touch(TouchPhase::Ended, {150, 320});
    EXPECT_FALSE(button->isHighlighted());
    EXPECT_EQ(log.events, (std::vector<unsigned>{ControlEvent::TouchDown, ControlEvent::TouchUpInside}));

    log.events.clear();
    // The button's lower edge is at 300 + 44 = 344, so y = 440 is 96 points past it, while y = 400
    // in the next drag is only 56. The exit is sent once, on crossing; moving on to 460 adds
    // nothing.
    dragPath({{150, 320}, {150, 440}, {150, 460}}); // beyond the 70-point slop
    EXPECT_EQ(log.events, (std::vector<unsigned>{ControlEvent::TouchDown, ControlEvent::TouchDragExit,
                                                 ControlEvent::TouchUpOutside}));

    log.events.clear();
    dragPath({{150, 320}, {150, 400}}); // within the slop: still inside
    EXPECT_EQ(log.events.back(), ControlEvent::TouchUpInside);

    log.events.clear();
    button->setEnabled(false);
    dragPath({{150, 320}});
    EXPECT_TRUE(log.events.empty());
}

// The window is an ancestor of both the button and the log view, so its recogniser can take
// touches in either. On the button the control's own press wins and the tap stays silent; on the
// plain view the same recogniser fires.
TEST_F(GestureTest, AncestorTapDoesNotStealAButtonsTap) {
    auto tap = std::make_shared<TapGestureRecognizer>();
    int taps = 0;
    tap->addAction([&](GestureRecognizer&) { ++taps; });
    window->addGestureRecognizer(tap);
    auto button = Button::create(ButtonType::Custom, {100, 300, 100, 44});
    window->addSubview(button);
    int presses = 0;
    button->addAction([&](Control&) { ++presses; }, ControlEvent::TouchUpInside);
    dragPath({{150, 320}});
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(taps, 0);
    dragPath({{50, 50}});
    EXPECT_EQ(taps, 1);
}

class SliderThatLogsEnds : public Slider {
public:
    std::vector<float> ends;
    void endTrackingWithTouch(const Touch* t, const Event* e) override {
        // The base call comes first, so that the value recorded is the one the slider has settled
        // on.
        Slider::endTrackingWithTouch(t, e);
        ends.push_back(value());
    }
};

TEST_F(GestureTest, SliderSwitchAndSegmentsFollowTouches) {
    auto slider = makeView<SliderThatLogsEnds>({10, 300, 228, 31});
    window->addSubview(slider);
    EventLog log;
    log.attach(*slider);
    // Track 228 wide, thumb 28: the thumb centre travels 200 points from x = 24.
    dragPath({{24, 315}, {74, 315}, {124, 315}});
    EXPECT_NEAR(slider->value(), 0.5, 1e-6);
    ASSERT_EQ(slider->ends.size(), 1u);
    EXPECT_NEAR(slider->ends[0], 0.5, 1e-6);
    EXPECT_GE(std::count(log.events.begin(), log.events.end(), ControlEvent::ValueChanged), 1);
    // Grabbing the track away from the thumb moves nothing.
    dragPath({{220, 315}, {230, 315}});
    // The first drag left the thumb's centre at x = 124, so a touch at 220 is 96 points away from
    // a thumb 28 wide.
    EXPECT_NEAR(slider->value(), 0.5, 1e-6);

    auto sw = Switch::create({10, 350, 0, 0});
    window->addSubview(sw);
    EXPECT_EQ(sw->frame().size, Switch::kSize);
    EventLog swLog;
    swLog.attach(*sw);
    dragPath({{30, 365}});
    EXPECT_TRUE(sw->isOn());
    EXPECT_EQ(std::count(swLog.events.begin(), swLog.events.end(), ControlEvent::ValueChanged), 1);

    auto seg = SegmentedControl::create({"Day", "Week", "Month"}, {10, 400, 300, 29});
    window->addSubview(seg);
    seg->setSelectedSegmentIndex(0);
    int changes = 0;
    // Added after index 0 is set, so the count covers touches alone. x = 250 is 240 points into
    // the 300-point control, in its last third, hence index 2.
    seg->addAction([&](Control&) { ++changes; }, ControlEvent::ValueChanged);
    dragPath({{250, 410}});
    EXPECT_EQ(seg->selectedSegmentIndex(), 2);
    dragPath({{250, 410}}); // the selected one again: no change
    EXPECT_EQ(changes, 1);
}

} // namespace
