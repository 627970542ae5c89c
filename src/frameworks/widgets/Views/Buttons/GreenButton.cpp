/*
 * Builds a flat green button whose caption lives in a label of its own. The constructor makes the
 * label, either init method then runs setupButton, and the caption accessors pass text straight to
 * and from the label. A caption can therefore be set before the button is initialised.
 */
#include "frameworks/widgets/Views/Buttons/GreenButton.h"

#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "frameworks/widgets/Views/Buttons/ButtonLook.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(GreenButton, "GreenButton")

void GreenButton::registerMembers(ui::ClassBuilder<GreenButton>& c) {
    // The quoted names are the ones registered for reflection; captionLabel is read-only there, so
    // the label can be reached but not replaced.
    c.property("caption", &GreenButton::caption, &GreenButton::setCaption)
        .readonly("captionLabel", &GreenButton::captionLabel);
}

std::shared_ptr<GreenButton> GreenButton::create(const ui::Rect& frame) {
    return ui::makeView<GreenButton>(frame);
}

GreenButton::GreenButton()
    : _captionLabel(button_look::makeCaptionLabel()) {}

void GreenButton::initWithFrame(const ui::Rect& frame) {
    // The base class goes first, because setupButton reads the bounds to centre the caption.
    ui::Button::initWithFrame(frame);
    setupButton();
}

void GreenButton::initWithCoder(ui::LayoutCoder& coder) {
    ui::Button::initWithCoder(coder);
    setupButton();
}

void GreenButton::setupButton() {
    // A second run would add the label again and undo later changes to its font and colour.
    if (_setUp) return;
    _setUp = true;
    setBackgroundColor(ui::Color::clearColor());
    button_look::setFlatBackground(*this, ui::Color::rgb255(128, 194, 0), ui::ControlState::Normal);
    button_look::setFlatBackground(*this, ui::Color::rgb255(98, 164, 0), ui::ControlState::Highlighted);
    // The tablet size is 14 x 1.3; the language scale plays no part here.
    ui::Font font = ui::Font::systemFont(DeviceUtils::isIPad() ? 18.2 : 14);
    button_look::addCaptionLabel(*this, *_captionLabel, font, button_look::centredLineFrame(*this, font));
    _captionLabel->setTextColor(ui::Color::whiteColor());
    RizareWhiteLabelOnGrayAppearance(_captionLabel);
}

std::string GreenButton::caption() const {
    return _captionLabel->text();
}

void GreenButton::setCaption(const std::string& caption) {
    _captionLabel->setText(caption);
}
