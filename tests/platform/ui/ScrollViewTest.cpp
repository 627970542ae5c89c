/*
 * Drives a scroll view with simulated drags and checks where it comes to rest and which delegate
 * calls it makes on the way. The recorder logs the calls as strings in order, so a test can
 * compare the whole sequence. The fixture's content is 2000 points tall in a 480-point view, which
 * leaves room to glide. Gliding, bouncing and animated moves advance only as a test lets time
 * pass, so assertions made before a wait see the state in between.
 */
#include "ui/ScrollView.h"
#include "ControllerTestSupport.h"
#include "ui/AutomationDriver.h"

using namespace ui;

namespace {

class ScrollRecorder : public ScrollViewDelegate {
public:
    std::vector<std::string> log;
    int scrolls = 0;
    // The answer to the scroll-to-top question; a test clears it to make the delegate refuse.
    bool allowTop = true;
    // Counted and not logged, since the number of steps in a glide would make exact log
    // comparisons brittle.
    void scrollViewDidScroll(ScrollView&) override { ++scrolls; }
    void scrollViewWillBeginDragging(ScrollView&) override { log.push_back("willBeginDragging"); }
    void scrollViewDidEndDraggingWillDecelerate(ScrollView&, bool d) override {
        log.push_back(std::string("didEndDragging ") + (d ? "decelerate" : "stop"));
    }
    void scrollViewWillBeginDecelerating(ScrollView&) override { log.push_back("willBeginDecelerating"); }
    void scrollViewDidEndDecelerating(ScrollView&) override { log.push_back("didEndDecelerating"); }
    void scrollViewDidEndScrollingAnimation(ScrollView&) override {
        log.push_back("didEndScrollingAnimation");
    }
    bool scrollViewShouldScrollToTop(ScrollView&) override { return allowTop; }
    void scrollViewDidScrollToTop(ScrollView&) override { log.push_back("didScrollToTop"); }
};

class ScrollViewTest : public ui_test::ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        scroll = ScrollView::create({0, 0, 320, 480});
        scroll->setContentSize({320, 2000});
        recorder = std::make_shared<ScrollRecorder>();
        scroll->setDelegate(recorder);
        window->addSubview(scroll);
        window->makeKeyAndVisible();
    }
    std::shared_ptr<ScrollView> scroll;
    std::shared_ptr<ScrollRecorder> recorder;
};

TEST_F(ScrollViewTest, DragGlidesAndComesToRest) {
    AutomationDriver driver(window);
    driver.drag({160, 400}, {160, 100}, 0.2, 10);
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"willBeginDragging", "didEndDragging decelerate",
                                                       "willBeginDecelerating"}));
    // Read before any waiting, so it marks the end of the 300-point drag and the start of the
    // glide.
    double released = scroll->contentOffset().y;
    EXPECT_GT(released, 250);
    EXPECT_TRUE(scroll->isDecelerating());
    driver.wait(5);
    EXPECT_FALSE(scroll->isDecelerating());
    EXPECT_EQ(recorder->log.back(), "didEndDecelerating");
    EXPECT_GT(scroll->contentOffset().y, released); // it glided on
    EXPECT_LE(scroll->contentOffset().y, scroll->maximumContentOffset().y);
    EXPECT_GT(recorder->scrolls, 10);
}

TEST_F(ScrollViewTest, BouncesBackFromTheEdge) {
    AutomationDriver driver(window);
    driver.drag({160, 100}, {160, 300}, 1.0, 10); // slow pull down past the top
    // The finger moves 200 points past the top, so half is about -100, inside the range of -50 to
    // -150.
    EXPECT_LT(scroll->contentOffset().y, -50);    // rubber band: half the distance
    EXPECT_GT(scroll->contentOffset().y, -150);
    driver.wait(3);
    EXPECT_EQ(scroll->contentOffset().y, 0);
    scroll->setBounces(false);
    driver.drag({160, 100}, {160, 300}, 1.0, 10);
    EXPECT_EQ(scroll->contentOffset().y, 0);
}

TEST_F(ScrollViewTest, PagingSnapsToAPage) {
    // Four pages side by side; the content is as tall as the view, so there is nothing to scroll
    // vertically.
    scroll->setContentSize({320 * 4, 480});
    scroll->setPagingEnabled(true);
    AutomationDriver driver(window);
    driver.drag({300, 200}, {100, 200}, 0.15, 5);
    driver.wait(2);
    EXPECT_EQ(scroll->contentOffset(), (Point{320, 0}));
    // From 320 the drag reaches about 370, which is nearer to page 1 at 320 than to page 2 at 640.
    driver.drag({200, 200}, {150, 200}, 1.0, 5); // slow and short: back to the nearest page
    driver.wait(2);
    EXPECT_EQ(scroll->contentOffset(), (Point{320, 0}));
}

TEST_F(ScrollViewTest, AnimatedOffsetAndScrollToTop) {
    scroll->setContentOffset({0, 500}, true);
    EXPECT_EQ(scroll->contentOffset().y, 0);
    // The extra 0.05 seconds carries the clock past the animation's end, so the final offset and
    // the closing delegate call are both in.
    runFor(ScrollView::kAnimationDuration + 0.05);
    EXPECT_EQ(scroll->contentOffset().y, 500);
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"didEndScrollingAnimation"}));
    recorder->log.clear();
    recorder->allowTop = false;
    EXPECT_FALSE(window->scrollToTop());
    EXPECT_EQ(scroll->contentOffset().y, 500);
    recorder->allowTop = true;
    EXPECT_TRUE(window->scrollToTop());
    runFor(ScrollView::kAnimationDuration + 0.05);
    EXPECT_EQ(scroll->contentOffset().y, 0);
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"didEndScrollingAnimation", "didScrollToTop"}));
    // With two candidates, no one scrolls.
    window->addSubview(ScrollView::create({0, 0, 10, 10}));
    // allowTop is still true, so this refusal comes from the second scroll view and not from the
    // delegate.
    EXPECT_FALSE(window->scrollToTop());
}

} // namespace
