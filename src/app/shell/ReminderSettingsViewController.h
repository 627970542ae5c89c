#pragma once
#include "app/base/RizareViewController.h"
#include "ui/TableView.h"

#include <memory>

namespace ui {
class DatePicker;
class Label;
class Switch;
class View;
} // namespace ui

// Switches the training reminder on or off and picks its time of day. Every change is saved
// at once and the reminder notification scheduled anew or removed.
class ReminderSettingsViewController : public RizareViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate {
    UI_OBJECT(ReminderSettingsViewController, RizareViewController)

public:
    static constexpr double kPickerAnimationDuration = 0.3;

    static std::shared_ptr<ReminderSettingsViewController> loadFromNib();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    void enableReminderValueDidChange(const std::shared_ptr<ui::Object>& sender);
    void reminderTimeDidChange(const std::shared_ptr<ui::Object>& sender);

    const std::shared_ptr<ui::DatePicker>& timePicker() const { return _timePicker; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return _titleLabel; }
    const std::shared_ptr<ui::View>& titleView() const { return _titleView; }
    const std::shared_ptr<ui::TableView>& tableView() const { return _tableView; }
    const std::shared_ptr<ui::Switch>& enableReminderSwitch() const { return _enableReminderSwitch; }

    // --- the table: one row with the switch ---
    int tableViewNumberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                      const ui::IndexPath& ip) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& ip) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;

private:
    // Below the visible area while the reminder is off, at the bottom edge while it is on.
    ui::Rect pickerFrame(bool reminderOn) const;
    // Through the application delegate, which owns the reminder notification.
    void scheduleReminder();
    void removeReminder();

    std::shared_ptr<ui::DatePicker> _timePicker;
    std::shared_ptr<ui::Label> _titleLabel;
    std::shared_ptr<ui::View> _titleView;
    std::shared_ptr<ui::TableView> _tableView;
    std::shared_ptr<ui::Switch> _enableReminderSwitch;
};
