// The pull-to-refresh band: a pull past it runs the action once and holds the band open with
// its spinner until stopped; a shorter pull does nothing; the scroll view keeps its delegate.
#include "sdk/PullToRefreshView.h"

#include "core/Clock.h"
#include "core/RunLoop.h"

#include "ui/ActivityIndicatorView.h"
#include "ui/AutomationDriver.h"
#include "ui/TableView.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

namespace {

struct ScrollCounter : ui::TableViewDelegate {
    int scrolls = 0;
    void scrollViewDidScroll(ui::ScrollView&) override { ++scrolls; }
};

// On a manual clock of its own: time passes only through the run loop.
class PullToRefreshViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        _previousClock = core::sharedClock();
        core::setClock(std::make_shared<core::ManualClock>());
        ui::View::setAnimationsEnabled(true);
        window = ui::Window::create({0, 0, 320, 480});
        // A short page: it can be pulled only because the band makes it bounce.
        list = ui::TableView::create({0, 0, 320, 480});
        list->setTableFooterView(ui::View::create({0, 0, 320, 200}));
        list->setDelegate(counter);
        window->addSubview(list);
        window->makeKeyAndVisible();
        band = sdk::PullToRefreshView::addToScrollView(list, [this] { ++actions; });
        driver = std::make_unique<ui::AutomationDriver>(window);
    }
    void TearDown() override {
        driver.reset();
        band.reset();
        list.reset();
        window.reset();
        loop().runFor(30);
        core::setClock(_previousClock);
    }
    static core::RunLoop& loop() { return core::RunLoop::main(); }
    // A finger from y 100 down by `distance`, then let go, and the list comes to rest.
    void pull(double distance) {
        driver->drag({160, 100}, {160, 100 + distance}, 0.3, 12);
        loop().runFor(3);
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::TableView> list;
    std::shared_ptr<ScrollCounter> counter = std::make_shared<ScrollCounter>();
    std::shared_ptr<sdk::PullToRefreshView> band;
    std::unique_ptr<ui::AutomationDriver> driver;
    int actions = 0;

private:
    std::shared_ptr<core::Clock> _previousClock;
};

TEST_F(PullToRefreshViewTest, APullPastTheBandRefreshesUntilStopped) {
    ASSERT_TRUE(band);
    EXPECT_EQ(band->superview(), list);
    EXPECT_EQ(band->frame().maxY(), 0) << "above the content";
    EXPECT_TRUE(list->alwaysBounceVertical());

    pull(60); // rubber-banding halves the way: not past the band
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(band->state(), sdk::PullToRefreshView::State::Stopped);
    EXPECT_EQ(list->contentOffset().y, 0);

    pull(300);
    EXPECT_EQ(actions, 1);
    EXPECT_EQ(band->state(), sdk::PullToRefreshView::State::Loading);
    EXPECT_TRUE(band->activityIndicatorView()->isAnimating());
    EXPECT_EQ(list->contentOffset().y, -sdk::PullToRefreshView::kHeight) << "the band stays open";
    EXPECT_GT(counter->scrolls, 0) << "the list's own delegate still hears of scrolling";

    pull(300); // pulling again while loading starts nothing new
    EXPECT_EQ(actions, 1);

    band->stopAnimating();
    loop().runFor(1);
    EXPECT_EQ(band->state(), sdk::PullToRefreshView::State::Stopped);
    EXPECT_FALSE(band->activityIndicatorView()->isAnimating());
    EXPECT_EQ(list->contentInset().top, 0);
    EXPECT_EQ(list->contentOffset().y, 0);
}

TEST_F(PullToRefreshViewTest, StartedInCodeOpensWithoutTheActionAndASecondBandReplacesTheFirst) {
    band->startAnimating();
    EXPECT_EQ(band->state(), sdk::PullToRefreshView::State::Loading);
    EXPECT_EQ(list->contentOffset().y, -sdk::PullToRefreshView::kHeight);
    EXPECT_EQ(actions, 0);

    int secondActions = 0;
    auto second = sdk::PullToRefreshView::addToScrollView(list, [&] { ++secondActions; });
    EXPECT_EQ(band->superview(), nullptr);
    EXPECT_EQ(list->contentInset().top, 0) << "the replaced band gives its inset back";
    loop().runFor(1);
    pull(300);
    EXPECT_EQ(actions, 0);
    EXPECT_EQ(secondActions, 1);
    second->stopAnimating();
}

} // namespace
