/*
 * Shows a one-row table with the reminder switch, and a time picker that slides up from the bottom
 * edge while the reminder is on. The stored settings are what counts: each appearance reads them
 * into the picker and the switch, and the two actions write them back, save, and then have the
 * application delegate schedule or clear the notification. The switch is made in code when the
 * view loads, before the table asks for the cell that carries it.
 */
#include "app/shell/ReminderSettingsViewController.h"

#include "app/framework/FrameworkManager.h"
#include "app/settings/RizareSettings.h"
#include "app/shell/RizareAppDelegate.h"
#include "app/shell/SettingsCellWithIcon.h"
#include "common/DateUtils.h"
#include "common/ZVLocalization.h"
#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Styling/RizareTableViewCellAppearance.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "sdk/Analytics.h"
#include "ui/DatePicker.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Reflection.h"
#include "ui/Switch.h"

UI_DEFINE_CLASS(ReminderSettingsViewController, "ReminderSettingsViewController")

void ReminderSettingsViewController::registerMembers(ui::ClassBuilder<ReminderSettingsViewController>& c) {
    // Actions are found by these strings: the switch's name must stay the same as the one given to
    // addTarget in viewDidLoad.
    c.outlet("timePicker", &ReminderSettingsViewController::_timePicker)
        .outlet("titleLabel", &ReminderSettingsViewController::_titleLabel)
        .outlet("titleView", &ReminderSettingsViewController::_titleView)
        .outlet("tableView", &ReminderSettingsViewController::_tableView)
        .method("enableReminderValueDidChange:",
                &ReminderSettingsViewController::enableReminderValueDidChange)
        .method("reminderTimeDidChange:", &ReminderSettingsViewController::reminderTimeDidChange);
}

namespace {

std::shared_ptr<RizareSettings> reminderSettings() {
    return FrameworkManager::sharedFrameworkManager()->settings();
}

// Settings that are not there count as off, which keeps the picker below the view.
bool reminderEnabled() {
    auto s = reminderSettings();
    return s && s->enableTrainingReminder();
}

} // namespace

std::shared_ptr<ReminderSettingsViewController> ReminderSettingsViewController::loadFromNib() {
    auto screen = std::make_shared<ReminderSettingsViewController>();
    screen->setNibName("ReminderSettingsViewController");
    return screen;
}

void ReminderSettingsViewController::viewDidLoad() {
    RizareViewController::viewDidLoad();
    setTitle(localized("Training plan", "settings section title"));
    view()->setBackgroundColor(ui::Color::rgb(1.0, 0.8, 0.0));
    if (_titleLabel) {
        _titleLabel->setFont(ui::Font::named(DefaultUIFontName, UI::scaledFontSize(26)));
        _titleLabel->setText(localized("Training day reminder", "training day reminder settings"));
    }
    if (_timePicker) {
        _timePicker->setBackgroundColor(ui::Color::rgb255(213, 216, 220));
        // Until the user picked a time the picker offers the evening, as the reminder does.
        auto s = reminderSettings();
        // This 18:00 is only put into the picker; it reaches the settings when the switch is
        // flipped, as that action stores the picker's date.
        if (!s || !s->trainingReminderTime()) {
            core::Date now = core::Date::now();
            _timePicker->setDate(DateUtils::dateWithYearMonthDayHourMinuteSecond(
                DateUtils::year(now), DateUtils::month(now), DateUtils::day(now), 18, 0, 0));
        }
    }
    if (DeviceUtils::isIPad() && _titleView) {
        // Room for the tablet's larger title.
        ui::Rect f = _titleView->frame();
        _titleView->setFrame({f.x(), f.y(), f.width(), 80});
    }
    if (_tableView) {
        _tableView->setBackgroundColor(ui::Color::clearColor());
        _tableView->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
        _tableView->setTableHeaderView(_titleView);
        // The screen holds the table strongly, so it hands itself over weakly to avoid a cycle.
        _tableView->setDataSource(weakAs<ReminderSettingsViewController>());
        _tableView->setDelegate(weakAs<ReminderSettingsViewController>());
    }
    _enableReminderSwitch = ui::Switch::create();
    _enableReminderSwitch->addTarget(shared_from_this(), std::string("enableReminderValueDidChange:"),
                                     ui::ControlEvent::ValueChanged);

    // The picker's own labels keep their look.
    Appearance::applyAppearanceBlockToSubviewsOfViewOfClassPredicate(
        RizareWhiteLabelOnOrangeAppearance, view(), &ui::Label::staticClassInfo(),
        [](const std::shared_ptr<ui::View>& label) {
            // rfind with position 0 tests for a prefix: a parent class "DatePicker" gives 0 and
            // its label is skipped, while "View" gives npos and its label is styled. Only the
            // direct parent is looked at.
            auto parent = label->superview();
            return !parent || parent->className().rfind("DatePicker", 0) != 0;
        });
    sdk::Analytics::shared().logPageView();
}

