// The History screen's data: reloads from the store, the statistics panel, paging and the
// chart's data source.
#include "app/database/PeriodStatistics.h"
#include "app/database/RizareDatabase.h"
#include "app/framework/FrameworkManager.h"
#include "app/history/ChartUtils.h"
#include "app/history/HistoryViewController.h"
#include "app/history/PeriodStatsDataSource.h"
#include "common/DateUtils.h"
#include "common/chart/ChartAppearance.h"
#include "common/chart/StackedBarChartView.h"
#include "core/Format.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"

#include <algorithm>

UserEntity HistoryViewController::currentUser() const {
    if (_currentUserProvider) return _currentUserProvider();
    return FrameworkManager::sharedFrameworkManager()->currentUserEntity();
}

// Null when _page lies outside _stats, as in an empty history where _page is -1. A null entry in
// _stats comes back as null too, so callers need only one check.
std::shared_ptr<PeriodStatistics> HistoryViewController::statsOnShow() const {
    if (_page < 0 || _page >= static_cast<int>(_stats.size())) return nullptr;
    return _stats[static_cast<size_t>(_page)];
}

// The order matters: _stats and _page are replaced first, because updateStats and the chart's data
// methods read them, and the chart reloads only after the new maximum is known.
void HistoryViewController::updateUI() {
    const UserEntity user = currentUser();
    auto database = _databaseProvider ? _databaseProvider() : nullptr;
    // Cleared up front, so that without a store, or with a mode outside the four cases, the
    // history is empty instead of keeping the periods of the mode before.
    _stats.clear();
    if (database) {
        switch (_chartMode) {
        case kChartModeLevel:
            _stats = database->levelStatsForUser(user);
            break;
        case kChartModeMonth:
            _stats = database->monthlyStatsForUser(user);
            break;
        case kChartModeYear:
            _stats = database->yearlyStatsForUser(user);
            break;
        case kChartModeOverall:
            _stats = database->overallStatsForUser(user);
            break;
        default:
            break;
        }
    }
    const int count = static_cast<int>(_stats.size());
    // The last entry is the one shown: five periods give page 4, and none gives -1, which
    // statsOnShow answers with null.
    _page = count - 1;

    if (_statsView && _statsContainerView) {
        // Added only when it is not there yet, while the frame is set at every reload to follow
        // the container's current size.
        if (_statsView->superview() != _statsContainerView) _statsContainerView->addSubview(_statsView);
        _statsView->setFrame(_statsContainerView->bounds());
    }
    if (_chartView) {
        _chartView->setAnimateLayout(true);
        _chartView->setDimmed(false);
        _chartView->setDisableInteraction(false);
    }
    if (_dateRangeLabel) _dateRangeLabel->setAlpha(1.0);
    if (auto share = navigationItem()->rightBarButtonItem()) share->setEnabled(true);

    updateStats();

    // One maximum over all periods, since globalMax hands it to the chart and every page is drawn
    // to the same scale: periods with maxima 12, 30 and 18 give 30. It starts from 0 again so that
    // a higher value from the mode before does not linger.
    _globalMaximumNumberOfExercises = 0;
    for (auto& record : _stats)
        if (record)
            _globalMaximumNumberOfExercises =
                std::max(_globalMaximumNumberOfExercises, record->exerciseMaximum());

    if (_chartView) {
        _chartSizeAtReload = _chartView->bounds().size;
        _chartView->reloadData();
    }
    // With fewer than two periods there is nowhere to page to, so the buttons go away altogether;
    // updateStats only enables or disables them by position.
    if (_previousButton) _previousButton->setHidden(count < 2);
    if (_nextButton) _nextButton->setHidden(count < 2);
}

