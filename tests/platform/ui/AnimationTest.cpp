/*
 * Checks what a view or layer shows while an animation runs, and when and how its completion block
 * reports the end. The tests start a change, move time on with runFor and compare the model value
 * with the presentation value, which lags behind until the animation ends. Completions are counted
 * or stored in locals captured by reference, so a test has to run past the end of its animations
 * while those locals are in scope. Later tests go from view blocks down to layers, transactions,
 * transitions and the progress bar.
 */
#include "ui/Animation.h"
#include "UiTestSupport.h"
#include "ui/Button.h"
#include "ui/ProgressView.h"
#include "ui/Renderer.h"
#include "ui/Window.h"

#include <cmath>

using namespace ui;

namespace {

class AnimationTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The tests count on this geometry: the view sits at the origin and is 100 by 100, so its
        // layer position is (50, 50) until something moves it.
        window = Window::create({0, 0, 320, 480});
        window->makeKeyAndVisible();
        view = View::create({0, 0, 100, 100});
        window->addSubview(view);
    }
    std::shared_ptr<Window> window;
    std::shared_ptr<View> view;
};

TEST_F(AnimationTest, FrameAnimationIsSeenMidwayAndCompletesOnTime) {
    int calls = 0;
    bool finished = false;
    View::animate(
        1.0, 0, AnimationOption::CurveLinear,
        [&] {
            view->setFrame({100, 0, 100, 100});
        },
        [&](bool f) {
            ++calls;
            finished = f;
        });
    // The model value is final at once; what is shown moves with the clock.
    EXPECT_EQ(view->frame().x(), 100);
    EXPECT_EQ(view->presentationFrame().x(), 0);
    runFor(0.25);
    EXPECT_NEAR(view->presentationFrame().x(), 25, 1e-3);
    runFor(0.5);
    EXPECT_NEAR(view->presentationFrame().x(), 75, 1e-3);
    EXPECT_EQ(calls, 0);
    // Time now stands at 0.25 + 0.5 + 0.2499 = 0.9999, just short of the one second duration. The
    // next 0.0002 crosses it, which pins the completion to the end of the animation within a
    // fraction of a millisecond.
    runFor(0.2499);
    EXPECT_EQ(calls, 0);
    runFor(0.0002);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(finished);
    EXPECT_EQ(view->presentationFrame().x(), 100);
    EXPECT_FALSE(view->layer()->hasAnimations());
}

TEST_F(AnimationTest, CurvesDelaysAndSeveralProperties) {
    double start = clock->timeIntervalSince1970();
    double doneAt = 0;
    // Set outside an animation block, this takes effect at once and gives the fade its starting
    // value, which must then stay on show for the whole delay.
    view->setAlpha(0);
    View::animate(
        0.5, 1.0, AnimationOption::CurveEaseIn,
        [&] {
            view->setAlpha(1);
            view->setBackgroundColor(Color::whiteColor());
            view->setTransform(Transform::scale(2, 2));
        },
        [&](bool) { doneAt = clock->timeIntervalSince1970(); });
    runFor(0.5); // in the delay: the old values show
    EXPECT_DOUBLE_EQ(view->presentationAlpha(), 0);
    // The clock is at 0.5 + 0.75 = 1.25, which is 0.25 into a run of 0.5 that began at 1.0. Linear
    // timing would give alpha 0.5. The scale goes from 1 to 2, so a progress of 0.1 to 0.5 shows
    // as 1.1 to 1.5.
    runFor(0.75); // half way: ease-in lags behind linear
    double a = view->presentationAlpha();
    EXPECT_GT(a, 0.1);
    EXPECT_LT(a, 0.45);
    double sx = view->layer()->presentation().transform.scaleX();
    EXPECT_GT(sx, 1.1);
    EXPECT_LT(sx, 1.5);
    runFor(1.0);
    // The completion counts from the call, so the delay is part of it: 1.0 + 0.5 = 1.5.
    EXPECT_NEAR(doneAt - start, 1.5, 1e-3);
    EXPECT_DOUBLE_EQ(view->presentationAlpha(), 1);
}

