/*
 * Checks that upper-casing follows the current locale, also where one letter becomes two, and
 * unsets the locale at the end so that later tests do not inherit it.
 */
#include "common/StringUtils.h"

#include "core/Locale.h"

#include <gtest/gtest.h>

namespace {

TEST(StringUtils, UpperCaseByTheCurrentLocalesRules) {
    core::Locale::setCurrentIdentifier("tr_TR");
    EXPECT_EQ(StringUtils::localizedUppercaseString("istanbul"), "\xC4\xB0STANBUL"); // dotted capital I
    core::Locale::setCurrentIdentifier("de_DE");
    EXPECT_EQ(StringUtils::localizedUppercaseString("Straße"), "STRASSE");
    EXPECT_EQ(StringUtils::localizedUppercaseString("istanbul"), "ISTANBUL");
    core::Locale::setCurrentIdentifier(std::nullopt);
}

} // namespace
