#include "common/chart/StackedBarChartView.h"
#include "ChartTestSupport.h"
#include "common/chart/CalloutLayer.h"
#include "common/chart/FlippedLayer.h"
#include "common/chart/LegendLayer.h"
#include "common/chart/PageLayer.h"
#include "common/chart/StackLayer.h"
#include "ui/Animation.h"
#include "ui/Responder.h"
#include "ui/Window.h"

using chart_test::TableDataSource;

namespace {

class StackedBarChartViewTest : public chart_test::ChartTest {
protected:
    void SetUp() override {
        ChartTest::SetUp();
        chart = StackedBarChartView::create({0, 0, 320, 200});
        chart->setAnnotateXAxis(true);
        chart->setLegendYOffset(26);
        chart->setDataSource(data);
    }
    std::shared_ptr<StackedBarChartView> chart;
    std::shared_ptr<TableDataSource> data = std::make_shared<TableDataSource>();
};

TEST_F(StackedBarChartViewTest, WithoutPagesNothingShowsButTheLegend) {
    EXPECT_EQ(chart->pageIndex(), -1);
    chart->setDataSource({});
    chart->reloadData();
    EXPECT_TRUE(chart->pages().empty());
    EXPECT_EQ(chart->pageIndex(), -1);
    EXPECT_EQ(chart->scrollLayer()->bounds().origin, ui::Point(0, 0));
    chart->scrollToPage(0); // outside the chart: ignored
    EXPECT_EQ(chart->pageIndex(), -1);
    EXPECT_EQ(chart->legendLayer()->opacity(), 1);
    runFor(3.0);
    EXPECT_EQ(chart->legendLayer()->opacity(), 0);

    chart->setDataSource(data); // a data source with no pages
    chart->reloadData();
    EXPECT_TRUE(chart->pages().empty());
    EXPECT_TRUE(data->pagesLoaded.empty());
}

TEST_F(StackedBarChartViewTest, ReloadShowsTheLastPageAtOnce) {
    data->pages = {{{1, 0}}, {{2, 0}}, {{3, 0}}};
    chart->reloadData();
    auto pages = chart->pages();
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(chart->pageIndex(), 2);
    EXPECT_EQ(pages[1]->name(), "page 1");
    EXPECT_EQ(pages[1]->page(), 1);
    EXPECT_TRUE(pages[1]->annotateXAxis());
    // Pages as tall as the view, side by side; the scroll window starts below the legend.
    EXPECT_EQ(chart->scrollLayer()->frame(), ui::Rect(0, 26, 320, 174));
    EXPECT_EQ(chart->scrollLayer()->sublayerFrame(*pages[1]), ui::Rect(320, 0, 320, 200));
    EXPECT_EQ(chart->legendLayer()->frame(), ui::Rect(0, 26, 320, 22));
    EXPECT_EQ(chart->scrollLayer()->bounds().origin.x, 640);
    EXPECT_EQ(chart->scrollLayer()->animationForKey("boundsOrigin"), nullptr);
    EXPECT_EQ(data->pagesLoaded, (std::vector<int>{2})); // only the page on show

    // The same count keeps the pages; another count rebuilds them.
    chart->reloadData();
    EXPECT_EQ(chart->pages(), pages);
    data->pages.pop_back();
    chart->reloadData();
    ASSERT_EQ(chart->pages().size(), 2u);
    EXPECT_NE(chart->pages()[0], pages[0]);
    EXPECT_EQ(chart->pageIndex(), 1);
    EXPECT_EQ(chart->scrollLayer()->bounds().origin.x, 320);

    // A view resized since the last reload gets pages of its new size where it scrolls to.
    pages = chart->pages();
    chart->setFrame({0, 0, 768, 400});
    chart->reloadData();
    ASSERT_EQ(chart->pages().size(), 2u);
    EXPECT_NE(chart->pages()[1], pages[1]);
    EXPECT_EQ(chart->scrollLayer()->sublayerFrame(*chart->pages()[1]), ui::Rect(768, 0, 768, 400));
    EXPECT_EQ(chart->scrollLayer()->bounds().origin.x, 768);
}

TEST_F(StackedBarChartViewTest, ScrollingAnimatesTheOriginAndReloadsOnlyTheTarget) {
    data->pages = {{{1, 0}}, {{2, 0}}, {{3, 0}}};
    chart->reloadData();
    data->pagesLoaded.clear();
    chart->scrollToPage(0);
    EXPECT_EQ(chart->pageIndex(), 0);
    EXPECT_EQ(data->pagesLoaded, (std::vector<int>{0}));
    EXPECT_EQ(chart->scrollLayer()->bounds().origin.x, 0);
    auto scroll = chart->scrollLayer()->animationForKey("boundsOrigin");
    ASSERT_NE(scroll, nullptr);
    EXPECT_EQ(scroll->duration, 0.5);
    EXPECT_EQ(scroll->timing, ui::TimingFunction::EaseInEaseOut);
    EXPECT_FALSE(scroll->removedOnCompletion);
    EXPECT_EQ(chart->scrollLayer()->presentation().bounds.origin.x, 640);
    runFor(0.25);
    EXPECT_NEAR(chart->scrollLayer()->presentation().bounds.origin.x, 320, 1);
    runFor(0.5);
    EXPECT_EQ(chart->scrollLayer()->presentation().bounds.origin.x, 0);

    // A reload shows the last page again, without the kept scroll animation.
    chart->reloadData();
    EXPECT_EQ(chart->scrollLayer()->presentation().bounds.origin.x, 640);
}

TEST_F(StackedBarChartViewTest, PageSettingsReachThePagesAtTheNextReload) {
    data->pages = {{{10, 0}}};
    chart->reloadData();
    auto page = chart->pages()[0];
    chart->setDimmed(true);
    chart->setAnimateLayout(false);
    EXPECT_FALSE(page->dimmed());
    chart->reloadData();
    EXPECT_TRUE(page->dimmed());
    EXPECT_FALSE(page->animateLayout());
    EXPECT_EQ(page->stacks()[0]->opacity(), 0.3);
    // Dimmed: no legend.
    runFor(0.5);
    EXPECT_EQ(chart->legendLayer()->opacity(), 0);
    EXPECT_EQ(chart->legendLayer()->presentation().opacity, 0);
}

TEST_F(StackedBarChartViewTest, LegendFadesThreeSecondsAfterTheLastReload) {
    data->pages = {{{10, 0}}};
    chart->reloadData();
    auto legend = chart->legendLayer();
    runFor(2.9);
    EXPECT_EQ(legend->presentation().opacity, 1);
    chart->reloadData(); // the legend's three seconds start again
    runFor(0.1);
    EXPECT_EQ(legend->opacity(), 1);
    runFor(2.8);
    EXPECT_EQ(legend->presentation().opacity, 1);
    runFor(0.7);
    EXPECT_EQ(legend->opacity(), 0);
    EXPECT_GT(legend->presentation().opacity, 0); // fading over 1 s
    EXPECT_LT(legend->presentation().opacity, 0.5);
    // Shown again in the middle of its fade: at once in full, and for three seconds.
    chart->showLegend();
    EXPECT_EQ(legend->opacity(), 1);
    EXPECT_EQ(legend->presentation().opacity, 1);
    runFor(2.9);
    EXPECT_EQ(legend->presentation().opacity, 1);
    runFor(1.2);
    EXPECT_EQ(legend->presentation().opacity, 0);
}

TEST_F(StackedBarChartViewTest, ScheduledFadesDieWithTheView) {
    data->pages = {{{10, 0}}};
    chart->reloadData();
    chart->reloadData();
    chart.reset();
    core::RunLoop::main().runPending();
    EXPECT_EQ(core::RunLoop::main().pendingCount(), 0u); // no fade left waiting
}

class ChartTouchTest : public StackedBarChartViewTest {
protected:
    void SetUp() override {
        StackedBarChartViewTest::SetUp();
        window = ui::Window::create({0, 0, 320, 480});
        window->makeKeyAndVisible();
        chart->setFrame({0, 100, 320, 200});
        window->addSubview(chart);
        chart->setAnimateLayout(false);
        // Columns 106.67 wide; bars 48 wide at 52.5, 159.5 and 266.5; the strip is 30 high and
        // a bar of 50 is 108 high: the bar of 40 spans 30 ... 116 up from the view's bottom.
        data->pages = {{{47, 0}, {30, 10}, {0, 0}}};
        chart->reloadData();
        chart->layoutIfNeeded();
        page = chart->pages()[0];
    }
    void TearDown() override {
        window.reset();
        StackedBarChartViewTest::TearDown();
    }
    // A window point from chart coordinates (x, height above the view's bottom).
    static ui::Point at(double x, double up) { return {x, 100 + 200 - up}; }
    std::shared_ptr<StackLayer> bar(int c) { return page->stacks()[c]; }
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<PageLayer> page;
};

TEST_F(ChartTouchTest, TouchingABarShowsItsTotalAboveIt) {
    window->sendTouch(ui::TouchPhase::Began, at(159, 60));
    auto callout = bar(1)->callout();
    ASSERT_NE(callout, nullptr);
    EXPECT_EQ(callout->label(), "40");
    EXPECT_EQ(callout->superlayer(), page->positivePart().get());
    EXPECT_EQ(callout->position(), ui::Point(159.5, 86 + 2));
    EXPECT_TRUE(bar(1)->isTouched());

    // Staying on it shows no second callout; ending the touch keeps the callout.
    window->sendTouch(ui::TouchPhase::Moved, at(165, 80));
    EXPECT_EQ(bar(1)->callout(), callout);
    EXPECT_EQ(page->positivePart()->sublayers().size(), 4u); // 3 bars, 1 callout
    window->sendTouch(ui::TouchPhase::Ended, at(165, 80));
    EXPECT_FALSE(bar(1)->isTouched());
    EXPECT_EQ(bar(1)->callout(), callout);
}

TEST_F(ChartTouchTest, MovingOntoAnotherBarMovesTheCallout) {
    window->sendTouch(ui::TouchPhase::Began, at(159, 60));
    window->sendTouch(ui::TouchPhase::Moved, at(120, 60)); // between bars: callout stays
    EXPECT_NE(bar(1)->callout(), nullptr);
    EXPECT_FALSE(bar(1)->isTouched());
    window->sendTouch(ui::TouchPhase::Moved, at(52, 100));
    EXPECT_EQ(bar(1)->callout(), nullptr);
    ASSERT_NE(bar(0)->callout(), nullptr);
    EXPECT_EQ(bar(0)->callout()->label(), "47");
    window->sendTouch(ui::TouchPhase::Cancelled, at(52, 100));
    EXPECT_FALSE(bar(0)->isTouched());

    // The empty column's stub of 2 points can be touched too.
    window->sendTouch(ui::TouchPhase::Began, at(266, 31));
    ASSERT_NE(bar(2)->callout(), nullptr);
    EXPECT_EQ(bar(2)->callout()->label(), "0");
    EXPECT_EQ(bar(0)->callout(), nullptr);
    window->sendTouch(ui::TouchPhase::Ended, at(266, 31));

    // A touch beside every bar changes nothing; paging deselects.
    window->sendTouch(ui::TouchPhase::Began, at(10, 60));
    window->sendTouch(ui::TouchPhase::Ended, at(10, 60));
    EXPECT_NE(bar(2)->callout(), nullptr);
    chart->scrollToPage(0);
    EXPECT_EQ(bar(2)->callout(), nullptr);
}

TEST_F(ChartTouchTest, DisabledInteractionKeepsTouchesFromThePage) {
    chart->setDisableInteraction(true);
    window->sendTouch(ui::TouchPhase::Began, at(159, 60));
    window->sendTouch(ui::TouchPhase::Ended, at(159, 60));
    EXPECT_EQ(bar(1)->callout(), nullptr);
    // Above the bar, in its column, is beside it.
    chart->setDisableInteraction(false);
    window->sendTouch(ui::TouchPhase::Began, at(159, 117));
    window->sendTouch(ui::TouchPhase::Ended, at(159, 117));
    EXPECT_EQ(bar(1)->callout(), nullptr);
}

} // namespace
