#pragma once
#include "ui/Button.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
} // namespace ui

// The accent key with an icon above its caption (the caption in the display face).
class OrangeButton : public ui::Button {
    UI_OBJECT(OrangeButton, ui::Button)

public:
    static std::shared_ptr<OrangeButton> create(const ui::Rect& frame);
    OrangeButton();
    void initWithFrame(const ui::Rect& frame) override;
    void initWithCoder(ui::LayoutCoder& coder) override;

    std::string caption() const;
    void setCaption(const std::string& caption);
    std::shared_ptr<ui::Image> icon() const;
    // Sits centred in the upper half until the next layout pass.
    void setIcon(const std::shared_ptr<ui::Image>& icon);

    const std::shared_ptr<ui::Label>& captionLabel() const { return _captionLabel; }
    const std::shared_ptr<ui::ImageView>& iconView() const { return _iconView; }
    void layoutSubviews() override;

private:
    void setupButton();
    bool _setUp = false;
    std::shared_ptr<ui::Label> _captionLabel;
    std::shared_ptr<ui::ImageView> _iconView;
};
