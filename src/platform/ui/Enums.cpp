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

const EnumTable& controlState() {
    static const EnumTable t = {
        {"normal", 0}, {"highlighted", 1}, {"disabled", 2}, {"selected", 4}, {"selectedHighlighted", 5}};
    return t;
}

const EnumTable& contentVerticalAlignment() {
    static const EnumTable t = {{"center", 0}, {"top", 1}, {"bottom", 2}, {"fill", 3}};
    return t;
}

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

} // namespace ui::enums
