/*
 * Measures, fits and draws text, and compares the results with each other more than with fixed
 * numbers, so the checks bear on behaviour rather than on exact glyph widths. TextMetrics supplies
 * widths, heights and line counts. Labels are then asked which size they chose or whether they cut
 * their text, and in two tests they are rendered to an image whose pixels are searched. The tests
 * build their own fonts and labels and can run in any order.
 */
#include "ui/Text.h"
#include "UiTestSupport.h"
#include "ui/Font.h"
#include "ui/Label.h"
#include "ui/Renderer.h"
#include "ui/ViewDump.h"

#include <algorithm>

using namespace ui;

namespace {

class TextTest : public ui_test::UiTest {};

TEST_F(TextTest, ApplicationFontNamesMapToInstalledFaces) {
    EXPECT_EQ(Font::named("ChaletComprime-CologneSixty", 24).familyName(), "Bebas Neue Regular");
    EXPECT_EQ(Font::named("Helvetica Neue", 15).familyName(), "Liberation Sans");
    EXPECT_EQ(Font::named("Arial", 15).familyName(), "Liberation Sans");
    EXPECT_TRUE(Font::named("HelveticaNeue-Bold", 15).isBold());
    EXPECT_TRUE(Font::boldSystemFont(14).isBold());
    // The description keeps the requested name, although the family name of the same font is that
    // of the installed face.
    EXPECT_EQ(Font::named("Arial", 12).description(), "Arial 12");
    // The condensed face is narrower than the sans face at the same size.
    double condensed =
        TextMetrics::sizeWithFont("WORKOUT", Font::named("ChaletComprime-CologneSixty", 30)).width;
    double sans = TextMetrics::sizeWithFont("WORKOUT", Font::named("Arial", 30)).width;
    // The factor asks for a face at least 15 percent narrower, so two requests that fell back to
    // one face would fail here.
    EXPECT_LT(condensed, sans * 0.85);
    Font f = Font::systemFont(20);
    EXPECT_GT(f.lineHeight(), 20);
    EXPECT_LT(f.lineHeight(), 30);
    EXPECT_GT(f.ascender(), 0);
    // The descender is signed: it lies below the baseline and is negative, while the ascender is
    // positive.
    EXPECT_LT(f.descender(), 0);
}

TEST_F(TextTest, MeasuringWrapsAndShrinks) {
    Font f = Font::systemFont(15);
    Size one = TextMetrics::sizeWithFont("Tap screen to skip pause", f);
    // The width of 80 forces the wrap, and the height of 1000 leaves room for the lines that
    // follow from it.
    Size wrapped = TextMetrics::sizeWithFontConstrainedToSize("Tap screen to skip pause", f, {80, 1000});
    EXPECT_LE(wrapped.width, 80);
    EXPECT_GT(wrapped.height, one.height * 1.5);
    // With room for one line the height must stay within it, although the same width needs more
    // lines above.
    Size cut = TextMetrics::sizeWithFontConstrainedToSize("Tap screen to skip pause", f, {80, one.height});
    EXPECT_LE(cut.height, one.height);
    // Dividing by the height of one line gives the number of lines. Rounding keeps a ratio such as
    // 2.98 from being truncated to 2.
    EXPECT_EQ(TextMetrics::lineCount("Tap screen to skip pause", f, 80),
              int(std::lround(wrapped.height / one.height)));

    double actual = 0;
    // The size chosen comes back through the pointer, and the returned size is measured at it. It
    // starts at 30 and may go down to 12 to meet the width of 150.
    Size shrunk =
        TextMetrics::sizeWithFontMinFontSize("A RATHER LONG TITLE", Font::systemFont(30), 12, &actual, 150);
    EXPECT_LT(actual, 30);
    EXPECT_GE(actual, 12);
    EXPECT_LE(shrunk.width, 150);
    // The variable still holds the shrunk size from the call before, so 30 shows that it is
    // written even when nothing has to shrink.
    TextMetrics::sizeWithFontMinFontSize("SHORT", Font::systemFont(30), 12, &actual, 150);
    EXPECT_EQ(actual, 30);

    AttributedString a("Bold and regular", Font::systemFont(15));
    EXPECT_TRUE(a.addFontToSubstring("Bold", Font::boldSystemFont(15)));
    EXPECT_FALSE(a.addFontToSubstring("missing", Font::boldSystemFont(15)));
    // The characters are the same in both strings, so the extra width can come only from the bold
    // run.
    EXPECT_GT(TextMetrics::measure(a, Font::systemFont(15)).width,
              TextMetrics::measure("Bold and regular", Font::systemFont(15)).width);
}

TEST_F(TextTest, NoLineEndsAfterASingleLetterAndItsHyphen) {
    // A width that the line up to "E-" just fills: the word goes to the next line whole.
    const Font f = Font::systemFont(13);
    const std::string before = "Es gibt bereits ein Konto mit dieser";
    // One point of slack makes sure that a line ending in "E-" would fit, so that width alone
    // cannot be what moves the word down.
    const double width = TextMetrics::measure(before + " E-", f).width + 1;
    const Size wrapped = TextMetrics::measure(before + " E-Mail-Adresse.", f, width);
    // The first line is the widest. Had "E-" stayed on it, the width would exceed this by a space,
    // a letter and a hyphen, far more than half a point.
    EXPECT_LE(wrapped.width, TextMetrics::measure(before, f).width + 0.5);
    EXPECT_EQ(TextMetrics::lineCount(before + " E-Mail-Adresse.", f, width), 2);
    // A hyphen inside a word still ends a line where the word is too long for it.
    const double longest =
        std::max(TextMetrics::measure("Rizare-", f).width, TextMetrics::measure("Bestenliste", f).width);
    // The limit fits the longer half but not the whole word, so a result this narrow means that
    // the line ended at the hyphen.
    EXPECT_LE(TextMetrics::measure("Rizare-Bestenliste", f, longest + 1).width, longest + 0.5);
}

TEST_F(TextTest, LabelsShrinkToFitDownToTheMinimumScale) {
    auto label = Label::create({0, 0, 200, 40});
    label->setFont(Font::systemFont(30));
    label->setText("Stop & Save your session");
    // Until shrinking is switched on, the label reports its font's own size even though the text
    // is too wide.
    EXPECT_EQ(label->actualFontSize(), 30);
    label->setAdjustsFontSizeToFitWidth(true);
    // The floor is a share of the font size: 0.4 of 30 gives 12, the lower limit checked below.
    label->setMinimumScaleFactor(0.4);
    double s = label->actualFontSize();
    EXPECT_GE(s, 12);
    EXPECT_LT(s, 30);
    EXPECT_LE(TextMetrics::sizeWithFont(label->text(), Font::systemFont(s)).width, 201);
    // One point more would overflow, so the label took a size close to the largest that fits and
    // did not drop straight to the floor.
    EXPECT_GT(TextMetrics::sizeWithFont(label->text(), Font::systemFont(s + 1)).width, 200);
    label->setText("A text far too long to fit two hundred points even at the smallest size it may take");
    EXPECT_DOUBLE_EQ(label->actualFontSize(), 12);
    // The size taken is one at which the line is drawn whole: not a hair wider than the label.
    label->setText("NIVEAU");
    label->setFont(Font::named("Bebas Neue Regular", 20));
    // Steps of 0.25 are exact in binary, so the loop reaches 46 and tries 33 widths. Many widths
    // are needed because a rounding error in the chosen size may show at some and not at others.
    for (double width = 38; width <= 46; width += 0.25) {
        label->setFrame({0, 0, width, 22});
        EXPECT_LE(TextMetrics::measure("NIVEAU", label->font().withSize(label->actualFontSize())).width,
                  width)
            << width;
    }
    label->setFrame({0, 0, 200, 40});
    // Highlighted colour and disabled look reach the drawing.
    label->setText("Hi");
    label->setAdjustsFontSizeToFitWidth(false);
    label->setTextColor(Color::blackColor());
    label->setHighlightedTextColor(Color::redColor());
    label->setHighlighted(true);
    auto img = Renderer::renderView(*label, 1.0);
    double red = 0;
    for (int y = 0; y < img->pixelHeight(); ++y)
        for (int x = 0; x < img->pixelWidth(); ++x) {
            Color c = img->pixelAt(x, y);
            // Faint pixels at the glyph edges are skipped. Black ink has no red, so a high value
            // means that the highlighted colour was used.
            if (c.alpha() > 0.8) red = std::max(red, c.red());
        }
    EXPECT_GT(red, 0.9);
}

// A label says when its text is cut: wider than its one line, or more lines or height than it
// has, at the size it is drawn at; the view dump marks it.
TEST_F(TextTest, ALabelKnowsWhenItsTextIsCut) {
    // A minimum scale of 0 leaves shrinking off, and 0 lines means no limit on their number.
    struct Case {
        const char* what;
        double width, height;
        int lines;
        double minimumScale;
        const char* text;
        bool cut;
    };
    const Case cases[] = {
        {"one line that fits", 200, 30, 1, 0, "Personal Record", false},
        {"one line too long", 100, 30, 1, 0, "Persönlicher Rekord", true},
        {"shrunk until it fits", 100, 30, 1, 0.5, "Persönlicher Rekord", false},
        {"too long even at its smallest", 60, 30, 1, 0.5, "Persönlicher Rekord", true},
        {"wrapped into its height", 100, 80, 0, 0, "Persönlicher Rekord", false},
        {"wrapped beyond its height", 100, 20, 0, 0, "Persönlicher Rekord", true},
        {"more lines than it may take", 100, 80, 2, 0, "Your personal record stands at twelve today", true},
        {"empty", 0, 0, 1, 0, "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto label = Label::create({0, 0, c.width, c.height});
        label->setFont(Font::named("Helvetica Neue", 17));
        label->setNumberOfLines(c.lines);
        if (c.minimumScale > 0) {
            label->setAdjustsFontSizeToFitWidth(true);
            label->setMinimumScaleFactor(c.minimumScale);
        }
        label->setText(c.text);
        EXPECT_EQ(label->isTruncated(), c.cut);
        // The mark is compared in both directions, so a dump that marks an uncut label fails as
        // well.
        EXPECT_EQ(ViewDump::dump(*label).find(" truncated") != std::string::npos, c.cut)
            << ViewDump::dump(*label);
    }
}

// Display faces may put the accents of capitals above their ascent: they are drawn all the same.
TEST_F(TextTest, AccentsAboveTheFirstLineAreDrawn) {
    // Returns the topmost pixel row with solid ink, or the image height, here 80, when nothing is
    // drawn. A smaller result means ink higher up.
    auto topInk = [](const std::string& text) {
        auto label = Label::create({0, 0, 60, 40});
        label->setFont(Font::named("Bebas Neue Regular", 24));
        label->setTextColor(Color::blackColor());
        label->setText(text);
        auto img = Renderer::renderView(*label, 2.0);
        for (int y = 0; y < img->pixelHeight(); ++y)
            for (int x = 0; x < img->pixelWidth(); ++x)
                if (img->pixelAt(x, y).alpha() > 0.5) return y;
        return img->pixelHeight();
    };
    const int plain = topInk("E");
    // At two pixels to the point, the margin of four rows below stands for two points.
    const int accented = topInk("\u00c9");
    // An acute accent stands a good way above the capital.
    EXPECT_LT(accented, plain - 4) << "accent from row " << accented << ", capital from row " << plain;
}

} // namespace
