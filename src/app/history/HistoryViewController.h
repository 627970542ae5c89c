#pragma once
#include "app/base/RizareViewController.h"
#include "app/database/UserEntity.h"
#include "common/chart/BarChartDataSource.h"
#include "core/NotificationCenter.h"
#include "sdk/MailComposeViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace core {
struct Error;
}
namespace ui {
class Button;
class ImageView;
class Label;
class SegmentedControl;
class View;
} // namespace ui

class ModeButton;
class PeriodStatistics;
class PeriodStatsSharing;
class RizareDatabase;
class StackedBarChartView;
class ZVHairlineView;
class ZVIconActionSheet;

// The History tab: the current user's stored workouts as stacked bars (plan repetitions below,
// free training above) per level, month, year or overall, one period per page, with the
// period's totals under the chart. Reloads whenever it comes into view and whenever the
// workout sync reports progress or its end; a reload always shows the newest period.
class HistoryViewController : public RizareViewController,
                              public BarChartDataSource,
                              public sdk::MailComposeViewControllerDelegate {
    UI_OBJECT(HistoryViewController, RizareViewController)

public:
    // The analytics names of the chart modes, by mode.
    static const char* analyticsNameForChartMode(int mode);

    static std::shared_ptr<HistoryViewController> loadFromNib();
    HistoryViewController();
    ~HistoryViewController() override;

    // How the screen reaches the store facade and the current user; both are asked at every
    // reload. No store: an empty history. The user is the framework manager's unless set.
    void setDatabaseProvider(std::function<std::shared_ptr<RizareDatabase>()> provider);
    void setCurrentUserProvider(std::function<UserEntity()> provider);
    // Where a shared period goes; none: the share icons do nothing past their analytics event.
    void setSharing(std::shared_ptr<PeriodStatsSharing> sharing) { _sharing = std::move(sharing); }
    // Analytics events by name and page views; unset: the analytics service.
    void setAnalyticsEventHandler(std::function<void(const std::string&)> handler);
    void setAnalyticsPageViewHandler(std::function<void()> handler);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // ---- actions ----
    // A time-frame control (or none: keep the time frame) was chosen; reloads.
    void modeDidChange(const std::shared_ptr<ui::Object>& sender);
    void previous(const std::shared_ptr<ui::Object>& sender);
    void next(const std::shared_ptr<ui::Object>& sender);
    void shareButtonPressed(const std::shared_ptr<ui::Object>& sender);
    // Switches the store's sample data and reloads.
    void settingsButtonPressed(const std::shared_ptr<ui::Object>& sender);
    void notifiedSyncDidProgress(const core::Notification& notification);
    void notifiedSyncDidFinish(const core::Notification& notification);
    // The mail composer ended: dismissed with animation; a sent mail (result 2) is counted
    // once it is gone.
    void mailComposeControllerDidFinishWithResultError(const std::shared_ptr<ui::ViewController>& controller,
                                                       int result, const core::Error* error) override;

    // ---- state ----
    int chartMode() const { return _chartMode; }
    const std::vector<std::shared_ptr<PeriodStatistics>>& stats() const { return _stats; }
    int page() const { return _page; }
    int globalMaximumNumberOfExercises() const { return _globalMaximumNumberOfExercises; }
    const std::shared_ptr<ZVIconActionSheet>& sharePanel() const { return _sharePanel; }
    const std::string& analyticsWhat() const { return _analyticsWhat; }
    const std::shared_ptr<StackedBarChartView>& chartView() const { return _chartView; }
    std::shared_ptr<ui::View> chartContainerView() const { return _chartContainerView.lock(); }

    // ---- the chart's data ----
    int numberOfPages() override;
    int numberOfColumnsForPage(int page) override;
    std::vector<double> segmentsForColumnOnPage(int column, int page) override;
    std::optional<std::string> xAxisLabelForColumnOnPage(int columnNumber, int page) override;
    std::vector<ui::Color> segmentGradientColors() override;
    std::vector<std::string> segmentLabels() override;
    bool scaleToGlobalMinMax() override { return true; }
    float globalMin() override { return 0; }
    float globalMax() override { return static_cast<float>(_globalMaximumNumberOfExercises); }

private:
    void setupUI();
    void styleUI();
    void localizeUI();
    void registerNotifications();
    void updateUI();
    void updateStats();
    // Selector row, chart and statistics panel, top to bottom.
    void layoutBlocks();
    std::vector<std::shared_ptr<ModeButton>> modeButtons() const;
    std::shared_ptr<PeriodStatistics> statsOnShow() const;
    UserEntity currentUser() const;
    void logEvent(const std::string& name);
    void logPageView();
    void shareOnFacebook(const std::shared_ptr<PeriodStatistics>& stats);
    void shareOnTwitter(const std::shared_ptr<PeriodStatistics>& stats);
    void shareByMail(const std::shared_ptr<PeriodStatistics>& stats);
    void logRewardsAction();

    int _chartMode = 0;
    std::vector<std::shared_ptr<PeriodStatistics>> _stats;
    int _page = -1;
    int _globalMaximumNumberOfExercises = 0;
    std::shared_ptr<ZVIconActionSheet> _sharePanel;
    std::string _analyticsWhat;

    std::shared_ptr<ModeButton> _levelButton, _monthButton, _yearButton, _overallButton;
    std::shared_ptr<ui::SegmentedControl> _modeSwitcher;
    std::shared_ptr<ui::View> _statsContainerView, _statsView;
    std::shared_ptr<ui::Label> _rizaresOverallLabel, _rizaresOverallValueLabel;
    std::shared_ptr<ui::Label> _durationOverallLabel, _durationOverallValueLabel;
    std::shared_ptr<ui::Label> _rizaresAverageLabel, _rizaresAverageValueLabel;
    std::shared_ptr<ui::Label> _daysLabel, _daysValueLabel;
    std::shared_ptr<ui::Label> _caloriesLabel, _caloriesValueLabel;
    std::shared_ptr<ui::ImageView> _iconRizares, _iconDuration, _iconAverage, _iconDays, _iconCalories;
    std::shared_ptr<StackedBarChartView> _chartView;
    std::shared_ptr<ui::Label> _dateRangeLabel;
    std::shared_ptr<ui::Button> _previousButton, _nextButton;
    std::shared_ptr<ZVHairlineView> _button1Separator, _button2Separator, _button3Separator;
    std::shared_ptr<ZVHairlineView> _horizontalSeparator;
    std::weak_ptr<ui::View> _chartContainerView;
    ui::Size _chartSizeAtReload;

    std::function<std::shared_ptr<RizareDatabase>()> _databaseProvider;
    std::function<UserEntity()> _currentUserProvider;
    std::shared_ptr<PeriodStatsSharing> _sharing;
    std::function<void(const std::string&)> _analyticsEvent;
    std::function<void()> _analyticsPageView;
    std::vector<core::Observation> _observations;
};
