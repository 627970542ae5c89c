/*
 * Builds a button with a stretchable background and an icon and a label centred as one group.
 * initWithCoder lets the base class restore the button first and then calls setup, which needs the
 * restored frame because every position follows from its width. setup works the positions out
 * once, from the size at that moment.
 */
#include "app/workout/StopButton.h"

#include "common/ZVLocalization.h"
#include "core/TextCase.h"
#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Reflection.h"

#include <algorithm>

UI_DEFINE_CLASS(StopButton, "StopButton")

void StopButton::registerMembers(ui::ClassBuilder<StopButton>& c) {
    c.readonly("iconView", &StopButton::iconView).readonly("label", &StopButton::label);
}

namespace {
constexpr double kIconGap = 8;

// The 5 point edges keep their shape while the middle stretches. A missing image gives null
// instead of being dereferenced.
std::shared_ptr<ui::Image> capped(const std::string& name) {
    auto image = ui::Image::named(name);
    return image ? image->resizableWithCapInsets({5, 5, 5, 5}) : nullptr;
}
} // namespace

void StopButton::initWithCoder(ui::LayoutCoder& coder) {
    ui::Button::initWithCoder(coder);
    setup();
}

void StopButton::setup() {
    setBackgroundImage(capped("slider_button"), ui::ControlState::Normal);
    setBackgroundImage(capped("slider_button_pressed"), ui::ControlState::Highlighted);
    setBackgroundColor(ui::Color::clearColor());

    ui::Rect f = frame();
    // The height is taken from the background image, so that it stretches only in width; without
    // the image the restored height stays.
    if (auto key = ui::Image::named("slider_button")) f.size.height = key->size().height;
    setFrame(f);
    const double width = f.width();
    const double height = f.height();

    _label = ui::Label::create({});
    _label->setTextAlignment(ui::TextAlignment::Center);
    _label->setFont(ui::Font::named(DefaultUIFontName, DeviceUtils::isIPad() ? 31.2 : 26));
    _label->setAdjustsFontSizeToFitWidth(true);
    // Lets a long translation shrink to 40% of the font size, from 26 to 10.4 on a phone, before
    // it is cut off.
    _label->setMinimumScaleFactor(0.4);
    _label->setTextColor(ui::Color::rgb255(58, 59, 61));
    _label->setBackgroundColor(ui::Color::clearColor());
    _label->setText(core::TextCase::upper(
        ZVLocalization::sharedLocalization()->localizedStringWithKeyComment("Stop & Save", "Stop & Save")));
    addSubview(_label);

    auto icon = ui::Image::named("icon_man_button");
    // A missing icon counts as size zero, though the gap beside it is still reserved.
    ui::Size iconSize = icon ? icon->size() : ui::Size{};
    _iconView = ui::ImageView::create({0, 0, iconSize.width, iconSize.height});
    _iconView->setContentMode(ui::ContentMode::Center);
    _iconView->setImage(icon);
    addSubview(_iconView);

    // Measures the text at full font size first; the limit below then forces shrinking only where
    // the text is too wide.
    _label->sizeToFit();
    ui::Rect label = _label->frame();
    // The 12 covers the gap of 8 and leaves 2 free on each side. In a button 200 wide with an icon
    // of 24, the label gets at most 164.
    label.size.width = std::min(label.width(), width - iconSize.width - 12);
    label.size.height += 4;

    // Centres icon, gap and label together: with a label of 100 in the same button the group is
    // 132 wide, the icon starts at 34 and the label at 66.
    double iconX = (width - (iconSize.width + kIconGap + label.width())) / 2;
    _iconView->setFrame({iconX, (height - iconSize.height) / 2, iconSize.width, iconSize.height});
    label.origin = {iconX + iconSize.width + kIconGap, (height - _label->font().lineHeight()) / 2 + 1};
    _label->setFrame(label);

    RizareOrangeButtonLabelAppearance(_label);
}
