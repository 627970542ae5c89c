/*
 * Declares a button with text access to its caption and shared access to its label, initialised
 * from a frame or from a layout coder.
 */
#pragma once
#include "ui/Button.h"

#include <memory>
#include <string>

namespace ui {
class Label;
}

// The wide accent key with a bold caption in the middle.
class LargeOrangeButton : public ui::Button {
    UI_OBJECT(LargeOrangeButton, ui::Button)

public:
    static std::shared_ptr<LargeOrangeButton> create(const ui::Rect& frame);
    LargeOrangeButton();
    void initWithFrame(const ui::Rect& frame) override;
    void initWithCoder(ui::LayoutCoder& coder) override;

    std::string caption() const;
    void setCaption(const std::string& caption);
    // Copy the pointer to keep the label beyond the button's life.
    const std::shared_ptr<ui::Label>& captionLabel() const { return _captionLabel; }

private:
    void setupButton();
    bool _setUp = false;
    std::shared_ptr<ui::Label> _captionLabel;
};
