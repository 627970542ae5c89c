/*
 * Pairs the names of UI enum values with their numbers, one table for each enum, so that code can
 * go between text and value; DatePicker, for one, uses its table to register the mode property and
 * to describe itself. Each table is a local static: it is built on the first call and the same one
 * is returned by reference from then on. That also lets code that runs during static
 * initialization ask for a table without depending on the order of source files. The numbers are
 * written out by hand, so a change to an enum must be repeated here.
 */
#include "ui/Enums.h"

namespace ui::enums {

const EnumTable& contentMode() {
    static const EnumTable t = {{"scaleToFill", 0}, {"scaleAspectFit", 1}, {"scaleAspectFill", 2},
                                {"redraw", 3},      {"center", 4},         {"top", 5},
                                {"bottom", 6},      {"left", 7},           {"right", 8},
                                {"topLeft", 9},     {"topRight", 10},      {"bottomLeft", 11},
                                {"bottomRight", 12}};
    return t;
}

const EnumTable& textAlignment() {
    static const EnumTable t = {{"left", 0}, {"center", 1}, {"right", 2}, {"justified", 3}, {"natural", 4}};
    return t;
}

const EnumTable& lineBreakMode() {
    static const EnumTable t = {{"wordWrap", 0},     {"charWrap", 1},     {"clip", 2},
                                {"truncateHead", 3}, {"truncateTail", 4}, {"truncateMiddle", 5}};
    return t;
}

// These are the bits of ControlState, not a running count: selected is 1 << 2, or 4, and
// selectedHighlighted is 4 | 1, or 5. Other combinations, such as disabled with selected (6), have
// no name here.
const EnumTable& controlState() {
    static const EnumTable t = {
        {"normal", 0}, {"highlighted", 1}, {"disabled", 2}, {"selected", 4}, {"selectedHighlighted", 5}};
    return t;
}

// Must match ContentVerticalAlignment in Control.h.
const EnumTable& contentVerticalAlignment() {
    static const EnumTable t = {{"center", 0}, {"top", 1}, {"bottom", 2}, {"fill", 3}};
    return t;
}

// Must match ContentHorizontalAlignment. It is not interchangeable with the vertical table: 1 is
// left here and top there.
const EnumTable& contentHorizontalAlignment() {
    static const EnumTable t = {{"center", 0}, {"left", 1}, {"right", 2}, {"fill", 3}};
    return t;
}

const EnumTable& buttonType() {
    static const EnumTable t = {{"custom", 0},    {"roundedRect", 1}, {"detailDisclosure", 2},
                                {"infoLight", 3}, {"infoDark", 4},    {"contactAdd", 5}};
    return t;
}

const EnumTable& activityIndicatorStyle() {
    static const EnumTable t = {{"whiteLarge", 0}, {"white", 1}, {"gray", 2}};
    return t;
}

const EnumTable& progressViewStyle() {
    static const EnumTable t = {{"default", 0}, {"bar", 1}};
    return t;
}

const EnumTable& barMetrics() {
    static const EnumTable t = {{"default", 0}, {"landscapePhone", 1}};
    return t;
}

const EnumTable& barStyle() {
    static const EnumTable t = {{"default", 0}, {"black", 1}};
    return t;
}

const EnumTable& barButtonItemStyle() {
    static const EnumTable t = {{"plain", 0}, {"bordered", 1}, {"done", 2}};
    return t;
}

const EnumTable& modalPresentationStyle() {
    static const EnumTable t = {{"fullScreen", 0}, {"pageSheet", 1}, {"formSheet", 2}, {"currentContext", 3}};
    return t;
}

const EnumTable& modalTransitionStyle() {
    static const EnumTable t = {{"coverVertical", 0}, {"flipHorizontal", 1}, {"crossDissolve", 2}};
    return t;
}

const EnumTable& tableViewStyle() {
    static const EnumTable t = {{"plain", 0}, {"grouped", 1}};
    return t;
}

const EnumTable& tableViewCellStyle() {
    static const EnumTable t = {{"default", 0}, {"value1", 1}, {"value2", 2}, {"subtitle", 3}};
    return t;
}

const EnumTable& tableViewCellAccessoryType() {
    static const EnumTable t = {
        {"none", 0}, {"disclosureIndicator", 1}, {"detailDisclosureButton", 2}, {"checkmark", 3}};
    return t;
}

// Here "default" is 3 and 0 means none, unlike the other tables with a "default" entry, where it
// is 0.
const EnumTable& tableViewCellSelectionStyle() {
    static const EnumTable t = {{"none", 0}, {"blue", 1}, {"gray", 2}, {"default", 3}};
    return t;
}

const EnumTable& tableViewCellSeparatorStyle() {
    static const EnumTable t = {{"none", 0}, {"singleLine", 1}, {"singleLineEtched", 2}};
    return t;
}

const EnumTable& textBorderStyle() {
    static const EnumTable t = {{"none", 0}, {"line", 1}, {"bezel", 2}, {"roundedRect", 3}};
    return t;
}

// "URL" is spelled in capitals, unlike the other names, which start with a small letter.
const EnumTable& keyboardType() {
    static const EnumTable t = {{"default", 0},      {"asciiCapable", 1}, {"numbersAndPunctuation", 2},
                                {"URL", 3},          {"numberPad", 4},    {"phonePad", 5},
                                {"namePhonePad", 6}, {"emailAddress", 7}, {"decimalPad", 8}};
    return t;
}

const EnumTable& returnKeyType() {
    static const EnumTable t = {{"default", 0}, {"go", 1},    {"google", 2},        {"join", 3},
                                {"next", 4},    {"route", 5}, {"search", 6},        {"send", 7},
                                {"yahoo", 8},   {"done", 9},  {"emergencyCall", 10}};
    return t;
}

const EnumTable& textFieldViewMode() {
    static const EnumTable t = {{"never", 0}, {"whileEditing", 1}, {"unlessEditing", 2}, {"always", 3}};
    return t;
}

// Must cover all of DatePickerMode, since DatePicker::describe looks up the current mode here and
// uses the name without a test.
const EnumTable& datePickerMode() {
    static const EnumTable t = {{"time", 0}, {"date", 1}, {"dateAndTime", 2}, {"countDownTimer", 3}};
    return t;
}

// The values start at -1, so they cannot serve as positions in the table.
const EnumTable& actionSheetStyle() {
    static const EnumTable t = {
        {"automatic", -1}, {"default", 0}, {"blackTranslucent", 1}, {"blackOpaque", 2}};
    return t;
}

} // namespace ui::enums
