/*
 * Applies styles to live objects and checks what reached them. A probe view registers properties
 * and methods with a range of parameter types, and a style's keys are matched against those
 * registered names: plain values set properties, dotted keys walk to a nested object, and lists of
 * lists turn into method calls. The probe's methods record their arguments, so the number, order
 * and content of calls can be checked. Later tests cover refused values, several styles at once, a
 * real button and the shared global sheet.
 */
#include "StyleSheetTestSupport.h"
#include "core/Log.h"
#include "frameworks/stylesheet/ZVDefaultStyleSheet.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/Reflection.h"

namespace {

using style_test::StyleFilesTest;

// A view with properties and methods of every parameter kind a style may reach.
class StyleProbe : public ui::View {
    UI_OBJECT(StyleProbe, ui::View)

public:
    int count = 0;
    unsigned mask = 0;
    long big = 0;
    float ratio = 0;
    double weight = 0;
    bool flag = false;
    std::optional<ui::Color> tint;
    std::shared_ptr<ui::Image> picture;
    std::shared_ptr<ui::Label> caption = ui::Label::create();
    std::vector<std::pair<std::optional<ui::Color>, unsigned>> colorCalls;
    std::vector<std::tuple<int, float, double, bool>> numberCalls;
    std::vector<std::pair<unsigned long, long>> wideCalls;
    std::vector<std::string> log;

