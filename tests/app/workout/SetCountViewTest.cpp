/*
 * Checks the strip of set cells and the band that holds it: the numbers, colours and font sizes of
 * cells, where the strip and caption stand, and when the strip redraws. Most tests put a workout
 * into a band, move it on by aiming, counting or letting time pass, and then read frames, the
 * strip's text dump or pixels of a rendered image. The strip follows its workout through a change
 * notification sent in that workout's name, which some tests post themselves. On the phone a cell
 * is 28 points wide and an arrow 13, and nearly all expected widths are sums of these.
 */
#include "app/workout/SetCountView.h"
#include "WorkoutViewsTestSupport.h"
#include "app/workout/WorkoutSetsCountView.h"
#include "core/NotificationCenter.h"
#include "ui/Label.h"
#include "ui/ViewDump.h"

#include <functional>

namespace {

using workout_test::sameColor;
using workout_test::WorkoutViewsTest;

class SetCountViewTest : public WorkoutViewsTest {
protected:
    // The band as the workout screen makes it: preferred size, workout, caption, layout.
    std::shared_ptr<WorkoutSetsCountView> band(const std::shared_ptr<RizareWorkout>& workout,
                                               double width = 480) {
        auto view = WorkoutSetsCountView::create({0, 0, width, 60});
        // The height of 60 is provisional. The preferred size keeps the width and supplies the
        // height for the current device and orientation, so useDevice() has to come before this.
        view->setFrame({0, 0, width, view->preferredSize().height});
        view->setLeftCaption("Workout");
        view->setWorkout(workout);
        view->layout();
        return view;
    }
    // Cuts the strip's cells out of the view dump, between sets=" (6 characters, hence the offset)
    // and the next quote; without that attribute the result is empty. Brackets mark the running
    // set, ">" an arrow and ">>" a running pause.
    static std::string cells(const SetCountView& strip) {
        std::string dump = ui::ViewDump::dump(strip);
        auto start = dump.find("sets=\"");
        return start == std::string::npos ? ""
                                          : dump.substr(start + 6, dump.find('"', start + 6) - start - 6);
    }
    // The workout goes along as the sender, which is how a strip tells its own workout's changes
    // from another's.
    static void postChange(const std::shared_ptr<RizareWorkout>& workout) {
        core::NotificationCenter::defaultCenter().post(RizareWorkoutDidChangeNotification, workout.get());
    }
    // Whether any pixel of the rectangle (image points) has the accent colour of a running pause.
    static bool hasAccent(const ui::Image& image, const ui::Rect& r) {
        for (int y = static_cast<int>(r.minY()); y < static_cast<int>(r.maxY()); ++y)
            for (int x = static_cast<int>(r.minX()); x < static_cast<int>(r.maxX()); ++x) {
                ui::Color c = image.pixelAt(x, y);
                // High red and green with little blue means yellow. The greys and the band's
                // colour fail on blue, and the red of a failed set fails on green.
                if (c.red() > 0.9 && c.green() > 0.7 && c.blue() < 0.3) return true;
            }
        return false;
    }
};

TEST_F(SetCountViewTest, PlannedWorkoutShowsOneCellPerSetAndArrowsBetween) {
    auto workout = plannedWorkout({20, 15, 10});
    auto view = band(workout);
    auto strip = view->setCountView();
    // Three cells, two arrows: none after the last set while it does not pause.
    EXPECT_DOUBLE_EQ(strip->preferredSize().width, 3 * 28 + 2 * 13);
    // The strip is set against the right edge with a margin of 6: 3 * 28 + 2 * 13 = 110, so it
    // starts at 480 - 110 - 6 = 364.
    EXPECT_EQ(strip->frame(), ui::Rect(480 - 110 - 6, 0, 110, 44));
    EXPECT_EQ(view->leftCaptionLabel()->frame().x(), 6);
    EXPECT_DOUBLE_EQ(view->leftCaptionLabel()->frame().midY(), 22);

    EXPECT_EQ(cells(*strip), "20 > 15 > 10");
    // Aiming alone marks the first set as running, before any repetition is counted.
    workout->aim();
    EXPECT_EQ(cells(*strip), "[20] > 15 > 10");
    auto image = snapshot(*view, "set_strip_countdown");
    const double x0 = strip->frame().x();
    // The running set stands on a lighter field; the others on the band's colour.
    EXPECT_TRUE(sameColor(image->pixelAt(static_cast<int>(x0 + 14), 2), 213, 216, 220));
    EXPECT_TRUE(sameColor(image->pixelAt(static_cast<int>(x0 + 28 + 13 + 14), 2), 196, 203, 210));
    EXPECT_TRUE(sameColor(image->pixelAt(static_cast<int>(x0 - 3), 2), 196, 203, 210));
    EXPECT_FALSE(hasAccent(*image, {x0, 0, 110, 44}));

    count(workout, 5);
    EXPECT_EQ(cells(*strip), "[15] > 15 > 10");
    snapshot(*view, "set_strip_active");
    const auto& sets = workout->sets();
    // Both cells read 15 for different reasons: the running set has 20 - 5 to go, while the
    // waiting one shows its full target. Only the colour tells them apart.
    EXPECT_EQ(SetCountView::numberForSet(*sets[0]), 15);
    EXPECT_EQ(SetCountView::numberForSet(*sets[1]), 15);
    EXPECT_EQ(SetCountView::colorForSet(*sets[0]), ui::Color::rgb255(37, 37, 41));
    EXPECT_EQ(SetCountView::colorForSet(*sets[1]), ui::Color::rgb255(132, 132, 132));
}

// What a cell shows for sets in each state a workout goes through.
TEST_F(SetCountViewTest, CellNumberColourAndSizeFollowTheSet) {
    struct Case {
        const char* name;
        std::function<std::shared_ptr<RizareSet>(SetCountViewTest&)> make;
        int number;
        ui::Color color;
        double size;
    };
    const ui::Color grey = ui::Color::rgb255(132, 132, 132), dark = ui::Color::rgb255(37, 37, 41),
                    red = ui::Color::rgb255(242, 20, 20);
    // Automatic stopping is set before aiming. With it off, counting can run past the target; with
    // it on, reaching the target completes the set.
    auto counted = [](int target, int n, bool autoStop) {
        auto workout = plannedWorkout({target});
        workout->sets()[0]->setAutoStop(autoStop);
        workout->aim();
        count(workout, n);
        return workout;
    };
    // A running set shows what is left, 20 - 5 = 15, and past its target what was done, 25. A
    // three-digit number takes the smaller font: 120 - 20 = 100 gets 13.3, while 120 - 21 = 99 is
    // back at 19.
    std::vector<Case> cases = {
        {"waiting", [](auto&) { return plannedWorkout({12})->sets()[0]; }, 12, grey, 15},
        {"active, to go", [&](auto&) { return counted(20, 5, true)->sets()[0]; }, 15, dark, 19},
        {"past the target", [&](auto&) { return counted(20, 25, false)->sets()[0]; }, 25, dark, 19},
        {"100 to go", [&](auto&) { return counted(120, 20, true)->sets()[0]; }, 100, dark, 13.3},
        {"99 to go", [&](auto&) { return counted(120, 21, true)->sets()[0]; }, 99, dark, 19},
        {"completed", [&](auto&) { return counted(8, 8, true)->sets()[0]; }, 8, grey, 15},
        {"failed",
         [&](auto&) {
             // Stopped after 4 of 20, the set counts as failed and shows its target again, not the
             // 4 done or the 16 left.
             auto workout = counted(20, 4, true);
             workout->stop();
             return workout->sets()[0];
         },
         20, red, 15},
        {"free training",
         [&](auto&) {
             // Free training has no target, so the cell counts upwards.
             auto workout = RizareWorkout::freeTrainingWorkoutOfType(RizareWorkout::defaultWorkoutType());
             count(workout, 7);
             return workout->sets()[0];
         },
         7, dark, 19},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto set = c.make(*this);
        EXPECT_EQ(SetCountView::numberForSet(*set), c.number);
        EXPECT_EQ(SetCountView::colorForSet(*set), c.color);
        EXPECT_DOUBLE_EQ(SetCountView::fontSizeForSet(*set), c.size);
    }
}

TEST_F(SetCountViewTest, PauseOfFreeTrainingWidensTheStripAndSlidesItIn) {
    auto workout = RizareWorkout::freeTrainingWorkoutOfType(RizareWorkout::defaultWorkoutType());
    auto view = band(workout);
    auto strip = view->setCountView();
    count(workout, 3);
    EXPECT_EQ(strip->frame(), ui::Rect(480 - 28 - 6, 0, 28, 44));

    // Seven quiet seconds end the set: its pause runs and a new set waits behind the arrow.
    runFor(7);
    ASSERT_TRUE(workout->sets()[0]->isPausing());
    // Cell, arrow and new cell make 69 points, so the left edge moves from 446 to 405 while the
    // right edge stays put.
    const double grown = 28 + 13 + 28;
    EXPECT_DOUBLE_EQ(strip->preferredSize().width, grown);
    // frame() already has the final place; presentationFrame() is what is on screen during the
    // slide.
    EXPECT_EQ(strip->frame(), ui::Rect(480 - grown - 6, 0, grown, 44));
    // The left edge stays where it was and slides over half a second.
    EXPECT_DOUBLE_EQ(strip->presentationFrame().x(), 480 - 28 - 6);
    runFor(0.25);
    // Halfway through, only a place strictly between 405 and 446 is required, so the test does not
    // fix the curve of the animation.
    double mid = strip->presentationFrame().x();
    EXPECT_LT(mid, 480 - 28 - 6);
    EXPECT_GT(mid, 480 - grown - 6);
    runFor(0.25);
    EXPECT_DOUBLE_EQ(strip->presentationFrame().x(), 480 - grown - 6);
    EXPECT_EQ(view->leftCaptionLabel()->frame().x(), 6);

    EXPECT_EQ(cells(*strip), "3 >> 0");
    auto image = snapshot(*view, "set_strip_pause");
    const double x0 = strip->frame().x();
    // The accent is looked for only in the 13 points of the arrow, right after the first cell.
    EXPECT_TRUE(hasAccent(*image, {x0 + 28, 0, 13, 44}));
    // The pausing set is no longer highlighted.
    EXPECT_TRUE(sameColor(image->pixelAt(static_cast<int>(x0 + 14), 2), 196, 203, 210));
}

TEST_F(SetCountViewTest, OnlyTheShownWorkoutMovesTheStrip) {
    auto shown = plannedWorkout({10});
    auto other = plannedWorkout({10});
    auto view = band(shown, 200);
    auto strip = view->setCountView();
    for (int i = 0; i < 7; ++i)
        shown->addSet(RizareSet::setForWorkoutWithRepetitionsAndPause(shown, 10, 10));
    // Taken after the sets were added, so the comparison covers the other workout's notification
    // alone.
    const ui::Rect before = strip->frame();
    postChange(other);
    EXPECT_EQ(strip->frame(), before);

    // Eight sets do not fit the 200-point band: the caption gives way and leaves the band.
    postChange(shown);
    runFor(0.5);
    // 224 + 91 = 315 points, so the strip starts at 200 - 315 - 6 = -121 and the caption, kept 10
    // points before it, ends at -131.
    const double width = 8 * 28 + 7 * 13;
    EXPECT_EQ(strip->frame(), ui::Rect(200 - width - 6, 0, width, 44));
    ui::Rect caption = view->leftCaptionLabel()->frame();
    EXPECT_DOUBLE_EQ(caption.maxX(), strip->frame().minX() - 10);
    EXPECT_LT(caption.maxX(), 0);
    snapshot(*view, "set_strip_overflow");

    // A full layout returns the caption to its usual margin, even though the strip is still wider
    // than the band.
    view->layout();
    EXPECT_EQ(view->leftCaptionLabel()->frame().x(), 6);
}

TEST_F(SetCountViewTest, NewWorkoutDropsTheObservationsOfTheFormer) {
    auto first = plannedWorkout({10, 10});
    auto second = plannedWorkout({10});
    auto strip = SetCountView::create({0, 0, 100, 44});
    strip->setWorkout(first);
    strip->setWorkout(second);
    // Rendering clears the redraw flag, so a flag seen later can only come from the notifications
    // posted below.
    ui::Renderer::renderView(*strip, 1);
    ASSERT_FALSE(strip->layer()->needsDisplay());
    postChange(first);
    EXPECT_FALSE(strip->layer()->needsDisplay());
    postChange(second);
    EXPECT_TRUE(strip->layer()->needsDisplay());

    // Once the strip is gone its observers are too.
    std::weak_ptr<SetCountView> gone = strip;
    strip.reset();
    EXPECT_TRUE(gone.expired());
    postChange(second);
}

TEST_F(SetCountViewTest, WorkoutWithoutSetsDrawsNothing) {
    auto view = band(RizareWorkout::create(RizareWorkout::defaultWorkoutType()));
    // The empty strip has no width but keeps its margin, so it stands at 474.
    EXPECT_EQ(view->setCountView()->frame(), ui::Rect(480 - 6, 0, 0, 44));
    EXPECT_EQ(view->leftCaptionLabel()->frame().x(), 6);
    auto image = snapshot(*view, "set_strip_empty");
    // A single cell would cover 446 to 474, so this point would fall inside it; finding the band's
    // colour means none was drawn.
    EXPECT_TRUE(sameColor(image->pixelAt(470, 22), 196, 203, 210));
}

TEST_F(SetCountViewTest, SizesFollowDeviceAndOrientation) {
    struct Case {
        bool tablet;
        int orientation;
        double height;
    };
    for (auto c :
         {Case{false, device::kOrientationLandscapeLeft, 44}, Case{false, device::kOrientationPortrait, 49},
          Case{true, device::kOrientationLandscapeRight, 64}, Case{true, device::kOrientationPortrait, 80}}) {
        // The device is set before the view is made. The height of 10 given to the view must not
        // show up in its preferred size, while the width of 300 must.
        useDevice(c.tablet ? device::DeviceProfile::tablet() : device::DeviceProfile::phone(), c.orientation);
        auto view = WorkoutSetsCountView::create({0, 0, 300, 10});
        EXPECT_EQ(view->preferredSize(), ui::Size(300, c.height)) << c.tablet << " " << c.orientation;
    }

    useDevice(device::DeviceProfile::tablet(), device::kOrientationLandscapeRight);
    auto workout = plannedWorkout({30, 25, 20});
    auto view = band(workout, 1024);
    // Tablet cells are 56 wide, arrows 26 and margins 12: 168 + 52 = 220, so the strip starts at
    // 1024 - 220 - 12 = 792.
    EXPECT_DOUBLE_EQ(view->setCountView()->preferredSize().width, 3 * 56 + 2 * 26);
    EXPECT_EQ(view->setCountView()->frame().x(), 1024 - 220 - 12);
    EXPECT_EQ(view->leftCaptionLabel()->frame().x(), 12);
    EXPECT_DOUBLE_EQ(view->leftCaptionLabel()->font().pointSize(), 23.4);
    workout->aim();
    count(workout, 3);
    snapshot(*view, "set_strip_tablet");
}

} // namespace