TEST_F(AnimationTest, ChainsRunOneAfterTheOther) {
    std::vector<double> ends;
    double start = clock->timeIntervalSince1970();
    View::animate(
        0.5, [&] { view->setAlpha(0.5); },
        [&](bool) {
            ends.push_back(clock->timeIntervalSince1970() - start);
            // Starting an animation from inside a completion block must work, and its time counts
            // from that moment. The ends fall at 0.5, at 0.5 + 0.1 = 0.6 and, with 3.0 of running
            // and 10.0 of delay, at 0.6 + 13.0 = 13.6.
            View::animate(
                0.1, [&] { view->setAlpha(0.2); },
                [&](bool) {
                    ends.push_back(clock->timeIntervalSince1970() - start);
                    View::animate(
                        3.0, 10.0, 0, [&] { view->setAlpha(1); },
                        [&](bool) { ends.push_back(clock->timeIntervalSince1970() - start); });
                });
        });
    // This has to outlast the whole chain of 13.6 seconds, because the last block still writes to
    // the local vector.
    runFor(20);
    ASSERT_EQ(ends.size(), 3u);
    EXPECT_NEAR(ends[0], 0.5, 1e-3);
    EXPECT_NEAR(ends[1], 0.6, 1e-3);
    EXPECT_NEAR(ends[2], 13.6, 1e-3);
}

TEST_F(AnimationTest, RemovedOrReplacedAnimationsReportNotFinished) {
    std::vector<bool> results;
    View::animate(
        1.0,
        [&] {
            view->setCenter({200, 200});
        },
        [&](bool f) { results.push_back(f); });
    runFor(0.3);
    // The animation is cut off at 0.3 of 1.0, so its completion must get false, although the view
    // already stands at its final centre.
    view->layer()->removeAllAnimations();
    EXPECT_EQ(view->presentationFrame().center(), Point(200, 200)); // the model value shows
    EXPECT_TRUE(results.empty()); // reported on the next turn, not from inside the call
    runPending();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_FALSE(results[0]);

    // A new animation of the same property takes over from where the old one is shown.
    View::animate(
        1.0, 0, AnimationOption::CurveLinear, [&] { view->setAlpha(0); },
        [&](bool f) { results.push_back(f); });
    runFor(0.5);
    // The fade to 0 has reached 0.5 when this one replaces it. The new run goes from 0.5 to 1, not
    // from the model value 0, so there is no jump now and half a second later it shows 0.5 + 0.5 *
    // 0.5 = 0.75.
    View::animate(
        1.0, 0, AnimationOption::CurveLinear, [&] { view->setAlpha(1); },
        [&](bool f) { results.push_back(f); });
    EXPECT_NEAR(view->presentationAlpha(), 0.5, 1e-3);
    runFor(0.5);
    EXPECT_NEAR(view->presentationAlpha(), 0.75, 1e-3);
    runFor(1.0);
    // Results are in order of reporting: index 0 is the removed move, 1 the replaced fade, 2 the
    // fade that ran to its end.
    ASSERT_EQ(results.size(), 3u);
    EXPECT_FALSE(results[1]);
    EXPECT_TRUE(results[2]);
}

// Callers may put follow-up work in a completion block, so it has to run even if the block changed
// nothing or animations are turned off, and not before animate has returned.
TEST_F(AnimationTest, NothingToAnimateStillCompletesOnTheNextTurn) {
    int calls = 0;
    View::animate(
        0.5, [] {},
        [&](bool f) {
            EXPECT_TRUE(f);
            ++calls;
        });
    EXPECT_EQ(calls, 0);
    runPending();
    EXPECT_EQ(calls, 1);
    View::performWithoutAnimation([&] { view->setAlpha(0.3); });
    EXPECT_FALSE(view->layer()->hasAnimations());
    View::setAnimationsEnabled(false);
    View::animate(
        0.5, [&] { view->setAlpha(0.9); }, [&](bool) { ++calls; });
    // The switch is set on the class, not on this view, so it is turned back on straight after the
    // call. The change made while it was off shows at once, yet its completion still waits for the
    // next turn.
    View::setAnimationsEnabled(true);
    EXPECT_DOUBLE_EQ(view->presentationAlpha(), 0.9);
    runPending();
    EXPECT_EQ(calls, 2);
}

