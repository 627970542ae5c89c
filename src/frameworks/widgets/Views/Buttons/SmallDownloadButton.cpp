/*
 * Builds a key with fixed content: a packaged background, a download arrow at the left and a
 * localized caption to its right. Everything is placed once, in setupButton, from the bounds the
 * base initialiser has set, and the arrow's height decides the margins.
 */
#include "frameworks/widgets/Views/Buttons/SmallDownloadButton.h"

#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "frameworks/widgets/Views/Buttons/ButtonLook.h"
#include "frameworks/widgets/WidgetStrings.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(SmallDownloadButton, "SmallDownloadButton")

void SmallDownloadButton::registerMembers(ui::ClassBuilder<SmallDownloadButton>& c) {
    c.readonly("captionLabel", &SmallDownloadButton::captionLabel);
}

std::shared_ptr<SmallDownloadButton> SmallDownloadButton::create(const ui::Rect& frame) {
    return ui::makeView<SmallDownloadButton>(frame);
}

SmallDownloadButton::SmallDownloadButton()
    : _captionLabel(button_look::makeCaptionLabel())
    , _arrowView(ui::ImageView::create()) {}

void SmallDownloadButton::initWithFrame(const ui::Rect& frame) {
    ui::Button::initWithFrame(frame);
    setupButton();
}

void SmallDownloadButton::initWithCoder(ui::LayoutCoder& coder) {
    ui::Button::initWithCoder(coder);
    setupButton();
}

void SmallDownloadButton::setupButton() {
    if (_setUp) return;
    _setUp = true;
    setBackgroundColor(ui::Color::clearColor());
    button_look::setPackagedBackground(*this, "button_download", {4, 4, 4, 4}, ui::ControlState::Normal);

    ui::Rect b = bounds();
    auto arrow = ui::Image::named("arrow_download");
    ui::Size a = arrow ? arrow->size() : ui::Size();
    // The gap above and below the arrow is used again at its left and at the caption's right. In a
    // key 100 by 30 an arrow 12 by 14 gives a margin of 8, so the caption starts at x 20 and is
    // 100 - 12 - 16 = 72 wide, ending 8 short of the edge.
    double margin = (b.height() - a.height) / 2;
    _arrowView->setFrame({margin, margin, a.width, a.height});
    _arrowView->setImage(arrow);
    addSubview(_arrowView);

    ui::Font font = ui::Font::boldSystemFont(DeviceUtils::isIPad() ? 15 : 10);
    double line = font.lineHeight();
    button_look::addCaptionLabel(
        *this, *_captionLabel, font,
        {margin + a.width, (b.height() - line) / 2, b.width() - a.width - 2 * margin, line});
    _captionLabel->setTextColor(button_look::captionGray());
    RizareOrangeButtonLabelAppearance(_captionLabel);
    // The English key itself is shown while no translation lookup is installed.
    _captionLabel->setText(WidgetStrings::localized("Download", "Download"));
}
