// The screens whose words run longest in some languages, laid out on every device in every
// language: each label's text fits its box at no less than the small print's size and stays on
// the screen, with the icons beside it; the chart's month names keep apart, off the bars' foot
// and inside the chart. PNGs in build/ui/home/fit for a person to look at.
#include "TextFitFixture.h"

#include "app/database/DatabaseFixture.h"
#include "app/history/HistoryViewController.h"
#include "common/chart/FlippedLayer.h"
#include "common/chart/PageLayer.h"
#include "common/chart/StackedBarChartView.h"
#include "core/Calendar.h"
#include "core/Locale.h"
#include "ui/NavigationController.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/TextLayer.h"

namespace {

class TextFitHomeTest : public textfit::TextFitTest {
protected:
    // The labels under the chart's columns: apart from each other, below the bars' foot, inside
    // the chart, at no less than small print.
    void expectAxisApart(const std::shared_ptr<HistoryViewController>& history, const std::string& where) {
        auto chart = history->chartView();
        auto pages = chart->pages();
        ASSERT_GE(chart->pageIndex(), 0) << where;
        auto page = pages[static_cast<size_t>(chart->pageIndex())];
        auto strip = page->xAxisLayer();
        ASSERT_TRUE(strip) << where;
        struct Drawn {
            std::string text;
            double left, right;
        };
        std::vector<Drawn> drawn;
        for (const auto& layer : strip->sublayers()) {
            auto label = std::dynamic_pointer_cast<ui::TextLayer>(layer);
            if (!label || label->string().empty()) continue;
            EXPECT_GE(label->fontSize(), UI::smallPrintFontSize() - 0.01) << where;
            const ui::Rect box = strip->sublayerFrame(*label);
            const ui::Size size = ui::TextMetrics::measure(label->string(), label->font());
            EXPECT_LE(size.width, box.width()) << where << ": " << label->string();
            // The box hangs from the strip's top (the bars' foot) a few points down, the text
            // whole inside it.
            EXPECT_GE(box.minY(), 4) << where << ": " << label->string();
            EXPECT_LE(box.maxY(), strip->bounds().height()) << where << ": " << label->string();
            EXPECT_GE(box.height(), size.height) << where << ": " << label->string();
            drawn.push_back({label->string(), box.midX() - size.width / 2, box.midX() + size.width / 2});
        }
        ASSERT_FALSE(drawn.empty()) << where;
        std::sort(drawn.begin(), drawn.end(), [](const Drawn& a, const Drawn& b) { return a.left < b.left; });
        EXPECT_GE(drawn.front().left, 2) << where << ": " << drawn.front().text;
        EXPECT_LE(drawn.back().right, page->bounds().width() - 2) << where << ": " << drawn.back().text;
        for (size_t i = 1; i < drawn.size(); ++i)
            EXPECT_GE(drawn[i].left - drawn[i - 1].right, 6)
                << where << ": " << drawn[i - 1].text << " and " << drawn[i].text;
    }

    // A free training on the 3rd of every month of the year up to the clock's, long and
    // growing, so that bars stand over every column and the totals run to many digits.
    void storeAYear(int year) {
        for (int month = 1; month <= 12; ++month) {
            core::DateComponents c;
            c.year = year;
            c.month = month;
            c.day = 3;
            c.hour = 18;
            auto workout =
                FakeWorkout::make(*core::Calendar::current().dateFromComponents(c), {{0, 90 + month * 5}});
            workout->exerciseSeconds = 3000;
            ASSERT_TRUE(database().logWorkoutForUserAndTrainingsDay(workout, user(), TrainingsDayEntity()));
        }
    }
    std::shared_ptr<HistoryViewController> openHistory() {
        auto bar = delegate->tabBarController()->tabBar();
        const ui::Rect frame = bar->convertRectToView(bar->bounds(), nullptr);
        EXPECT_TRUE(driver->tapAt({frame.x() + frame.width() / 8, frame.y() + frame.height() / 2}));
        runFor(1.5);
        auto nav = std::dynamic_pointer_cast<ui::NavigationController>(
            delegate->tabBarController()->selectedViewController());
        return nav ? std::dynamic_pointer_cast<HistoryViewController>(nav->topViewController()) : nullptr;
    }
    std::shared_ptr<ui::View> find(const std::string& identifier) const {
        auto all =
            driver->findAll([&](const ui::View& v) { return v.accessibilityIdentifier() == identifier; });
        return all.empty() ? nullptr : all.front();
    }
};

TEST_P(TextFitHomeTest, theLabelsFitTheirBoxesAndTheScreen) {
    // The level chooser with every level of the plan.
    home->showLevelChooser();
    runFor(1);
    auto shown = chooser();
    ASSERT_TRUE(shown);
    expectFits(*shown->view(), "level chooser");
    picture("level-chooser");
    delegate->tabBarController()->dismissViewControllerAnimated(false);
    runFor(1);

    // The tablet's share tab, closed and open.
    if (tablet()) {
        auto share = home->shareButtonIPad();
        ASSERT_TRUE(share);
        expectFits(*share, "share tab");
        picture("share-tab");
        ASSERT_TRUE(driver->tap(share));
        runFor(1);
        expectFits(*share, "share tab, open");
        ASSERT_TRUE(driver->tap(share));
        runFor(1);
    }

    // History: the statistics under the chart, and the chart's columns in every time frame.
    storeAYear(2026);
    auto history = openHistory();
    ASSERT_TRUE(history);
    expectFits(*history->view(), "history");
    for (const char* frame : {"year", "month", "level", "overall"}) {
        ASSERT_TRUE(driver->tap(find(std::string("history.") + frame)));
        runFor(1);
        if (history->chartView()->pageIndex() >= 0) expectAxisApart(history, frame);
        if (std::string(frame) == "year") picture("history-year");
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, TextFitHomeTest, ::testing::ValuesIn(textfit::cases()), textfit::caseName);

} // namespace
