/*
 * Builds a large button from a background image, an icon, a title and an optional subtitle, with a
 * clear button on top that receives the touches. create makes the view and runs setup, which
 * derives the sizes from the frame once; a later change of frame does not compute them again. The
 * setters rely on the title label that setup makes, but check for the subtitle label, which exists
 * only on request. Setters for the text also overwrite the subtitle's value, so the subtitle's own
 * setters have to be called after them.
 */
#include "frameworks/me-area/login/widgets/ZVLargeButton.h"

#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(ZVLargeButton, "ZVLargeButton")

void ZVLargeButton::registerMembers(ui::ClassBuilder<ZVLargeButton>& c) {
    c.readonly("button", [](const ZVLargeButton& self) { return self._button; })
        .readonly("titleLabel", [](const ZVLargeButton& self) { return self._titleLabel; })
        .readonly("subTitleLabel", [](const ZVLargeButton& self) { return self._subTitleLabel; })
        .readonly("iconImageView", [](const ZVLargeButton& self) { return self._iconImageView; })
        .property("textColor", &ZVLargeButton::textColor, &ZVLargeButton::setTextColor)
        .property("textShadowColor", &ZVLargeButton::textShadowColor, &ZVLargeButton::setTextShadowColor)
        .property("textShadowOffset", &ZVLargeButton::textShadowOffset, &ZVLargeButton::setTextShadowOffset)
        .property("subtitleTextColor", &ZVLargeButton::subtitleTextColor,
                  &ZVLargeButton::setSubtitleTextColor);
}

namespace {

// Fixed in the view's own coordinates: it spans 38 to 282 across and 12 to 56 down and does not
// scale with the frame, unlike the icon and the labels.
constexpr ui::Rect kBackgroundFrame{38, 12, 244, 44};

} // namespace

std::shared_ptr<ZVLargeButton> ZVLargeButton::create(const ui::Rect& frame,
                                                     std::shared_ptr<ui::Image> backgroundImage,
                                                     std::shared_ptr<ui::Image> backgroundImagePressed,
                                                     std::shared_ptr<ui::Image> iconImage, bool usesSubtitle,
                                                     const std::shared_ptr<ui::Object>& target,
                                                     const std::string& selector) {
    auto view = ui::makeView<ZVLargeButton>(frame);
    // setup follows makeView because it reads the frame and needs the view to be held by a shared
    // pointer already, for sharedAs.
    view->setup(std::move(backgroundImage), std::move(backgroundImagePressed), std::move(iconImage),
                usesSubtitle, target, selector);
    return view;
}

// The form without the flag always makes a subtitle label.
std::shared_ptr<ZVLargeButton>
ZVLargeButton::create(const ui::Rect& frame, std::shared_ptr<ui::Image> backgroundImage,
                      std::shared_ptr<ui::Image> backgroundImagePressed, std::shared_ptr<ui::Image> iconImage,
                      const std::shared_ptr<ui::Object>& target, const std::string& selector) {
    return create(frame, std::move(backgroundImage), std::move(backgroundImagePressed), std::move(iconImage),
                  true, target, selector);
}

