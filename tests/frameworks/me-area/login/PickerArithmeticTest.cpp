// The weight and height pickers of the registration: which rows show a value, and which value
// the rows stand for, with rounding to the picker's step, the carry into the next unit and the
// limits of the rows.
#include "frameworks/me-area/login/register/ZVRegisterHeightViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterUserCalcViewController.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using Weight = ZVRegisterUserCalcViewController;
using Height = ZVRegisterHeightViewController;
constexpr double kPound = Weight::kPoundInKilograms;

struct WeightCase {
    const char* what;
    double kilograms;
    bool metric;
    Weight::WeightRows rows;
};

TEST(PickerArithmetic, weightRowsRoundCarryAndKeepWithinTheWheel) {
    const WeightCase cases[] = {
        {"75.0 kg", 75.0, true, {60, 0}},
        {"75.0 kg in pounds is 165.3 lb", 75.0, false, {131, 3}},
        {"165.3 lb back in kg is 75.0 kg, not tenth 10", 165.3 * kPound, true, {60, 0}},
        {"74.96 kg rounds up into the next kilogram", 74.96, true, {60, 0}},
        {"74.94 kg", 74.94, true, {59, 9}},
        {"the first row, 15.0 kg", 15.0, true, {0, 0}},
        {"below the first row", 12.0, true, {0, 0}},
        {"the last row, 349.9 kg", 349.9, true, {334, 9}},
        {"above the last row", 400.0, true, {334, 9}},
        {"34.0 lb", 34.0 * kPound, false, {0, 0}},
        {"771.9 lb", 771.9 * kPound, false, {737, 9}},
        {"above the last pound row", 400.0, false, {737, 9}},
    };
    for (const WeightCase& c : cases)
        EXPECT_EQ(Weight::rowsForWeight(c.kilograms, c.metric), c.rows) << c.what;
}

TEST(PickerArithmetic, storedWeightBelowTheWheelShowsTheDefaultInTheUnitShown) {
    const WeightCase cases[] = {
        {"no weight, metric", 0, true, {60, 0}},
        {"14.9 kg", 14.9, true, {60, 0}},
        {"15 kg", 15, true, {0, 0}},
        {"no weight, imperial", 0, false, {131, 0}},
        // Compared in pounds: 20 kg is 44.1 lb and has a row of its own.
        {"20 kg in pounds", 20, false, {10, 1}},
        {"15 kg is 33.1 lb, below the first pound row", 15, false, {131, 0}},
    };
    for (const WeightCase& c : cases)
        EXPECT_EQ(Weight::rowsForStoredWeight(c.kilograms, c.metric), c.rows) << c.what;
}

TEST(PickerArithmetic, weightOfTheRows) {
    EXPECT_DOUBLE_EQ(Weight::weightForRows({60, 0}, true), 75.0);
    EXPECT_DOUBLE_EQ(Weight::weightForRows({0, 0}, true), 15.0);
    EXPECT_DOUBLE_EQ(Weight::weightForRows({131, 3}, false), 165.3 * kPound);
    // What is shown is what is kept: the rows of a weight give that weight back to the tenth.
    for (double kg : {16.0, 48.25, 75.0, 101.37, 349.9})
        for (bool metric : {true, false}) {
            double shown = metric ? kg : kg / kPound;
            double back = Weight::weightForRows(Weight::rowsForWeight(kg, metric), metric);
            EXPECT_NEAR(metric ? back : back / kPound, std::round(shown * 10) / 10, 1e-9) << kg << metric;
        }
}

struct HeightCase {
    const char* what;
    double centimetres;
    int centimetreRow;
    Height::FeetRows feet;
};

TEST(PickerArithmetic, heightRowsRoundCarryAndKeepWithinTheWheels) {
    const HeightCase cases[] = {
        {"180 cm is 5 ft 11 in", 180, 60, {1, 11}},
        {"182 cm is 71.65 in: 6 ft 0 in, not 5 ft 12 in", 182, 62, {2, 0}},
        {"180.6 cm rounds to 181", 180.6, 61, {1, 11}},
        {"no height", 0, 60, {1, 10}},
        {"under 120 cm", 100, 0, {1, 10}},
        {"120 cm, the first rows", 120, 0, {0, 0}},
        {"220 cm, the last centimetre row", 220, 100, {2, 11}},
        {"above the last rows", 250, 100, {2, 11}},
        {"6 ft 11 in exactly", 6 * 30.48 + 11 * 2.54, 91, {2, 11}},
    };
    for (const HeightCase& c : cases) {
        EXPECT_EQ(Height::centimetreRowForHeight(c.centimetres), c.centimetreRow) << c.what;
        EXPECT_EQ(Height::feetRowsForHeight(c.centimetres), c.feet) << c.what;
    }
}

TEST(PickerArithmetic, heightOfTheRows) {
    EXPECT_DOUBLE_EQ(Height::heightForCentimetreRow(60), 180);
    EXPECT_DOUBLE_EQ(Height::heightForFeetRows({1, 11}), 5 * 30.48 + 11 * 2.54);
    EXPECT_DOUBLE_EQ(Height::heightForFeetRows({0, 0}), 121.92);
    // Feet and inches of a chosen height give it back.
    for (int feet = 0; feet < 3; ++feet)
        for (int inches = 0; inches < 12; ++inches)
            EXPECT_EQ(Height::feetRowsForHeight(Height::heightForFeetRows({feet, inches})),
                      (Height::FeetRows{feet, inches}));
}

} // namespace
