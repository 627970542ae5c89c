/*
 * Builds a button on two packaged images, one for the normal and one for the highlighted state,
 * with the caption in a separate label on top. The label exists from construction on, while its
 * font, frame and colours come from setupButton, which both init methods reach.
 */
#include "frameworks/widgets/Views/Buttons/LargeOrangeButton.h"

#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Views/Buttons/ButtonLook.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(LargeOrangeButton, "LargeOrangeButton")

void LargeOrangeButton::registerMembers(ui::ClassBuilder<LargeOrangeButton>& c) {
    c.property("caption", &LargeOrangeButton::caption, &LargeOrangeButton::setCaption)
        .readonly("captionLabel", &LargeOrangeButton::captionLabel);
}

std::shared_ptr<LargeOrangeButton> LargeOrangeButton::create(const ui::Rect& frame) {
    return ui::makeView<LargeOrangeButton>(frame);
}

LargeOrangeButton::LargeOrangeButton()
    : _captionLabel(button_look::makeCaptionLabel()) {}

void LargeOrangeButton::initWithFrame(const ui::Rect& frame) {
    ui::Button::initWithFrame(frame);
    setupButton();
}

void LargeOrangeButton::initWithCoder(ui::LayoutCoder& coder) {
    // The base class must have read the button's geometry from the layout before setupButton
    // measures it.
    ui::Button::initWithCoder(coder);
    setupButton();
}

void LargeOrangeButton::setupButton() {
    // Lets the set-up run once, so the label is not added twice.
    if (_setUp) return;
    _setUp = true;
    setBackgroundColor(ui::Color::clearColor());
    // The outer five points on each side keep their shape when the image is stretched to the
    // button's size.
    ui::EdgeInsets insets(5, 5, 5, 5);
    button_look::setPackagedBackground(*this, "button_normal", insets, ui::ControlState::Normal);
    button_look::setPackagedBackground(*this, "button_pressed", insets, ui::ControlState::Highlighted);
    // At language scale 1.0 this is 18 points on a phone and 29 on a tablet (28.8 rounded).
    ui::Font font = ui::Font::boldSystemFont(UI::scaledFontSize(18));
    // The same font goes to the label and to the frame, so the frame's height matches the
    // caption's line.
    button_look::addCaptionLabel(*this, *_captionLabel, font, button_look::centredLineFrame(*this, font));
    _captionLabel->setTextColor(button_look::captionGray());
    // Comes last, so whatever the preset sets replaces the values given above.
    RizareOrangeButtonLabelAppearance(_captionLabel);
}

std::string LargeOrangeButton::caption() const {
    return _captionLabel->text();
}

void LargeOrangeButton::setCaption(const std::string& caption) {
    _captionLabel->setText(caption);
}
