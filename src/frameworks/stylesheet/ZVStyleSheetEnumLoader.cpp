/*
 * Supplies the fixed table that lets a style file write an enumeration name in place of its
 * number.
 */
#include "frameworks/stylesheet/ZVStyleSheetEnumLoader.h"

// Builds a new map on each call, which the caller owns. Different names may share a number, as
// NSTextAlignmentCenter and UITextAlignmentCenter share 1, so the table cannot be read backwards.
// The control states 1, 2 and 4 are separate bits. The reserved state is negative and stays
// -16777216 when the processor widens it to 64 bits.
ZVStyleSheetEnums ZVStyleSheetEnumLoader::loadSupportedEnums() {
    return {
        {"NSTextAlignmentLeft", 0},
        {"NSTextAlignmentCenter", 1},
        {"NSTextAlignmentRight", 2},
        {"NSTextAlignmentJustified", 3},
        {"NSTextAlignmentNatural", 4},
        {"UITextAlignmentLeft", 0},
        {"UITextAlignmentCenter", 1},
        {"UITextAlignmentRight", 2},
        {"UIBarMetricsDefault", 0},
        {"UIBarMetricsLandscapePhone", 1},
        {"UIControlStateNormal", 0},
        {"UIControlStateHighlighted", 1},
        {"UIControlStateDisabled", 2},
        {"UIControlStateSelected", 4},
        {"UIControlStateApplication", 0x00FF0000},
        // 0xFF000000 read as a signed 32-bit value.
        {"UIControlStateReserved", static_cast<int32_t>(-16777216)},
        {"UIControlContentVerticalAlignmentCenter", 0},
        {"UIControlContentVerticalAlignmentTop", 1},
        {"UIControlContentVerticalAlignmentBottom", 2},
        {"UIControlContentVerticalAlignmentFill", 3},
        {"UIControlContentHorizontalAlignmentCenter", 0},
        {"UIControlContentHorizontalAlignmentLeft", 1},
        {"UIControlContentHorizontalAlignmentRight", 2},
        {"UIControlContentHorizontalAlignmentFill", 3},
    };
}
