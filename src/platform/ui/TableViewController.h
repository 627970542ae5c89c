#pragma once
#include "ui/TableView.h"
#include "ui/ViewController.h"

#include <memory>

namespace ui {

// A controller whose view is a table, with itself as the table's data source and delegate.
// On its first appearance the table loads its data; on later ones it deselects (animated) what
// was selected, unless told not to. Subclasses that override viewWillAppear call this one's.
class TableViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
    UI_OBJECT(TableViewController, ViewController)

public:
    static std::shared_ptr<TableViewController> create(TableViewStyle style = TableViewStyle::Plain);
    explicit TableViewController(TableViewStyle style = TableViewStyle::Plain);

    std::shared_ptr<TableView> tableView();
    void setTableView(const std::shared_ptr<TableView>& table);
    bool clearsSelectionOnViewWillAppear() const { return _clearsSelection; }
    void setClearsSelectionOnViewWillAppear(bool c) { _clearsSelection = c; }

    void loadView() override;
    void viewWillAppear(bool animated) override;

    int tableViewNumberOfRowsInSection(TableView&, int) override { return 0; }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, const IndexPath&) override {
        return nullptr;
    }

private:
    TableViewStyle _style;
    std::shared_ptr<TableView> _tableView;
    bool _clearsSelection = true;
    bool _loadedOnce = false;
};

} // namespace ui
