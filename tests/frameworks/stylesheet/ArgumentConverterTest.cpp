/*
 * Exercises the conversion of a style argument's text into a typed value: colour, number, boolean,
 * enumeration, image, pattern or none. The fixture writes a small sheet of variables to the test
 * folder, loads it, and sends each text through the sheet's argument processor, so variables and
 * image files are looked up as they are for a real sheet. Text that fits no form is expected to
 * give none and not an error.
 */
#include "StyleSheetTestSupport.h"
#include "core/Log.h"
#include "frameworks/stylesheet/StringZVStyleSheetAdditions.h"
#include "frameworks/stylesheet/ZVDefaultStyleSheet.h"
#include "frameworks/stylesheet/ZVStyleSheetArgumentHelper.h"
#include "frameworks/stylesheet/ZVStyleSheetArgumentProcessor.h"

#include <cmath>

namespace {

using style_test::StyleFilesTest;

// Red, green and blue are given as 0 to 255 but alpha as 0 to 1; the tolerance absorbs rounding in
// the division by 255.
bool sameColor(const ui::Color& c, double r, double g, double b, double a = 1.0) {
    auto near = [](double x, double y) { return std::abs(x - y) < 1e-9; };
    return near(c.red(), r / 255) && near(c.green(), g / 255) && near(c.blue(), b / 255) &&
           near(c.alpha(), a);
}

class ArgumentConverterTest : public StyleFilesTest {
protected:
    void SetUp() override {
        StyleFilesTest::SetUp();
        // Besides plain colours, the sheet holds an alias, a cycle of two, a variable naming
        // itself and one whose value is a table, so the different ways a lookup can end are at
        // hand.
        write("vars.yaml", "$main: 0xffd400\n"
                           "$alias: $main\n"
                           "$loopA: $loopB\n"
                           "$loopB: $loopA\n"
                           "$self: $self\n"
                           "$table: {a: 1}\n"
                           "$mainColor: 0x252529\n");
        sheet = std::make_shared<ZVDefaultStyleSheet>(dir + "/vars.yaml");
    }
    ui::Variant convert(const std::string& text) {
        return sheet->argumentProcessor()->convertArgumentToObject(text);
    }

