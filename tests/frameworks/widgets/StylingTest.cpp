/*
 * Checks how the styling helpers pick fonts from language and device, number table rows by
 * position, and colour the labels of a view tree. Most tests loop over a table of cases, one row
 * for one input and its expected result. The font test changes the global language and device and
 * then reads global font names, so both have to be set before the font setup runs; the fixture
 * resets language and device profile after the test. The tree test runs several presets over the
 * same views, so its later checks depend on the colours left by earlier steps.
 */
#include "WidgetsTestSupport.h"
#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Styling/Tables.h"
#include "frameworks/widgets/Styling/UI.h"
#include "ui/Button.h"
#include "ui/Label.h"

namespace {

using widgets_test::WidgetsTest;

class StylingTest : public WidgetsTest {};

TEST_F(StylingTest, FontsFollowLanguageAndDevice) {
    // scaled12 is the result for a nominal size of 12. The phone rows fit 12 times the language
    // scale, rounded to a whole number: 0.65 gives 7.8, so 8, and 0.8 gives 9.6, so 10. A tablet
    // gets larger sizes for the same language, such as 19 instead of 12 for "de".
    struct Case {
        std::string language;
        device::DeviceProfile device;
        std::string font;
        float scale;
        float scaled12;
    };
    const std::vector<Case> cases = {
        {"ru", device::DeviceProfile::tablet(), "Arial", 0.65f, 12},
        {"ru", device::DeviceProfile::phone(), "Arial", 0.65f, 8},
        {"de", device::DeviceProfile::phone(), "ChaletComprime-CologneSixty", 1.0f, 12},
        {"de", device::DeviceProfile::tablet(), "ChaletComprime-CologneSixty", 1.0f, 19},
        {"ja", device::DeviceProfile::phone(), "ChaletComprime-CologneSixty", 0.8f, 10},
        {"cs", device::DeviceProfile::tablet(), "Arial", 0.8f, 15},
        {"RU", device::DeviceProfile::phone(), "Arial", 0.65f, 8},
        // The whole language code is compared: a regional form is another language.
        {"ru-RU", device::DeviceProfile::phone(), "ChaletComprime-CologneSixty", 1.0f, 12},
        {"en", device::DeviceProfile::phone(), "ChaletComprime-CologneSixty", 1.0f, 12},
    };
    for (const auto& c : cases) {
        // The tested language comes first and "en" follows as the second choice. This has to
        // happen before setupDefaultUIFont, whose result in DefaultUIFontName depends on the
        // language.
        core::Locale::setPreferredLanguages(std::vector<std::string>{c.language, "en"});
        useDevice(c.device);
        UI::setupDefaultUIFont();
        EXPECT_EQ(DefaultUIFontName, c.font) << c.language;
        // The alternative font does not vary: the same name is expected for every language and
        // device in the table.
        EXPECT_EQ(AlternativeUIFontName, "Helvetica Neue");
        EXPECT_FLOAT_EQ(UI::languageScale(), c.scale) << c.language;
        EXPECT_FLOAT_EQ(UI::scaledFontSize(12), c.scaled12) << c.language;
    }
}

TEST_F(StylingTest, RowPositionTypes) {
    struct Case {
        int row, rows, type;
    };
    // Type 0 is the first row, 1 a middle row, 2 the last and 3 the only one. A single row is
    // first and last at once, so {0, 1} must give 3 rather than 0 or 2.
    for (auto c : std::vector<Case>{{0, 1, 3}, {0, 5, 0}, {2, 5, 1}, {4, 5, 2}, {1, 2, 2}})
        EXPECT_EQ(Tables::cellTypeForRowWithNumberOfRows(c.row, c.rows), c.type) << c.row << "/" << c.rows;
}

TEST_F(StylingTest, LabelPresetsColourLabelsOnly) {
    struct Case {
        // The presets share one signature that takes the base view type. That lets them sit in one
        // table, and lets the test hand them views that are not labels.
        void (*preset)(const std::shared_ptr<ui::View>&);
        double r, g, b;
    };
    const std::vector<Case> cases = {
        {RizareGrayLabelAppearance, 37, 37, 41},
        {RizareGrayLabelOnOrangeAppearance, 37, 37, 41},
        {RizareOrangeLabelOnGrayAppearance, 255, 206, 0},
        {RizareWhiteLabelOnOrangeAppearance, 250, 250, 250},
        {RizareWhiteLabelOnGrayAppearance, 250, 250, 250},
        {RizareOrangeButtonLabelAppearance, 37, 37, 41},
    };
    for (const auto& c : cases) {
        auto label = ui::Label::create();
        c.preset(label);
        EXPECT_EQ(label->textColor(), ui::Color::rgb255(c.r, c.g, c.b));
        // A plain view goes through the same preset and must keep its red background, so a preset
        // can be run over a mixed list of subviews.
        auto view = ui::View::create();
        view->setBackgroundColor(ui::Color::redColor());
        c.preset(view);
        EXPECT_EQ(view->backgroundColor(), ui::Color::redColor());
        // There is no result to compare here: the check is that a preset given null returns
        // normally.
        c.preset(nullptr);
    }
}

TEST_F(StylingTest, AppearanceWalk) {
    // root: a (label), box (view: b (label), inner (view: c (label))), button (with its title label)
    auto root = ui::View::create();
    auto a = ui::Label::create();
    auto box = ui::View::create();
    auto b = ui::Label::create();
    auto inner = ui::View::create();
    auto c = ui::Label::create();
    auto button = ui::Button::create();
    root->addSubview(a);
    root->addSubview(box);
    box->addSubview(b);
    box->addSubview(inner);
    inner->addSubview(c);
    root->addSubview(button);
    // Only a and c get the tag, and b keeps its default one. c lies two levels below a's level, so
    // its colour shows that the walk goes deep, while b shows that the predicate is respected on
    // the way.
    a->setTag(1);
    c->setTag(1);
    auto tagged = [](const std::shared_ptr<ui::View>& v) { return v->tag() == 1; };
    auto all = [](const std::shared_ptr<ui::View>&) { return true; };
    ui::Color orange = ui::Color::rgb255(255, 206, 0);

    Appearance::applyAppearanceBlockToSubviewsOfViewOfClassPredicate(RizareOrangeLabelOnGrayAppearance, root,
                                                                     &ui::Label::staticClassInfo(), tagged);
    EXPECT_EQ(a->textColor(), orange);
    EXPECT_NE(b->textColor(), orange);
    EXPECT_EQ(c->textColor(), orange);

    // Without a class only the direct subviews are tested.
    Appearance::applyAppearanceBlockToSubviewsOfViewOfClassPredicate(RizareWhiteLabelOnGrayAppearance, root,
                                                                     nullptr, all);
    // a hangs directly under root and turns white. b is inside box, so it is not reached even
    // though the predicate accepts every view.
    EXPECT_EQ(a->textColor(), ui::Color::rgb255(250, 250, 250));
    EXPECT_NE(b->textColor(), ui::Color::rgb255(250, 250, 250));

    // Views of the class are tested, not searched: the button's own title label stays.
    Appearance::applyAppearanceBlockToSubviewsOfViewOfClassPredicate(RizareGrayLabelAppearance, root,
                                                                     &ui::Button::staticClassInfo(), all);
    EXPECT_NE(button->titleLabel()->textColor(), ui::Color::rgb255(37, 37, 41));

    Appearance::applyTextColorShadowColorToLabel(ui::Color::blueColor(), ui::Color::redColor(), *b);
    EXPECT_EQ(b->textColor(), ui::Color::blueColor());
    EXPECT_FALSE(b->shadowColor());
}

} // namespace
