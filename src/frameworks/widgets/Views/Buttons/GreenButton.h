/*
 * Declares a button that owns its caption label, giving callers the text and, for styling, the
 * label itself.
 */
#pragma once
#include "ui/Button.h"

#include <memory>
#include <string>

namespace ui {
class Label;
}

// A small flat green key with a white caption (confirming actions).
class GreenButton : public ui::Button {
    UI_OBJECT(GreenButton, ui::Button)

public:
    static std::shared_ptr<GreenButton> create(const ui::Rect& frame);
    GreenButton();
    void initWithFrame(const ui::Rect& frame) override;
    void initWithCoder(ui::LayoutCoder& coder) override;

    std::string caption() const;
    void setCaption(const std::string& caption);
    const std::shared_ptr<ui::Label>& captionLabel() const { return _captionLabel; }

private:
    void setupButton();
    // Turns true at the first set-up, so that the caption label is added once.
    bool _setUp = false;
    // Made in the constructor and not replaced afterwards, so the caption methods use it without a
    // null check.
    std::shared_ptr<ui::Label> _captionLabel;
};
