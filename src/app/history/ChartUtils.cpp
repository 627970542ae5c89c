/*
 * Turns one statistics period into a caption and a chart picture. The picture takes the period's
 * type, maps it to a chart mode, has the caption made for that mode and lays it over a chart fed
 * from the single record. No state is kept between calls: the views are built, captured and
 * dropped within one call.
 */
#include "app/history/ChartUtils.h"

#include "app/database/PeriodStatistics.h"
#include "app/history/PeriodStatsDataSource.h"
#include "common/DateUtils.h"
#include "common/ZVLocalization.h"
#include "common/chart/ChartAppearance.h"
#include "common/chart/StackedBarChartView.h"
#include "core/Format.h"
#include "core/TextCase.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "frameworks/widgets/Utilities/ImageUtils.h"
#include "frameworks/widgets/Utilities/ViewUtils.h"
#include "ui/Label.h"

#include <cmath>

int ChartUtils::chartModeForPeriodStatsType(int statsType) {
    // The range test relies on the mode constants being consecutive, with level the lowest and
    // overall the highest. A mode added outside these bounds would be turned into level.
    return statsType >= kChartModeLevel && statsType <= kChartModeOverall ? statsType : kChartModeLevel;
}

std::optional<std::string> ChartUtils::formatDateRangeMode(const PeriodStatistics* stats, int mode) {
    if (!stats) return std::nullopt;
    std::string caption;
    switch (mode) {
    case kChartModeLevel: {
        std::string level =
            ZVLocalization::sharedLocalization()->localizedStringWithKeyComment("Level", "level");
        caption = core::format("%@ %d", level, stats->level());
        break;
    }
    // A month or a year is named by its start date alone; the end date matters only to the overall
    // caption.
    case kChartModeMonth:
        caption = ChartAppearance::longMonthFormatter().string(stats->fromDate());
        break;
    case kChartModeYear:
        caption = ChartAppearance::yearFormatter().string(stats->fromDate());
        break;
    case kChartModeOverall: {
        auto months = ChartAppearance::monthYearFormatter();
        // A count below 2 shows the start month once, as "JAN 2013", instead of a range with the
        // same month at both ends.
        if (DateUtils::numberOfMonthsBetweenStartAndEnd(stats->fromDate(), stats->toDate()) < 2)
            caption = months.string(stats->fromDate());
        else
            caption =
                core::format("%@ - %@", months.string(stats->fromDate()), months.string(stats->toDate()));
        break;
    }
    default:
        return std::nullopt;
    }
    // Upper-casing comes last, so it covers the translated word and the month names alike: "Level
    // 3" becomes "LEVEL 3".
    return core::TextCase::upper(caption);
}

std::shared_ptr<ui::Image> ChartUtils::chartImageForSize(const std::shared_ptr<PeriodStatistics>& stats,
                                                         ui::Size size) {
    // Doubles the fixed sizes on a tablet: the caption font goes from 16 to 32 and the legend
    // offset from 22 to 44.
    const double s = DeviceUtils::isIPad() ? 2 : 1;
    // This local keeps the data source alive until the capture, whether or not the chart holds on
    // to it.
    auto dataSource = std::make_shared<PeriodStatsDataSource>(stats);
    auto chart = StackedBarChartView::create({0, 0, size.width, size.height});
    chart->setDataSource(dataSource);
    chart->setBackgroundImage(ImageUtils::imageFromColor(ui::Color::rgb255(44, 44, 47)));
    chart->setAnnotateXAxis(true);
    chart->setXAxisLabelFont(ui::Font::boldSystemFont(DeviceUtils::isIPad() ? 15 : 10));
    chart->setLegendYOffset(std::round(22 * s));
    // The capture draws what is on show now: the bars stand at their heights at once rather
    // than starting to grow.
    chart->setAnimateLayout(false);
    chart->reloadData();

    auto caption = ui::Label::create();
    caption->setFont(ui::Font::named(DefaultUIFontName, std::round(16 * s)));
    caption->setTextColor(ui::Color::whiteColor());
    caption->setBackgroundColor(ui::Color::clearColor());
    // Without a record the mode falls back to level, but formatDateRangeMode still answers none,
    // so the caption is left empty.
    const int mode =
        stats ? chartModeForPeriodStatsType(static_cast<int>(stats->statsType())) : kChartModeLevel;
    caption->setText(formatDateRangeMode(stats.get(), mode).value_or(""));
    // Font and text must be set before the label is measured. A fitted width of 100 in a picture
    // 320 wide then puts the caption at x = 110, 8 points from the top.
    caption->sizeToFit();
    const ui::Size fitted = caption->frame().size;
    caption->setFrame({(size.width - fitted.width) / 2, 8, fitted.width, fitted.height});
    chart->addSubview(caption);

    // The view and its data source end here; the legend fade it scheduled goes with it.
    return ViewUtils::capture(*chart);
}
