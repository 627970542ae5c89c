/*
 * Shows the workout history of one time frame as a statistics panel and a paged chart. Loading
 * connects the chart to the controller as its data source, subscribes to the sync notifications,
 * styles and translates the labels and then selects the first time frame. Selections pass through
 * modeDidChange, which works out the chart mode and refreshes the screen; sync notifications
 * refresh it without touching the mode. The time frame comes either from a segmented control or
 * from four buttons, and in both cases the position is the chart mode. Layout places the titles
 * first, because values and icons take their positions from them.
 */
#include "app/history/HistoryViewController.h"

#include "app/base/ExerciseTexts.h"
#include "app/database/PeriodStatistics.h"
#include "app/database/RizareDatabase.h"
#include "app/framework/FrameworkManager.h"
#include "app/history/ChartUtils.h"
#include "app/server/WorkoutSyncNotifications.h"
#include "common/ZVLocalization.h"
#include "common/chart/StackedBarChartView.h"
#include "core/TextCase.h"
#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "frameworks/widgets/ViewControllers/ViewControllerTimeframeSelector.h"
#include "frameworks/widgets/Views/Buttons/ModeButton.h"
#include "frameworks/widgets/Views/ZVHairlineView.h"
#include "sdk/Analytics.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/NavigationItem.h"
#include "ui/Reflection.h"
#include "ui/SegmentedControl.h"

#include <algorithm>
#include <cmath>

UI_DEFINE_CLASS(HistoryViewController, "HistoryViewController")

void HistoryViewController::registerMembers(ui::ClassBuilder<HistoryViewController>& c) {
    using H = HistoryViewController;
    // The names are matched as text, so a renamed string still compiles but no longer connects.
    // The share button in setupUI() finds its action through the "shareButtonPressed:" entry.
    // Outlets may stay null, which is why the code below checks them before use.
    c.outlet("levelButton", &H::_levelButton)
        .outlet("monthButton", &H::_monthButton)
        .outlet("yearButton", &H::_yearButton)
        .outlet("overallButton", &H::_overallButton)
        .outlet("modeSwitcher", &H::_modeSwitcher)
        .outlet("statsContainerView", &H::_statsContainerView)
        .outlet("statsView", &H::_statsView)
        .outlet("rizaresOverallLabel", &H::_rizaresOverallLabel)
        .outlet("rizaresOverallValueLabel", &H::_rizaresOverallValueLabel)
        .outlet("durationOverallLabel", &H::_durationOverallLabel)
        .outlet("durationOverallValueLabel", &H::_durationOverallValueLabel)
        .outlet("rizaresAverageLabel", &H::_rizaresAverageLabel)
        .outlet("rizaresAverageValueLabel", &H::_rizaresAverageValueLabel)
        .outlet("daysLabel", &H::_daysLabel)
        .outlet("daysValueLabel", &H::_daysValueLabel)
        .outlet("caloriesLabel", &H::_caloriesLabel)
        .outlet("caloriesValueLabel", &H::_caloriesValueLabel)
        .outlet("iconRizares", &H::_iconRizares)
        .outlet("iconDuration", &H::_iconDuration)
        .outlet("iconAverage", &H::_iconAverage)
        .outlet("iconDays", &H::_iconDays)
        .outlet("iconCalories", &H::_iconCalories)
        .outlet("chartView", &H::_chartView)
        .outlet("dateRangeLabel", &H::_dateRangeLabel)
        .outlet("previousButton", &H::_previousButton)
        .outlet("nextButton", &H::_nextButton)
        .outlet("button1Separator", &H::_button1Separator)
        .outlet("button2Separator", &H::_button2Separator)
        .outlet("button3Separator", &H::_button3Separator)
        .outlet("horizontalSeparator", &H::_horizontalSeparator)
        // Not owned: the view hierarchy keeps the container.
        .property(
            "chartContainerView", [](const H& h) { return h.chartContainerView(); },
            [](H& h, std::shared_ptr<ui::View> v) { h._chartContainerView = v; })
        .readonly("chartMode", &H::chartMode)
        .readonly("page", &H::page)
        .method("modeDidChange:", &H::modeDidChange)
        .method("previous:", &H::previous)
        .method("next:", &H::next)
        .method("shareButtonPressed:", &H::shareButtonPressed)
        .method("settingsButtonPressed:", &H::settingsButtonPressed);
}

