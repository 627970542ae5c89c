// A history chart page of 12 bars with 2 segments each (a year), 320 x 216 points with axis
// labels and legend, rendered at scale 2. The goal is a 60 Hz frame: under 16 ms.
#include "common/chart/BarChartDataSource.h"
#include "common/chart/ChartAppearance.h"
#include "common/chart/StackedBarChartView.h"
#include "core/Clock.h"
#include "core/RunLoop.h"
#include "ui/Image.h"
#include "ui/Renderer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

class YearData : public BarChartDataSource {
public:
    int numberOfPages() override { return 1; }
    int numberOfColumnsForPage(int) override { return 12; }
    std::vector<double> segmentsForColumnOnPage(int column, int) override {
        return {300.0 + 40 * column + shift, 40.0 + (column * 37 + shift) % 90};
    }
    std::optional<std::string> xAxisLabelForColumnOnPage(int columnNumber, int) override {
        static const char* names[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
        return names[(columnNumber - 1) % 12];
    }
    std::vector<ui::Color> segmentGradientColors() override {
        return ChartAppearance::segmentGradientColors();
    }
    std::vector<std::string> segmentLabels() override { return {"Training Plan", "Free Training"}; }
    bool scaleToGlobalMinMax() override { return false; }
    float globalMin() override { return 0; }
    float globalMax() override { return 0; }
    int shift = 0;
};

struct Chart {
    std::shared_ptr<YearData> data = std::make_shared<YearData>();
    std::shared_ptr<StackedBarChartView> view;
    Chart() {
        core::RunLoop::main();
        view = StackedBarChartView::create({0, 0, 320, 216});
        view->setBackgroundColor(ui::Color::rgb255(44, 44, 47));
        view->setAnnotateXAxis(true);
        view->setXAxisLabelFont(ui::Font::systemFont(10));
        view->setLegendYOffset(26);
        view->setDataSource(data);
    }
};

// New values every frame: the page reloads, its bars are placed and drawn again, the axis
// labels made anew, and the whole chart rendered.
void BM_ChartPageReloadAndRender(benchmark::State& state) {
    Chart chart;
    chart.view->setAnimateLayout(false);
    for (auto _ : state) {
        ++chart.data->shift;
        chart.view->reloadData();
        benchmark::DoNotOptimize(ui::Renderer::renderView(*chart.view, 2.0));
    }
}
BENCHMARK(BM_ChartPageReloadAndRender)->Unit(benchmark::kMillisecond);

// One frame of the bars growing: every bar's height changes, so every bar draws again.
void BM_ChartPageGrowingFrame(benchmark::State& state) {
    auto previous = core::sharedClock();
    auto clock = std::make_shared<core::ManualClock>();
    core::setClock(clock);
    {
        Chart chart;
        chart.view->reloadData();
        ui::Renderer::renderView(*chart.view, 2.0);
        int frame = 0;
        for (auto _ : state) {
            // 0.5 s of growth at 60 frames a second, then a new reload.
            if (++frame % 30 == 0) {
                core::RunLoop::main().runFor(1.0);
                chart.view->reloadData();
            }
            clock->advance(1.0 / 60);
            benchmark::DoNotOptimize(ui::Renderer::renderView(*chart.view, 2.0));
        }
        core::RunLoop::main().runFor(30);
    }
    core::setClock(previous);
}
BENCHMARK(BM_ChartPageGrowingFrame)->Unit(benchmark::kMillisecond);

} // namespace
