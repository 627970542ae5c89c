#pragma once
#include "ui/View.h"

#include <memory>

namespace ui {
class Label;
}

// The caption above a section of the settings screen, made from its layout resource. On a
// tablet it keeps the width of the centred settings column.
class SettingsSectionHeaderView : public ui::View {
    UI_OBJECT(SettingsSectionHeaderView, ui::View)

public:
    static std::shared_ptr<SettingsSectionHeaderView>
    loadFromNibWithOwner(const std::shared_ptr<ui::Object>& owner);

    const std::shared_ptr<ui::Label>& leftLabel() const { return _leftLabel; }
    const std::shared_ptr<ui::Label>& rightLabel() const { return _rightLabel; }

    void setFrame(const ui::Rect& frame) override;
    void awakeFromNib() override;

private:
    std::shared_ptr<ui::Label> _leftLabel, _rightLabel;
    bool _awake = false;
};
