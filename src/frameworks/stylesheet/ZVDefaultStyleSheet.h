#pragma once
#include "frameworks/stylesheet/ZVStyleSheet.h"

// The application's style sheet, with lookups of its main colours.
class ZVDefaultStyleSheet : public ZVStyleSheet {
public:
    using ZVStyleSheet::ZVStyleSheet;

    // "$mainColor" and "$mainTintColor", converted; none when the sheet lacks them.
    ui::Variant getMainColor() { return objectForVariableName("$mainColor"); }
    ui::Variant getMainTintColor() { return objectForVariableName("$mainTintColor"); }
};
