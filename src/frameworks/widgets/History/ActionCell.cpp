/*
 * Builds a collection-view cell with a centred icon and a one-line title under it, using one of
 * two fixed layouts picked by device. The label ends exactly at the cell's height: 66 + 18 = 84 on
 * a phone, 78 + 18 = 96 on a tablet.
 */
#include "frameworks/widgets/History/ActionCell.h"

#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(ActionCell, "ActionCell")

void ActionCell::registerMembers(ui::ClassBuilder<ActionCell>& c) {
    c.readonly("image", &ActionCell::image).readonly("label", &ActionCell::label);
}

ui::Size ActionCell::cellSize() {
    return DeviceUtils::isIPad() ? ui::Size(80, 96) : ui::Size(70, 84);
}

void ActionCell::init() {
    initWithFrame({{0, 0}, cellSize()});
}

void ActionCell::initWithFrame(const ui::Rect& frame) {
    ui::CollectionViewCell::initWithFrame(frame);
    bool pad = DeviceUtils::isIPad();
    ui::Size cell = cellSize();
    double imageSide = pad ? 72 : 57;
    // Whole-point halving keeps the icon on the pixel grid.
    double imageX = static_cast<int>(cell.width - imageSide) / 2;
    // The side margin also serves as the top margin: 13 / 2 gives 6 on a phone and 8 / 2 gives 4
    // on a tablet, so the icon ends at 63 or 76, just above the label.
    _image = ui::ImageView::create({imageX, imageX, imageSide, imageSide});
    _label = ui::Label::create({0, pad ? 78.0 : 66.0, cell.width, 18});
    _label->setTextColor(ui::Color::whiteColor());
    _label->setBackgroundColor(ui::Color::clearColor());
    _label->setTextAlignment(ui::TextAlignment::Center);
    _label->setFont(ui::Font::boldSystemFont(13));
    contentView()->addSubview(_image);
    contentView()->addSubview(_label);
}
