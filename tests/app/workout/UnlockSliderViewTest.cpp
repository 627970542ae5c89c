/*
 * Checks three workout controls: a view that unlocks on a long swipe, a slider that unlocks when
 * its thumb is released near the end, and the look of a stop button. Touches go through the window
 * with time run between them, and an unlock shows up as a notification that the fixture counts.
 * The observer therefore has to be registered before the first touch, and time is run on after the
 * release to see the control come to rest or stay as it is.
 */
#include "app/workout/UnlockSliderView.h"
#include "WorkoutViewsTestSupport.h"
#include "app/workout/StopButton.h"
#include "app/workout/UnlockSlider.h"
#include "core/NotificationCenter.h"
#include "frameworks/widgets/Styling/UI.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/Text.h"
#include "ui/Window.h"

#include <vector>

namespace {

using workout_test::sameColor;
using workout_test::WorkoutViewsTest;

// Holds a landscape window of 480 by 320 and the unlock count. The count is only cleared by a new
// fixture, so a test that loops over cases resets it itself.
class UnlockSliderViewTest : public WorkoutViewsTest {
protected:
    void SetUp() override {
        WorkoutViewsTest::SetUp();
        window = ui::Window::create({0, 0, 480, 320});
        window->setHidden(false);
    }
    void TearDown() override {
        window->setHidden(true);
        window = nullptr;
        WorkoutViewsTest::TearDown();
    }
    // Builds views from a layout text and returns the first top-level object. A text that does not
    // parse fails the test and gives null; an object of another type gives null without a failure
    // here, so a caller that needs a message has to assert on the result.
    template <class T> std::shared_ptr<T> load(const std::string& text) {
        auto result = ui::Layout::parse(text, nullptr);
        EXPECT_TRUE(result) << result.error;
        return result ? std::dynamic_pointer_cast<T>(result.topLevelObjects.at(0)) : nullptr;
    }
    // The slider at the bottom of the landscape screen, as the workout screen places it.
    std::shared_ptr<UnlockSliderView> slider() {
        auto view = load<UnlockSliderView>("UnlockSliderView #slider frame=0,250,480,70\n");
        window->addSubview(view);
        window->layoutIfNeeded();
        // The preferred height is read after a first layout and sets both the height and the top
        // edge. On the landscape phone it is 44, which puts the view at y 320 - 44 = 276.
        view->setFrame({0, 320 - view->preferredSize().height, 480, view->preferredSize().height});
        window->layoutIfNeeded();
        return view;
    }
    // Counts the unlock notifications of one control.
    core::Observation observe(const void* control) {
        // The observer is tied to the control's address, so another slider's posts are not
        // counted. The caller has to hold the returned observation for as long as it wants to
        // count.
        return core::NotificationCenter::defaultCenter().addObserver(
            UnlockSliderDidUnlockNotification, control, [this](const core::Notification&) { ++unlocked; });
    }
    // A finger that goes down at x and moves through the offsets, one step per 1/30 s.
    void swipe(double x, const std::vector<double>& offsets, bool release = true) {
        // Window coordinates: 300 lies inside the slider, which spans y 276 to 320 in landscape on
        // the phone.
        const double y = 300;
        window->sendTouch(ui::TouchPhase::Began, {x, y});
        // Offsets are measured from the starting x, not from the previous step: from 20, the path
        // 50, 100, 150 visits 70, 120 and 170. The path must not be empty when the finger is
        // released, since the last offset gives the place of release.
        for (double dx : offsets) {
            runFor(1.0 / 30);
            window->sendTouch(ui::TouchPhase::Moved, {x + dx, y});
        }
        if (release) window->sendTouch(ui::TouchPhase::Ended, {x + offsets.back(), y});
    }