void ZVLargeButton::setup(std::shared_ptr<ui::Image> backgroundImage,
                          std::shared_ptr<ui::Image> backgroundImagePressed,
                          std::shared_ptr<ui::Image> iconImage, bool usesSubtitle,
                          const std::shared_ptr<ui::Object>& target, const std::string& selector) {
    const double w = frame().width();
    const double h = frame().height();
    setBackgroundColor(ui::Color::clearColor());
    setOpaque(false);
    _backgroundImage = std::move(backgroundImage);
    _backgroundImagePressed = std::move(backgroundImagePressed);

    _backgroundImageView = ui::ImageView::create(kBackgroundFrame);
    _backgroundImageView->setImage(_backgroundImage);

    _iconImageView = ui::ImageView::create(ui::Rect{20, 0, w * 0.25, h});
    _iconImageView->setContentMode(ui::ContentMode::Center);
    _iconImageView->setImage(iconImage);

    // For a view of 320 by 60 with a subtitle, the title is 24 high and starts at 36 - 24 = 12,
    // and the subtitle starts at 12 + 24 + 2 = 38 and is 12 high. Without a subtitle the title is
    // 30 high and starts at 15, centred in the height.
    const double textHeight = usesSubtitle ? h * 0.4 : h * 0.5;
    const double titleTop = usesSubtitle ? h * 0.6 - textHeight : h * 0.5 - textHeight * 0.5;
    // The text starts at a quarter of the width and leaves a third of the height free on the
    // right: at 320 by 60 it runs from 80 to 300.
    const double textWidth = w * 0.75 - h / 3;
    _textFont = ui::Font::systemFont(textHeight * 0.83);
    auto makeLabel = [](const ui::Rect& labelFrame, const ui::Font& font) {
        auto label = ui::Label::create(labelFrame);
        // A title wider than its frame is shrunk rather than cut at once.
        label->setAdjustsFontSizeToFitWidth(true);
        label->setBackgroundColor(ui::Color::clearColor());
        label->setOpaque(false);
        label->setFont(font);
        return label;
    };
    _titleLabel = makeLabel({w * 0.25, titleTop, textWidth, textHeight}, _textFont);

    if (usesSubtitle) {
        // Slightly smaller than the label's height, which is half the title's: for a title 24 high
        // the font is 10.8 points in a label of 12.
        _subtitleTextFont = ui::Font::systemFont(textHeight * 0.5 * 0.9);
        _subTitleLabel = makeLabel({w * 0.25 + 1, titleTop + textHeight + 2, textWidth, textHeight * 0.5},
                                   _subtitleTextFont);
    }

    _button = ui::Button::create(ui::ButtonType::Custom, bounds());
    _button->setBackgroundColor(ui::Color::clearColor());
    _button->setOpaque(false);
    // The view owns the button and the button owns these actions, so a strong pointer in them
    // would form a cycle and keep the view alive.
    std::weak_ptr<ZVLargeButton> weakSelf = sharedAs<ZVLargeButton>();
    _button->addAction(
        [weakSelf](ui::Control&) {
            if (auto self = weakSelf.lock()) self->showPressed(true);
        },
        ui::ControlEvent::TouchDown);
    // A press can end inside, outside, by dragging off or by being cancelled; each brings the
    // normal image back, so the pressed one does not stick.
    _button->addAction(
        [weakSelf](ui::Control&) {
            if (auto self = weakSelf.lock()) self->showPressed(false);
        },
        ui::ControlEvent::TouchUpInside | ui::ControlEvent::TouchUpOutside | ui::ControlEvent::TouchDragExit |
            ui::ControlEvent::TouchCancel);
    // Without a target or a selector the button still shows its pressed image but calls nobody.
    if (target && !selector.empty()) _button->addTarget(target, selector, ui::ControlEvent::TouchUpInside);

    // Bottom to top: subtitle, background, icon, title, the button that takes the touches.
    if (_subTitleLabel) addSubview(_subTitleLabel);
    addSubview(_backgroundImageView);
    addSubview(_iconImageView);
    addSubview(_titleLabel);
    // Added last so that it lies over the images and labels and gets their touches.
    addSubview(_button);
}

void ZVLargeButton::showPressed(bool pressed) {
    // The image is passed on as it is; a missing pressed image is not replaced by the normal one.
    _backgroundImageView->setImage(pressed ? _backgroundImagePressed : _backgroundImage);
}

// Colours the subtitle as well, so a separate subtitle colour must be set afterwards.
void ZVLargeButton::setTextColor(const ui::Color& color) {
    _textColor = color;
    _subtitleTextColor = color;
    _titleLabel->setTextColor(color);
    if (_subTitleLabel) _subTitleLabel->setTextColor(color);
}

void ZVLargeButton::setTextShadowColor(const std::optional<ui::Color>& color) {
    _textShadowColor = color;
    _subtitleTextShadowColor = color;
    _titleLabel->setShadowColor(color);
    if (_subTitleLabel) _subTitleLabel->setShadowColor(color);
}

// Replaces both sizes derived in setup while the frames stay as they are: a 20-point font goes to
// the title and to the subtitle, whose label is only half as high. A smaller subtitle font has to
// be set afterwards.
void ZVLargeButton::setTextFont(const ui::Font& font) {
    _textFont = font;
    _subtitleTextFont = font;
    _titleLabel->setFont(font);
    if (_subTitleLabel) _subTitleLabel->setFont(font);
}

void ZVLargeButton::setSubtitleTextColor(const ui::Color& color) {
    _subtitleTextColor = color;
    if (_subTitleLabel) _subTitleLabel->setTextColor(color);
}

void ZVLargeButton::setSubtitleTextShadowColor(const std::optional<ui::Color>& color) {
    _subtitleTextShadowColor = color;
    if (_subTitleLabel) _subTitleLabel->setShadowColor(color);
}

void ZVLargeButton::setSubtitleTextFont(const ui::Font& font) {
    _subtitleTextFont = font;
    if (_subTitleLabel) _subTitleLabel->setFont(font);
}

// The offset is vertical only and is shared by both labels; the subtitle has no setter of its own
// for it.
void ZVLargeButton::setTextShadowOffset(int offset) {
    _textShadowOffset = offset;
    _titleLabel->setShadowOffset({0, static_cast<double>(offset)});
    if (_subTitleLabel) _subTitleLabel->setShadowOffset({0, static_cast<double>(offset)});
}

// A label set on the view itself wins; otherwise the title is read, without the subtitle. The
// title is checked because it does not exist until setup has run.
std::string ZVLargeButton::accessibilityLabel() const {
    std::string own = View::accessibilityLabel();
    return own.empty() && _titleLabel ? _titleLabel->text() : own;
}
