#pragma once
#include "app/base/RizareViewController.h"

#include <memory>

namespace ui {
class TableView;
}

class TrainingsPlanTableViewController;

// The training plan alone: every level with its days, the next training day marked; a tap on
// a day makes it the next training. Pushed from the settings.
class TrainingsPlanViewController : public RizareViewController {
    UI_OBJECT(TrainingsPlanViewController, RizareViewController)

public:
    static std::shared_ptr<TrainingsPlanViewController> loadFromNib();

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    const std::shared_ptr<TrainingsPlanTableViewController>& trainingsPlanTableController() const {
        return _trainingsPlanTableController;
    }
    const std::shared_ptr<ui::TableView>& tableView() const { return _tableView; }

private:
    std::shared_ptr<TrainingsPlanTableViewController> _trainingsPlanTableController;
    std::shared_ptr<ui::TableView> _tableView;
};