TEST_F(AnimationTest, AnimatingViewsIgnoreTouchesUnlessAllowed) {
    auto button = Button::create(ButtonType::Custom, {0, 0, 100, 100});
    window->addSubview(button);
    View::animate(1.0, [&] { button->setAlpha(0.5); });
    // The button lies on top of the view and covers the same area, so getting anything else here
    // means that hit testing passed over it because it is animating. Once the second is up it is
    // found again.
    EXPECT_NE(window->hitTest({50, 50}), button);
    runFor(1.0);
    EXPECT_EQ(window->hitTest({50, 50}), button);
    View::animate(1.0, 0, AnimationOption::AllowUserInteraction, [&] { button->setAlpha(1.0); });
    EXPECT_EQ(window->hitTest({50, 50}), button);
}

TEST_F(AnimationTest, LayerAnimationsKeyframesAndFillForwards) {
    auto layer = view->layer();
    // A bounce on position.y with computed values, linear, removed at the end.
    auto bounce = KeyframeAnimation::create("position.y");
    // Four values make three equal parts of 0.1 second each. At 0.05 the layer is half way from 50
    // to 80, so 65; at 0.15 it is half way from 80 to 60, so 70.
    bounce->values = {Variant(50.0), Variant(80.0), Variant(60.0), Variant(50.0)};
    bounce->duration = 0.3;
    bounce->timing = TimingFunction::Linear;
    bool bounced = false;
    bounce->completion = [&](bool f) { bounced = f; };
    layer->addAnimation(bounce, "bounce");
    EXPECT_EQ(layer->animationKeys(), std::vector<std::string>{"bounce"});
    runFor(0.05);
    EXPECT_NEAR(layer->presentation().position.y, 65, 1e-3);
    runFor(0.1);
    EXPECT_NEAR(layer->presentation().position.y, 70, 1e-3);
    runFor(0.2);
    EXPECT_TRUE(bounced);
    EXPECT_EQ(layer->presentation().position.y, 50);

    // bounds.origin kept at its end value after the animation.
    auto slide = BasicAnimation::create("bounds.origin");
    slide->fromValue = Variant(Point(0, 0));
    slide->toValue = Variant(Point(0, 40));
    slide->duration = 0.5;
    // Both settings work together here: the animation stays attached after its 0.5 seconds and
    // goes on showing its end value. It then hides the model value until it is removed by key.
    slide->removedOnCompletion = false;
    slide->fillMode = FillMode::Forwards;
    layer->addAnimation(slide, "slide");
    runFor(1.0);
    EXPECT_EQ(layer->presentation().bounds.origin, Point(0, 40));
    EXPECT_EQ(layer->bounds().origin, Point(0, 0)); // the model is untouched
    EXPECT_TRUE(layer->animationForKey("slide"));
    layer->removeAnimationForKey("slide");
    EXPECT_EQ(layer->presentation().bounds.origin, Point(0, 0));
}

