/*
 * A section header that keeps to the tablet column of the settings rows. Loading fills its two
 * label outlets, and awakeFromNib then sets the flag that makes setFrame replace the x and width
 * it is given.
 */
#include "app/shell/SettingsSectionHeaderView.h"

#include "app/shell/SettingsColumn.h"
#include "common/BundleUtils.h"
#include "ui/Label.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(SettingsSectionHeaderView, "SettingsSectionHeaderView")

void SettingsSectionHeaderView::registerMembers(ui::ClassBuilder<SettingsSectionHeaderView>& c) {
    c.outlet("leftLabel", &SettingsSectionHeaderView::_leftLabel)
        .outlet("rightLabel", &SettingsSectionHeaderView::_rightLabel);
}

std::shared_ptr<SettingsSectionHeaderView>
SettingsSectionHeaderView::loadFromNibWithOwner(const std::shared_ptr<ui::Object>& owner) {
    return BundleUtils::loadNibNamedOfTypeWithOwner<SettingsSectionHeaderView>("SettingsSectionHeaderView",
                                                                               owner);
}

void SettingsSectionHeaderView::setFrame(const ui::Rect& frame) {
    // Until the flag is set, the frame is stored as given, so the layout loads at its own size.
    ui::View::setFrame(_awake ? settings_column::frameInColumn(frame) : frame);
}

void SettingsSectionHeaderView::awakeFromNib() {
    ui::View::awakeFromNib();
    _awake = true;
}
