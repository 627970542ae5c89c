/*
 * Presents one period's statistics to a bar chart as a single page, which is why the page
 * arguments are ignored. Without a period there are no columns and a column's segments are two
 * zeros. Segment values and legend texts both put the training plan before free training, and that
 * order has to stay the same in both.
 */
#include "app/history/PeriodStatsDataSource.h"

#include "app/database/PeriodStatistics.h"
#include "common/ZVLocalization.h"
#include "common/chart/ChartAppearance.h"
#include "core/Format.h"

PeriodStatsDataSource::PeriodStatsDataSource(std::shared_ptr<PeriodStatistics> stats)
    : _stats(std::move(stats)) {}

int PeriodStatsDataSource::numberOfColumnsForPage(int) {
    return _stats ? _stats->numberOfSlots() : 0;
}

std::vector<double> PeriodStatsDataSource::segmentsForColumnOnPage(int column, int) {
    if (!_stats) return {0, 0};
    // The column is passed on unchecked, so callers keep within the count from
    // numberOfColumnsForPage.
    return {static_cast<double>(_stats->numberOfExercisesForSlotFreeTraining(column, false)),
            static_cast<double>(_stats->numberOfExercisesForSlotFreeTraining(column, true))};
}

std::optional<std::string> PeriodStatsDataSource::xAxisLabelForColumnOnPage(int columnNumber, int) {
    return core::format("%d", columnNumber);
}

std::vector<ui::Color> PeriodStatsDataSource::segmentGradientColors() {
    return ChartAppearance::segmentGradientColors();
}

std::vector<std::string> PeriodStatsDataSource::segmentLabels() {
    return localizedSegmentLabels();
}

std::vector<std::string> PeriodStatsDataSource::localizedSegmentLabels() {
    auto strings = ZVLocalization::sharedLocalization();
    return {strings->localizedStringWithKeyComment("Training Plan", "chart legend: trainings plan"),
            strings->localizedStringWithKeyComment("Free Training", "chart legend: free training / workout")};
}
