/*
 * Declares a small key whose caption and icon live in a label and an image view, so the text and
 * image accessors pass straight through to those parts.
 */
#pragma once
#include "ui/Button.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
} // namespace ui

// A small flat accent key with a caption or an icon.
class SmallOrangeButton : public ui::Button {
    UI_OBJECT(SmallOrangeButton, ui::Button)

public:
    static std::shared_ptr<SmallOrangeButton> create(const ui::Rect& frame);
    SmallOrangeButton();
    void initWithFrame(const ui::Rect& frame) override;
    void initWithCoder(ui::LayoutCoder& coder) override;

    std::string caption() const;
    void setCaption(const std::string& caption);
    std::shared_ptr<ui::Image> icon() const;
    void setIcon(const std::shared_ptr<ui::Image>& icon);
    const std::shared_ptr<ui::Label>& captionLabel() const { return _captionLabel; }
    const std::shared_ptr<ui::ImageView>& iconView() const { return _iconView; }

private:
    void setupButton();
    // Turned true by the first set-up; later initialiser calls then leave the parts alone.
    bool _setUp = false;
    std::shared_ptr<ui::Label> _captionLabel;
    std::shared_ptr<ui::ImageView> _iconView;
};
