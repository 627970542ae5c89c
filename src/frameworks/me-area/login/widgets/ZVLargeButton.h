#pragma once
#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/View.h"

#include <memory>
#include <optional>
#include <string>

namespace ui {
class Button;
class Image;
class ImageView;
class Label;
} // namespace ui

// The large three-part button of the login start screen: a background picture, an icon at the
// left and a title (with an optional subtitle under it). A transparent button over the whole
// view takes the touches: the pressed picture shows while a finger is down, and a tap that
// ends inside sends the action to the target.
class ZVLargeButton : public ui::View {
    UI_OBJECT(ZVLargeButton, ui::View)

public:
    // The target's method named by the selector text ("registerEmailButtonClicked:") gets the
    // inner button as sender.
    static std::shared_ptr<ZVLargeButton>
    create(const ui::Rect& frame, std::shared_ptr<ui::Image> backgroundImage,
           std::shared_ptr<ui::Image> backgroundImagePressed, std::shared_ptr<ui::Image> iconImage,
           bool usesSubtitle, const std::shared_ptr<ui::Object>& target, const std::string& selector);
    // The same with a subtitle.
    static std::shared_ptr<ZVLargeButton>
    create(const ui::Rect& frame, std::shared_ptr<ui::Image> backgroundImage,
           std::shared_ptr<ui::Image> backgroundImagePressed, std::shared_ptr<ui::Image> iconImage,
           const std::shared_ptr<ui::Object>& target, const std::string& selector);

    // Title and subtitle alike.
    void setTextColor(const ui::Color& color);
    void setTextShadowColor(const std::optional<ui::Color>& color);
    void setTextFont(const ui::Font& font);
    // Subtitle only.
    void setSubtitleTextColor(const ui::Color& color);
    void setSubtitleTextShadowColor(const std::optional<ui::Color>& color);
    void setSubtitleTextFont(const ui::Font& font);
    // Vertical shadow offset of both labels.
    void setTextShadowOffset(int offset);

    const std::shared_ptr<ui::Button>& button() const { return _button; }
    const std::shared_ptr<ui::ImageView>& backgroundImageView() const { return _backgroundImageView; }
    const std::shared_ptr<ui::ImageView>& iconImageView() const { return _iconImageView; }
    const std::shared_ptr<ui::Label>& titleLabel() const { return _titleLabel; }
    // Null without a subtitle.
    const std::shared_ptr<ui::Label>& subTitleLabel() const { return _subTitleLabel; }
    const std::shared_ptr<ui::Image>& backgroundImage() const { return _backgroundImage; }
    const std::shared_ptr<ui::Image>& backgroundImagePressed() const { return _backgroundImagePressed; }
    const ui::Color& textColor() const { return _textColor; }
    const std::optional<ui::Color>& textShadowColor() const { return _textShadowColor; }
    const ui::Font& textFont() const { return _textFont; }
    const ui::Color& subtitleTextColor() const { return _subtitleTextColor; }
    const std::optional<ui::Color>& subtitleTextShadowColor() const { return _subtitleTextShadowColor; }
    const ui::Font& subtitleTextFont() const { return _subtitleTextFont; }
    int textShadowOffset() const { return _textShadowOffset; }

    std::string accessibilityLabel() const override;

private:
    void setup(std::shared_ptr<ui::Image> backgroundImage, std::shared_ptr<ui::Image> backgroundImagePressed,
               std::shared_ptr<ui::Image> iconImage, bool usesSubtitle,
               const std::shared_ptr<ui::Object>& target, const std::string& selector);
    void showPressed(bool pressed);

    std::shared_ptr<ui::Button> _button;
    std::shared_ptr<ui::Image> _backgroundImage;
    std::shared_ptr<ui::Image> _backgroundImagePressed;
    std::shared_ptr<ui::ImageView> _backgroundImageView;
    std::shared_ptr<ui::ImageView> _iconImageView;
    std::shared_ptr<ui::Label> _titleLabel;
    std::shared_ptr<ui::Label> _subTitleLabel;
    ui::Color _textColor = ui::Color::blackColor();
    std::optional<ui::Color> _textShadowColor;
    ui::Font _textFont = ui::Font::systemFont(17);
    ui::Color _subtitleTextColor = ui::Color::blackColor();
    std::optional<ui::Color> _subtitleTextShadowColor;
    ui::Font _subtitleTextFont = ui::Font::systemFont(17);
    int _textShadowOffset = 0;
};
