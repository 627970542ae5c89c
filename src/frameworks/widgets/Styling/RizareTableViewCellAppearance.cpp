/*
 * Gives table rows a fixed look through one shared object, with row height and font size chosen by
 * device. The text colour is a global filled when that object is first fetched, so code reading
 * the colour directly has to fetch the object first.
 */
#include "frameworks/widgets/Styling/RizareTableViewCellAppearance.h"

#include "core/Lock.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "ui/Label.h"
#include "ui/TableViewCell.h"

ui::Color RizareTableViewCellLabelColor;

std::shared_ptr<RizareTableViewCellAppearance>
RizareTableViewCellAppearance::sharedRizareTableViewCellAppearance() {
    // The lock lets only one of several simultaneous first callers create the object and set the
    // colour.
    return core::synchronized(core::classLock<RizareTableViewCellAppearance>(), [] {
        static std::shared_ptr<RizareTableViewCellAppearance> shared;
        if (!shared) {
            // The constructor is private, which rules out std::make_shared.
            shared.reset(new RizareTableViewCellAppearance());
            RizareTableViewCellLabelColor = ui::Color::rgb255(80, 80, 80);
        }
        return shared;
    });
}

std::optional<double> RizareTableViewCellAppearance::tableViewHeightForRowAtIndexPath(ui::TableView&,
                                                                                      const ui::IndexPath&) {
    return DeviceUtils::isIPad() ? 71 : 44;
}

void RizareTableViewCellAppearance::customizeCellInTableViewForRowAtIndexPath(ui::TableViewCell& cell,
                                                                              ui::TableView&,
                                                                              const ui::IndexPath&) {
    cell.setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    cell.setBackgroundColor(ui::Color::rgb255(213, 216, 220));
    auto label = cell.textLabel();
    label->setFont(ui::Font::systemFont(DeviceUtils::isIPad() ? 16 : 13));
    // Read anew for each cell, so a changed global shows on rows customized afterwards.
    label->setTextColor(RizareTableViewCellLabelColor);
}
