/*
 * Shows a table whose sections and rows come from a list of placeholder groups, with the section
 * as the group index and the row as the index within it. Placeholders can be added before or after
 * the table exists. The table then asks this controller for counts, cells and headers, and reports
 * taps and cells about to show, which are passed on to the placeholder's blocks. Cell and block
 * lookups go through placeholderAt, so an index outside the list is tolerated.
 */
#include "frameworks/me-area/me/ZVMSettingsViewController.h"

#include "frameworks/me-area/me/ZVMTableViewCellPlaceholder.h"

#include "ui/BarButtonItem.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/Reflection.h"
#include "ui/TableViewCell.h"

UI_DEFINE_CLASS(ZVMSettingsViewController, "ZVMSettingsViewController")

void ZVMSettingsViewController::registerMembers(ui::ClassBuilder<ZVMSettingsViewController>& c) {
    c.outlet("tableView", &ZVMSettingsViewController::_tableView)
        .outlet("doneButton", &ZVMSettingsViewController::_doneButton)
        .method("onDoneButtonPressed:", &ZVMSettingsViewController::onDoneButtonPressed);
}

std::shared_ptr<ZVMSettingsViewController> ZVMSettingsViewController::loadFromNib() {
    auto controller = std::make_shared<ZVMSettingsViewController>();
    controller->setNibName("ZVMSettingsViewController");
    return controller;
}

void ZVMSettingsViewController::viewDidLoad() {
    setTitle("Settings");
    // The nib may supply the button; one is created only when the outlet is empty.
    if (!_doneButton) _doneButton = ui::BarButtonItem::createWithSystemItem(ui::BarButtonSystemItem::Done);
    // The controller owns the button and the button owns its action, so a strong pointer in the
    // action would form a cycle and keep both alive.
    std::weak_ptr<ZVMSettingsViewController> weak = sharedAs<ZVMSettingsViewController>();
    // An action that is already attached is left in place.
    if (!_doneButton->hasAction())
        _doneButton->setAction([weak](ui::BarButtonItem&) {
            if (auto self = weak.lock()) self->onDoneButtonPressed(nullptr);
        });
    navigationItem()->setRightBarButtonItem(_doneButton);
    if (_tableView) {
        auto self = sharedAs<ZVMSettingsViewController>();
        _tableView->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
        _tableView->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
    }
}

void ZVMSettingsViewController::viewWillAppear(bool) {
    if (!_tableView) return;
    // A row whose block opened another screen may still be selected on return; the animated
    // deselection shows the user where they came from.
    if (auto selected = _tableView->indexPathForSelectedRow())
        _tableView->deselectRowAtIndexPath(*selected, true);
}

void ZVMSettingsViewController::addCellPlaceholderAtIndexGroup(
    const std::shared_ptr<ZVMTableViewCellPlaceholder>& placeholder, size_t group) {
    // Fills any gap with empty groups: adding to group 2 of an empty list creates groups 0, 1 and
    // 2. The first two count as sections with no rows until something is added to them.
    while (group >= _cellPlaceholders.size())
        _cellPlaceholders.emplace_back();
    _cellPlaceholders[group].push_back(placeholder);
    if (_tableView) _tableView->reloadData();
}

void ZVMSettingsViewController::onDoneButtonPressed(const std::shared_ptr<ui::Object>&) {
    dismissViewControllerAnimated(true);
}

// Gives null for a section or row out of range, and also when a null placeholder was stored. The
// pointer is borrowed from _cellPlaceholders, so it must not be kept beyond the current call.
const ZVMTableViewCellPlaceholder* ZVMSettingsViewController::placeholderAt(const ui::IndexPath& ip) const {
    if (ip.section < 0 || static_cast<size_t>(ip.section) >= _cellPlaceholders.size()) return nullptr;
    const Group& group = _cellPlaceholders[static_cast<size_t>(ip.section)];
    if (ip.row < 0 || static_cast<size_t>(ip.row) >= group.size()) return nullptr;
    return group[static_cast<size_t>(ip.row)].get();
}

int ZVMSettingsViewController::numberOfSectionsInTableView(ui::TableView&) {
    return static_cast<int>(_cellPlaceholders.size());
}

int ZVMSettingsViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
    if (section < 0 || static_cast<size_t>(section) >= _cellPlaceholders.size()) return 0;
    return static_cast<int>(_cellPlaceholders[static_cast<size_t>(section)].size());
}

std::shared_ptr<ui::TableViewCell>
ZVMSettingsViewController::tableViewCellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& ip) {
    const ZVMTableViewCellPlaceholder* placeholder = placeholderAt(ip);
    // The table needs a cell for each row it asks about, so a missing placeholder gets a blank
    // one.
    if (!placeholder) return ui::TableViewCell::create();
    // A reused cell keeps the style it was created with, so placeholders that share an identifier
    // should share a style too. It also still holds the content of its former row, which is why
    // the alignment, texts, image and accessory are all set again below.
    auto cell = table.dequeueReusableCellWithIdentifier(placeholder->identifier());
    if (!cell)
        cell = ui::TableViewCell::create(static_cast<ui::TableViewCellStyle>(placeholder->style()),
                                         placeholder->identifier());
    // The button rows of the lower sections are centred.
    cell->textLabel()->setTextAlignment(ip.section == 2 || ip.section == 3 ? ui::TextAlignment::Center
                                                                           : ui::TextAlignment::Left);
    cell->textLabel()->setText(placeholder->titleText());
    // Not every cell style has a detail label.
    if (auto detail = cell->detailTextLabel()) detail->setText(placeholder->detailText());
    cell->imageView()->setImage(placeholder->image());
    cell->setAccessoryType(static_cast<ui::TableViewCellAccessoryType>(placeholder->accessoryType()));
    return cell;
}

// Only the first two sections have a header; the titles depend on the position, so groups must be
// added in that order.
std::optional<std::string> ZVMSettingsViewController::tableViewTitleForHeaderInSection(ui::TableView&,
                                                                                       int section) {
    if (section == 0) return std::string("User Settings");
    if (section == 1) return std::string("App Settings");
    return std::nullopt;
}

void ZVMSettingsViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table,
                                                                 const ui::IndexPath& ip) {
    const ZVMTableViewCellPlaceholder* placeholder = placeholderAt(ip);
    if (placeholder && placeholder->didSelectBlock()) {
        // With a block, deselecting is left to the block or to viewWillAppear; without one, the
        // row is deselected at once below.
        placeholder->didSelectBlock()(table, ip);
        return;
    }
    table.deselectRowAtIndexPath(ip, true);
}

void ZVMSettingsViewController::tableViewWillDisplayCellForRowAtIndexPath(ui::TableView& table,
                                                                          ui::TableViewCell& cell,
                                                                          const ui::IndexPath& ip) {
    const ZVMTableViewCellPlaceholder* placeholder = placeholderAt(ip);
    // Runs after the cell has been filled, so the block can override what was set from the
    // placeholder.
    if (placeholder && placeholder->willDisplayBlock()) placeholder->willDisplayBlock()(table, cell, ip);
}
