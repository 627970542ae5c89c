/*
 * Feeds layout texts to the parser and checks the objects that come out, their wiring to an owner,
 * and the messages for faulty texts. Two test classes, an owner and a custom view, are registered
 * by name with their outlets, methods and properties, which is how a text can refer to them.
 * Parsing builds the tree, fills the owner's outlets and connects controls and recognisers to its
 * methods; these log their calls, so a test can fire an event and read the log. The last test goes
 * through the layouts available as resources.
 */
#include "ui/Layout.h"
#include "UiTestSupport.h"
#include "ui/Button.h"
#include "ui/GestureRecognizer.h"
#include "ui/Label.h"
#include "ui/Reflection.h"
#include "ui/Slider.h"
#include "ui/Window.h"

using namespace ui;

namespace {

// A screen-like owner with outlets and actions.
class LayoutOwner : public Object {
    UI_OBJECT(LayoutOwner, Object)

public:
    std::shared_ptr<View> view;
    std::shared_ptr<Label> titleLabel;
    std::shared_ptr<Button> startButton;
    std::vector<std::string> calls;
    // Logs the sender's class as well, to show that the button itself was passed; a null sender is
    // logged as "nil".
    void startPressed(const std::shared_ptr<Object>& sender) {
        calls.push_back(std::string("start:") + (sender ? sender->className() : "nil"));
    }
    void count(const std::shared_ptr<Object>&) { calls.push_back("count"); }
    void refresh() { calls.push_back("refresh"); }
};

// A custom view class with its own set-up from a layout.
class BadgeView : public View {
    UI_OBJECT(BadgeView, View)

public:
    bool setUpFromLayout = false;
    bool awoke = false;
    int value = 0;
    void initWithCoder(LayoutCoder& coder) override {
        // The view's own set-up comes first and the subclass adds to it. The flag shows that the
        // parser called this override and not just the base version.
        View::initWithCoder(coder);
        setUpFromLayout = true;
    }
    void awakeFromNib() override { awoke = true; }
};

} // namespace

// The quoted names are the ones a layout text uses, as in `owner LayoutOwner` and `BadgeView
// #badge`.
UI_DEFINE_CLASS(LayoutOwner, "LayoutOwner")
UI_DEFINE_CLASS(BadgeView, "BadgeView")

void LayoutOwner::registerMembers(ClassBuilder<LayoutOwner>& c) {
    // The strings are matched against the names after `owner.` in outlet and action lines. The
    // colon belongs to the name and goes with a method that takes the sender; `refresh` has none
    // and takes no argument.
    c.outlet("view", &LayoutOwner::view)
        .outlet("titleLabel", &LayoutOwner::titleLabel)
        .outlet("startButton", &LayoutOwner::startButton)
        .method("startPressed:", &LayoutOwner::startPressed)
        .method("count:", &LayoutOwner::count)
        .method("refresh", &LayoutOwner::refresh);
}

void BadgeView::registerMembers(ClassBuilder<BadgeView>& c) {
    // A property is a getter and setter pair. The line `value = 3` under the badge ends up in the
    // setter as the int 3.
    c.property(
        "value", [](const BadgeView& b) { return b.value; }, [](BadgeView& b, int v) { b.value = v; });
}

namespace {

class LayoutTest : public ui_test::UiTest {};

// A raw string, so the backslashes in the title's text reach the parser as written. Indentation
// sets the nesting: a deeper line is a property, a method call or a child of the object above it.
// Outlet and action lines stand at the margin after the tree and name objects by the ids given
// with `#`.
const char* kScreen = R"(# a test screen
owner LayoutOwner

View #root frame=0,0,320,480 resize=WH
  backgroundColor = #FFCC00
  Label #title frame=20,20,280,30 resize=W
    text = "Hello \"you\""
    font = font("ChaletComprime-CologneSixty", 24)
    textColor = rgba(37, 37, 41, 0.5)
    textAlignment = center
    numberOfLines = 0
  Button #start frame=20,400,280,44 resize=WT
    setTitle:forState: "Start", normal
    setTitleColor:forState: white(1, 1), highlighted
    titleLabel.font = boldSystem(18)
    contentEdgeInsets = -20, 0, 0, -20
  BadgeView #badge frame=25,-2,24,24
    value = 3
    layer.cornerRadius = 12
    TapGestureRecognizer #tap
      numberOfTapsRequired = 1
  Slider #slider frame=0,300,320,31
    value = 0.25

outlet owner.view = root
outlet owner.titleLabel = title
outlet owner.startButton = start
action start touchUpInside -> owner.startPressed:
action slider valueChanged -> owner.refresh
action tap -> owner.count:
)";

