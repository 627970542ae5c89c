#pragma once
#include "ui/TableViewCell.h"

#include <memory>

namespace ui {
class ImageView;
struct IndexPath;
class TableView;
class Label;
} // namespace ui

inline constexpr char SETTINGS_CELL_WITH_ICON_IDENTIFIER[] = "SettingsCellWithIcon";

// A settings row with an icon, a caption at the left and a value at the right, made from its
// layout resource. On a tablet the row keeps the width of the centred settings column.
class SettingsCellWithIcon : public ui::TableViewCell {
    UI_OBJECT(SettingsCellWithIcon, ui::TableViewCell)

public:
    static std::shared_ptr<SettingsCellWithIcon>
    loadFromNibWithOwner(const std::shared_ptr<ui::Object>& owner);
    // The "Reminder" row of the training settings and of the reminder screen: reused or made
    // with the owner, styled by the shared cell appearance, with the alarm clock and its caption.
    static std::shared_ptr<SettingsCellWithIcon> reminderCell(ui::TableView& table, const ui::IndexPath& ip,
                                                              const std::shared_ptr<ui::Object>& owner);

    const std::shared_ptr<ui::ImageView>& iconView() const { return _iconView; }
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
    std::shared_ptr<ui::ImageView> _iconView;
    std::shared_ptr<ui::Label> _leftLabel, _rightLabel;
    float _extendedWidth = 0;
    // The column applies once the layout is made, so that the views inside follow it.
    bool _awake = false;
};
