#include "app/shell/SettingsCellWithIcon.h"

#include "app/shell/SettingsColumn.h"
#include "common/BundleUtils.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Reflection.h"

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
    if (_extendedWidth == width) return;
    _extendedWidth = width;
    setNeedsLayout();
}

void SettingsCellWithIcon::setFrame(const ui::Rect& frame) {
    ui::TableViewCell::setFrame(_awake ? settings_column::frameInColumn(frame) : frame);
}

void SettingsCellWithIcon::setHighlighted(bool highlighted, bool animated) {
    settings_column::highlightLabels({_leftLabel, _rightLabel}, highlighted);
    ui::TableViewCell::setHighlighted(highlighted, animated);
}

void SettingsCellWithIcon::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    ui::Rect f = contentView()->frame();
    contentView()->setFrame({f.x(), f.y(), f.width() + _extendedWidth, f.height()});
}

void SettingsCellWithIcon::awakeFromNib() {
    ui::TableViewCell::awakeFromNib();
    _awake = true;
    // The tablet's taller rows take the larger type of the shared row look.
    if (DeviceUtils::isIPad())
        for (const auto& label : {_leftLabel, _rightLabel})
            if (label) label->setFont(ui::Font::systemFont(16));
}
