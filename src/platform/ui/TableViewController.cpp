/*
 * Runs a controller that is also its table's data source and delegate. Asking for the table loads
 * the view, loadView() finds a table in a layout or makes one, and setTableView() connects it to
 * the controller. The first appearance loads the data, and later ones clear the selection.
 */
#include "ui/TableViewController.h"

#include "ui/Reflection.h"
#include "ui/Resources.h"

namespace ui {

UI_DEFINE_CLASS(TableViewController, "TableViewController")

void TableViewController::registerMembers(ClassBuilder<TableViewController>& c) {
    c.property(
         "tableView",
         [](const TableViewController& t) { return const_cast<TableViewController&>(t).tableView(); },
         &TableViewController::setTableView)
        .property("clearsSelectionOnViewWillAppear", &TableViewController::clearsSelectionOnViewWillAppear,
                  &TableViewController::setClearsSelectionOnViewWillAppear);
}

std::shared_ptr<TableViewController> TableViewController::create(TableViewStyle style) {
    return std::make_shared<TableViewController>(style);
}

TableViewController::TableViewController(TableViewStyle style)
    : _style(style) {}

std::shared_ptr<TableView> TableViewController::tableView() {
    loadViewIfNeeded();
    return _tableView;
}

void TableViewController::setTableView(const std::shared_ptr<TableView>& table) {
    _tableView = table;
    if (!table) return;
    auto self = sharedAs<TableViewController>();
    table->setDataSource(std::static_pointer_cast<TableViewDataSource>(self));
    table->setDelegate(std::static_pointer_cast<TableViewDelegate>(self));
    // A table inside a larger view that is already loaded must not replace that view.
    if (!viewIfLoaded()) setView(table);
}

void TableViewController::loadView() {
    if (Resources::path("layouts", nibName(), "layout")) {
        ViewController::loadView();
        if (!_tableView)
            if (auto t = std::dynamic_pointer_cast<TableView>(viewIfLoaded())) setTableView(t);
        // A layout without a table falls through, and its view is replaced below.
        if (_tableView) return;
    }
    // No layout gave a table: the view is one.
    auto table = TableView::create(Screen::bounds(), _style);
    table->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
    // Set first, so that setTableView() finds a view loaded and does not set it again.
    setView(table);
    setTableView(table);
}

void TableViewController::viewWillAppear(bool animated) {
    auto table = tableView();
    if (!table) return;
    // Later appearances do not reload, so data changed in between needs its own reloadData() call.
    if (!_loadedOnce) {
        _loadedOnce = true;
        table->reloadData();
        return;
    }
    if (_clearsSelection)
        for (auto& ip : table->indexPathsForSelectedRows())
            table->deselectRowAtIndexPath(ip, animated);
}

} // namespace ui