TEST_F(LayoutTest, BuildsTheTreeAndConnectsOutletsAndActions) {
    auto owner = std::make_shared<LayoutOwner>();
    auto r = Layout::parse(kScreen, owner, "screen");
    ASSERT_TRUE(r) << r.error;
    // Only the object at the margin is top level; the nested ones are reached through it or by id.
    ASSERT_EQ(r.topLevelObjects.size(), 1u);
    auto root = std::dynamic_pointer_cast<View>(r.topLevelObjects[0]);
    ASSERT_TRUE(root);
    EXPECT_EQ(owner->view, root);
    ASSERT_TRUE(owner->titleLabel);
    EXPECT_EQ(owner->titleLabel->text(), "Hello \"you\"");
    // The family that comes out is not the one named in the text: the requested font is served by
    // another, and this pins down which.
    EXPECT_EQ(owner->titleLabel->font().familyName(), "Bebas Neue Regular");
    EXPECT_EQ(owner->titleLabel->textColor(), Color::rgb255(37, 37, 41, 0.5));
    EXPECT_EQ(owner->titleLabel->numberOfLines(), 0);
    EXPECT_EQ(owner->titleLabel->autoresizingMask(), Autoresizing::FlexibleWidth);
    EXPECT_EQ(owner->startButton->titleForState(ControlState::Normal), "Start");
    EXPECT_EQ(owner->startButton->titleColorForState(ControlState::Highlighted), Color::white(1, 1));
    EXPECT_TRUE(owner->startButton->titleLabel()->font().isBold());
    EXPECT_EQ(owner->startButton->contentEdgeInsets(), EdgeInsets(-20, 0, 0, -20));
    // Each letter of `resize=WT` adds one flag: W the flexible width, T the flexible top margin.
    EXPECT_EQ(owner->startButton->autoresizingMask(),
              Autoresizing::FlexibleWidth | Autoresizing::FlexibleTopMargin);
    auto badge = std::dynamic_pointer_cast<BadgeView>(r.objectsById.at("badge"));
    ASSERT_TRUE(badge);
    EXPECT_TRUE(badge->setUpFromLayout);
    EXPECT_TRUE(badge->awoke);
    EXPECT_EQ(badge->value, 3);
    EXPECT_EQ(badge->frame(), Rect(25, -2, 24, 24));
    // Nested like a child, the recogniser is attached to the badge as a gesture recogniser. The
    // root's four subviews are the label, the button, the badge and the slider.
    ASSERT_EQ(badge->gestureRecognizers().size(), 1u);
    EXPECT_EQ(root->subviews().size(), 4u);

    // Control events can be sent directly, with no window. The recogniser needs real touches, so
    // the tree goes into a window before the tap is played.
    owner->startButton->sendActionsForControlEvents(ControlEvent::TouchUpInside);
    std::dynamic_pointer_cast<Slider>(r.objectsById.at("slider"))
        ->sendActionsForControlEvents(ControlEvent::ValueChanged);
    auto window = Window::create({0, 0, 320, 480});
    window->makeKeyAndVisible();
    window->addSubview(root);
    // The centre of the badge: 25 + 12 = 37 across and -2 + 12 = 10 down.
    window->sendTouch(TouchPhase::Began, {37, 10});
    window->sendTouch(TouchPhase::Ended, {37, 10});
    EXPECT_EQ(owner->calls, (std::vector<std::string>{"start:Button", "refresh", "count"}));
}

