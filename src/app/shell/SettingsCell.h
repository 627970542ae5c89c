#pragma once
#include "ui/TableViewCell.h"

#include <memory>

namespace ui {
class Label;
}

inline constexpr char SETTINGS_CELL_IDENTIFIER[] = "SettingsCell";

// A row of the settings screen: a caption at the left and a value (or nothing) at the right,
// made from its layout resource. On a tablet the row keeps the width of the centred settings
// column.
class SettingsCell : public ui::TableViewCell {
    UI_OBJECT(SettingsCell, ui::TableViewCell)

public:
    static std::shared_ptr<SettingsCell> loadFromNibWithOwner(const std::shared_ptr<ui::Object>& owner);

    const std::shared_ptr<ui::Label>& leftLabel() const { return _leftLabel; }
    const std::shared_ptr<ui::Label>& rightLabel() const { return _rightLabel; }

    // Points added to the content view's width at every layout pass, so the value label may
    // reach under the accessory.
    float extendedWidth() const { return _extendedWidth; }
    void setExtendedWidth(float width);

    void setFrame(const ui::Rect& frame) override;
    void awakeFromNib() override;
    void setHighlighted(bool highlighted, bool animated) override;
    using ui::TableViewCell::setHighlighted;
    void layoutSubviews() override;

private:
    void fitLabels();

    std::shared_ptr<ui::Label> _leftLabel, _rightLabel;
    float _extendedWidth = 0;
    // The column applies once the layout is made, so that the views inside follow it.
    bool _awake = false;
};
