#pragma once
#include "ui/Color.h"
#include "ui/IndexPath.h"

#include <memory>
#include <optional>

namespace ui {
class TableView;
class TableViewCell;
} // namespace ui

// Text colour of settings-like rows (80, 80, 80); set when the shared row look is first used.
extern ui::Color RizareTableViewCellLabelColor;

// The look of table rows, for tables that let another object decide it. Both operations are
// optional: no height means the table's own, and a cell may stay as it is.
class TableViewCellAppearanceDelegate {
public:
    virtual ~TableViewCellAppearanceDelegate() = default;
    virtual std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
        return std::nullopt;
    }
    virtual void customizeCellInTableViewForRowAtIndexPath(ui::TableViewCell&, ui::TableView&,
                                                           const ui::IndexPath&) {}
};

// The application's settings-like rows: 44 points high (71 on a tablet), light panel, grey
// system-font text, no selection highlight. One shared instance.
class RizareTableViewCellAppearance : public TableViewCellAppearanceDelegate {
public:
    static std::shared_ptr<RizareTableViewCellAppearance> sharedRizareTableViewCellAppearance();
    RizareTableViewCellAppearance(const RizareTableViewCellAppearance&) = delete;
    RizareTableViewCellAppearance& operator=(const RizareTableViewCellAppearance&) = delete;

    std::optional<double> tableViewHeightForRowAtIndexPath(ui::TableView& table,
                                                           const ui::IndexPath& ip) override;
    void customizeCellInTableViewForRowAtIndexPath(ui::TableViewCell& cell, ui::TableView& table,
                                                   const ui::IndexPath& ip) override;

private:
    RizareTableViewCellAppearance() = default;
};
