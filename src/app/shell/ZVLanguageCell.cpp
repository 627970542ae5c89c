/*
 * Passes each frame set on the cell through the settings column calculation before the base cell
 * gets it.
 */
#include "app/shell/ZVLanguageCell.h"

#include "app/shell/SettingsColumn.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(ZVLanguageCell, "ZVLanguageCell")

void ZVLanguageCell::registerMembers(ui::ClassBuilder<ZVLanguageCell>&) {}

void ZVLanguageCell::setFrame(const ui::Rect& frame) {
    ui::TableViewCell::setFrame(settings_column::frameInColumn(frame));
}