TEST_F(LayoutTest, MistakesStopTheLoadWithFileAndLine) {
    struct Case {
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"View #a\n  NoSuchView #b\n", "screen:2: unknown class \"NoSuchView\""},
        {"View #a\n  noSuchProperty = 1\n", "screen:2: View has no property \"noSuchProperty\""},
        {"View #a\n  alpha = \"high\"\n", "screen:2: alpha:"},
        {"Label #a\n  textAlignment = middle\n", "screen:2: textAlignment: unknown name \"middle\""},
        {"View #a\n  tag = 1e60\n", "screen:2: tag: number out of range"},
        {"View #a\n  setFoo:bar: 1, 2\n", "screen:2: View has no method \"setFoo:bar:\""},
        {"Button #a\n  setTitle:forState: \"x\"\n", "screen:2: setTitle:forState: takes 2 arguments, got 1"},
        {"View #a\noutlet owner.noOutlet = a\n", "screen:2: LayoutOwner has no outlet \"noOutlet\""},
        {"View #a\noutlet owner.view = b\n", "screen:2: unknown id \"b\""},
        {"Button #a\naction a touchUpInside -> owner.missing:\n",
         "screen:2: LayoutOwner has no action method \"missing:\""},
        {"Button #a\naction a touchSideways -> owner.refresh\n",
         "screen:2: unknown control event \"touchSideways\""},
        {"View #a\naction a touchUpInside -> owner.refresh\n", "screen:2: \"a\" (View) sends no actions"},
        {"View #a frame=1,2,3\n", "screen:1: frame needs four numbers"},
        {"View #a resize=WX\n", "screen:1: unknown resize flag 'X'"},
        {"  alpha = 1\n", "screen:1: property outside an object"},
        {"View #a\nView #a\n", "screen:2: id \"a\" used twice"},
        {"owner Window\nView #a\n", "screen:0: owner is a LayoutOwner, the layout wants a Window"},
    };
    for (auto& c : cases) {
        // A fresh owner for each case, so that no outlet set by one text carries over to the next.
        auto owner = std::make_shared<LayoutOwner>();
        auto r = Layout::parse(c.text, owner, "screen");
        EXPECT_FALSE(r) << c.text;
        // Finding the message at position 0 means the error starts with it, so a case may give
        // just the beginning, as the one for `alpha` does.
        EXPECT_EQ(r.error.rfind(c.message, 0), 0u) << "got: " << r.error;
        // Even where `View #a` was read before the mistake, no part of the tree is handed out.
        EXPECT_TRUE(r.topLevelObjects.empty());
    }
    // Without an owner, outlets to it fail.
    auto r = Layout::parse("View #a\noutlet owner.view = a\n", nullptr, "screen");
    EXPECT_EQ(r.error, "screen:2: the layout has no owner");
}

// Lines of other white space (form feed, vertical tab) are blank lines, at any indent.
TEST_F(LayoutTest, LinesOfOtherWhiteSpaceAreBlank) {
    // In the third text the form feed stands between the view and its property; the blank line
    // must not close the view, or `alpha` would be a property outside an object.
    for (const char* text : {"View #a\n\f\n", "\v\nView #a\n", "View #a\n  \f \n  alpha = 1\n"}) {
        auto r = Layout::parse(text, std::make_shared<LayoutOwner>(), "screen");
        EXPECT_TRUE(r) << r.error;
        EXPECT_EQ(r.topLevelObjects.size(), 1u);
    }
}

TEST_F(LayoutTest, EveryLayoutResourceLoads) {
    auto names = Layout::availableLayouts();
    // With no names at all, the checks below would have little to work on, so an empty list ends
    // the test here.
    ASSERT_FALSE(names.empty());
    EXPECT_NE(std::find(names.begin(), names.end(), "SampleScreen"), names.end());
    // Layouts of application classes that this test does not link stop at their first such
    // class; the application's own test runs verifyAll() with every class linked.
    for (auto& failure : Layout::verifyAll()) {
        auto q = failure.find("unknown class \"");
        if (q == std::string::npos) q = failure.find("unknown owner class \"");
        if (q != std::string::npos) {
            // Both phrases end in the opening quote, so the first quote found from `q` is that
            // one, and the class name runs from there to the next quote.
            auto start = failure.find('"', q) + 1;
            std::string cls = failure.substr(start, failure.find('"', start) - start);
            // A failure is passed over only if the class really is unregistered here. If the
            // registry knows it, or the message is about something else, it counts as a failure of
            // the test.
            if (!ClassRegistry::shared().find(cls)) continue;
        }
        ADD_FAILURE() << failure;
    }
    EXPECT_FALSE(Layout::load("NoSuchLayout"));
    auto root = Layout::firstObjectOfClass<View>("SampleScreen");
    ASSERT_TRUE(root);
    EXPECT_EQ(root->accessibilityIdentifier(), "sample.root");
    // Asking for a class the layout does not yield gives an empty result, not an object of another
    // class.
    EXPECT_FALSE(Layout::firstObjectOfClass<Button>("SampleScreen"));
}

} // namespace
