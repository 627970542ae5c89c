#include "ui/Reflection.h"
#include "UiTestSupport.h"
#include "core/Console.h"
#include "ui/Button.h"
#include "ui/KeyValue.h"
#include "ui/Label.h"

using namespace ui;

namespace {

// An owner with outlets and methods of every argument kind the style engine uses.
class ReflectedOwner : public Object {
    UI_OBJECT(ReflectedOwner, Object)

public:
    std::shared_ptr<View> view;
    std::shared_ptr<Button> ltButton;
    std::shared_ptr<Label> textLabel;
    int count = 0;
    unsigned flags = 0;
    float ratio = 0;
    double amount = 0;
    bool flag = false;
    Color tint;

    void configure(int i, float f, double d, bool b) {
        count = i;
        ratio = f;
        amount = d;
        flag = b;
    }
    int twice(int x) { return 2 * x; }
};

} // namespace

UI_DEFINE_CLASS(ReflectedOwner, "ReflectedOwner")

void ReflectedOwner::registerMembers(ClassBuilder<ReflectedOwner>& c) {
    c.outlet("view", &ReflectedOwner::view)
        .outlet("ltButton", &ReflectedOwner::ltButton)
        .outlet("textLabel", &ReflectedOwner::textLabel)
        .property(
            "count", [](const ReflectedOwner& o) { return o.count; },
            [](ReflectedOwner& o, int v) { o.count = v; })
        .property(
            "flags", [](const ReflectedOwner& o) { return o.flags; },
            [](ReflectedOwner& o, unsigned v) { o.flags = v; })
        .property(
            "tint", [](const ReflectedOwner& o) { return o.tint; },
            [](ReflectedOwner& o, Color v) { o.tint = v; })
        .method("configureWith:ratio:amount:flag:", &ReflectedOwner::configure)
        .method("twice:", &ReflectedOwner::twice);
}

namespace {

class ReflectionTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        owner = std::make_shared<ReflectedOwner>();
        owner->view = View::create({0, 0, 320, 480});
        owner->ltButton = Button::create(ButtonType::Custom, {10, 10, 100, 40});
        owner->textLabel = Label::create({0, 0, 100, 20});
    }
    std::shared_ptr<ReflectedOwner> owner;
};

TEST_F(ReflectionTest, KeyPathsReachNestedPropertiesAndConvertNumbers) {
    EXPECT_TRUE(setValueForKeyPath(*owner, "view.backgroundColor", Color::rgb255(255, 0, 0)));
    EXPECT_EQ(owner->view->backgroundColor(), Color::rgb255(255, 0, 0));
    EXPECT_TRUE(setValueForKeyPath(*owner, "textLabel.textColor", Color::white(0.15)));
    EXPECT_EQ(owner->textLabel->textColor(), Color::white(0.15));
    EXPECT_TRUE(setValueForKeyPath(*owner, "view.layer.cornerRadius", 20));
    EXPECT_DOUBLE_EQ(owner->view->layer()->cornerRadius(), 20);
    EXPECT_TRUE(setValueForKeyPath(*owner, "ltButton.frame", Rect(1, 2, 3, 4)));
    EXPECT_EQ(owner->ltButton->frame(), Rect(1, 2, 3, 4));
    // Numbers unbox into every numeric type: bool from a number, int from a double (cut),
    // float from an integer.
    EXPECT_TRUE(setValueForKeyPath(*owner, "view.hidden", 1));
    EXPECT_TRUE(owner->view->isHidden());
    EXPECT_TRUE(setValueForKeyPath(*owner, "count", 7.9));
    EXPECT_EQ(owner->count, 7);
    EXPECT_TRUE(setValueForKeyPath(*owner, "view.alpha", true));
    EXPECT_DOUBLE_EQ(owner->view->alpha(), 1.0);
    // An enumeration property takes the number, or the name from its table.
    EXPECT_TRUE(setValueForKeyPath(*owner, "textLabel.textAlignment", 1));
    EXPECT_EQ(owner->textLabel->textAlignment(), TextAlignment::Center);
    EXPECT_TRUE(setValueForKeyPath(*owner, "textLabel.textAlignment", "right"));
    EXPECT_EQ(owner->textLabel->textAlignment(), TextAlignment::Right);
    // Unsigned keeps the bit pattern of the style engine's signed 32-bit values.
    EXPECT_TRUE(setValueForKeyPath(*owner, "flags", int64_t(-16777216)));
    EXPECT_EQ(owner->flags, 0xFF000000u);
    // None where an object or colour may be none.
    EXPECT_TRUE(setValueForKeyPath(*owner, "textLabel.highlightedTextColor", Variant()));
    EXPECT_FALSE(owner->textLabel->highlightedTextColor());

    Variant v;
    ASSERT_TRUE(valueForKeyPath(*owner, "ltButton.frame", v));
    EXPECT_EQ(*v.asRect(), Rect(1, 2, 3, 4));
}