namespace {

ui::Color rgb(int r, int g, int b) {
    return ui::Color::rgb255(r, g, b);
}

// Sizes the label to its text and centres it horizontally at x, keeping its vertical centre.
// Sizes the title to its text and centres it at x, unless its icon, 4 points to its left, or
// its end would then come closer than 4 points to the screen's sides (of the width given): a
// long title in some languages moves in, icon and title together.
void centreFitted(ui::Label& label, const std::shared_ptr<ui::ImageView>& icon, double x,
                  double screenWidth) {
    // Read before the label is resized, since a new size can move the centre; the old height on
    // screen is put back at the end.
    const double y = label.center().y;
    label.sizeToFit();
    const double width = label.frame().width();
    // Includes the gap of 4 points. An icon without an image takes no room, and the title is then
    // centred on its own.
    const double iconWidth = icon && icon->image() ? icon->image()->size().width + 4 : 0;
    const double margin = 4;
    const double group = iconWidth + width;
    // Width 320, x 80, a title of 60 and an icon of 16: the group is 80 wide and starts at 30, so
    // the title's centre stays at 80. With a title of 140 the start would be -10; it becomes 4 and
    // the centre moves to 94. The inner max keeps the upper bound from falling below the lower
    // one, which std::clamp does not allow; a group wider than the screen starts at 4 and runs out
    // on the right.
    const double start =
        std::clamp(x - width / 2 - iconWidth, margin, std::max(margin, screenWidth - margin - group));
    label.setCenter({start + iconWidth + width / 2, y});
}

} // namespace

// These names do not depend on the interface language, unlike the titles on the buttons. An
// unknown mode gives an empty text rather than null, so the result can be made into a string
// without a check.
const char* HistoryViewController::analyticsNameForChartMode(int mode) {
    switch (mode) {
    case kChartModeLevel:
        return "CurrentLevelStats";
    case kChartModeMonth:
        return "MonthlyStats";
    case kChartModeYear:
        return "YearlyStats";
    case kChartModeOverall:
        return "OverallStats";
    default:
        return "";
    }
}

// Providers and handlers belong on the returned controller before its view loads, because
// viewDidLoad() already refreshes the screen and logs the page view.
std::shared_ptr<HistoryViewController> HistoryViewController::loadFromNib() {
    auto controller = std::make_shared<HistoryViewController>();
    controller->setNibName("HistoryViewController");
    return controller;
}

HistoryViewController::HistoryViewController() = default;
HistoryViewController::~HistoryViewController() = default;

// Kept as a function and asked at the moment of use, so a replaced store is followed. In
// settingsButtonPressed() an empty function and a null answer both count as no database.
void HistoryViewController::setDatabaseProvider(std::function<std::shared_ptr<RizareDatabase>()> provider) {
    _databaseProvider = std::move(provider);
}

void HistoryViewController::setCurrentUserProvider(std::function<UserEntity()> provider) {
    _currentUserProvider = std::move(provider);
}

// The handler takes the place of the shared analytics instead of adding to it; setting an empty
// function brings the shared one back.
void HistoryViewController::setAnalyticsEventHandler(std::function<void(const std::string&)> handler) {
    _analyticsEvent = std::move(handler);
}

// A handler set after the view has loaded misses the first page view, which has then gone to the
// shared analytics.
void HistoryViewController::setAnalyticsPageViewHandler(std::function<void()> handler) {
    _analyticsPageView = std::move(handler);
}

// ---- loading ----

