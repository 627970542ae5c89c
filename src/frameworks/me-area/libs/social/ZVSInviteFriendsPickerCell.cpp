/*
 * Builds a table row with a check box image as its accessory and swaps the image with the checked
 * state; initWithStyle has to run before setChecked, as it creates the image view.
 */
#include "frameworks/me-area/libs/social/ZVSInviteFriendsPickerCell.h"

#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(ZVSInviteFriendsPickerCell, "ZVSInviteFriendsPickerCell")

namespace {
constexpr char kEmpty[] = "socialResources.bundle/checkbox-empty.png";
constexpr char kFilled[] = "socialResources.bundle/checkbox-filled.png";
} // namespace

void ZVSInviteFriendsPickerCell::registerMembers(ui::ClassBuilder<ZVSInviteFriendsPickerCell>&) {}

void ZVSInviteFriendsPickerCell::initWithStyle(ui::TableViewCellStyle style,
                                               const std::string& reuseIdentifier) {
    ui::TableViewCell::initWithStyle(style, reuseIdentifier);
    _checkBox = ui::ImageView::create(ui::Image::named(kEmpty));
    _checkBox->setFrame({0, 0, kCheckBoxSize, kCheckBoxSize});
    _checkBox->setContentMode(ui::ContentMode::Center);
    // A tap on the box reaches the row instead, so the table's selection does the ticking.
    _checkBox->setUserInteractionEnabled(false);
    setAccessoryView(_checkBox);
}

void ZVSInviteFriendsPickerCell::setChecked(bool checked) {
    _checked = checked;
    // Set for both states, so a reused row loses its former tick.
    _checkBox->setImage(ui::Image::named(checked ? kFilled : kEmpty));
}
