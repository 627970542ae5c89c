/*
 * Builds a flat key that shows a centred caption, a centred icon, or both over each other. The
 * constructor creates the two parts, setupButton places them once within the bounds from the base
 * initialiser, and the later setters change the content and leave the frames alone.
 */
#include "frameworks/widgets/Views/Buttons/SmallOrangeButton.h"

#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "frameworks/widgets/Views/Buttons/ButtonLook.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(SmallOrangeButton, "SmallOrangeButton")

void SmallOrangeButton::registerMembers(ui::ClassBuilder<SmallOrangeButton>& c) {
    c.property("caption", &SmallOrangeButton::caption, &SmallOrangeButton::setCaption)
        .property("icon", &SmallOrangeButton::icon, &SmallOrangeButton::setIcon)
        .readonly("captionLabel", &SmallOrangeButton::captionLabel);
}

std::shared_ptr<SmallOrangeButton> SmallOrangeButton::create(const ui::Rect& frame) {
    return ui::makeView<SmallOrangeButton>(frame);
}

SmallOrangeButton::SmallOrangeButton()
    : _captionLabel(button_look::makeCaptionLabel())
    , _iconView(ui::ImageView::create()) {}

void SmallOrangeButton::initWithFrame(const ui::Rect& frame) {
    ui::Button::initWithFrame(frame);
    setupButton();
}

void SmallOrangeButton::initWithCoder(ui::LayoutCoder& coder) {
    ui::Button::initWithCoder(coder);
    setupButton();
}

void SmallOrangeButton::setupButton() {
    // A second initialiser call must not add the parts again.
    if (_setUp) return;
    _setUp = true;
    setBackgroundColor(ui::Color::clearColor());
    button_look::setFlatBackground(*this, ui::Color::rgb255(255, 212, 0), ui::ControlState::Normal);
    // The pressed colour differs only in green, 204 against 212, which gives a slightly deeper
    // accent.
    button_look::setFlatBackground(*this, ui::Color::rgb255(255, 204, 0), ui::ControlState::Highlighted);
    // The view fills the key and the centre mode puts the image in its middle, so setIcon needs no
    // new frame for an icon of another size.
    _iconView->setFrame(bounds());
    _iconView->setContentMode(ui::ContentMode::Center);
    addSubview(_iconView);
    ui::Font font = ui::Font::systemFont(DeviceUtils::isIPad() ? 18.2 : 14);
    // The frame is worked out from the font the label gets, so both must use the same one.
    button_look::addCaptionLabel(*this, *_captionLabel, font, button_look::centredLineFrame(*this, font));
    _captionLabel->setTextColor(button_look::captionGray());
    RizareOrangeButtonLabelAppearance(_captionLabel);
}

std::string SmallOrangeButton::caption() const {
    return _captionLabel->text();
}

void SmallOrangeButton::setCaption(const std::string& caption) {
    _captionLabel->setText(caption);
}

std::shared_ptr<ui::Image> SmallOrangeButton::icon() const {
    return _iconView->image();
}

void SmallOrangeButton::setIcon(const std::shared_ptr<ui::Image>& icon) {
    _iconView->setImage(icon);
}