void HistoryViewController::viewDidLoad() {
    RizareViewController::viewDidLoad();
    // Only a fallback: it lasts if the segmented control has no segment chosen or if no button
    // ends up selected. Otherwise the modeDidChange() call below replaces it.
    _chartMode = kChartModeYear;
    if (_chartView) {
        // Passed as a weak reference because the controller holds the chart; a strong one back
        // would keep both alive forever.
        _chartView->setDataSource(weakAs<HistoryViewController>());
        _chartView->setAnnotateXAxis(true);
    }
    registerNotifications();
    setupUI();
    styleUI();
    localizeUI();
    // With buttons this selects the month, so the mode goes from 2 to 1. With a segmented control
    // the sender is ignored and its chosen segment counts. It runs after the styling and the texts
    // because it ends in updateUI().
    modeDidChange(_monthButton);
    logPageView();
}

void HistoryViewController::viewWillAppear(bool animated) {
    RizareViewController::viewWillAppear(animated);
    // A null sender keeps the selection and only refreshes, so data changed while the screen was
    // away shows up on return.
    modeDidChange(nullptr);
}

// Meant to run once per controller: a second call would add a second pair of observers and refresh
// twice for each notification.
void HistoryViewController::registerNotifications() {
    auto& center = core::NotificationCenter::defaultCenter();
    // The notification centre holds the blocks, so a strong reference in them would keep the
    // controller alive as long as it is subscribed.
    auto weak = weakAs<HistoryViewController>();
    _observations.push_back(
        center.addObserver(WorkoutSyncDidProgressNotification, nullptr, [weak](const core::Notification& n) {
            if (auto self = weak.lock()) self->notifiedSyncDidProgress(n);
        }));
    _observations.push_back(
        center.addObserver(WorkoutSyncDidFinishNotification, nullptr, [weak](const core::Notification& n) {
            if (auto self = weak.lock()) self->notifiedSyncDidFinish(n);
        }));
}

// Refreshes on each progress step, so the figures can follow a sync still under way. The chosen
// time frame stays.
void HistoryViewController::notifiedSyncDidProgress(const core::Notification&) {
    updateUI();
}

void HistoryViewController::notifiedSyncDidFinish(const core::Notification&) {
    updateUI();
}

void HistoryViewController::setupUI() {
    auto share = ui::BarButtonItem::createWithSystemItem(ui::BarButtonSystemItem::Action);
    share->setTarget(sharedAs<ui::Object>(), std::string("shareButtonPressed:"));
    navigationItem()->setRightBarButtonItem(share);

    std::vector<std::string> titles;
    // The order must match the chart mode constants, level 0 to overall 3, because the index of a
    // segment or button is used directly as the mode.
    for (auto [key, comment] : {std::pair{"Level", "level"}, std::pair{"Month", "month"},
                                std::pair{"Year", "year"}, std::pair{"Overall", "overall (total)"}})
        titles.push_back(core::TextCase::capitalized(localized(key, comment)));
    ViewControllerTimeframeSelector::setupTimeframeSelectorOrButtonsWithTitles(_modeSwitcher, modeButtons(),
                                                                               titles);
}

// Empty when there is a segmented control, so loops over the buttons then do nothing. Otherwise
// there are four entries in mode order, and an entry may be null if its outlet is not connected;
// leaving it out would shift the modes of those after it.
std::vector<std::shared_ptr<ModeButton>> HistoryViewController::modeButtons() const {
    if (_modeSwitcher) return {};
    return {_levelButton, _monthButton, _yearButton, _overallButton};
}

