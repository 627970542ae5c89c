#pragma once
#include "ui/View.h"

#include <cstdint>
#include <memory>
#include <string>

namespace ui {
class Image;
class ImageView;
class Label;
} // namespace ui

// An icon and a text side by side, the pair aligned left, centred or right within the view's
// width. The text is white in the bold system font of 16 points; its label is 5 points wider
// than the text, and iconLabelGap points lie between icon and text. Changing the frame, the
// icon, the text or the alignment lays the pair out again.
class ZVAlignedContentView : public ui::View {
    UI_OBJECT(ZVAlignedContentView, ui::View)

public:
    enum Alignment : int32_t { AlignmentLeft = 0, AlignmentCenter = 1, AlignmentRight = 2 };
    static constexpr double iconLabelGap = 2;

    // No icon, the empty text, centred.
    static std::shared_ptr<ZVAlignedContentView> create(const ui::Rect& frame);
    void initWithFrame(const ui::Rect& frame) override;
    void setFrame(const ui::Rect& frame) override;

    const std::shared_ptr<ui::Image>& icon() const { return _icon; }
    void setIcon(std::shared_ptr<ui::Image> icon);
    const std::string& text() const { return _text; }
    void setText(const std::string& text);
    int32_t alignment() const { return _alignment; }
    void setAlignment(int32_t alignment);

    const std::shared_ptr<ui::ImageView>& iconImageView() const { return _iconImageView; }
    const std::shared_ptr<ui::Label>& label() const { return _label; }

private:
    void layoutContent();

    std::shared_ptr<ui::Image> _icon;
    std::string _text;
    int32_t _alignment = AlignmentCenter;
    std::shared_ptr<ui::ImageView> _iconImageView;
    std::shared_ptr<ui::Label> _label;
};