    std::shared_ptr<ZVDefaultStyleSheet> sheet;
};

TEST_F(ArgumentConverterTest, ColoursByTextLength) {
    struct Case {
        std::string text;
        double r, g, b, a;
    };
    // The length of the text picks the reading: 8 characters are RGB, 10 are RGB with alpha last,
    // so 0xff000080 is red at 128/255. The 5 and 9 characters of 0xfff and 0xff00000 give the
    // fixed colour 250, 175, 190. Eight characters without hex digits after the 0x give black.
    const std::vector<Case> cases = {
        {"0xff0000", 255, 0, 0, 1},  {"0XFF0000", 255, 0, 0, 1},  {"0xff000080", 255, 0, 0, 128 / 255.0},
        {"0x252529", 37, 37, 41, 1}, {"0xfff", 250, 175, 190, 1}, {"0xff00000", 250, 175, 190, 1},
        {"0xgggggg", 0, 0, 0, 1},
    };
    for (const auto& c : cases) {
        ui::Variant v = convert(c.text);
        ASSERT_TRUE(v.asColor()) << c.text;
        EXPECT_TRUE(sameColor(*v.asColor(), c.r, c.g, c.b, c.a)) << c.text;
    }
    EXPECT_FALSE(ZVStyleSheetArgumentHelper::colorFromString("ff0000"));
}

TEST_F(ArgumentConverterTest, HexIntValue) {
    EXPECT_EQ(StringZVStyleSheetAdditions::hexIntValue("0xff00ff00"), 0xff00ff00u);
    // Leading blanks are skipped and reading ends at the first character that is no hex digit, so
    // "1aZ" gives 0x1a.
    EXPECT_EQ(StringZVStyleSheetAdditions::hexIntValue("  1aZ"), 0x1au);
    EXPECT_EQ(StringZVStyleSheetAdditions::hexIntValue(""), 0u);
    EXPECT_EQ(StringZVStyleSheetAdditions::hexIntValue("zz"), 0u);
    // A value too large for 32 bits is clamped to the maximum; it doesn't wrap.
    EXPECT_EQ(StringZVStyleSheetAdditions::hexIntValue("0x1ffffffff"), 0xffffffffu);
}

TEST_F(ArgumentConverterTest, EnumerationsFlagsNumbersAndNil) {
    struct Case {
        std::string text;
        ui::Variant expected;
    };
    // -16777216 is 0xFF000000 read as a signed 32-bit number. "1" stays a number although "t" and
    // "Y" are booleans, a comma is taken as a digit separator, and enumeration names must match in
    // case.
    const std::vector<Case> cases = {
        {"UIControlStateSelected", ui::Variant(4)},
        {"UIControlStateReserved", ui::Variant(-16777216)},
        {"UIControlStateApplication", ui::Variant(0x00FF0000)},
        {"NSTextAlignmentCenter", ui::Variant(1)},
        {"UIBarMetricsLandscapePhone", ui::Variant(1)},
        {"UIControlContentHorizontalAlignmentFill", ui::Variant(3)},
        {"yes", ui::Variant(true)},
        {"Y", ui::Variant(true)},
        {"true", ui::Variant(true)},
        {"TRUE", ui::Variant(true)},
        {"t", ui::Variant(true)},
        {"no", ui::Variant(false)},
        {"n", ui::Variant(false)},
        {"False", ui::Variant(false)},
        {"1", ui::Variant(1)},
        {"-12", ui::Variant(-12)},
        {"2.5", ui::Variant(2.5)},
        {"0.07", ui::Variant(0.07)},
        {"1,234.5", ui::Variant(1234.5)},
        {"-0.5", ui::Variant(-0.5)},
        {"nil", ui::Variant()},
        {"Nil", ui::Variant()},
        {"yesno", ui::Variant()},
        {"twelve", ui::Variant()},
        {"uicontrolstateselected", ui::Variant()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(convert(c.text), c.expected) << c.text;
}

TEST_F(ArgumentConverterTest, EveryEnumerationName) {
    const std::vector<std::pair<std::string, int>> names = {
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
        {"UIControlStateReserved", -16777216},
        {"UIControlContentVerticalAlignmentCenter", 0},
        {"UIControlContentVerticalAlignmentTop", 1},
        {"UIControlContentVerticalAlignmentBottom", 2},
        {"UIControlContentVerticalAlignmentFill", 3},
        {"UIControlContentHorizontalAlignmentCenter", 0},
        {"UIControlContentHorizontalAlignmentLeft", 1},
        {"UIControlContentHorizontalAlignmentRight", 2},
        {"UIControlContentHorizontalAlignmentFill", 3},
    };
    // Equal sizes, together with the loop below, tie this list to the sheet's dictionary: a name
    // added there fails here until it is listed too.
    ASSERT_EQ(sheet->enumsDict()->size(), names.size());
    for (const auto& [name, value] : names)
        EXPECT_EQ(convert(name), ui::Variant(value)) << name;
}

TEST_F(ArgumentConverterTest, VariablesResolveAtEachUseAndCyclesGiveNone) {
    EXPECT_TRUE(sameColor(*convert("$main").asColor(), 255, 212, 0));
    EXPECT_TRUE(sameColor(*convert("$alias").asColor(), 255, 212, 0));
    EXPECT_TRUE(convert("$undefined").isNone());
    EXPECT_TRUE(convert("$table").isNone());
    core::LogCapture log;
    EXPECT_TRUE(convert("$loopA").isNone());
    EXPECT_TRUE(convert("$self").isNone());
    EXPECT_TRUE(log.contains("refers to itself"));

    EXPECT_TRUE(sameColor(*sheet->getMainColor().asColor(), 37, 37, 41));
    EXPECT_TRUE(sheet->getMainTintColor().isNone());
    // The variable that was found ends up in the converted dictionary, while asking for the
    // undefined $mainTintColor leaves no entry.
    EXPECT_EQ(sheet->convertedVariablesDict().count("$mainColor"), 1u);
    EXPECT_EQ(sheet->convertedVariablesDict().count("$mainTintColor"), 0u);
}

TEST_F(ArgumentConverterTest, FunctionForm) {
    auto& converter = sheet->argumentProcessor()->converter();
    auto f = converter.checkArgumentForFunctions("  pattern(tile.png)  ");
    ASSERT_TRUE(f);
    EXPECT_EQ(f->methodName, "pattern");
    EXPECT_EQ(f->methodArgument, "tile.png");
    // The argument begins at the last opening bracket, so the earlier "(b)" stays part of the
    // method name.
    auto nested = converter.checkArgumentForFunctions("a(b)(c)");
    ASSERT_TRUE(nested);
    EXPECT_EQ(nested->methodName, "a(b)");
    EXPECT_EQ(nested->methodArgument, "c");
    // An empty argument, an empty name and text after the closing bracket each stop the text from
    // being a function.
    EXPECT_FALSE(converter.checkArgumentForFunctions("pattern()"));
    EXPECT_FALSE(converter.checkArgumentForFunctions("(x)"));
    EXPECT_FALSE(converter.checkArgumentForFunctions("pattern(x) y"));

    writeImage("tile.png", 2, 2, ui::Color::rgb255(255, 0, 0));
    ui::Variant pattern = convert("pattern(tile.png)");
    ASSERT_TRUE(pattern.asColor());
    EXPECT_EQ(pattern.asColor()->space(), ui::Color::Space::Pattern);
    EXPECT_TRUE(convert("pattern(tile)").isNone());
    EXPECT_TRUE(convert("pattern(missing.png)").isNone());
    EXPECT_TRUE(convert("Pattern(tile.png)").isNone());
}

TEST_F(ArgumentConverterTest, ImagesWithCaps) {
    writeImage("button.png", 20, 20, ui::Color::rgb255(255, 212, 0));
    auto plain = convert("button.png").asImage();
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->isResizable());

    auto stretchable = convert("(5 5) button.png").asImage();
    ASSERT_TRUE(stretchable);
    EXPECT_EQ(stretchable->leftCapWidth(), 5);
    EXPECT_EQ(stretchable->topCapHeight(), 5);

    // Four numbers become edge insets in the order written, and fractions are kept.
    auto resizable = convert("(4 6 4.5 6) button.png").asImage();
    ASSERT_TRUE(resizable);
    EXPECT_EQ(resizable->capInsets(), ui::EdgeInsets(4, 6, 4.5, 6));

    // Three numbers match neither form: the image still loads, but without caps.
    auto three = convert("(1 2 3) button.png").asImage();
    ASSERT_TRUE(three);
    EXPECT_FALSE(three->isResizable());

    EXPECT_TRUE(convert("(5 5) missing.png").isNone());
    // An unclosed bracket gives none, although button.png itself exists.
    EXPECT_TRUE(convert("(5 5 button.png").isNone());
}

TEST_F(ArgumentConverterTest, TallPhonesTakeThe568hVariant) {
    writeImage("background.png", 4, 4, ui::Color::rgb255(0, 0, 255));
    writeImage("background-568h@2x.png", 4, 4, ui::Color::rgb255(0, 255, 0));
    auto centre = [](const std::shared_ptr<ui::Image>& image) { return image->pixelAt(1, 1); };

    EXPECT_TRUE(sameColor(centre(convert("background.png").asImage()), 0, 0, 255));
    // The cache is cleared with each change of profile, since an image already loaded under the
    // same name could otherwise be returned.
    device::Device::current().setProfile(device::DeviceProfile::tallPhone());
    ui::Image::clearCache();
    EXPECT_TRUE(sameColor(centre(convert("background.png").asImage()), 0, 255, 0));
    EXPECT_TRUE(sameColor(centre(convert("background@2x.png").asImage()), 0, 255, 0));
    EXPECT_TRUE(sameColor(centre(convert("(1 1) background.png").asImage()), 0, 255, 0));
    // A tablet goes back to the plain file: the variant depends on the profile, not just on the
    // file being there.
    device::Device::current().setProfile(device::DeviceProfile::tablet());
    ui::Image::clearCache();
    EXPECT_TRUE(sameColor(centre(convert("background.png").asImage()), 0, 0, 255));
}

} // namespace