void HistoryViewController::styleUI() {
    // Sizes go through the same scaling as the layout, so text and blocks grow together.
    const ui::Font titleFont = ui::Font::named(AlternativeUIFontName, UI::scaledFontSize(10));
    const ui::Color titleColor = rgb(111, 112, 116);
    const ui::Color valueColor = rgb(37, 37, 41);
    for (auto& label :
         {_rizaresOverallLabel, _durationOverallLabel, _rizaresAverageLabel, _daysLabel, _caloriesLabel}) {
        if (!label) continue;
        label->setFont(titleFont);
        label->setTextColor(titleColor);
    }
    for (auto& label : {_rizaresOverallValueLabel, _durationOverallValueLabel}) {
        if (!label) continue;
        label->setFont(ui::Font::named(DefaultUIFontName, UI::scaledFontSize(45)));
        label->setTextColor(valueColor);
    }
    for (auto& label : {_rizaresAverageValueLabel, _daysValueLabel, _caloriesValueLabel}) {
        if (!label) continue;
        label->setFont(ui::Font::named(DefaultUIFontName, UI::scaledFontSize(30)));
        label->setTextColor(valueColor);
    }
    if (_dateRangeLabel) {
        _dateRangeLabel->setFont(ui::Font::named(DefaultUIFontName, UI::scaledFontSize(16)));
        _dateRangeLabel->setTextColor(rgb(213, 216, 220));
    }
    if (_statsView) _statsView->setBackgroundColor(ui::Color::clearColor());
    if (_statsContainerView) _statsContainerView->setBackgroundColor(ui::Color::clearColor());
    view()->setBackgroundColor(rgb(213, 216, 220));
    for (auto& separator : {_button1Separator, _button2Separator, _button3Separator, _horizontalSeparator})
        if (separator) separator->setBackgroundColor(ui::Color::blackColor().withAlpha(0.07));
    if (_chartView) {
        _chartView->setXAxisLabelFont(ui::Font::systemFont(DeviceUtils::isIPad() ? 15 : 10));
        _chartView->setBackgroundColor(rgb(44, 44, 47));
        // Equals the height of the caption row in layoutBlocks(), which keeps the legend below the
        // date range and the paging buttons. Change the two together.
        _chartView->setLegendYOffset(UI::scaledFontSize(26));
    }

    // Every other label in the display face reads in the dark grey of the panel.
    auto dateRangeLabel = _dateRangeLabel;
    // Has to follow the font settings above, because the predicate picks labels by the name of
    // their font. The date range label is left out since it needs its light colour on the dark
    // chart.
    Appearance::applyAppearanceBlockToSubviewsOfViewOfClassPredicate(
        RizareGrayLabelAppearance, view(), &ui::Label::staticClassInfo(),
        [dateRangeLabel](const std::shared_ptr<ui::View>& v) {
            auto label = std::dynamic_pointer_cast<ui::Label>(v);
            return label && label != dateRangeLabel && label->font().name() == DefaultUIFontName;
        });
}

// Sets texts only. The widths change with the language, so the titles are measured and placed in
// viewDidLayoutSubviews(). Texts whose keys are in capitals are lowered first and then
// capitalized: "DAYS" becomes "days", then "Days".
void HistoryViewController::localizeUI() {
    auto set = [](const std::shared_ptr<ui::Label>& label, const std::string& text) {
        if (label) label->setText(text);
    };
    using core::TextCase;
    set(_rizaresOverallLabel, TextCase::capitalized(localized("Sit-Ups overall", "sit-ups overall (total)")));
    set(_durationOverallLabel,
        TextCase::capitalized(TextCase::lower(localized("DURATION OVERALL", "overall duration"))));
    // The plural exercise name is the same text the application shell keeps for every screen.
    const std::string plural = TextCase::capitalized(LocalizedExercisePlural());
    set(_rizaresAverageLabel,
        TextCase::capitalized(core::format("%@/%@", plural, TextCase::lower(localized("DAY", "(per) day")))));
    set(_daysLabel, TextCase::capitalized(TextCase::lower(localized("DAYS", "(N) days"))));
    set(_caloriesLabel,
        TextCase::capitalized(TextCase::lower(localized("CALORIES BURNED", "calories burned total"))));
}

// ---- layout ----

