/*
 * Checks the conversion between metres per second and kilometres per hour in both directions,
 * including zero and a negative speed.
 */
#include "common/ZVUnitConverter.h"

#include <gtest/gtest.h>

namespace {

TEST(ZVUnitConverter, SpeedsConvertWithTheLibrarysFactors) {
    EXPECT_FLOAT_EQ(ZVUnitConverter::mpsToKph(10.0f), 36.0f);
    EXPECT_FLOAT_EQ(ZVUnitConverter::mpsToKph(0.0f), 0.0f);
    // The expected value uses the rounded factor instead of dividing by 3.6.
    EXPECT_FLOAT_EQ(ZVUnitConverter::kphToMps(36.0f), static_cast<float>(36.0 * 0.277777778));
    EXPECT_FLOAT_EQ(ZVUnitConverter::kphToMps(-18.0f), -5.0f);
    // There and back stays within single precision.
    EXPECT_NEAR(ZVUnitConverter::kphToMps(ZVUnitConverter::mpsToKph(3.7f)), 3.7f, 1e-6f);
}

} // namespace