    // The colour is optional so that nil in a sheet can arrive as an empty value and differ from a
    // call that was never made.
    void setColorForState(const std::optional<ui::Color>& c, unsigned state) {
        colorCalls.emplace_back(c, state);
    }
    void setNumbers(int i, float f, double d, bool b) { numberCalls.emplace_back(i, f, d, b); }
    void setWide(unsigned long u, long l) { wideCalls.emplace_back(u, l); }
    void setMarker(int value) { log.push_back("marker " + std::to_string(value)); }
    void setPicture(const std::shared_ptr<ui::Image>& image) { picture = image; }
};

UI_DEFINE_CLASS(StyleProbe, "StyleProbe")

void StyleProbe::registerMembers(ui::ClassBuilder<StyleProbe>& c) {
    // The strings here are what sheet keys are matched against, so they must agree with the sheets
    // in the tests and not with the C++ names: usePicture: leads to setPicture. caption is
    // read-only, yet its own properties can still be set through it.
    c.property(
         "count", [](const StyleProbe& p) { return p.count; }, [](StyleProbe& p, int v) { p.count = v; })
        .property(
            "mask", [](const StyleProbe& p) { return p.mask; }, [](StyleProbe& p, unsigned v) { p.mask = v; })
        .property(
            "big", [](const StyleProbe& p) { return p.big; }, [](StyleProbe& p, long v) { p.big = v; })
        .property(
            "ratio", [](const StyleProbe& p) { return p.ratio; }, [](StyleProbe& p, float v) { p.ratio = v; })
        .property(
            "weight", [](const StyleProbe& p) { return p.weight; },
            [](StyleProbe& p, double v) { p.weight = v; })
        .property(
            "flag", [](const StyleProbe& p) { return p.flag; }, [](StyleProbe& p, bool v) { p.flag = v; })
        .property(
            "tint", [](const StyleProbe& p) { return p.tint; },
            [](StyleProbe& p, std::optional<ui::Color> v) { p.tint = v; })
        .readonly("caption", [](const StyleProbe& p) { return p.caption; })
        .method("setColor:forState:", &StyleProbe::setColorForState)
        .method("setNumbers:ratio:weight:flag:", &StyleProbe::setNumbers)
        .method("setWide:signed:", &StyleProbe::setWide)
        .method("marker:", &StyleProbe::setMarker)
        .method("usePicture:", &StyleProbe::setPicture);
}

class StyleApplicationTest : public StyleFilesTest {
protected:
    void SetUp() override {
        StyleFilesTest::SetUp();
        probe = std::make_shared<StyleProbe>();
        probe->initWithFrame({0, 0, 100, 100});
    }
    std::shared_ptr<ZVStyleSheet> load(const std::string& yaml) {
        return std::make_shared<ZVDefaultStyleSheet>(write("sheet.yaml", yaml));
    }
    std::shared_ptr<StyleProbe> probe;
};

TEST_F(StyleApplicationTest, KeyPathsTakeConvertedValues) {
    writeImage("icon.png", 4, 4, ui::Color::rgb255(1, 2, 3));
    // The names and numbers are converted to each property's type. UIControlStateReserved is
    // -16777216, which becomes 0xFF000000 in the unsigned mask, and 9000000000 needs more than 32
    // bits, so it shows whether the long is passed on whole.
    auto sheet = load("$accent: 0xffd400\n"
                      "Probe:\n"
                      "  count: UIControlStateSelected\n"
                      "  mask: UIControlStateReserved\n"
                      "  big: 9000000000\n"
                      "  ratio: 0.25\n"
                      "  weight: 2.5\n"
                      "  flag: yes\n"
                      "  tint: $accent\n"
                      "  backgroundColor: 0x252529\n"
                      "  alpha: 0.5\n"
                      "  hidden: n\n"
                      "  caption.textColor: 0xfafafa\n"
                      "  caption.textAlignment: NSTextAlignmentCenter\n"
                      "  caption.frame: [10, 20.5, 30px, width]\n"
                      "  layer.cornerRadius: 4\n"
                      "  frame: [1, 2, 3, 4]\n");
    sheet->styleElementWithStyles(*probe, "Probe");
    EXPECT_EQ(probe->count, 4);
    EXPECT_EQ(probe->mask, 0xFF000000u);
    EXPECT_EQ(probe->big, 9000000000L);
    EXPECT_FLOAT_EQ(probe->ratio, 0.25f);
    EXPECT_DOUBLE_EQ(probe->weight, 2.5);
    EXPECT_TRUE(probe->flag);
    ASSERT_TRUE(probe->tint);
    EXPECT_EQ(*probe->tint, ui::Color::rgb255(255, 212, 0));
    EXPECT_EQ(probe->backgroundColor(), ui::Color::rgb255(37, 37, 41));
    EXPECT_DOUBLE_EQ(probe->alpha(), 0.5);
    EXPECT_FALSE(probe->isHidden());
    EXPECT_EQ(probe->caption->textColor(), ui::Color::rgb255(250, 250, 250));
    EXPECT_EQ(probe->caption->textAlignment(), ui::TextAlignment::Center);
    // A frame entry is read as a number from its start: "30px" gives 30 and "width", with no
    // digits, gives 0.
    EXPECT_EQ(probe->caption->frame(), ui::Rect(10, 20.5, 30, 0));
    EXPECT_DOUBLE_EQ(probe->layer()->cornerRadius(), 4);
    EXPECT_EQ(probe->frame(), ui::Rect(1, 2, 3, 4));
}

TEST_F(StyleApplicationTest, MethodsTakeOneCallPerArgumentList) {
    // Each inner list is one call. The bare text among the colour lists is skipped, so four items
    // give three calls. marker is written without its colon and with a plain value, and still
    // reaches marker: as a call with one argument.
    auto sheet = load("Probe:\n"
                      "  \"setColor:forState:\":\n"
                      "    - [0xff0000, UIControlStateNormal]\n"
                      "    - [0x00ff00, UIControlStateHighlighted]\n"
                      "    - not a list\n"
                      "    - [nil, 4]\n"
                      "  \"setNumbers:ratio:weight:flag:\": [[3, 0.5, 1.25, yes], [UIControlStateSelected]]\n"
                      "  \"setWide:signed:\": [[4294967296, -5]]\n"
                      "  marker: UIControlStateSelected\n");
    sheet->styleElementWithStyles(*probe, "Probe");
    ASSERT_EQ(probe->colorCalls.size(), 3u);
    EXPECT_EQ(probe->colorCalls[0].first, ui::Color::rgb255(255, 0, 0));
    EXPECT_EQ(probe->colorCalls[0].second, 0u);
    EXPECT_EQ(probe->colorCalls[1].first, ui::Color::rgb255(0, 255, 0));
    EXPECT_EQ(probe->colorCalls[1].second, 1u);
    EXPECT_FALSE(probe->colorCalls[2].first);
    EXPECT_EQ(probe->colorCalls[2].second, 4u);
    // The second list is shorter: the call keeps the first list's later arguments.
    ASSERT_EQ(probe->numberCalls.size(), 2u);
    EXPECT_EQ(probe->numberCalls[0], std::make_tuple(3, 0.5f, 1.25, true));
    EXPECT_EQ(probe->numberCalls[1], std::make_tuple(4, 0.5f, 1.25, true));
    ASSERT_EQ(probe->wideCalls.size(), 1u);
    // 4294967296 is 2 to the 32nd, one more than 32 unsigned bits can hold, so a narrowed argument
    // would show as 0.
    EXPECT_EQ(probe->wideCalls[0], std::make_pair(4294967296UL, -5L));
    EXPECT_EQ(probe->log, (std::vector<std::string>{"marker 4"}));
}

TEST_F(StyleApplicationTest, MismatchesAreRefusedAndLogged) {
    // The entries are wrong in different ways: a number for a colour, text for a number, too many
    // arguments, a frame of three numbers, a list inside a frame, a list for an integer. One bad
    // argument drops the whole call, as in [0x0000ff, 0xff0000], where only the state is wrong.
    auto sheet =
        load("Probe:\n"
             "  tint: UIControlStateSelected\n"
             "  weight: hello\n"
             "  flag: 0xff0000\n"
             "  usePicture: UIControlStateNormal\n"
             "  \"setColor:forState:\": [[UIControlStateNormal, 0], [0x0000ff, 0xff0000], [0x0000ff, 1, 2]]\n"
             "  \"setNumbers:ratio:weight:flag:\": [[0x00ff00, 1, 1, yes]]\n"
             "  frame: [1, 2, 3]\n"
             "  caption.frame: [1, [2], 3, 4]\n"
             "  count: [1]\n");
    // Values other than the defaults are set first, so a refused entry can be told from one that
    // reset the property.
    probe->tint = ui::Color::whiteColor();
    probe->count = 9;
    // Capturing starts after the sheet is loaded, so messages from parsing don't count towards the
    // lines expected below.
    core::LogCapture log;
    sheet->styleElementWithStyles(*probe, "Probe");
    EXPECT_EQ(probe->tint, ui::Color::whiteColor());
    EXPECT_EQ(probe->count, 9);
    EXPECT_FALSE(probe->flag);
    EXPECT_FALSE(probe->picture);
    EXPECT_TRUE(probe->colorCalls.empty());
    EXPECT_TRUE(probe->numberCalls.empty());
    EXPECT_EQ(probe->frame(), ui::Rect(0, 0, 100, 100));
    EXPECT_GE(log.lines().size(), 8u);
    EXPECT_TRUE(log.contains("Style > "));
}

TEST_F(StyleApplicationTest, StyleListsApplyInOrderAndUnknownKeysAreIgnored) {
    auto sheet = load("A: {count: 1, weight: 1, unknownKey: 5, marker: 7}\n"
                      "B: {count: 2}\n"
                      "Empty:\n"
                      "Text: words\n");
    // Names are split at runs of blanks or tabs. Missing has no style, Empty holds nothing and
    // Text is no dictionary, and each is passed over without ending the list. B comes last, so its
    // count of 2 replaces A's 1, while the weight only A sets remains.
    sheet->styleElementWithStyles(*probe, " \t A   Missing  Empty Text B\t ");
    EXPECT_EQ(probe->count, 2);
    EXPECT_DOUBLE_EQ(probe->weight, 1);
    EXPECT_EQ(probe->log, (std::vector<std::string>{"marker 7"}));
    sheet->styleElementWithStyles(*probe, "B A");
    EXPECT_EQ(probe->count, 1);
}

TEST_F(StyleApplicationTest, ToolkitViewsAreStyledThroughTheirReflection) {
    writeImage("key.png", 10, 10, ui::Color::rgb255(255, 212, 0));
    auto sheet = load("Key:\n"
                      "  \"setTitleColor:forState:\": [[0x252529, UIControlStateNormal], [0xfafafa, "
                      "UIControlStateHighlighted]]\n"
                      "  \"setBackgroundImage:forState:\": [[(4 4 4 4) key.png, UIControlStateNormal]]\n"
                      "  contentHorizontalAlignment: UIControlContentHorizontalAlignmentLeft\n"
                      "  titleLabel.adjustsFontSizeToFitWidth: yes\n");
    auto button = ui::Button::create(ui::ButtonType::Custom, {0, 0, 100, 40});
    sheet->styleElementWithStyles(*button, "Key");
    EXPECT_EQ(button->titleColorForState(ui::ControlState::Normal), ui::Color::rgb255(37, 37, 41));
    EXPECT_EQ(button->titleColorForState(ui::ControlState::Highlighted), ui::Color::rgb255(250, 250, 250));
    auto background = button->backgroundImageForState(ui::ControlState::Normal);
    ASSERT_TRUE(background);
    EXPECT_EQ(background->capInsets(), ui::EdgeInsets(4, 4, 4, 4));
    // The name converts to 1, which has to come out as the button's own Left value.
    EXPECT_EQ(button->contentHorizontalAlignment(), ui::ContentHorizontalAlignment::Left);
    EXPECT_TRUE(button->titleLabel()->adjustsFontSizeToFitWidth());
}

TEST_F(StyleApplicationTest, TheGlobalStyleSheet) {
    // With no sheet set, the getter still gives an object, and the same one each time. It has no
    // argument processor, and callers can style with it without testing for null first.
    auto first = ZVStyleSheet::globalStyleSheet();
    ASSERT_TRUE(first);
    EXPECT_EQ(ZVStyleSheet::globalStyleSheet(), first);
    first->styleElementWithStyles(*probe, "Anything");
    EXPECT_FALSE(first->argumentProcessor());

    auto sheet = load("Probe: {count: 3}\n");
    ZVStyleSheet::setGlobalStyleSheet(sheet);
    ZVStyleSheet::globalStyleSheet()->styleElementWithStyles(*probe, "Probe");
    EXPECT_EQ(probe->count, 3);
    // Null brings back a usable default, and keeps the sheet loaded here from staying global for
    // tests run later in the same process.
    ZVStyleSheet::setGlobalStyleSheet(nullptr);
    ASSERT_TRUE(ZVStyleSheet::globalStyleSheet());
    ZVStyleSheet::globalStyleSheet()->styleElementWithStyles(*probe, "Probe");
    EXPECT_EQ(probe->count, 3);
}

} // namespace
