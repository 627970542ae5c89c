/*
 * Loads the style sheet packaged with the application and walks the dictionaries it was parsed
 * into. Variables and image names go through the sheet's own argument processor, where a result of
 * none counts as a failure. Failures inside the loops carry the style or variable name, so a
 * broken entry can be found in the sheet.
 */
#include "core/Log.h"
#include "frameworks/stylesheet/ZVDefaultStyleSheet.h"
#include "frameworks/stylesheet/ZVStyleSheetArgumentProcessor.h"
#include "frameworks/stylesheet/ZVStyleSheetTools.h"

#include <gtest/gtest.h>

namespace {

bool endsWith(const std::string& s, const std::string& suffix) {
    // The size test comes first because the subtraction is unsigned and would wrap for a text
    // shorter than the suffix.
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// Every argument text of a value, lists included.
void collectTexts(const core::Value& v, std::vector<std::string>& out) {
    if (auto* s = v.asString()) out.push_back(*s);
    if (auto* a = v.asArray())
        for (auto& item : *a)
            collectTexts(item, out);
    if (auto* d = v.asDictionary())
        for (auto& [k, item] : *d)
            collectTexts(item, out);
}

// The packaged style sheet: it parses, its variables all mean something, every image it names
// is in the package, and its main colours are the palette's.
TEST(ApplicationStyleSheetTest, PackagedSheetIsComplete) {
    auto path = ZVStyleSheetTools::getFullFilePath("VorarStylesheet");
    ASSERT_TRUE(path);
    // The capture has to exist before the sheet, whose constructor does the parsing and logs it.
    core::LogCapture log;
    ZVDefaultStyleSheet sheet(*path);
    EXPECT_TRUE(log.contains("Style > parsed "));
    EXPECT_GE(sheet.stylesDict().size(), 15u);
    for (const auto& [name, value] : sheet.variablesDict()) {
        ASSERT_TRUE(value.asString()) << name;
        EXPECT_FALSE(sheet.argumentProcessor()->convertArgumentToObject(*value.asString()).isNone()) << name;
    }
    for (const auto& [name, style] : sheet.stylesDict()) {
        EXPECT_TRUE(style.asDictionary()) << name;
        std::vector<std::string> texts;
        collectTexts(style, texts);
        for (auto& text : texts) {
            // Testing the end only also takes in images with caps, such as "(5 5) button.png".
            if (!endsWith(text, ".png")) continue;
            EXPECT_FALSE(sheet.argumentProcessor()->convertArgumentToObject(text).isNone())
                << name << ": " << text;
        }
        for (const auto& [key, v] : *style.asDictionary()) {
            // A key with a colon names a method and needs its last colon too: "setColor:forState"
            // would fail.
            if (key.find(':') == std::string::npos) continue;
            EXPECT_EQ(key.back(), ':') << name << ": " << key;
        }
    }
    ASSERT_TRUE(sheet.getMainColor().asColor());
    EXPECT_EQ(*sheet.getMainColor().asColor(), ui::Color::rgb255(37, 37, 41));
    ASSERT_TRUE(sheet.getMainTintColor().asColor());
    EXPECT_EQ(*sheet.getMainTintColor().asColor(), ui::Color::rgb255(255, 212, 0));
}

} // namespace