void ReminderSettingsViewController::viewWillAppear(bool animated) {
    RizareViewController::viewWillAppear(animated);
    if (_timePicker) {
        // Placed afresh on each appearance and without animation, so the picker does not slide
        // while the screen comes in.
        ui::Rect frame = pickerFrame(reminderEnabled());
        ui::View::performWithoutAnimation([&] { _timePicker->setFrame(frame); });
        auto s = reminderSettings();
        if (s && s->trainingReminderTime()) _timePicker->setDate(*s->trainingReminderTime());
    }
    // Building the row again sets the switch from the stored flag, which the delegate can also
    // turn on when it schedules a reminder.
    if (_tableView) _tableView->reloadData();
}

void ReminderSettingsViewController::viewDidLayoutSubviews() {
    RizareViewController::viewDidLayoutSubviews();
    // On a tablet the title stands over the centred column of the row.
    if (DeviceUtils::isIPad() && _titleLabel && _titleView) {
        ui::Rect header = _titleView->bounds();
        // With the 80 high tablet header the label is 70 high. Across, 118 + 532 = 650, which
        // leaves equal margins of 118 in a header 768 wide.
        _titleLabel->setFrame({118, 10, 532, header.height() - 10});
    }
}

// Needs a picker; the callers check for it. Only y changes: in a view 568 high, a picker 216 high
// stands at 352 when on and at 568, just out of sight, when off.
ui::Rect ReminderSettingsViewController::pickerFrame(bool reminderOn) const {
    ui::Rect frame = _timePicker->frame();
    double height = viewIfLoaded() ? viewIfLoaded()->frame().height() : 0;
    frame.origin.y = reminderOn ? height - frame.height() : height;
    return frame;
}

// ---- actions ----

void ReminderSettingsViewController::enableReminderValueDidChange(const std::shared_ptr<ui::Object>&) {
    if (!_enableReminderSwitch) return;
    bool on = _enableReminderSwitch->isOn();
    if (_timePicker) {
        ui::Rect frame = pickerFrame(on);
        auto picker = _timePicker;
        // The block holds the picker itself and not the screen, so it stays valid on its own.
        ui::View::animate(kPickerAnimationDuration, [picker, frame] { picker->setFrame(frame); });
    }
    auto manager = FrameworkManager::sharedFrameworkManager();
    auto s = manager->settings();
    if (!s) return;
    s->setEnableTrainingReminder(on);
    // Stored before scheduling, because the delegate reads the time from the settings and would
    // otherwise fall back to its own default hour.
    if (_timePicker) s->setTrainingReminderTime(_timePicker->date());
    manager->saveSettings();
    if (on)
        scheduleReminder();
    else
        removeReminder();
}

void ReminderSettingsViewController::reminderTimeDidChange(const std::shared_ptr<ui::Object>&) {
    auto manager = FrameworkManager::sharedFrameworkManager();
    auto s = manager->settings();
    if (!s || !_timePicker) return;
    s->setTrainingReminderTime(_timePicker->date());
    manager->saveSettings();
    // Scheduling clears the earlier reminder first, so a new time replaces it. Only hour and
    // minute of the picked date count: 19:30 picked on the 3rd, with the next training on the 7th,
    // fires on the 7th at 19:30.
    scheduleReminder();
}

// ---- the table ----

int ReminderSettingsViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
    return 1;
}

std::optional<double>
ReminderSettingsViewController::tableViewHeightForRowAtIndexPath(ui::TableView& table,
                                                                 const ui::IndexPath& ip) {
    return RizareTableViewCellAppearance::sharedRizareTableViewCellAppearance()
        ->tableViewHeightForRowAtIndexPath(table, ip);
}

std::shared_ptr<ui::TableViewCell>
ReminderSettingsViewController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                               const ui::IndexPath& ip) {
    auto cell = SettingsCellWithIcon::reminderCell(table, ip, shared_from_this());
    if (!cell) return nullptr;
    if (cell->rightLabel()) cell->rightLabel()->setHidden(true);
    // One switch serves every reload, so its state is set from the settings each time the row is
    // built.
    if (_enableReminderSwitch) _enableReminderSwitch->setOn(reminderEnabled());
    cell->setAccessoryView(_enableReminderSwitch);
    return cell;
}

void ReminderSettingsViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table,
                                                                      const ui::IndexPath& ip) {
    table.deselectRowAtIndexPath(ip, true);
}

// ---- the reminder notification ----

void ReminderSettingsViewController::scheduleReminder() {
    // Does nothing once the delegate is gone. The delegate in turn schedules nothing when the user
    // has no next training date, though the setting stays on.
    if (auto delegate = app()) delegate->setNextTrainingReminder();
}

void ReminderSettingsViewController::removeReminder() {
    if (auto delegate = app()) delegate->clearNextTrainingReminder();
}
