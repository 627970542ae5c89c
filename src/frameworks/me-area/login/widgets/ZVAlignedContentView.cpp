/*
 * Lays out an icon and a text as one aligned pair. The setters only store their value and then
 * call layoutContent, which measures the pair and writes image, text and frames to the two
 * subviews. Text set directly on the label is therefore replaced at the next layout.
 */
#include "frameworks/me-area/login/widgets/ZVAlignedContentView.h"

#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Reflection.h"
#include "ui/Text.h"

#include <cmath>

UI_DEFINE_CLASS(ZVAlignedContentView, "ZVAlignedContentView")

void ZVAlignedContentView::registerMembers(ui::ClassBuilder<ZVAlignedContentView>& c) {
    c.property("alignment", &ZVAlignedContentView::alignment, &ZVAlignedContentView::setAlignment)
        .readonly("iconImageView", [](const ZVAlignedContentView& self) { return self._iconImageView; })
        .readonly("label", [](const ZVAlignedContentView& self) { return self._label; });
}

namespace {

constexpr double kLabelExtraWidth = 5;
constexpr double kFontSize = 16;

} // namespace

std::shared_ptr<ZVAlignedContentView> ZVAlignedContentView::create(const ui::Rect& frame) {
    return ui::makeView<ZVAlignedContentView>(frame);
}

void ZVAlignedContentView::initWithFrame(const ui::Rect& frame) {
    ui::View::initWithFrame(frame);
    _iconImageView = ui::ImageView::create();
    _iconImageView->setContentMode(ui::ContentMode::Center);
    addSubview(_iconImageView);
    _label = ui::Label::create();
    _label->setBackgroundColor(ui::Color::clearColor());
    _label->setTextColor(ui::Color::whiteColor());
    _label->setFont(ui::Font::boldSystemFont(kFontSize));
    addSubview(_label);
    // Comes after the font is set, because the text is measured with the label's font; it also
    // makes up for layouts skipped while the parts were missing.
    layoutContent();
}

void ZVAlignedContentView::setFrame(const ui::Rect& frame) {
    ui::View::setFrame(frame);
    layoutContent();
}

void ZVAlignedContentView::setIcon(std::shared_ptr<ui::Image> icon) {
    _icon = std::move(icon);
    layoutContent();
}

void ZVAlignedContentView::setText(const std::string& text) {
    _text = text;
    layoutContent();
}

void ZVAlignedContentView::setAlignment(int32_t alignment) {
    _alignment = alignment;
    layoutContent();
}

void ZVAlignedContentView::layoutContent() {
    if (!_iconImageView || !_label) return; // the frame comes before the parts
    const double width = frame().width();
    const double height = frame().height();
    const double iconWidth = _icon ? _icon->size().width : 0;
    const double textWidth = ui::TextMetrics::sizeWithFont(_text, _label->font()).width;
    // The gap counts even without an icon. With a text 40 wide and an icon 20 wide the pair is 62,
    // so in a view 100 wide it starts at 38 when aligned right and at round(50 - 31) = 19 when
    // centred. Any other alignment value leaves it at the left edge.
    const double pairWidth = textWidth + iconWidth + iconLabelGap;
    double left = 0;
    if (_alignment == AlignmentRight)
        left = width - pairWidth;
    else if (_alignment == AlignmentCenter)
        left = std::round(width / 2 - pairWidth / 2);

    _iconImageView->setImage(_icon);
    _iconImageView->setFrame({left, 0, iconWidth, height});
    _label->setText(_text);
    // The extra width is not part of pairWidth, so when aligned right the label's frame ends 5
    // points beyond the view's edge.
    _label->setFrame({left + iconWidth + iconLabelGap, 0, textWidth + kLabelExtraWidth, height});
}