void HistoryViewController::viewDidLayoutSubviews() {
    RizareViewController::viewDidLayoutSubviews();
    // Comes first because the size check below needs the frames of this pass, not those of the
    // last one.
    layoutBlocks();
    // Pages are drawn for the chart's size at its reload: a chart that got another size since
    // (the first layout in the window) is reloaded to fit, keeping the period on show.
    if (_chartView && _chartView->pageIndex() >= 0 && _chartView->bounds().size != _chartSizeAtReload) {
        // Noted before the reload, so a layout pass that the reload brings about finds equal sizes
        // and does not reload again.
        _chartSizeAtReload = _chartView->bounds().size;
        _chartView->reloadData();
        // The reload may leave the chart on another page. A negative page means there is none to
        // go back to.
        if (_page >= 0 && _page != _chartView->pageIndex()) _chartView->scrollToPage(_page);
    }
    const double w = view()->bounds().width();
    const double k = UI::scaledFontSize(1);
    // Two titles stand above three: at a width of 320 the upper ones aim for 80 and 240, the lower
    // ones for about 53, 160 and 267.
    const double quarter = std::round(w / 4);
    if (_rizaresOverallLabel) centreFitted(*_rizaresOverallLabel, _iconRizares, quarter, w);
    if (_durationOverallLabel) centreFitted(*_durationOverallLabel, _iconDuration, 3 * quarter, w);
    if (_rizaresAverageLabel) centreFitted(*_rizaresAverageLabel, _iconAverage, w / 6, w);
    if (_daysLabel) centreFitted(*_daysLabel, _iconDays, w / 2, w);
    if (_caloriesLabel) centreFitted(*_caloriesLabel, _iconCalories, 5 * w / 6, w);

    const std::pair<std::shared_ptr<ui::Label>, std::shared_ptr<ui::Label>> values[] = {
        {_rizaresOverallLabel, _rizaresOverallValueLabel},
        {_durationOverallLabel, _durationOverallValueLabel},
        {_rizaresAverageLabel, _rizaresAverageValueLabel},
        {_daysLabel, _daysValueLabel},
        {_caloriesLabel, _caloriesValueLabel}};
    // Uses the title's actual centre, which centreFitted() may have moved in from the side, so
    // this has to run after it. The value keeps its own height on screen.
    for (auto& [title, value] : values)
        if (title && value) value->setCenter({title->center().x, value->center().y});

    const std::pair<std::shared_ptr<ui::Label>, std::shared_ptr<ui::ImageView>> icons[] = {
        {_rizaresOverallLabel, _iconRizares},
        {_durationOverallLabel, _iconDuration},
        {_rizaresAverageLabel, _iconAverage},
        {_daysLabel, _iconDays},
        {_caloriesLabel, _iconCalories}};
    for (auto& [title, icon] : icons) {
        if (!title || !icon) continue;
        const double imageWidth = icon->image() ? icon->image()->size().width : 0;
        const ui::Point c = title->center();
        // Leaves the 4 points that centreFitted() reserved. A title of 60 centred at 80 with an
        // image of 16 puts the icon's centre at 38: it covers 30 to 46 and the title starts at 50.
        // The icon sits one scaled point higher than the title's centre.
        icon->setCenter({std::round(c.x - title->frame().width() / 2 - imageWidth / 2 - 4), c.y - k});
    }
}

