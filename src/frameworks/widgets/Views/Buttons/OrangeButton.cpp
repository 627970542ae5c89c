/*
 * Lays out an accent key with an icon over a caption and chooses between one and two caption lines
 * by measuring the label. The parts exist from construction; set-up styles them once, after the
 * base initialiser has provided the bounds. A new caption asks for a layout pass, and
 * layoutSubviews then places both parts afresh from the current bounds, so the frames given
 * elsewhere are provisional.
 */
#include "frameworks/widgets/Views/Buttons/OrangeButton.h"

#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "frameworks/widgets/Views/Buttons/ButtonLook.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/Reflection.h"

#include <cmath>

UI_DEFINE_CLASS(OrangeButton, "OrangeButton")

void OrangeButton::registerMembers(ui::ClassBuilder<OrangeButton>& c) {
    c.property("caption", &OrangeButton::caption, &OrangeButton::setCaption)
        .property("icon", &OrangeButton::icon, &OrangeButton::setIcon)
        .readonly("captionLabel", &OrangeButton::captionLabel);
}

std::shared_ptr<OrangeButton> OrangeButton::create(const ui::Rect& frame) {
    return ui::makeView<OrangeButton>(frame);
}

OrangeButton::OrangeButton()
    : _captionLabel(button_look::makeCaptionLabel())
    , _iconView(ui::ImageView::create()) {}

void OrangeButton::initWithFrame(const ui::Rect& frame) {
    ui::Button::initWithFrame(frame);
    setupButton();
}

void OrangeButton::initWithCoder(ui::LayoutCoder& coder) {
    ui::Button::initWithCoder(coder);
    setupButton();
}

void OrangeButton::setupButton() {
    if (_setUp) return;
    _setUp = true;
    setBackgroundColor(ui::Color::clearColor());
    // The tablet's image has no cap at the top and reaches one point past its bottom edge.
    ui::EdgeInsets insets = DeviceUtils::isIPad() ? ui::EdgeInsets(0, 6, -1, 6) : ui::EdgeInsets(5, 5, 5, 5);
    button_look::setPackagedBackground(*this, "button_normal", insets, ui::ControlState::Normal);
    button_look::setPackagedBackground(*this, "button_pressed", insets, ui::ControlState::Highlighted);

    _iconView->setContentMode(ui::ContentMode::Center);
    addSubview(_iconView);

    // The tablet size is the phone size times 1.3: 22 * 1.3 = 28.6.
    double size = DeviceUtils::isIPad() ? 28.6 : 22;
    ui::Rect b = bounds();
    button_look::addCaptionLabel(*this, *_captionLabel, ui::Font::named(DefaultUIFontName, size),
                                 {4, std::round(b.height() / 2), b.width() - 8, b.height() / 2});
    _captionLabel->setTextColor(button_look::captionGray());
    RizareOrangeButtonLabelAppearance(_captionLabel);
}

std::string OrangeButton::caption() const {
    return _captionLabel->text();
}

void OrangeButton::setCaption(const std::string& caption) {
    _captionLabel->setText(caption);
    // One line or two, as the new caption needs.
    setNeedsLayout();
}

std::shared_ptr<ui::Image> OrangeButton::icon() const {
    return _iconView->image();
}

void OrangeButton::setIcon(const std::shared_ptr<ui::Image>& icon) {
    _iconView->setImage(icon);
    ui::Size s = icon ? icon->size() : ui::Size();
    ui::Rect b = bounds();
    // A 24 by 24 icon in a key 100 by 80 lands at x 38 and y 40 - 24 = 16, its bottom on the
    // middle line.
    _iconView->setFrame({(b.width() - s.width) / 2, b.height() / 2 - s.height, s.width, s.height});
}

void OrangeButton::layoutSubviews() {
    ui::Button::layoutSubviews();
    if (!_setUp) return;
    ui::Rect b = bounds();
    const ui::Rect lowerHalf{4, std::round(b.height() / 2), b.width() - 8, b.height() / 2};
    // Back to one line first: a former pass may have left two, and the size measured below must be
    // that of a single line.
    _captionLabel->setNumberOfLines(1);
    _captionLabel->setFrame(lowerHalf);
    ui::Size s = _iconView->image() ? _iconView->image()->size() : ui::Size();
    _iconView->setFrame({(b.width() - s.width) / 2, 4, s.width, b.height() / 2 + 4});
    // A caption too long for one line at a good size ("COMMENCER L'ENTRAÎNEMENT" on a phone)
    // takes two under the icon, moved up to the top, when they let it stand larger.
    const double oneLine = _captionLabel->actualFontSize();
    // At 22 points the limit is 17.6: a caption that shrinks to 18 keeps its one line, one that
    // shrinks to 15 is tried on two if it has a space to break at.
    if (oneLine >= _captionLabel->font().pointSize() * 0.8 ||
        _captionLabel->text().find(' ') == std::string::npos)
        return;
    // With an icon 24 high in a key 80 high, top is 30 and the caption gets 80 - 30 - 4 = 46
    // points of height instead of 40.
    const double top = 4 + std::ceil(s.height) + 2;
    _captionLabel->setNumberOfLines(2);
    _captionLabel->setFrame({4, top, b.width() - 8, b.height() - top - 4});
    // Two lines that come out no larger gain nothing, so the one-line arrangement is put back.
    if (_captionLabel->actualFontSize() <= oneLine) {
        _captionLabel->setNumberOfLines(1);
        _captionLabel->setFrame(lowerHalf);
        return;
    }
    // In the taller one-line frame the same icon would be centred from 14 to 38 and run into a
    // caption that now starts at 30.
    _iconView->setFrame({(b.width() - s.width) / 2, 4, s.width, s.height});
}
