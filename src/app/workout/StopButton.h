#pragma once
#include "ui/Button.h"

#include <memory>

namespace ui {
class ImageView;
class Label;
} // namespace ui

// A button with a man icon and the upper-cased "Stop & Save" text, in the look of the slider.
class StopButton : public ui::Button {
    UI_OBJECT(StopButton, ui::Button)

public:
    void initWithCoder(ui::LayoutCoder& coder) override;

    const std::shared_ptr<ui::ImageView>& iconView() const { return _iconView; }
    const std::shared_ptr<ui::Label>& label() const { return _label; }

private:
    void setup();

    std::shared_ptr<ui::ImageView> _iconView;
    std::shared_ptr<ui::Label> _label;
};
