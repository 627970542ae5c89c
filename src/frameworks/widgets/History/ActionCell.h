#pragma once
#include "ui/CollectionViewCell.h"

#include <memory>

namespace ui {
class ImageView;
class Label;
} // namespace ui

// One icon of the share sheet: the icon above its title.
class ActionCell : public ui::CollectionViewCell {
    UI_OBJECT(ActionCell, ui::CollectionViewCell)

public:
    // 70 x 84 on a phone, 80 x 96 on a tablet.
    static ui::Size cellSize();
    // A cell of the device's cell size.
    void init() override;
    void initWithFrame(const ui::Rect& frame) override;

    const std::shared_ptr<ui::ImageView>& image() const { return _image; }
    const std::shared_ptr<ui::Label>& label() const { return _label; }

private:
    std::shared_ptr<ui::ImageView> _image;
    std::shared_ptr<ui::Label> _label;
};