    std::shared_ptr<ui::Window> window;
    int unlocked = 0;
};

TEST_F(UnlockSliderViewTest, BuildsLabelArrowAndVeil) {
    auto view = slider();
    EXPECT_EQ(view->frame(), ui::Rect(0, 276, 480, 44));
    EXPECT_EQ(view->backgroundColor(), ui::Color::rgb255(37, 37, 41));
    EXPECT_EQ(view->label()->text(), "Stop & Save");
    EXPECT_EQ(view->label()->frame(), ui::Rect(0, 0, 480, 44));
    EXPECT_EQ(view->label()->font().name(), AlternativeUIFontName);
    EXPECT_DOUBLE_EQ(view->label()->font().pointSize(), 15);
    EXPECT_DOUBLE_EQ(view->label()->minimumScaleFactor(), 0.4);
    EXPECT_EQ(view->label()->textColor(), ui::Color::rgb255(180, 180, 180));
    // The 314-point track of landscape, centred; the arrow 16 points inside it.
    EXPECT_EQ(view->sliderRect(), ui::Rect(83, 0, 314, 44));
    EXPECT_EQ(view->arrowImageView()->frame(), ui::Rect(99, 0, 282, 44));
    ASSERT_TRUE(view->arrowImageView()->image());
    EXPECT_EQ(view->arrowImageView()->image()->name(), "slider");
    EXPECT_EQ(view->subviews().back(), view->slideView());
    // A long translation moves right of the 80-point arrows (99 + 80 + 6) into the track rather
    // than run into them, at its full size while it fits there.
    struct Case {
        const char* caption;
        bool shrinks;
    } cases[] = {{"Arrêter et enregistrer", false},
                 {"Arrêter la séance et enregistrer toutes les séries", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        view->label()->setText(c.caption);
        // Marks the layout as stale, so that layoutIfNeeded places the label anew for the caption
        // just set.
        view->setNeedsLayout();
        view->layoutIfNeeded();
        // 381 is the right edge of the arrow image, 99 + 282, which leaves the caption 196 points.
        EXPECT_EQ(view->label()->frame(), ui::Rect(185, 0, 381 - 185, 44));
        const double size = view->label()->actualFontSize();
        EXPECT_EQ(size < 15, c.shrinks) << size;
        // Measuring the caption at the size it is drawn at shows that the chosen size really fits,
        // whether or not it was shrunk.
        EXPECT_LE(ui::TextMetrics::measure(c.caption, view->label()->font().withSize(size)).width,
                  view->label()->frame().width());
    }
    EXPECT_DOUBLE_EQ(view->slideView()->alpha(), 0);
    snapshot(*view, "slider_rest");
}

TEST_F(UnlockSliderViewTest, HeightIsFixedInLandscapeOnly) {
    struct Case {
        bool tablet;
        int orientation;
        double height;
    };
    // The layout text asks for a height of 70 each time. Landscape replaces it with 44 on the
    // phone and 64 on the tablet, while portrait leaves it alone; the top edge stays at 250 in all
    // four cases.
    for (auto c :
         {Case{false, device::kOrientationLandscapeLeft, 44},
          Case{true, device::kOrientationLandscapeRight, 64}, Case{false, device::kOrientationPortrait, 70},
          Case{true, device::kOrientationPortrait, 70}}) {
        // The device has to be set before the view is loaded and laid out, because height, font
        // size and track all depend on it.
        useDevice(c.tablet ? device::DeviceProfile::tablet() : device::DeviceProfile::phone(), c.orientation);
        auto view = load<UnlockSliderView>("UnlockSliderView frame=0,250,480,70\n");
        view->layoutIfNeeded();
        EXPECT_EQ(view->frame(), ui::Rect(0, 250, 480, c.height)) << c.tablet << " " << c.orientation;
        EXPECT_EQ(view->slideView()->frame(), ui::Rect(0, 0, 480, c.height));
        EXPECT_DOUBLE_EQ(view->label()->font().pointSize(), c.tablet ? 19.5 : 15);
        // The track: 314 points in landscape (2 more to the right on a tablet), 320 in portrait.
        double x = ui::isLandscape(c.orientation) ? (480 - 314) / 2 + (c.tablet ? 2 : 0) : (480 - 320) / 2;
        // For a width of 480 the track starts at 83 on the landscape phone, 85 on the landscape
        // tablet and 80 in portrait.
        EXPECT_DOUBLE_EQ(view->sliderRect().x(), x);
    }
}

TEST_F(UnlockSliderViewTest, VeilFollowsTheSwipeAndOnlyALongSwipeUnlocks) {
    struct Case {
        const char* name;
        std::vector<double> path;
        double alphaBeforeRelease;
        int posts;
    };
    // The expected veil alpha is the offset divided by 500, held between 0 and 0.8: 150 gives 0.3,
    // 440 would give 0.88 but stops at 0.8, and a move to the left gives 0. Unlocking takes more
    // than 200 points at the moment of release, so 201 posts and 200 does not, and a path that
    // reached 300 but came back to 150 does not either.
    std::vector<Case> cases = {
        {"short", {50, 100, 150}, 0.3, 0},   {"just enough", {100, 201}, 0.402, 1},
        {"exactly 200", {100, 200}, 0.4, 0}, {"there and back", {100, 200, 300, 150}, 0.3, 0},
        {"far", {200, 400, 440}, 0.8, 1},    {"to the left", {-30, -60}, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        unlocked = 0;
        auto view = slider();
        auto observation = observe(view.get());
        // A swipe to the left starts at 400 and the others at 20, which keeps every point inside
        // the window; the farthest is 20 + 440 = 460.
        double startX = c.path.front() < 0 ? 400 : 20;
        swipe(startX, c.path, false);
        EXPECT_NEAR(view->slideView()->alpha(), c.alphaBeforeRelease, 1e-9);
        // Passing the limit is not enough: nothing is posted while the finger is still down.
        EXPECT_EQ(unlocked, 0);
        window->sendTouch(ui::TouchPhase::Ended, {startX + c.path.back(), 300});
        EXPECT_EQ(unlocked, c.posts);
        runFor(0.1);
        if (c.posts) {
            // The veil stays drawn: the screen goes on to stop the workout.
            EXPECT_NEAR(view->slideView()->presentationAlpha(), c.alphaBeforeRelease, 1e-9);
        } else {
            // Halfway through the fade the veil must be fainter than at release. The floor of 0.01
            // lets the case that starts at 0 pass this strict comparison.
            EXPECT_LT(view->slideView()->presentationAlpha(), std::max(c.alphaBeforeRelease, 0.01));
            runFor(0.1);
            EXPECT_NEAR(view->slideView()->presentationAlpha(), 0, 1e-9);
            EXPECT_DOUBLE_EQ(view->slideView()->alpha(), 0);
        }
        runFor(1);
        // A further second shows that no second or late notification follows.
        EXPECT_EQ(unlocked, c.posts);
        // Takes this case's slider out of the window, so the next one does not share it with
        // leftovers.
        view->removeFromSuperview();
    }
}

TEST_F(UnlockSliderViewTest, TapNeitherMovesNorUnlocks) {
    auto view = slider();
    auto observation = observe(view.get());
    // The middle of the slider: half of 480 across, and (276 + 320) / 2 = 298 down.
    window->sendTouch(ui::TouchPhase::Began, {240, 298});
    runFor(0.1);
    window->sendTouch(ui::TouchPhase::Ended, {240, 298});
    runFor(0.5);
    EXPECT_EQ(unlocked, 0);
    EXPECT_DOUBLE_EQ(view->slideView()->alpha(), 0);
    EXPECT_EQ(view->frame(), ui::Rect(0, 276, 480, 44));
}

TEST_F(UnlockSliderViewTest, PictureHalfWay) {
    auto view = slider();
    swipe(20, {60, 120, 180}, false);
    snapshot(*view, "slider_swiping");
    // Ends the touch where the swipe stopped, 20 + 180 = 200. The offset of 180 is short of the
    // limit, so this release does not unlock.
    window->sendTouch(ui::TouchPhase::Ended, {200, 300});
    useOrientation(device::kOrientationPortrait);
    auto portrait = load<UnlockSliderView>("UnlockSliderView frame=0,0,320,60\n");
    portrait->layoutIfNeeded();
    snapshot(*portrait, "slider_portrait");
}

// Reuses the window, the counter and the observer helper under a suite name of its own.
class UnlockSliderTest : public UnlockSliderViewTest {};

TEST_F(UnlockSliderTest, ReleaseNearTheEndUnlocksElseSpringsBack) {
    useOrientation(device::kOrientationPortrait);
    auto control = UnlockSlider::create({0, 0, 320, 40});
    auto observation = observe(control.get());
    ASSERT_TRUE(control->thumbImageForState(ui::ControlState::Normal));
    EXPECT_EQ(control->thumbImageForState(ui::ControlState::Normal)->name(), "slider_button");
    EXPECT_EQ(control->minimumTrackImageForState(ui::ControlState::Normal)->name(), "blank");
    EXPECT_EQ(control->maximumTrackImageForState(ui::ControlState::Normal)->name(), "blank");
    // In portrait the track is 314 points wide and centred: (320 - 314) / 2 = 3.
    EXPECT_EQ(control->trackRectForBounds(control->bounds()), ui::Rect(3, 0, 314, 40));

    // The value alone decides at release, so it is set directly and tracking is ended without a
    // touch. 0.89 falls short and glides back: after 0.2 s less than half of it is left, and after
    // 0.4 s plus one frame of 1/60 s it is 0.
    control->setValue(0.89f);
    control->endTrackingWithTouch(nullptr, nullptr);
    EXPECT_EQ(unlocked, 0);
    runFor(0.2);
    EXPECT_GT(control->value(), 0);
    EXPECT_LT(control->value(), 0.89f * 0.5f);
    runFor(0.2 + 1.0 / 60);
    EXPECT_EQ(control->value(), 0);

    // 0.9 itself already unlocks. The thumb then stays put for about half a second, still at 0.9
    // after 0.49 s, and is back at 0 by 0.51 s.
    control->setValue(0.9f);
    control->endTrackingWithTouch(nullptr, nullptr);
    EXPECT_EQ(unlocked, 1);
    runFor(0.49);
    EXPECT_FLOAT_EQ(control->value(), 0.9f);
    runFor(0.02);
    EXPECT_EQ(control->value(), 0);

    useOrientation(device::kOrientationLandscapeLeft);
    EXPECT_EQ(control->trackRectForBounds(control->bounds()), control->bounds());
}

TEST_F(UnlockSliderTest, DraggedThumbUnlocksAndPendingReturnDiesWithTheSlider) {
    auto control = UnlockSlider::create({0, 200, 480, 40});
    window->addSubview(control);
    auto observation = observe(control.get());
    std::weak_ptr<UnlockSlider> weak = control;
    // From the thumb at the left end to the right end of the track.
    window->sendTouch(ui::TouchPhase::Began, {32, 220});
    // Six moves of 80 points carry the thumb to the right edge at 480.
    for (double x = 80; x <= 480; x += 80) {
        runFor(1.0 / 30);
        window->sendTouch(ui::TouchPhase::Moved, {x, 220});
    }
    window->sendTouch(ui::TouchPhase::Ended, {480, 220});
    EXPECT_EQ(unlocked, 1);

    // The window's hold has to go first. The weak pointer then shows that the pending return does
    // not keep the slider alive, and the last second runs past the time when that return was due.
    control->removeFromSuperview();
    control.reset();
    EXPECT_TRUE(weak.expired());
    runFor(1);
}

TEST_F(UnlockSliderTest, StopButtonShowsIconAndUpperCaseCaption) {
    auto button = load<StopButton>("StopButton #stop frame=10,10,300,60\n");
    ASSERT_TRUE(button);
    // The layout text asks for a height of 60, but the button comes out 40 high.
    EXPECT_EQ(button->frame(), ui::Rect(10, 10, 300, 40));
    auto normal = button->backgroundImageForState(ui::ControlState::Normal);
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->name(), "slider_button");
    EXPECT_EQ(normal->capInsets(), ui::EdgeInsets(5, 5, 5, 5));
    EXPECT_EQ(button->backgroundImageForState(ui::ControlState::Highlighted)->name(),
              "slider_button_pressed");
    EXPECT_EQ(button->label()->text(), "STOP & SAVE");
    EXPECT_EQ(button->label()->font().name(), DefaultUIFontName);
    EXPECT_DOUBLE_EQ(button->label()->font().pointSize(), 26);
    EXPECT_EQ(button->label()->textColor(), ui::Color::rgb255(37, 37, 41));

    ui::Rect icon = button->iconView()->frame();
    ui::Rect label = button->label()->frame();
    EXPECT_EQ(icon.size, ui::Size(28, 28));
    // The icon is centred in the height: (40 - 28) / 2 = 6.
    EXPECT_DOUBLE_EQ(icon.y(), 6);
    EXPECT_DOUBLE_EQ(label.x(), icon.maxX() + 8);
    // Icon and caption as one group in the middle.
    EXPECT_NEAR((icon.minX() + label.maxX()) / 2, 150, 0.5);
    snapshot(*button, "stop_button");
}

} // namespace
