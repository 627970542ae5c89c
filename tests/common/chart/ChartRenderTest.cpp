#include "ChartTestSupport.h"
#include "common/DateUtils.h"
#include "common/chart/PageLayer.h"
#include "common/chart/StackLayer.h"
#include "common/chart/StackedBarChartView.h"
#include "ui/Image.h"
#include "ui/Renderer.h"
#include "ui/Window.h"

#include <random>

using chart_test::isAmber;
using chart_test::isOrange;

namespace {

// A year of training as a person might do it: plan workouts on two or three days a week that
// grow over the months, free training now and then, a summer break.
std::vector<std::vector<double>> generatedYear() {
    std::mt19937 random(2013);
    std::vector<std::vector<double>> months;
    for (int m = 0; m < 12; ++m) {
        double plan = 0, free = 0;
        const int planDays = m == 7 ? 2 : 9 + static_cast<int>(random() % 4);
        for (int d = 0; d < planDays; ++d)
            plan += 30 + 9 * m + static_cast<int>(random() % 25);
        const int freeDays = static_cast<int>(random() % 4);
        for (int d = 0; d < freeDays; ++d)
            free += 15 + static_cast<int>(random() % 40);
        months.push_back({plan, free});
    }
    return months;
}

class ChartRenderTest : public chart_test::ChartTest {};

TEST_F(ChartRenderTest, AYearOfWorkoutsAsAPersonSeesIt) {
    auto data = std::make_shared<chart_test::TableDataSource>();
    data->pages = {generatedYear()};
    data->label = [](int k, int) -> std::optional<std::string> {
        return ChartAppearance::shortMonthFormatter().string(DateUtils::dateWithYearMonthDay(2013, k, 15));
    };
    auto window = ui::Window::create({0, 0, 320, 480});
    window->makeKeyAndVisible();
    auto chart = StackedBarChartView::create({0, 100, 320, 216});
    chart->setBackgroundColor(ui::Color::rgb255(44, 44, 47));
    chart->setAnnotateXAxis(true);
    chart->setXAxisLabelFont(ui::Font::systemFont(10));
    chart->setLegendYOffset(26);
    chart->setDataSource(data);
    window->addSubview(chart);
    chart->reloadData();
    chart->layoutIfNeeded();
    runFor(1.0); // bars grown
    window->sendTouch(ui::TouchPhase::Began, {chart->pages()[0]->stacks()[4]->position().x, 100 + 216 - 40});
    window->sendTouch(ui::TouchPhase::Ended, {chart->pages()[0]->stacks()[4]->position().x, 100 + 216 - 40});
    ASSERT_NE(chart->pages()[0]->stacks()[4]->callout(), nullptr);

    auto image = ui::Renderer::renderView(*chart, 2.0);
    image->writePNG((outputDir() / "chart-year.png").string());

    // Upright: in the tallest bar the plan band stands at the bottom, free training on top.
    const auto& bars = chart->pages()[0]->stacks();
    std::shared_ptr<StackLayer> tallest = bars[0];
    for (auto& b : bars)
        if (b->bounds().height() > tallest->bounds().height()) tallest = b;
    const int x = static_cast<int>(2 * tallest->position().x);
    const double h = tallest->bounds().height();
    EXPECT_TRUE(isAmber(image->pixelAt(x, 2 * (216 - 30 - 3)))); // just above the axis strip
    if (tallest->segments()[1] * h / tallest->total() > 4) {
        EXPECT_TRUE(isOrange(image->pixelAt(x, static_cast<int>(2 * (216 - 30 - h + 2)))));
    }
}

} // namespace
