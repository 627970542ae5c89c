// The History tab of the launched application over a year of stored workouts, in English and
// in German: a touched bar at either edge of a month keeps its whole callout inside the chart,
// and the legend is on show, in full, after every change of time frame and after paging. The
// pictures go to the build folder for review.
#include "HomeFixture.h"

#include "app/database/DatabaseFixture.h"
#include "app/history/HistoryViewController.h"
#include "common/chart/CalloutLayer.h"
#include "common/chart/LegendLayer.h"
#include "common/chart/PageLayer.h"
#include "common/chart/StackLayer.h"
#include "common/chart/StackedBarChartView.h"
#include "core/Calendar.h"
#include "core/Format.h"
#include "core/Locale.h"
#include "ui/KeyValue.h"
#include "ui/NavigationController.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"

namespace {

struct HistoryChartLanguage {
    const char* language;
    const char* locale;
};

class HistoryChartHomeTest : public HomeTestInLanguage<HistoryChartLanguage> {
protected:
    void TearDown() override {
        history.reset();
        HomeTestInLanguage::TearDown();
    }

    static core::Date day(int year, int month, int dayOfMonth, int hour = 18) {
        core::DateComponents c;
        c.year = year;
        c.month = month;
        c.day = dayOfMonth;
        c.hour = hour;
        return *core::Calendar::current().dateFromComponents(c);
    }
    // A free training or a plan day of level 1 with the repetitions in one set.
    void store(core::Date start, int repetitions, int planDay = 0) {
        auto workout = std::make_shared<FakeWorkout>();
        workout->start = start;
        workout->exerciseSeconds = repetitions * 2.0;
        auto set = std::make_shared<FakeSet>();
        set->targetRepetitions = planDay ? repetitions : 0;
        set->done = repetitions;
        workout->sets.push_back(set);
        TrainingsDayEntity trainingsDay =
            planDay ? database().trainingsDayInLevel(planDay, 1) : TrainingsDayEntity();
        ASSERT_TRUE(database().logWorkoutForUserAndTrainingsDay(workout, user(), trainingsDay));
    }

    // The History tab, opened by a tap on its item.
    void openHistory() {
        auto bar = delegate->tabBarController()->tabBar();
        ui::Rect frame = bar->convertRectToView(bar->bounds(), nullptr);
        ASSERT_TRUE(driver->tapAt({frame.x() + frame.width() / 8, frame.y() + frame.height() / 2}));
        runFor(1.5);
        auto nav = std::dynamic_pointer_cast<ui::NavigationController>(
            delegate->tabBarController()->selectedViewController());
        ASSERT_TRUE(nav);
        history = std::dynamic_pointer_cast<HistoryViewController>(nav->topViewController());
        ASSERT_TRUE(history);
    }
    std::shared_ptr<ui::View> find(const std::string& identifier) const {
        auto all =
            driver->findAll([&](const ui::View& v) { return v.accessibilityIdentifier() == identifier; });
        return all.empty() ? nullptr : all.front();
    }
    std::shared_ptr<PageLayer> pageOnShow() const {
        auto chart = history->chartView();
        auto pages = chart->pages();
        const int index = chart->pageIndex();
        return index >= 0 && index < static_cast<int>(pages.size()) ? pages[static_cast<size_t>(index)]
                                                                    : nullptr;
    }
    // Touches the bar of the column a little above its foot.
    std::shared_ptr<StackLayer> touchBar(int column) {
        auto chart = history->chartView();
        auto page = pageOnShow();
        if (!page || column >= static_cast<int>(page->stacks().size())) return nullptr;
        const double w = chart->bounds().width() / static_cast<double>(page->stacks().size());
        const ui::Point inChart{w * (column + 0.5), chart->bounds().height() - 30 - 6};
        driver->tapAt(chart->convertPointToView(inChart, nullptr));
        runFor(0.5);
        return page->stacks()[static_cast<size_t>(column)];
    }
    // The callout lies inside its part, which spans the chart's width, and points at its bar.
    void expectCalloutInside(const std::shared_ptr<StackLayer>& bar, const std::string& label) {
        ASSERT_TRUE(bar);
        auto callout = bar->callout();
        ASSERT_TRUE(callout);
        EXPECT_EQ(callout->label(), label);
        auto part = callout->superlayer();
        ASSERT_TRUE(part);
        const ui::Rect frame = callout->frame();
        EXPECT_GE(frame.minX(), 0) << label;
        EXPECT_LE(frame.maxX(), part->bounds().width()) << label;
        EXPECT_NEAR(callout->position().x, bar->position().x, 0.01);
        EXPECT_NEAR(frame.minX() + callout->arrowX(), bar->position().x, 0.01);
    }
    void expectLegendInFull(const std::string& when) {
        auto legend = history->chartView()->legendLayer();
        EXPECT_EQ(legend->opacity(), 1) << when;
        EXPECT_EQ(legend->presentation().opacity, 1) << when;
    }
    void picture(const std::string& what) {
        screenshot(std::string("history-chart-") + GetParam().language + "-" + what);
    }

    std::shared_ptr<HistoryViewController> history;
};

TEST_P(HistoryChartHomeTest, calloutsAtTheEdgesAndTheLegendAfterEveryViewAndPage) {
    // A year of trainings up to the end of January 2026: plan days and free trainings.
    clock->set(day(2026, 1, 31, 20).timeIntervalSince1970());
    for (int month = 2; month <= 13; ++month) {
        const int year = month <= 12 ? 2025 : 2026;
        const int m = month <= 12 ? month : 1;
        store(day(year, m, 3), 20 + month, 1);
        store(day(year, m, 12), 35 + 2 * month);
    }
    // The month on show at first: its first and last day at the chart's edges.
    store(day(2026, 1, 1), 138, 2);
    store(day(2026, 1, 31, 9), 90, 3);
    store(day(2026, 1, 31, 10), 31);
    openHistory();

    expectLegendInFull("month");
    expectCalloutInside(touchBar(0), "138");
    picture("month-day1");
    expectCalloutInside(touchBar(30), "121");
    picture("month-day31");

    // The time frames one after the other, each looked at a second after the switch.
    for (const char* frame : {"level", "year", "overall", "month"}) {
        SCOPED_TRACE(frame);
        ASSERT_TRUE(driver->tap(find(std::string("history.") + frame)));
        runFor(1.0);
        expectLegendInFull(frame);
        picture(frame);
    }
    // The months before, paged at once.
    auto previous =
        std::dynamic_pointer_cast<ui::Button>(ui::valueForKeyPath(*history, "previousButton").asObject());
    ASSERT_TRUE(previous && driver->tap(previous));
    runFor(1.0);
    expectLegendInFull("paged back");
    picture("month-paged");
    expectCalloutInside(touchBar(11), core::format("%d", 35 + 2 * 12));
    picture("month-paged-day12");
}

INSTANTIATE_TEST_SUITE_P(Languages, HistoryChartHomeTest,
                         ::testing::Values(HistoryChartLanguage{"en", "en_US"},
                                           HistoryChartLanguage{"de", "de_DE"}),
                         [](const auto& info) { return std::string(info.param.language); });

} // namespace
