/*
 * A settings row with an icon, a caption and a value, loaded from its layout resource and fitted
 * to the width left for its text. The outlets are filled by name while the resource loads, and
 * awakeFromNib then sets the flag that lets setFrame move the row into the tablet column. Later
 * layout passes widen the content view by extendedWidth and stretch the caption. reminderCell
 * builds a ready-made row on top of this, from a reused cell or a newly loaded one.
 */
#include "app/shell/SettingsCellWithIcon.h"

#include "app/shell/SettingsColumn.h"
#include "common/BundleUtils.h"
#include "common/ZVLocalization.h"
#include "frameworks/widgets/Styling/RizareTableViewCellAppearance.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Reflection.h"
#include "ui/TableView.h"

UI_DEFINE_CLASS(SettingsCellWithIcon, "SettingsCellWithIcon")

void SettingsCellWithIcon::registerMembers(ui::ClassBuilder<SettingsCellWithIcon>& c) {
    c.outlet("iconView", &SettingsCellWithIcon::_iconView)
        .outlet("leftLabel", &SettingsCellWithIcon::_leftLabel)
        .outlet("rightLabel", &SettingsCellWithIcon::_rightLabel)
        .property("extendedWidth", &SettingsCellWithIcon::extendedWidth,
                  &SettingsCellWithIcon::setExtendedWidth);
}

std::shared_ptr<SettingsCellWithIcon>
SettingsCellWithIcon::loadFromNibWithOwner(const std::shared_ptr<ui::Object>& owner) {
    return BundleUtils::loadNibNamedOfTypeWithOwner<SettingsCellWithIcon>("SettingsCellWithIcon", owner);
}

void SettingsCellWithIcon::setExtendedWidth(float width) {
    // An unchanged width requests no new layout pass.
    if (_extendedWidth == width) return;
    _extendedWidth = width;
    setNeedsLayout();
}

void SettingsCellWithIcon::setFrame(const ui::Rect& frame) {
    // Frames set before awakeFromNib pass through untouched; after it, a tablet frame of {0, 44,
    // 768, 50} becomes {118, 44, 532, 50}.
    ui::TableViewCell::setFrame(_awake ? settings_column::frameInColumn(frame) : frame);
}

void SettingsCellWithIcon::setHighlighted(bool highlighted, bool animated) {
    settings_column::highlightLabels({_leftLabel, _rightLabel}, highlighted);
    ui::TableViewCell::setHighlighted(highlighted, animated);
}

void SettingsCellWithIcon::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    ui::Rect f = contentView()->frame();
    // The extra width is added to the frame the content view has after the base pass, so the base
    // call has to come first.
    contentView()->setFrame({f.x(), f.y(), f.width() + _extendedWidth, f.height()});
    // Without a value the caption takes the value's room as well ("Recordatorio" beside the
    // switch).
    if (!_leftLabel || !_rightLabel) return;
    const ui::Rect left = _leftLabel->frame(), right = _rightLabel->frame();
    const bool valueShown = !_rightLabel->isHidden() && !_rightLabel->text().empty();
    // With the value at x 200 and 80 wide, a caption at x 50 gets 150 points beside a shown value
    // and 230 without one. Only the caption's width is written, so its own result does not feed
    // the next pass.
    const double rightEdge = valueShown ? right.x() : right.maxX();
    _leftLabel->setFrame({left.x(), left.y(), std::max(0.0, rightEdge - left.x()), left.height()});
}

void SettingsCellWithIcon::awakeFromNib() {
    ui::TableViewCell::awakeFromNib();
    _awake = true;
    // The tablet's taller rows take the larger type of the shared row look.
    if (DeviceUtils::isIPad())
        for (const auto& label : {_leftLabel, _rightLabel})
            if (label) label->setFont(ui::Font::systemFont(16));
}

std::shared_ptr<SettingsCellWithIcon>
SettingsCellWithIcon::reminderCell(ui::TableView& table, const ui::IndexPath& ip,
                                   const std::shared_ptr<ui::Object>& owner) {
    auto cell = std::dynamic_pointer_cast<SettingsCellWithIcon>(
        table.dequeueReusableCellWithIdentifier(SETTINGS_CELL_WITH_ICON_IDENTIFIER));
    // A dequeued cell of another class fails the cast and is replaced like a missing one. If the
    // layout cannot be loaded the result is null, which callers must expect.
    if (!cell) {
        cell = loadFromNibWithOwner(owner);
        if (!cell) return nullptr;
        cell->setReuseIdentifier(SETTINGS_CELL_WITH_ICON_IDENTIFIER);
    }
    RizareTableViewCellAppearance::sharedRizareTableViewCellAppearance()
        ->customizeCellInTableViewForRowAtIndexPath(*cell, table, ip);
    // Icon and caption are set on reused rows as well as new ones; the value label is left to the
    // caller.
    if (cell->iconView()) cell->iconView()->setImage(ui::Image::named("alarm_clock_icon"));
    if (cell->leftLabel()) cell->leftLabel()->setText(localized("Reminder", "Reminder"));
    return cell;
}
