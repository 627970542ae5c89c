/*
 * Loads a section caption from its layout resource and keeps the label near the bottom edge of
 * whatever height the table gives the header. The title is set after loading, when the label
 * outlet is connected, and layoutSubviews places the label from its font and the bottom space
 * chosen in awakeFromNib.
 */
#include "app/crosspromo/CrossPromoSectionHeaderView.h"

#include "common/BundleUtils.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "ui/Label.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(CrossPromoSectionHeaderView, "CrossPromoSectionHeaderView")

void CrossPromoSectionHeaderView::registerMembers(ui::ClassBuilder<CrossPromoSectionHeaderView>& c) {
    c.outlet("titleLabel", &CrossPromoSectionHeaderView::_titleLabel);
}

std::shared_ptr<CrossPromoSectionHeaderView>
CrossPromoSectionHeaderView::loadFromNibWithOwnerAndTitle(const std::shared_ptr<ui::Object>& owner,
                                                          const std::string& title) {
    auto header = BundleUtils::loadNibNamedOfTypeWithOwner<CrossPromoSectionHeaderView>(
        "CrossPromoSectionHeaderView", owner);
    // The result is null when the resource yields no view of this type, and the caller receives
    // that null.
    if (header) header->setTitle(title);
    return header;
}

void CrossPromoSectionHeaderView::setTitle(const std::string& title) {
    _title = title;
    if (_titleLabel) _titleLabel->setText(title);
}

void CrossPromoSectionHeaderView::awakeFromNib() {
    ui::View::awakeFromNib();
    _bottomSpace = DeviceUtils::isIPad() ? 35 : 8;
    if (_titleLabel) {
        _titleLabel->setFont(ui::Font::named(DefaultUIFontName, UI::scaledFontSize(25)));
        _titleLabel->setTextColor(ui::Color::whiteColor());
    }
}

void CrossPromoSectionHeaderView::layoutSubviews() {
    ui::View::layoutSubviews();
    if (!_titleLabel) return;
    // The caption stands on the header's bottom, the bottom space above it.
    const ui::Rect bounds = this->bounds();
    // On a phone the right end leaves room for the screen's close button.
    const double left = DeviceUtils::isIPad() ? 120 : 10;
    const double right = DeviceUtils::isIPad() ? 120 : 50;
    // The height follows the scaled font, with 4 points to spare. In a 50-point phone header the
    // label ends at 50 - 8 = 42, in a 120-point tablet header at 120 - 35 = 85.
    const double height = _titleLabel->font().lineHeight() + 4;
    _titleLabel->setFrame(
        {left, bounds.height() - _bottomSpace - height, bounds.width() - left - right, height});
}
