/*
 * Draws a key whose background follows the control state, while its caption style is switched by
 * hand in setSelected. The label is made in the constructor, so the caption can be read or set
 * before either initialiser runs. Both initialisers end in the same set-up, which takes effect
 * once.
 */
#include "frameworks/widgets/Views/Buttons/ModeButton.h"

#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Views/Buttons/ButtonLook.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(ModeButton, "ModeButton")

void ModeButton::registerMembers(ui::ClassBuilder<ModeButton>& c) {
    c.property("caption", &ModeButton::caption, &ModeButton::setCaption)
        .readonly("label", &ModeButton::label);
}

std::shared_ptr<ModeButton> ModeButton::create(const ui::Rect& frame) {
    return ui::makeView<ModeButton>(frame);
}

ModeButton::ModeButton()
    : _label(button_look::makeCaptionLabel()) {}

void ModeButton::initWithFrame(const ui::Rect& frame) {
    ui::Button::initWithFrame(frame);
    setupButton();
}

void ModeButton::initWithCoder(ui::LayoutCoder& coder) {
    ui::Button::initWithCoder(coder);
    setupButton();
}

// Runs after the base initialiser because the caption takes its frame from bounds().
void ModeButton::setupButton() {
    if (_setUp) return;
    _setUp = true;
    setBackgroundColor(ui::Color::clearColor());
    button_look::setFlatBackground(*this, ui::Color::rgb255(196, 203, 210), ui::ControlState::Normal);
    ui::Color accent = ui::Color::rgb255(255, 212, 0);
    button_look::setFlatBackground(*this, accent, ui::ControlState::Selected);
    // A selected key that is being pressed is in both states at once, so the pair is registered
    // too and the key stays accent under the finger.
    button_look::setFlatBackground(*this, accent, ui::ControlState::Selected | ui::ControlState::Highlighted);
    button_look::addCaptionLabel(*this, *_label,
                                 ui::Font::named(AlternativeUIFontName, UI::scaledFontSize(12)), bounds());
    // A selection made before the set-up still gets its caption style here.
    if (isSelected())
        RizareOrangeButtonLabelAppearance(_label);
    else
        RizareGrayLabelAppearance(_label);
}

void ModeButton::setSelected(bool selected) {
    ui::Button::setSelected(selected);
    if (selected)
        RizareOrangeButtonLabelAppearance(_label);
    else
        RizareGrayLabelAppearance(_label);
}

std::string ModeButton::caption() const {
    return _label->text();
}

void ModeButton::setCaption(const std::string& caption) {
    _label->setText(caption);
}
