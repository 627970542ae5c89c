/*
 * Declares one accessor for each enumeration listed, taking no arguments and returning a constant
 * EnumTable by reference. Callers can therefore read a table but not change it through these
 * functions, and they need no knowledge of how or where it is built. The EnumTable type itself
 * comes from the reflection header.
 */
#pragma once
#include "ui/Reflection.h"

namespace ui::enums {

// Names of enumeration values for layouts and dumps.
const EnumTable& contentMode();
const EnumTable& textAlignment();
const EnumTable& lineBreakMode();
const EnumTable& controlState();
const EnumTable& contentVerticalAlignment();
const EnumTable& contentHorizontalAlignment();
const EnumTable& buttonType();
const EnumTable& activityIndicatorStyle();
const EnumTable& progressViewStyle();
const EnumTable& barMetrics();
const EnumTable& barStyle();
const EnumTable& barButtonItemStyle();
const EnumTable& modalPresentationStyle();
const EnumTable& modalTransitionStyle();
const EnumTable& tableViewStyle();
const EnumTable& tableViewCellStyle();
const EnumTable& tableViewCellAccessoryType();
const EnumTable& tableViewCellSelectionStyle();
const EnumTable& tableViewCellSeparatorStyle();
const EnumTable& textBorderStyle();
const EnumTable& keyboardType();
const EnumTable& returnKeyType();
const EnumTable& textFieldViewMode();
const EnumTable& datePickerMode();
const EnumTable& actionSheetStyle();

} // namespace ui::enums
