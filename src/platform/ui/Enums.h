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

} // namespace ui::enums
