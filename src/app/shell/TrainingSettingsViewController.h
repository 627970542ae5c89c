/*
 * Declares a screen that serves its one-row reminder table itself and leaves the plan table to a
 * second controller that it holds. The views are outlets, filled by name from the layout and null
 * until then, so the code checks each before use. Header view and title label are shared: this
 * screen sizes them, and the plan controller fills and installs them.
 */
#pragma once
#include "app/base/RizareViewController.h"
#include "ui/TableView.h"

#include <memory>

namespace ui {
class Label;
class View;
} // namespace ui

class TrainingsPlanTableViewController;

// The training plan with the reminder row above it, shown from the Workout home inside a
// navigation controller and closed with "Done".
class TrainingSettingsViewController : public RizareViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate {
    UI_OBJECT(TrainingSettingsViewController, RizareViewController)

public:
    // Only creates the screen and names its layout; the outlets are still null when it returns.
    static std::shared_ptr<TrainingSettingsViewController> loadFromNib();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidLayoutSubviews() override;
    // The presenting screen dismisses this one.
    void close(const std::shared_ptr<ui::Object>& sender);
    // Escape is a click on its Done.
    bool accessibilityPerformEscape() override;

    // Null until the layout is loaded. The reference points at the member, so a caller that needs
    // the controller beyond this screen's life must copy the pointer.
    const std::shared_ptr<TrainingsPlanTableViewController>& trainingsPlanTableController() const {
        return _trainingsPlanTableController;
    }
    const std::shared_ptr<ui::Label>& reminderSectionLabel() const { return _reminderSectionLabel; }
    const std::shared_ptr<ui::TableView>& reminderSectionTable() const { return _reminderSectionTable; }

    // --- the reminder table: one row ---
    int tableViewNumberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                      const ui::IndexPath& ip) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& ip) override;
    // Agrees with the zero section heights set on the table in viewDidLoad, so the row is all that
    // takes up space.
    std::optional<double> tableViewHeightForHeaderInSection(ui::TableView&, int) override { return 0; }
    std::optional<double> tableViewHeightForFooterInSection(ui::TableView&, int) override { return 0; }
    void tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;

private:
    // Called after layout passes, on tablets only; must stay repeatable without moving anything
    // further.
    void layoutForTablet();

    std::shared_ptr<TrainingsPlanTableViewController> _trainingsPlanTableController;
    std::shared_ptr<ui::Label> _reminderSectionLabel;
    // Refers back to this screen only weakly, as its data source and delegate.
    std::shared_ptr<ui::TableView> _reminderSectionTable;
    std::shared_ptr<ui::View> _trainingsPlanTableHeaderView;
    std::shared_ptr<ui::Label> _trainingsPlanTitleLabel;
    // This screen only places this table; its contents come from the plan controller.
    std::shared_ptr<ui::TableView> _trainingsPlanTable;
};