TEST_F(AnimationTest, StandaloneLayersAnimateImplicitlyUnlessTurnedOff) {
    // This layer belongs to no view, and a plain setter outside any animation block is enough to
    // start an animation on it. Right after the call the old opacity of 1 still shows.
    auto sub = Layer::create();
    sub->setFrame({0, 0, 10, 10});
    view->layer()->addSublayer(sub);
    sub->setOpacity(0);
    EXPECT_DOUBLE_EQ(sub->presentation().opacity, 1);
    runFor(0.25);
    EXPECT_DOUBLE_EQ(sub->presentation().opacity, 0);

    Transaction::begin();
    // The setting applies to changes made before the commit, so it has to come between begin and
    // the setters. The new values then show at once and leave no animation behind.
    Transaction::setDisableActions(true);
    sub->setOpacity(1);
    sub->setBounds({0, 0, 50, 50});
    Transaction::commit();
    EXPECT_DOUBLE_EQ(sub->presentation().opacity, 1);
    EXPECT_FALSE(sub->hasAnimations());

    bool done = false;
    Transaction::begin();
    Transaction::setAnimationDuration(2.0);
    // The block belongs to the transaction and waits for the animations started in it, here the
    // move of 2.0 seconds. It has not run at 1.0 and has run at 2.0.
    Transaction::setCompletionBlock([&] { done = true; });
    sub->setPosition({100, 100});
    Transaction::commit();
    runFor(1.0);
    double x = sub->presentation().position.x; // the default curve, half way in time
    EXPECT_GT(x, 50);
    EXPECT_LT(x, 100);
    EXPECT_FALSE(done);
    runFor(1.0);
    EXPECT_TRUE(done);
}

TEST_F(AnimationTest, TransitionsShowOldAndNewContentThenComplete) {
    auto from = View::create({0, 0, 100, 100});
    from->setBackgroundColor(Color::redColor());
    auto to = View::create({0, 0, 100, 100});
    to->setBackgroundColor(Color::blueColor());
    view->addSubview(from);
    bool done = false;
    View::transitionFromView(from, to, 0.5, AnimationOption::TransitionCrossDissolve,
                             [&](bool f) { done = f; });
    // The view tree changes inside the call; only the picture takes half a second to follow. This
    // is why the rendered pixel half way must hold some of both red and blue, and at the end pure
    // blue.
    EXPECT_EQ(to->superview(), view);
    EXPECT_FALSE(from->superview());
    runFor(0.25);
    Color mid = Renderer::renderView(*view, 1.0)->pixelAt(50, 50);
    EXPECT_GT(mid.red(), 0.2);
    EXPECT_GT(mid.blue(), 0.2);
    runFor(0.25);
    EXPECT_TRUE(done);
    EXPECT_TRUE(ui_test::near(Renderer::renderView(*view, 1.0)->pixelAt(50, 50), 0, 0, 1));

    bool flipped = false;
    // Here the view stays in place and only its content changes within the block. The flip must
    // report its end at 0.4 + 0.4 = 0.8 and not half way.
    View::transition(
        view, 0.8, AnimationOption::TransitionFlipFromBottom,
        [&] { to->setBackgroundColor(Color::greenColor()); }, [&](bool f) { flipped = f; });
    runFor(0.4);
    EXPECT_FALSE(flipped);
    runFor(0.4);
    EXPECT_TRUE(flipped);
}

TEST_F(AnimationTest, ProgressAnimatesItsValue) {
    auto p = ProgressView::create(ProgressViewStyle::Default, {0, 0, 200, 4});
    window->addSubview(p);
    // Laying out first gives the bar its starting fill width of 0, from which the animation sets
    // out.
    p->layoutIfNeeded();
    p->setProgress(0.5, true);
    EXPECT_FLOAT_EQ(p->progress(), 0.5f);
    EXPECT_NEAR(p->presentedFillWidth(), 0, 1e-3);
    runFor(ProgressView::kAnimationDuration / 2);
    // The full bar is 200 wide, so progress 0.5 means a fill of 100. The wide bounds only ask that
    // the fill is well under way at half time, whatever the curve. Without animation, 0.25 gives
    // 50 immediately.
    EXPECT_GT(p->presentedFillWidth(), 10);
    EXPECT_LT(p->presentedFillWidth(), 90);
    runFor(ProgressView::kAnimationDuration);
    EXPECT_NEAR(p->presentedFillWidth(), 100, 1e-3);
    p->setProgress(0.25, false);
    EXPECT_NEAR(p->presentedFillWidth(), 50, 1e-3);
}

} // namespace
