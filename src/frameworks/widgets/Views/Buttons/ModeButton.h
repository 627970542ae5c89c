#pragma once
#include "ui/Button.h"

#include <memory>
#include <string>

namespace ui {
class Label;
}

// A selectable period key of the period selector: grey, accent while selected.
class ModeButton : public ui::Button {
    UI_OBJECT(ModeButton, ui::Button)

public:
    static std::shared_ptr<ModeButton> create(const ui::Rect& frame);
    ModeButton();
    void initWithFrame(const ui::Rect& frame) override;
    void initWithCoder(ui::LayoutCoder& coder) override;
    // Restyles the caption for the new state.
    void setSelected(bool selected) override;

    std::string caption() const;
    void setCaption(const std::string& caption);
    const std::shared_ptr<ui::Label>& label() const { return _label; }

private:
    void setupButton();
    bool _setUp = false;
    std::shared_ptr<ui::Label> _label;
};