// The three blocks grow with the type on a tablet: the selector row and the statistics panel
// keep their height in scaled points, the chart takes what is left.
void HistoryViewController::layoutBlocks() {
    const ui::Rect b = view()->bounds();
    // The scaled size of one point serves as the factor for all heights and widths below.
    const double k = UI::scaledFontSize(1);
    const double rowHeight = std::round(40 * k);
    const double statsHeight = std::round(150 * k);
    // The chart starts below the segmented control where there is one, otherwise below the row of
    // buttons placed here.
    const double top = _modeSwitcher ? _modeSwitcher->frame().maxY() : rowHeight;

    if (!_modeSwitcher) {
        const std::shared_ptr<ZVHairlineView> separators[] = {_button1Separator, _button2Separator,
                                                              _button3Separator};
        auto buttons = modeButtons();
        for (size_t i = 0; i < buttons.size(); ++i) {
            // Both edges are rounded from the full width rather than adding up a rounded button
            // width, so neighbours share an edge and the last one ends at the border. A width of
            // 375 gives the edges 0, 94, 188, 281 and 375.
            const double x0 = std::round(b.width() * static_cast<double>(i) / 4);
            const double x1 = std::round(b.width() * static_cast<double>(i + 1) / 4);
            // Each separator stands on the left edge of its button, so the first button has none.
            // It is placed before the null check, so a missing button does not leave its separator
            // behind.
            if (i > 0 && separators[i - 1]) separators[i - 1]->setFrame({x0, 0, 1, rowHeight});
            if (!buttons[i]) continue;
            buttons[i]->setFrame({x0, 0, x1 - x0, rowHeight});
            // The caption fills the key whatever size the key gets.
            buttons[i]->label()->setFrame(buttons[i]->bounds());
        }
    }
    if (_statsContainerView)
        _statsContainerView->setFrame({0, b.height() - statsHeight, b.width(), statsHeight});
    // A height of 460 at scale 1 leaves 460 - 150 - 40 = 270 for the chart. At 180 the result
    // would be -10, and the max makes it 0 instead of a negative height.
    if (auto container = chartContainerView())
        container->setFrame({0, top, b.width(), std::max(0.0, b.height() - statsHeight - top)});

    // The caption row above the legend, with the paging buttons at its ends.
    const double captionHeight = UI::scaledFontSize(26);
    const double buttonWidth = std::round(44 * k);
    if (auto container = chartContainerView()) {
        // Read after the container got its frame above. A width of 320 at scale 1 gives two
        // buttons of 44 and a caption of 232 between them.
        const double w = container->bounds().width();
        if (_previousButton) _previousButton->setFrame({0, 0, buttonWidth, captionHeight});
        if (_nextButton) _nextButton->setFrame({w - buttonWidth, 0, buttonWidth, captionHeight});
        if (_dateRangeLabel) _dateRangeLabel->setFrame({buttonWidth, 0, w - 2 * buttonWidth, captionHeight});
    }
}

// ---- time frames ----

void HistoryViewController::modeDidChange(const std::shared_ptr<ui::Object>& sender) {
    if (_modeSwitcher) {
        // No segment chosen (-1) is no time frame: the one on show stays.
        const int selected = _modeSwitcher->selectedSegmentIndex();
        if (selected >= 0) _chartMode = selected;
    } else {
        auto buttons = modeButtons();
        // A sender becomes the only selected button; null leaves the selection alone. A sender
        // that is none of the buttons clears them all, and the mode then stays as it was.
        if (sender)
            for (auto& button : buttons)
                if (button) button->setSelected(button == sender);
        // The first selected button decides, and its index is the mode.
        for (size_t i = 0; i < buttons.size(); ++i) {
            if (buttons[i] && buttons[i]->isSelected()) {
                _chartMode = static_cast<int>(i);
                break;
            }
        }
    }
    // Runs even when the mode is unchanged; viewWillAppear() and settingsButtonPressed() rely on
    // that to redraw.
    updateUI();
}

// Opens no settings: it switches the store between dummy and real data and redraws the same time
// frame. Without a database only the redraw happens.
void HistoryViewController::settingsButtonPressed(const std::shared_ptr<ui::Object>&) {
    if (auto database = _databaseProvider ? _databaseProvider() : nullptr)
        database->setReturnDummyData(!database->returnDummyData());
    modeDidChange(nullptr);
}

// ---- analytics ----

void HistoryViewController::logEvent(const std::string& name) {
    // Either the handler or the shared analytics gets the event, not both, so an event is not
    // counted twice.
    if (_analyticsEvent)
        _analyticsEvent(name);
    else
        sdk::Analytics::shared().logEvent(name);
}

// Follows the same rule as logEvent(), but the two handlers are independent: setting one leaves
// the other kind going to the shared analytics.
void HistoryViewController::logPageView() {
    if (_analyticsPageView)
        _analyticsPageView();
    else
        sdk::Analytics::shared().logPageView();
}
