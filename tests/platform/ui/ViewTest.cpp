/*
 * Exercises the view tree: its order and layers, frames under transforms and resizing, deferred
 * layout, coordinate conversion, hit testing and fitting to content. Geometry changes show at once
 * in the frames read back, while layout waits for a turn of the run loop or an explicit request.
 * Tests that need window coordinates or layout build a window and attach the views to it. The last
 * test runs without the fixture and expects the process to end when a worker thread touches a
 * view.
 */
#include "UiTestSupport.h"
#include "ui/Label.h"
#include "ui/MainThreadCheck.h"
#include "ui/Window.h"

#include <cmath>
#include <functional>
#include <thread>

using namespace ui;

namespace {

class ViewTest : public ui_test::UiTest {};

// Lists the subviews from back to front as plain pointers. They own nothing and serve for
// comparison while the tree keeps the views.
std::vector<View*> order(const View& v) {
    std::vector<View*> out;
    for (auto& s : v.subviews())
        out.push_back(s.get());
    return out;
}

// The same list read from the layers. Layers without a view are passed over, so an extra one does
// not upset the comparison with the subviews.
std::vector<View*> layerOrder(const View& v) {
    std::vector<View*> out;
    for (auto& l : v.layer()->sublayers())
        if (l->view()) out.push_back(l->view());
    return out;
}

TEST_F(ViewTest, HierarchyOperationsKeepViewsAndLayersInStep) {
    auto root = View::create({0, 0, 100, 100});
    auto a = View::create(), b = View::create(), c = View::create(), d = View::create();
    root->addSubview(a);
    root->addSubview(b);
    root->insertSubviewAtIndex(c, 1); // a c b
    root->insertSubviewBelow(d, a);   // d a c b
    EXPECT_EQ(order(*root), (std::vector<View*>{d.get(), a.get(), c.get(), b.get()}));
    root->bringSubviewToFront(d);   // a c b d
    root->sendSubviewToBack(b);     // b a c d
    root->insertSubviewAbove(a, c); // b c a d (moves within the same superview)
    EXPECT_EQ(order(*root), (std::vector<View*>{b.get(), c.get(), a.get(), d.get()}));
    // Compared after the moves and again after the removal, since either step could change one
    // list and leave the other behind.
    EXPECT_EQ(layerOrder(*root), order(*root));
    c->removeFromSuperview();
    EXPECT_EQ(order(*root), (std::vector<View*>{b.get(), a.get(), d.get()}));
    EXPECT_EQ(layerOrder(*root), order(*root));
    // The test still holds a pointer to c, so the view outlives its removal and can be asked for
    // its superview.
    EXPECT_FALSE(c->superview());
    // Moving a view to another superview takes it out of the first.
    b->addSubview(a);
    // No explicit removal is needed: adding a to b alone drops it from root's list.
    EXPECT_EQ(order(*root), (std::vector<View*>{b.get(), d.get()}));
    EXPECT_EQ(a->superview(), b);
    // A view cannot be added inside itself.
    a->addSubview(root);
    // The tree is root, b, a at this point, so putting root into a would close a loop. The call
    // leaves root without a superview.
    EXPECT_FALSE(root->superview());
    // The search begins with the view itself. Tags start at 0, so root is found before its
    // subviews, which carry the same tag.
    EXPECT_EQ(root->viewWithTag(0), root);
    a->setTag(7);
    // The view a sits inside b, so the search must go deeper than root's own subviews.
    EXPECT_EQ(root->viewWithTag(7), a);
}

TEST_F(ViewTest, FrameBoundsCentreAndTransform) {
    auto v = View::create({10, 20, 100, 50});
    // Origin plus half the size: 10 + 50 and 20 + 25.
    EXPECT_EQ(v->center(), Point(60, 45));
    EXPECT_EQ(v->bounds(), Rect(0, 0, 100, 50));
    v->setCenter({100, 100});
    EXPECT_EQ(v->frame(), Rect(50, 75, 100, 50));
    // Scaling works about the centre (100, 100): the 100 x 50 box becomes 200 x 100 and reaches
    // from (0, 50) to (200, 150).
    v->setTransform(Transform::scale(2, 2));
    // The frame is the transformed box; bounds and centre stay.
    EXPECT_EQ(v->frame(), Rect(0, 50, 200, 100));
    EXPECT_EQ(v->bounds().size, Size(100, 50));
    v->setTransform(Transform::identity());
    // The size stays the same and only the origin changes, so the content shifts while the frame
    // in the superview stays put.
    v->setBounds({5, 5, 100, 50}); // origin scrolls the content
    EXPECT_EQ(v->frame(), Rect(50, 75, 100, 50));
}

TEST_F(ViewTest, AutoresizingSpreadsTheChangeOverFlexibleParts) {
    using namespace Autoresizing;
    // The change in the superview's size is divided among the flexible parts in proportion to
    // their old sizes. Across, the parts are 10, 30 and 60 and the change is 100. With a flexible
    // left margin and width the shares are 25 and 75, which gives x 35 and width 105. With no
    // flexible part the child stays where it was.
    struct Case {
        unsigned mask;
        Rect expected;
    };
    // Superview 100 x 100 -> 200 x 150; child at (10, 20, 30, 40).
    const Case cases[] = {
        {None, {10, 20, 30, 40}},
        {FlexibleWidth, {10, 20, 130, 40}},
        {FlexibleLeftMargin, {110, 20, 30, 40}},
        {FlexibleRightMargin, {10, 20, 30, 40}},
        {FlexibleWidth | FlexibleHeight, {10, 20, 130, 90}},
        {FlexibleTopMargin | FlexibleBottomMargin, {10, 20 + 50.0 / 3, 30, 40}},      // 20 : 40 share of 50
        {FlexibleLeftMargin | FlexibleWidth, {35, 20, 105, 40}},                      // 10 : 30 share of 100
        {FlexibleLeftMargin | FlexibleRightMargin, {10 + 100.0 / 7, 20, 30, 40}},     // 10 : 60
        {FlexibleLeftMargin | FlexibleWidth | FlexibleRightMargin, {20, 20, 60, 40}}, // 10 : 30 : 60
    };
    for (auto& c : cases) {
        auto sup = View::create({0, 0, 100, 100});
        auto child = View::create({10, 20, 30, 40});
        child->setAutoresizingMask(c.mask);
        sup->addSubview(child);
        // The child is resized within this call, so its frame can be read without a turn of the
        // run loop.
        sup->setFrame({0, 0, 200, 150});
        Rect f = child->frame();
        // Thirds and sevenths have no exact binary form, hence a tolerance instead of equality.
        EXPECT_NEAR(f.x(), c.expected.x(), 1e-9) << c.mask;
        EXPECT_NEAR(f.y(), c.expected.y(), 1e-9) << c.mask;
        EXPECT_NEAR(f.width(), c.expected.width(), 1e-9) << c.mask;
        EXPECT_NEAR(f.height(), c.expected.height(), 1e-9) << c.mask;
    }
    // A child caught scaled (a title growing from a tenth of its size, or turned) is resized
    // by its own size: once its transform is back to identity it has the frame an unscaled
    // child gets, whatever its transform was while the superview changed.
    for (const Transform& t :
         {Transform::scale(0.1, 0.1), Transform::scale(1.2, 1.2), Transform::rotation(M_PI / 2)})
        for (auto& c : cases) {
            auto sup = View::create({0, 0, 100, 100});
            auto child = View::create({10, 20, 30, 40});
            child->setAutoresizingMask(c.mask);
            sup->addSubview(child);
            // The transform is set before the superview changes, so the resizing meets a child
            // whose frame differs from its own size.
            child->setTransform(t);
            sup->setFrame({0, 0, 200, 150});
            // Going back and out again must not add up errors. With all three parts flexible, 20 :
            // 60 : 120 shrinks by 100 to 10 : 30 : 60, the shares it began with.
            sup->setFrame({0, 0, 100, 100});
            sup->setFrame({0, 0, 200, 150});
            // The frame of a scaled or turned view is its transformed box, so the transform has to
            // go before the frames can be compared.
            child->setTransform(Transform());
            Rect f = child->frame();
            EXPECT_NEAR(f.x(), c.expected.x(), 1e-9) << c.mask << " scaled " << t.a;
            EXPECT_NEAR(f.y(), c.expected.y(), 1e-9) << c.mask << " scaled " << t.a;
            EXPECT_NEAR(f.width(), c.expected.width(), 1e-9) << c.mask << " scaled " << t.a;
            EXPECT_NEAR(f.height(), c.expected.height(), 1e-9) << c.mask << " scaled " << t.a;
        }
    // Switched off for the superview: nothing moves.
    auto sup = View::create({0, 0, 100, 100});
    auto child = View::create({10, 20, 30, 40});
    child->setAutoresizingMask(FlexibleWidth);
    sup->setAutoresizesSubviews(false);
    sup->addSubview(child);
    sup->setFrame({0, 0, 300, 100});
    // The superview grew by 200, so a flexible width would have become 230.
    EXPECT_EQ(child->frame().width(), 30);
}

// Counts its layout passes and remembers the size seen in the last one, so a test can tell how
// often layout ran and with which bounds.
class CountingView : public View {
public:
    int layouts = 0;
    Size lastSize;
    void layoutSubviews() override {
        ++layouts;
        lastSize = bounds().size;
        // Resizes the first subview from within layout, which lets the test see that the pass
        // reached the children. The guard keeps a view without subviews from being indexed.
        if (!subviews().empty()) subviews()[0]->setFrame({0, 0, bounds().width() / 2, 10});
    }
};

TEST_F(ViewTest, LayoutIsDeferredAndCoalesced) {
    auto window = Window::create({0, 0, 320, 480});
    window->makeKeyAndVisible();
    auto v = makeView<CountingView>({0, 0, 100, 100});
    v->addSubview(View::create());
    window->addSubview(v);
    runPending();
    // The first turn may lay out more than once, so the checks below count from this value.
    int base = v->layouts;
    EXPECT_GE(base, 1);
    v->setFrame({0, 0, 200, 100});
    v->setFrame({0, 0, 300, 100});
    v->setNeedsLayout();
    EXPECT_EQ(v->layouts, base); // not yet
    runPending();                // the next turn of the run loop lays out once
    EXPECT_EQ(v->layouts, base + 1);
    // The single pass saw the later of the two frames, and the subview got half of that width,
    // 150.
    EXPECT_EQ(v->lastSize, Size(300, 100));
    EXPECT_EQ(v->subviews()[0]->frame().width(), 150);
    v->setFrame({0, 0, 80, 100});
    v->layoutIfNeeded(); // or at once on request
    EXPECT_EQ(v->layouts, base + 2);
    // Nothing has changed since the last pass, so a second request does no work.
    v->layoutIfNeeded();
    EXPECT_EQ(v->layouts, base + 2);
}

TEST_F(ViewTest, ConvertingPointsBetweenViews) {
    auto window = Window::create({0, 0, 320, 480});
    window->makeKeyAndVisible();
    auto a = View::create({10, 10, 200, 200});
    auto b = View::create({20, 30, 50, 50});
    window->addSubview(a);
    a->addSubview(b);
    // A null target means window coordinates: the origins add up, 10 + 20 and 10 + 30.
    EXPECT_EQ(b->convertPointToView({0, 0}, nullptr), Point(30, 40));
    EXPECT_EQ(b->convertPointToView({5, 5}, a.get()), Point(25, 35));
    EXPECT_EQ(a->convertPointFromView({0, 0}, b.get()), Point(20, 30));
    EXPECT_EQ(b->convertRectToView({0, 0, 10, 10}, nullptr), Rect(30, 40, 10, 10));
    a->setBounds({0, 100, 200, 200}); // scrolled down by 100
    // The origin of the bounds is subtracted on the way out: 40 - 100 gives -60.
    EXPECT_EQ(b->convertPointToView({0, 0}, nullptr), Point(30, -60));
    a->setBounds({0, 0, 200, 200});
    b->setTransform(Transform::rotation(M_PI / 2));     // about b's centre (45, 55) in a
    // The point lies (25, 0) from the centre of b. A quarter turn makes that (0, 25), and added to
    // (45, 55) it gives (45, 80).
    Point p = b->convertPointToView({50, 25}, a.get()); // right edge middle -> bottom middle
    EXPECT_NEAR(p.x, 45, 1e-9);
    EXPECT_NEAR(p.y, 80, 1e-9);
    // Converting back must undo the rotation as well as the offset.
    Point back = b->convertPointFromView(p, a.get());
    EXPECT_NEAR(back.x, 50, 1e-9);
    EXPECT_NEAR(back.y, 25, 1e-9);
}

TEST_F(ViewTest, HitTestingFindsTheFrontmostInteractiveView) {
    auto window = Window::create({0, 0, 320, 480});
    window->makeKeyAndVisible();
    auto back = View::create({0, 0, 200, 200});
    auto front = View::create({50, 50, 100, 100});
    auto inner = View::create({10, 10, 20, 20});
    auto label = Label::create({0, 150, 100, 30});
    window->addSubview(back);
    back->addSubview(front);
    front->addSubview(inner);
    back->addSubview(label);
    // In window coordinates inner covers 60 to 80 both ways and front covers 50 to 150, so the
    // point lies in back, front and inner, and the deepest view wins.
    EXPECT_EQ(window->hitTest({65, 65}), inner);
    EXPECT_EQ(window->hitTest({120, 120}), front);
    EXPECT_EQ(window->hitTest({10, 10}), back);
    EXPECT_EQ(window->hitTest({10, 160}), back) << "labels take no touches by default";
    EXPECT_EQ(window->hitTest({300, 300}), window);
    // The window is 320 wide, so the point lies outside it and there is no view to return.
    EXPECT_FALSE(window->hitTest({400, 10}));
    front->setHidden(true);
    // Hiding front takes inner out too, though inner itself is visible. Switching off interaction
    // and an alpha of 0 act on the subtree in the same way.
    EXPECT_EQ(window->hitTest({65, 65}), back);
    front->setHidden(false);
    front->setUserInteractionEnabled(false);
    EXPECT_EQ(window->hitTest({65, 65}), back);
    front->setUserInteractionEnabled(true);
    front->setAlpha(0.0);
    EXPECT_EQ(window->hitTest({65, 65}), back);
    front->setAlpha(1.0);
    // A subview outside its superview's bounds is not hit there.
    inner->setFrame({150, 150, 20, 20});
    // The moved view would cover 200 to 220 in the window, but front ends at 150 and back at 200,
    // so the window itself is hit.
    EXPECT_EQ(window->hitTest({205, 205}), window);
    // Transforms count.
    front->setTransform(Transform::scale(2, 2)); // now covers (0,0)-(200,200)
    EXPECT_EQ(window->hitTest({5, 5}), front);
}

TEST_F(ViewTest, SizeToFitUsesTheContent) {
    auto label = Label::create({5, 5, 0, 0});
    label->setFont(Font::systemFont(17));
    label->setText("Hello");
    label->sizeToFit();
    EXPECT_EQ(label->frame().origin, Point(5, 5));
    EXPECT_GT(label->frame().width(), 30);
    EXPECT_LT(label->frame().width(), 60);
    EXPECT_NEAR(label->frame().height(), std::ceil(Font::systemFont(17).lineHeight()), 2);
    double oneLine = label->frame().height();
    // Zero lifts the limit on lines, without which the longer text would stay on one.
    label->setNumberOfLines(0);
    label->setText("Hello there, this is a longer text that must wrap");
    // The height of 0 does not limit the answer: the text is wrapped to 100 and its full height is
    // reported.
    Size s = label->sizeThatFits({100, 0});
    EXPECT_LE(s.width, 100);
    EXPECT_GT(s.height, 2 * oneLine);
}

// The toolkit holds no locks: a worker that changes a view would race the main thread's layout
// and drawing, so development builds stop at once and name what was touched.
TEST(ViewThreadDeathTest, AViewTouchedFromAWorkerEndsTheProcess) {
    if (!mainThreadChecksEnabled()) GTEST_SKIP() << "the main-thread checks are off in this build";
    // This style runs the test program afresh for the death check instead of going on from a fork,
    // which suits a test that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    core::RunLoop::main();
    auto view = View::create({0, 0, 10, 10});
    auto child = View::create();
    view->setNeedsDisplay(); // the main thread may
    const struct {
        const char* name;
        std::function<void()> touch;
        const char* message;
    } cases[] = {
        {"drawing", [&] { view->setNeedsDisplay(); }, "a view's drawing used off the main thread"},
        {"frame",
         [&] {
             view->setFrame({0, 0, 5, 5});
         },
         "a view's frame used off the main thread"},
        {"subviews", [&] { view->addSubview(child); }, "a view's subviews used off the main thread"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The touch happens in the child process, so the views of this one stay as they were for
        // the next case. Joining keeps the statement from ending before the worker has acted. The
        // message is matched as a pattern against the error output.
        EXPECT_DEATH(std::thread(c.touch).join(), c.message);
    }
}

} // namespace
