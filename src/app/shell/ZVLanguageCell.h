#pragma once
#include "ui/TableViewCell.h"

// The row class the settings screen hands to the voice picker: a plain row that keeps the
// width of the centred settings column on a tablet.
class ZVLanguageCell : public ui::TableViewCell {
    UI_OBJECT(ZVLanguageCell, ui::TableViewCell)

public:
    void setFrame(const ui::Rect& frame) override;
};
