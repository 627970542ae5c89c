#pragma once
#include "ui/TableViewCell.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
}

// A friend's row of the picker, with a check box as its accessory.
class ZVSInviteFriendsPickerCell : public ui::TableViewCell {
    UI_OBJECT(ZVSInviteFriendsPickerCell, ui::TableViewCell)

public:
    static constexpr double kCheckBoxSize = 52;
    // The cell class the picker registers (its rows are built in code).
    static const ui::ClassInfo& nib() { return staticClassInfo(); }
    static std::string identifier() { return "ZVSFriendsPickerCell"; }

    void initWithStyle(ui::TableViewCellStyle style, const std::string& reuseIdentifier) override;
    void setChecked(bool checked);
    bool isChecked() const { return _checked; }
    const std::shared_ptr<ui::ImageView>& checkBox() const { return _checkBox; }

private:
    std::shared_ptr<ui::ImageView> _checkBox;
    bool _checked = false;
};
