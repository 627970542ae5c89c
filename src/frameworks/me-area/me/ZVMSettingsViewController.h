#pragma once
#include "ui/TableView.h"
#include "ui/ViewController.h"

#include <memory>
#include <vector>

namespace ui {
class BarButtonItem;
}
class ZVMTableViewCellPlaceholder;

// A settings screen built from row descriptions: one group of placeholders per table section,
// a Done button that closes it. Part of the Me area's library; the application does not show it.
class ZVMSettingsViewController : public ui::ViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
    UI_OBJECT(ZVMSettingsViewController, ui::ViewController)

public:
    using Group = std::vector<std::shared_ptr<ZVMTableViewCellPlaceholder>>;

    static std::shared_ptr<ZVMSettingsViewController> loadFromNib();

    const std::vector<Group>& cellPlaceholders() const { return _cellPlaceholders; }
    // Adds empty groups up to the index when needed, appends the placeholder to that group and
    // reloads the table when there is one.
    void addCellPlaceholderAtIndexGroup(const std::shared_ptr<ZVMTableViewCellPlaceholder>& placeholder,
                                        size_t group);
    void onDoneButtonPressed(const std::shared_ptr<ui::Object>& sender);

    const std::shared_ptr<ui::TableView>& tableView() const { return _tableView; }
    const std::shared_ptr<ui::BarButtonItem>& doneButton() const { return _doneButton; }

    int numberOfSectionsInTableView(ui::TableView&) override;
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                      const ui::IndexPath&) override;
    std::optional<std::string> tableViewTitleForHeaderInSection(ui::TableView&, int section) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewWillDisplayCellForRowAtIndexPath(ui::TableView&, ui::TableViewCell&,
                                                   const ui::IndexPath&) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    const ZVMTableViewCellPlaceholder* placeholderAt(const ui::IndexPath& ip) const;

    std::vector<Group> _cellPlaceholders;
    std::shared_ptr<ui::TableView> _tableView;
    std::shared_ptr<ui::BarButtonItem> _doneButton;
};
