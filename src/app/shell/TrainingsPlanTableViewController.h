#pragma once
#include "app/database/TrainingsPlanEntity.h"
#include "app/database/UserEntity.h"
#include "ui/Object.h"
#include "ui/TableView.h"

#include <memory>
#include <optional>
#include <vector>

namespace ui {
class ImageView;
class Label;
class View;
} // namespace ui

class RizareDatabase;

// Lists every level of the current user's plan as a section and its days as rows, marks the
// next training day with a ribbon and lets a tap make any day the next training. Not a screen:
// it stands in the layouts of the screens that show the table, which connect its outlets and
// call viewDidLoad and viewWillAppear.
class TrainingsPlanTableViewController : public ui::Object,
                                         public ui::TableViewDataSource,
                                         public ui::TableViewDelegate {
    UI_OBJECT(TrainingsPlanTableViewController, ui::Object)

public:
    static constexpr double kMarkerAnimationDuration = 0.25;

    // Once the owner's outlets are set.
    void viewDidLoad();
    // On each appearance: the current user and the levels afresh, the table at the user's day.
    void viewWillAppear();

    const UserEntity& user() const { return _user; }
    const std::vector<TrainingsPlanEntity>& trainingsPlans() const { return _trainingsPlans; }
    bool isAnimatingMarker() const { return _isAnimatingMarker; }

    const std::shared_ptr<ui::Label>& titleLabel() const { return _titleLabel; }
    void setTitleLabel(const std::shared_ptr<ui::Label>& label) { _titleLabel = label; }
    const std::shared_ptr<ui::View>& tableHeaderView() const { return _tableHeaderView; }
    void setTableHeaderView(const std::shared_ptr<ui::View>& view) { _tableHeaderView = view; }
    const std::shared_ptr<ui::TableView>& tableView() const { return _tableView; }
    void setTableView(const std::shared_ptr<ui::TableView>& table) { _tableView = table; }

    // --- data source and delegate ---
    int numberOfSectionsInTableView(ui::TableView& table) override;
    int tableViewNumberOfRowsInSection(ui::TableView& table, int section) override;
    std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& ip) override;
    std::optional<double> tableViewHeightForHeaderInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                      const ui::IndexPath& ip) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) override;

private:
    // The application's store facade.
    std::shared_ptr<RizareDatabase> database() const;
    int numberOfDaysInLevel(int level) const;
    // The row the user's next day stands in, when the table has it.
    std::optional<ui::IndexPath> currentDayIndexPath() const;
    void scrollToCurrentDay();
    void chooseDay(int section, int row);
    std::shared_ptr<ui::ImageView> makeRibbon() const;
    ui::Rect ribbonFrame(ui::TableView& table, const ui::IndexPath& ip, const ui::TableViewCell& cell,
                         ui::Size ribbonSize) const;

    UserEntity _user;
    std::vector<TrainingsPlanEntity> _trainingsPlans;
    bool _isAnimatingMarker = false;
    std::shared_ptr<ui::Label> _titleLabel;
    std::shared_ptr<ui::View> _tableHeaderView;
    std::shared_ptr<ui::TableView> _tableView;
};
