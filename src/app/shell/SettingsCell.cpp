#include "app/shell/SettingsCell.h"

#include "app/shell/SettingsColumn.h"
#include "common/BundleUtils.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "ui/Label.h"
#include "ui/Reflection.h"
#include "ui/Text.h"

#include <algorithm>

UI_DEFINE_CLASS(SettingsCell, "SettingsCell")

void SettingsCell::registerMembers(ui::ClassBuilder<SettingsCell>& c) {
    c.outlet("leftLabel", &SettingsCell::_leftLabel)
        .outlet("rightLabel", &SettingsCell::_rightLabel)
        .property("extendedWidth", &SettingsCell::extendedWidth, &SettingsCell::setExtendedWidth);
}

std::shared_ptr<SettingsCell> SettingsCell::loadFromNibWithOwner(const std::shared_ptr<ui::Object>& owner) {
    return BundleUtils::loadNibNamedOfTypeWithOwner<SettingsCell>("SettingsCell", owner);
}

void SettingsCell::setExtendedWidth(float width) {
    if (_extendedWidth == width) return;
    _extendedWidth = width;
    setNeedsLayout();
}

void SettingsCell::setFrame(const ui::Rect& frame) {
    ui::TableViewCell::setFrame(_awake ? settings_column::frameInColumn(frame) : frame);
}

void SettingsCell::setHighlighted(bool highlighted, bool animated) {
    settings_column::highlightLabels({_leftLabel, _rightLabel}, highlighted);
    ui::TableViewCell::setHighlighted(highlighted, animated);
}

void SettingsCell::layoutSubviews() {
    ui::TableViewCell::layoutSubviews();
    ui::Rect f = contentView()->frame();
    contentView()->setFrame({f.x(), f.y(), f.width() + _extendedWidth, f.height()});
    fitLabels();
}

void SettingsCell::fitLabels() {
    if (!_leftLabel || !_rightLabel) return;
    // The value keeps its right edge and takes the width its text needs (up to 60 % of the
    // row); the caption takes what is left of it, so that neither is cut where both fit.
    ui::Rect left = _leftLabel->frame(), right = _rightLabel->frame();
    const double rightEdge = right.x() + right.width();
    double width = 0;
    if (!_rightLabel->isHidden() && !_rightLabel->text().empty())
        width = std::min(_rightLabel->sizeThatFits({1e6, right.height()}).width + 2,
                         0.6 * (rightEdge - left.x()));
    _rightLabel->setFrame({rightEdge - width, right.y(), width, right.height()});
    _leftLabel->setFrame({left.x(), left.y(),
                          std::max(0.0, rightEdge - width - (width > 0 ? 8 : 0) - left.x()), left.height()});
    // A caption longer than its room (a long name beside the French "Se déconnecter") shrinks a
    // little, or else takes a second line, rather than losing its end.
    const ui::Font font = _leftLabel->font();
    const double smallest = std::max(double(UI::smallPrintFontSize()), font.pointSize() * 0.85);
    const bool wraps =
        ui::TextMetrics::measure(_leftLabel->text(), font.withSize(smallest)).width > _leftLabel->bounds().width();
    _leftLabel->setAdjustsFontSizeToFitWidth(!wraps);
    _leftLabel->setMinimumScaleFactor(std::min(1.0, smallest / font.pointSize()));
    _leftLabel->setNumberOfLines(wraps ? 2 : 1);
    _leftLabel->setLineBreakMode(wraps ? ui::LineBreakMode::WordWrap : ui::LineBreakMode::TruncateTail);
}

void SettingsCell::awakeFromNib() {
    ui::TableViewCell::awakeFromNib();
    _awake = true;
    // The tablet's taller rows take the larger type of the shared row look.
    if (DeviceUtils::isIPad())
        for (const auto& label : {_leftLabel, _rightLabel})
            if (label) label->setFont(ui::Font::systemFont(16));
}
