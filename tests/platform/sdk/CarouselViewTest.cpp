// The carousel places its items by their offset from the centre (in depth through the
// delegate's transform), scrolls on the run loop's clock with its delegate told at the start
// and the end, inserts items keeping the centred one, and comes to rest on an item after a drag.
#include "sdk/CarouselView.h"

#include "support/ManualClockFixture.h"

#include "ui/AutomationDriver.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

namespace {

struct Source : sdk::CarouselDataSource, sdk::CarouselDelegate {
    int count = 3;
    bool depth = false;
    std::vector<std::string> events;

    int numberOfItemsInCarousel(sdk::CarouselView&) override { return count; }
    std::shared_ptr<ui::View> carouselViewForItemAtIndexReusingView(sdk::CarouselView&, int index,
                                                                    std::shared_ptr<ui::View>) override {
        auto view = ui::View::create({{0, 0}, {100, 100}});
        view->setTag(index + 1);
        return view;
    }
    std::optional<ui::Transform> carouselItemTransformForOffset(sdk::CarouselView&, double offset,
                                                                const ui::Transform& base) override {
        if (!depth) return std::nullopt;
        return base.translated(offset * 1.1 * 100, 0, -300 * std::min(1.0, std::abs(offset)));
    }
    void carouselWillBeginScrollingAnimation(sdk::CarouselView& c) override {
        events.push_back("begin " + std::to_string(c.currentItemIndex()));
    }
    void carouselDidEndScrollingAnimation(sdk::CarouselView& c) override {
        events.push_back("end " + std::to_string(c.currentItemIndex()));
    }
    void carouselCurrentItemIndexDidChange(sdk::CarouselView& c) override {
        events.push_back("index " + std::to_string(c.currentItemIndex()));
    }
};

class CarouselViewTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        carousel = sdk::CarouselView::create({{0, 0}, {320, 200}});
        carousel->setDataSource(source);
        carousel->setDelegate(source);
    }
    void TearDown() override {
        carousel.reset();
        loop().runPending();
        ManualClockTest::TearDown();
    }
    // The item's frame in the carousel.
    ui::Rect frameOf(int index) const { return carousel->itemViewAtIndex(index)->superview()->frame(); }

    std::shared_ptr<Source> source = std::make_shared<Source>();
    std::shared_ptr<sdk::CarouselView> carousel;
};

TEST_F(CarouselViewTest, itemsLieOnALineOrInDepthAroundTheCentre) {
    carousel->reloadData();
    ASSERT_EQ(carousel->numberOfItems(), 3);
    EXPECT_EQ(carousel->itemWidth(), 100);
    EXPECT_EQ(carousel->currentItemIndex(), 0);
    EXPECT_EQ(carousel->currentItemView()->tag(), 1);
    EXPECT_EQ(frameOf(0), (ui::Rect{{110, 50}, {100, 100}}));
    EXPECT_EQ(frameOf(1), (ui::Rect{{210, 50}, {100, 100}}));

    // In depth: the neighbour lies 110 points out and 300 back, seen through the perspective
    // of 1/500 (0.625 of its size, its distance shrunk alike).
    source->depth = true;
    carousel->setType(sdk::CarouselType::Custom);
    carousel->layoutIfNeeded();
    EXPECT_EQ(frameOf(0), (ui::Rect{{110, 50}, {100, 100}}));
    ui::Rect neighbour = frameOf(1);
    EXPECT_NEAR(neighbour.width(), 62.5, 1e-9);
    EXPECT_NEAR(neighbour.midX(), 160 + 110 * 0.625, 1e-9);
    EXPECT_NEAR(neighbour.midY(), 100, 1e-9);
    // The centred item is drawn over the ones behind it.
    EXPECT_GT(carousel->itemViewAtIndex(0)->superview()->layer()->zPosition(),
              carousel->itemViewAtIndex(1)->superview()->layer()->zPosition());
}

TEST_F(CarouselViewTest, animatedScrollsTellTheDelegateAtStartAndEnd) {
    carousel->reloadData();
    EXPECT_EQ(source->events, (std::vector<std::string>{"index 0"})) << "the first item came to the centre";
    source->events.clear();
    carousel->scrollToItemAtIndex(2, true);
    EXPECT_EQ(source->events, (std::vector<std::string>{"begin 0"}));
    EXPECT_TRUE(carousel->isScrolling());
    loop().runFor(0.2);
    EXPECT_GT(carousel->scrollOffset(), 0.5);
    EXPECT_LT(carousel->scrollOffset(), 1.5);
    loop().runFor(0.25);
    EXPECT_FALSE(carousel->isScrolling());
    EXPECT_EQ(carousel->scrollOffset(), 2);
    EXPECT_EQ(source->events, (std::vector<std::string>{"begin 0", "index 1", "index 2", "end 2"}));

    // A scroll to the centred item still runs its course; one beyond the items ends at the last.
    source->events.clear();
    carousel->scrollToItemAtIndex(7, true);
    loop().runFor(0.5);
    EXPECT_EQ(source->events, (std::vector<std::string>{"begin 2", "end 2"}));
    // Without animation: at once, no start or end.
    source->events.clear();
    carousel->scrollToItemAtIndex(0, false);
    EXPECT_EQ(carousel->scrollOffset(), 0);
    EXPECT_EQ(source->events, (std::vector<std::string>{"index 0"}));
}

TEST_F(CarouselViewTest, insertingKeepsTheCentredItemAndFadesTheNewOneIn) {
    carousel->reloadData();
    carousel->scrollToItemAtIndex(1, false);
    source->count = 4;
    carousel->insertItemAtIndex(0, true);
    EXPECT_EQ(carousel->numberOfItems(), 4);
    EXPECT_EQ(carousel->currentItemIndex(), 2);
    EXPECT_EQ(carousel->currentItemView()->tag(), 2) << "the item shown before";
    auto inserted = carousel->itemViewAtIndex(0)->superview();
    EXPECT_EQ(inserted->alpha(), 1);
    EXPECT_LT(inserted->presentationAlpha(), 0.5);
    loop().runFor(0.5);
    EXPECT_EQ(inserted->presentationAlpha(), 1);
    // After the centre: nothing moves.
    carousel->insertItemAtIndex(4, false);
    EXPECT_EQ(carousel->currentItemIndex(), 2);
    EXPECT_EQ(carousel->numberOfItems(), 5);
}

TEST_F(CarouselViewTest, aDragComesToRestOnAnItemUnlessScrollingByTouchIsOff) {
    auto window = ui::Window::create({{0, 0}, {320, 480}});
    window->addSubview(carousel);
    window->makeKeyAndVisible();
    ui::AutomationDriver driver(window);
    carousel->reloadData();
    // Two thirds of an item to the left: on to the next item.
    driver.drag({200, 100}, {133, 100}, 0.2, 5);
    loop().runFor(0.5);
    EXPECT_EQ(carousel->scrollOffset(), 1);
    EXPECT_EQ(source->events.back(), "end 1");

    carousel->setScrollEnabled(false);
    driver.drag({200, 100}, {50, 100}, 0.2, 5);
    loop().runFor(0.5);
    EXPECT_EQ(carousel->scrollOffset(), 1);
    window->setHidden(true);
}

} // namespace
