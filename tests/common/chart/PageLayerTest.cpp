/*
 * Checks how a page turns column values into bars, axis labels and a vertical scale. Tests fill
 * the table first, then build a chart around it, which loads and lays out its last page; the
 * expected frames follow from the sizes noted at makeChart. Reloading reads values and settings,
 * while layout gives the bars their geometry, so tests that change the data run both again before
 * they look at bar heights.
 */
#include "common/chart/PageLayer.h"
#include "ChartTestSupport.h"
#include "common/chart/FlippedLayer.h"
#include "common/chart/PartsLayoutManager.h"
#include "common/chart/StackLayer.h"
#include "common/chart/StackedBarChartView.h"
#include "ui/Animation.h"
#include "ui/TextLayer.h"

#include <cmath>

using chart_test::TableDataSource;

namespace {

class PageLayerTest : public chart_test::ChartTest {
protected:
    // A chart of 320 x 200 points with axis labels: the strip is 30 high, so the positive part
    // is 170 high and a bar at the page's maximum 170 - 62 = 108.
    std::shared_ptr<StackedBarChartView> makeChart(bool animate = false, double height = 200) {
        // Settings and data source go in before the reload, because pages take them over at that
        // point. The layout afterwards sizes the bars.
        auto chart = StackedBarChartView::create({0, 0, 320, height});
        chart->setAnnotateXAxis(true);
        chart->setAnimateLayout(animate);
        chart->setDataSource(data);
        chart->reloadData();
        chart->layoutIfNeeded();
        return chart;
    }
    // Needs a chart with at least one page: the index is -1 without pages, and at() then throws.
    std::shared_ptr<PageLayer> shownPage(const StackedBarChartView& chart) {
        return chart.pages().at(chart.pageIndex());
    }
    std::shared_ptr<TableDataSource> data = std::make_shared<TableDataSource>();
};

TEST_F(PageLayerTest, QuantizeGoesUpToTheNextMultipleOfTen) {
    // Exact multiples stay as they are, while any fraction above one goes up a full step: 10 stays
    // 10, 10.5 becomes 20.
    const std::pair<float, float> cases[] = {{0, 0}, {1, 10}, {10, 10}, {10.5f, 20}, {47, 50}, {99.9f, 100}};
    for (auto [in, out] : cases)
        EXPECT_EQ(PageLayer::quantize(in), out) << in;
}

TEST_F(PageLayerTest, BarsStandInTheirColumnsScaledToTheQuantizedMaximum) {
    data->pages = {{{47, 0}, {30, 10}, {0, 0}}};
    auto chart = makeChart();
    auto page = shownPage(*chart);
    EXPECT_EQ(page->max(), 50);
    EXPECT_EQ(page->min(), 0);
    EXPECT_EQ(page->range(), 50);

    EXPECT_EQ(page->positivePart()->frame(), ui::Rect(0, 30, 320, 170));
    EXPECT_EQ(page->xAxisLayer()->frame(), ui::Rect(0, 0, 320, 30));

    // Columns 106.67 wide: bars 48 wide, centred on whole points minus a half.
    ASSERT_EQ(page->stacks().size(), 3u);
    // Column centres are 53.33, 160 and 266.67; rounded to 53, 160 and 267, less a half. A 48 wide
    // bar then spans 28.5 to 76.5 in the first column.
    const double centres[] = {52.5, 159.5, 266.5};
    // Totals are 47, 40 and 0 on a scale of 50: 101.52 rounds to 102, 86.4 to 86, and the empty
    // column gets the 2 point stub.
    const double heights[] = {std::round(108 * 47 / 50.0), std::round(108 * 40 / 50.0), 2};
    for (int c = 0; c < 3; ++c) {
        const auto& bar = page->stacks()[c];
        EXPECT_EQ(bar->superlayer(), page->positivePart().get());
        EXPECT_EQ(bar->position(), ui::Point(centres[c], 0)) << c;
        EXPECT_EQ(bar->bounds(), ui::Rect(0, 0, 48, heights[c])) << c;
        EXPECT_EQ(bar->originalBounds(), bar->bounds());
        EXPECT_FALSE(bar->changed());
    }
}

TEST_F(PageLayerTest, GlobalScaleTakesTheLargerMaximum) {
    // Bar totals are 25 and 8. The second page is the one on show after the reload, so its scale
    // of 30 can only come from the global maximum.
    data->pages = {{{20, 5}}, {{8, 0}}};
    data->global = true;
    data->max = 25;
    auto chart = makeChart();
    EXPECT_EQ(shownPage(*chart)->max(), 30); // 25 quantized, above the page's own 8
    chart->scrollToPage(0);
    chart->layoutIfNeeded();
    auto first = chart->pages()[0];
    EXPECT_EQ(first->max(), 30);
    // 108 * 25 / 30 = 90: the bar falls short of full height because the scale is 30, not its own
    // 25.
    EXPECT_EQ(first->stacks()[0]->bounds().height(), std::round(108 * 25 / 30.0));

    data->global = false;
    // Scrolling reloads the page it goes to, which is when the changed scale setting is read.
    chart->scrollToPage(0);
    EXPECT_EQ(first->max(), 30); // its own 25
    chart->scrollToPage(1);
    EXPECT_EQ(chart->pages()[1]->max(), 10);
}

TEST_F(PageLayerTest, AllZeroPageShowsStubsInPartsThatKeepTheirFrames) {
    data->pages = {{{0, 0}, {0, 0}}};
    auto chart = makeChart();
    auto page = shownPage(*chart);
    EXPECT_EQ(page->max(), 0);
    // With a range of 0 there is no ratio to divide the height by, so the parts are left alone and
    // the bars fall back to their stub height.
    EXPECT_EQ(page->range(), 0);
    EXPECT_EQ(page->positivePart()->frame(), ui::Rect()); // a new page's empty part
    for (auto& bar : page->stacks())
        EXPECT_EQ(bar->bounds().height(), 2);
    // The axis labels still appear.
    EXPECT_EQ(page->xAxisLayer()->sublayers().size(), 2u);
}

TEST_F(PageLayerTest, NegativeTotalsGetTheirOwnPartBelow) {
    data->pages = {{{20, 0}, {-5, -3}}};
    auto chart = makeChart(false, 400);
    auto page = shownPage(*chart);
    EXPECT_EQ(page->max(), 20);
    // The negative total of -8 is quantized away from zero, just as 20 is on the positive side.
    // The range is then 20 + 10 = 30.
    EXPECT_EQ(page->min(), -10);
    EXPECT_FLOAT_EQ(page->partsLayoutManager().negativeHeightVsTotalHeight(), 10.0f / 30.0f);
    // Bar area 370 high: a third for the negative part, above the axis strip.
    EXPECT_NEAR(page->negativePart()->frame().y(), 30, 1e-9);
    EXPECT_NEAR(page->negativePart()->frame().height(), 370 / 3.0, 1e-4);
    EXPECT_NEAR(page->positivePart()->frame().y(), 30 + 370 / 3.0, 1e-4);
    EXPECT_EQ(page->stacks()[1]->superlayer(), page->negativePart().get());
    const double partHeight = page->negativePart()->frame().height();
    // The negative part keeps the same 62 points free as the positive one: (123.33 - 62) * 8 / 10
    // = 49.07, so 49.
    EXPECT_EQ(page->stacks()[1]->bounds().height(), std::round((partHeight - 62) * 8 / 10.0));
}

TEST_F(PageLayerTest, ReloadKeepsBarsOfTheSameCountAndReplacesOthers) {
    data->pages = {{{10, 0}, {20, 0}}};
    auto chart = makeChart();
    auto page = shownPage(*chart);
    auto firstBar = page->stacks()[0];

    data->pages = {{{30, 0}, {5, 5}}};
    chart->reloadData();
    // The page count and column count are unchanged, so both the page and its bar objects survive
    // and only take new values.
    EXPECT_EQ(chart->pages()[0], page);
    EXPECT_EQ(page->stacks()[0], firstBar);
    EXPECT_TRUE(firstBar->changed()); // placed again by the next layout
    chart->layoutIfNeeded();
    // 30 is now the page's maximum and a multiple of ten, so the bar takes the full 108.
    EXPECT_EQ(firstBar->bounds().height(), 108);

    data->pages = {{{1, 0}, {2, 0}, {3, 0}}};
    chart->reloadData();
    chart->layoutIfNeeded();
    ASSERT_EQ(page->stacks().size(), 3u);
    EXPECT_NE(page->stacks()[0], firstBar);
    // The test's own pointer keeps the old bar alive, so its removal from the page can be checked
    // here.
    EXPECT_EQ(firstBar->superlayer(), nullptr);
    EXPECT_EQ(page->positivePart()->sublayers().size(), 3u);
}

TEST_F(PageLayerTest, ChangedBarsGrowFromNothingInHalfASecond) {
    data->pages = {{{50, 0}}};
    auto chart = makeChart(true);
    auto bar = shownPage(*chart)->stacks()[0];
    EXPECT_EQ(bar->bounds().height(), 108); // the model at once
    auto grow = bar->animationForKey("bounds");
    ASSERT_NE(grow, nullptr);
    EXPECT_EQ(grow->duration, 0.5);
    EXPECT_EQ(grow->timing, ui::TimingFunction::EaseOut);
    // The model already has its final height, but the manual clock has not moved, so what is on
    // screen still starts at 0.
    EXPECT_EQ(bar->presentation().bounds.height(), 0);
    runFor(0.25);
    const double midway = bar->presentation().bounds.height();
    EXPECT_GT(midway, 54); // ease-out: past half way at half time
    EXPECT_LT(midway, 108);
    // Brings the total to 0.55 seconds, just past the end of the animation.
    runFor(0.3);
    EXPECT_EQ(bar->presentation().bounds.height(), 108);

    // Without animateLayout the bars stand at once.
    chart->setAnimateLayout(false);
    // The changed setting reaches the page only with a reload, and the layout after it places the
    // bars without an animation.
    chart->reloadData();
    chart->layoutIfNeeded();
    EXPECT_EQ(bar->animationForKey("bounds"), nullptr);
    EXPECT_EQ(bar->presentation().bounds.height(), 108);
}

TEST_F(PageLayerTest, AxisLabelsAreAskedByColumnNumberAndSkippedWhenNone) {
    data->pages = {{{1, 0}, {2, 0}, {3, 0}, {4, 0}}};
    data->label = [](int k, int) -> std::optional<std::string> {
        if (k == 2) return std::nullopt;
        return "L" + std::to_string(k);
    };
    auto chart = makeChart();
    auto strip = shownPage(*chart)->xAxisLayer();
    // Numbers start at 1, and each column is asked once per load, including column 2, which
    // answers with no label.
    EXPECT_EQ(data->labelRequests, (std::vector<int>{1, 2, 3, 4}));
    ASSERT_EQ(strip->sublayers().size(), 3u);
    std::vector<std::string> texts;
    for (auto& l : strip->sublayers())
        texts.push_back(std::static_pointer_cast<ui::TextLayer>(l)->string());
    EXPECT_EQ(texts, (std::vector<std::string>{"L1", "L3", "L4"}));
    // Column 3 (index 2) is 80 wide: the box spans it plus 2 points each side, 4 points below
    // the strip's top down to its bottom edge.
    auto third = strip->sublayers()[1];
    // Column index 2 starts at 2 * 80 = 160, so the box begins at 158 and is 80 + 4 wide. Its
    // height is 30 - 4 = 26.
    EXPECT_EQ(strip->sublayerFrame(*third), ui::Rect(158, 4, 84, 26));
    EXPECT_EQ(std::static_pointer_cast<ui::TextLayer>(third)->alignmentMode(), ui::TextAlignment::Center);

    // Without the axis strip there are no labels.
    chart->setAnnotateXAxis(false);
    chart->reloadData();
    chart->layoutIfNeeded();
    EXPECT_EQ(shownPage(*chart)->xAxisLayer(), nullptr);
}

// Uses a page on its own, without a chart to hand it a data source. The axis strip still exists
// but stays empty.
TEST_F(PageLayerTest, PageWithoutDataSourceHasNoColumns) {
    auto page = PageLayer::create();
    page->setFrame({0, 0, 320, 200});
    page->setAnnotateXAxis(true);
    page->reloadData();
    page->layoutIfNeeded();
    EXPECT_TRUE(page->stacks().empty());
    EXPECT_EQ(page->range(), 0);
    EXPECT_TRUE(page->xAxisLayer()->sublayers().empty());
}

} // namespace