void HistoryViewController::updateStats() {
    const int count = static_cast<int>(_stats.size());
    // With three periods, page 0 enables only next and page 2 only previous. An empty history has
    // page -1 and count 0, so both tests fail and both buttons are disabled.
    if (_previousButton) _previousButton->setEnabled(_page > 0);
    if (_nextButton) _nextButton->setEnabled(_page < count - 1);

    // Without a period the panel still gets fresh texts, zeros and an empty date range, so nothing
    // of an earlier period stays on show.
    auto record = statsOnShow();
    auto set = [](const std::shared_ptr<ui::Label>& label, const std::string& text) {
        if (label) label->setText(text);
    };
    set(_rizaresOverallValueLabel, core::format("%d", record ? record->exerciseTotalCount() : 0));
    set(_durationOverallValueLabel,
        DateUtils::formatDurationAsHhMmSs(record ? record->exerciseTotalDuration() : 0));
    set(_rizaresAverageValueLabel,
        core::format("%.0f", record ? static_cast<double>(record->averageExercisesPerExerciseDay()) : 0.0));
    set(_daysValueLabel, core::format("%d", record ? record->exerciseDays() : 0));
    set(_caloriesValueLabel, core::format("%d", record ? record->caloriesTotal() : 0));
    set(_dateRangeLabel,
        record ? ChartUtils::formatDateRangeMode(record.get(), _chartMode).value_or("") : "");
}

// ---- paging ----

void HistoryViewController::previous(const std::shared_ptr<ui::Object>&) {
    // Also stops at -1, the page of an empty history.
    if (_page <= 0) return;
    --_page;
    if (_chartView) _chartView->scrollToPage(_page);
    updateStats();
}

void HistoryViewController::next(const std::shared_ptr<ui::Object>&) {
    // The size becomes an int before 1 is taken off: an empty history then compares -1 with -1 and
    // returns, where an unsigned size would wrap around.
    if (_page >= static_cast<int>(_stats.size()) - 1) return;
    ++_page;
    if (_chartView) _chartView->scrollToPage(_page);
    updateStats();
}

// ---- the chart's data ----

int HistoryViewController::numberOfPages() {
    return static_cast<int>(_stats.size());
}

int HistoryViewController::numberOfColumnsForPage(int page) {
    if (page < 0 || page >= static_cast<int>(_stats.size()) || !_stats[static_cast<size_t>(page)]) return 0;
    return _stats[static_cast<size_t>(page)]->numberOfSlots();
}

std::vector<double> HistoryViewController::segmentsForColumnOnPage(int column, int page) {
    // A page out of range or a null entry has no columns, so this one test also guards the
    // dereference below.
    if (column < 0 || column >= numberOfColumnsForPage(page)) return {0, 0};
    const auto& record = *_stats[static_cast<size_t>(page)];
    // Plan first, free training second: the legend texts from segmentLabels come in the same order
    // and must change together with this one.
    return {static_cast<double>(record.numberOfExercisesForSlotFreeTraining(column, false)),
            static_cast<double>(record.numberOfExercisesForSlotFreeTraining(column, true))};
}

std::optional<std::string> HistoryViewController::xAxisLabelForColumnOnPage(int k, int page) {
    switch (_chartMode) {
    case kChartModeLevel:
        return core::format("%d", k);
    case kChartModeMonth:
        // Labels the days 1, 7, 14, 21 and 28; the columns between them get none.
        if (k == 1 || k % 7 == 0) return core::format("%d", k);
        return std::nullopt;
    case kChartModeYear:
        // Only k, the month, varies; the fixed year and day merely complete a date for the
        // formatter, so the labels are the same on every page.
        return ChartAppearance::shortMonthFormatter().string(DateUtils::dateWithYearMonthDay(2001, k, 1));
    // Up to 20 columns each get a label. With 25, only 1, 10 and 20 do.
    case kChartModeOverall:
        // Long stretches are labelled every ten months.
        if (numberOfColumnsForPage(page) > 20 && k != 1 && k % 10 != 0) return std::nullopt;
        return core::format("%d", k);
    default:
        return std::nullopt;
    }
}

std::vector<ui::Color> HistoryViewController::segmentGradientColors() {
    return ChartAppearance::segmentGradientColors();
}

std::vector<std::string> HistoryViewController::segmentLabels() {
    return PeriodStatsDataSource::localizedSegmentLabels();
}