TEST_F(ReflectionTest, RefusalsInsteadOfCrashes) {
    using S = KeyValueResult::Status;
    struct Case {
        const char* path;
        Variant value;
        S expected;
    };
    const Case cases[] = {
        {"view.noSuchKey", 1, S::UnknownKey},
        {"nothing.frame", Rect(), S::UnknownKey},
        {"view.alpha", Variant(), S::WrongType},              // none into a primitive
        {"view.alpha", Color::redColor(), S::WrongType},      // a colour is no number
        {"view.backgroundColor", 3, S::WrongType},            // a number is no colour
        {"view.frame", Color::redColor(), S::WrongType},      // nor a rectangle
        {"textLabel.text", 5, S::WrongType},                  // nothing converts to text
        {"view.layer", Variant(), S::ReadOnly},               // read-only
        {"count.frame", Rect(), S::WrongType},                // walking through a number
        {"ltButton", std::make_shared<Label>(), S::WrongType} // wrong class for the outlet
    };
    for (auto& c : cases) {
        auto r = setValueForKeyPath(*owner, c.path, c.value);
        EXPECT_FALSE(r) << c.path;
        EXPECT_EQ(r.status, c.expected) << c.path << ": " << r.message;
        EXPECT_FALSE(r.message.empty());
    }
    owner->view = nullptr;
    auto r = setValueForKeyPath(*owner, "view.alpha", 0.5);
    EXPECT_EQ(r.status, S::NilInPath);
    EXPECT_NE(r.message.find("view"), std::string::npos);
}

TEST_F(ReflectionTest, MethodsBySelectorText) {
    Invocation inv = Invocation::forSelector(*owner->ltButton, "setTitleColor:forState:");
    ASSERT_TRUE(inv.isValid());
    ASSERT_EQ(inv.argumentCount(), 2u);
    EXPECT_STREQ(inv.argumentTypeCode(0), "@");
    EXPECT_STREQ(inv.argumentTypeCode(1), "I");
    // Two calls through one prepared invocation, as the style engine makes them.
    ASSERT_TRUE(inv.setArgument(0, Color::redColor()));
    ASSERT_TRUE(inv.setArgument(1, 0));
    ASSERT_TRUE(inv.invoke(*owner->ltButton));
    ASSERT_TRUE(inv.setArgument(0, Color::blueColor()));
    ASSERT_TRUE(inv.setArgument(1, 1));
    ASSERT_TRUE(inv.invoke(*owner->ltButton));
    EXPECT_EQ(owner->ltButton->titleColorForState(ControlState::Normal), Color::redColor());
    EXPECT_EQ(owner->ltButton->titleColorForState(ControlState::Highlighted), Color::blueColor());

    Invocation cfg = Invocation::forSelector(*owner, "configureWith:ratio:amount:flag:");
    ASSERT_EQ(cfg.argumentCount(), 4u);
    EXPECT_STREQ(cfg.argumentTypeCode(0), "i");
    EXPECT_STREQ(cfg.argumentTypeCode(1), "f");
    EXPECT_STREQ(cfg.argumentTypeCode(2), "d");
    EXPECT_STREQ(cfg.argumentTypeCode(3), "c");
    // A wrong type is refused and the argument keeps its earlier (zero) value.
    EXPECT_FALSE(cfg.setArgument(0, "seven"));
    EXPECT_FALSE(cfg.setArgument(4, 1));
    ASSERT_TRUE(cfg.setArgument(1, 0.5));
    ASSERT_TRUE(cfg.setArgument(3, 1));
    ASSERT_TRUE(cfg.invoke(*owner));
    EXPECT_EQ(owner->count, 0);
    EXPECT_FLOAT_EQ(owner->ratio, 0.5f);
    EXPECT_TRUE(owner->flag);

    Variant result;
    ASSERT_TRUE(invokeSelector(*owner, "twice:", {21}, &result));
    EXPECT_EQ(result.asInt(), 42);
    // Property setters answer their selector too.
    ASSERT_TRUE(invokeSelector(*owner->view, "setAlpha:", {0.25}));
    EXPECT_DOUBLE_EQ(owner->view->alpha(), 0.25);

    EXPECT_EQ(invokeSelector(*owner, "noSuch:", {1}).status, KeyValueResult::Status::UnknownSelector);
    EXPECT_EQ(invokeSelector(*owner, "twice:", {}).status, KeyValueResult::Status::WrongArgumentCount);
    EXPECT_EQ(invokeSelector(*owner, "twice:", {Variant()}).status, KeyValueResult::Status::WrongType);
    // A call prepared for one class is refused on an unrelated object.
    EXPECT_FALSE(inv.invoke(*owner));
}

TEST_F(ReflectionTest, RegistryCreatesByNameAndKnowsTheHierarchy) {
    auto obj = ClassRegistry::shared().create("Label");
    ASSERT_TRUE(obj);
    EXPECT_EQ(obj->className(), "Label");
    EXPECT_TRUE(obj->isKindOfClass(View::staticClassInfo()));
    EXPECT_FALSE(obj->isKindOfClass(Control::staticClassInfo()));
    EXPECT_TRUE(ClassRegistry::shared().create("ReflectedOwner"));
    EXPECT_FALSE(ClassRegistry::shared().create("NoSuchClass"));
    const ClassInfo* button = ClassRegistry::shared().find("Button");
    ASSERT_TRUE(button);
    EXPECT_TRUE(button->findProperty("backgroundColor")); // inherited from View
    EXPECT_EQ(button->findProperty("enabled")->type.type, ValueType::Bool);
    EXPECT_TRUE(button->findMethod("setBackgroundImage:forState:"));
}

// A programmer's error ends the process with its line on the standard error, also once the
// application's console holds its other lines in a queue: the line must not be lost with it.
TEST_F(ReflectionTest, AClassRegisteredTwiceEndsTheProcessSayingSo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            core::Console::start("test_ui");
            ClassRegistry::shared().define("Label", nullptr, nullptr);
        },
        "ui: class \"Label\" registered twice");
}

} // namespace
