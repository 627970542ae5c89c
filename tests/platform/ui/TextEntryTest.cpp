/*
 * Checks text entry from focus to typing, return and the end of editing, for a single-line field
 * and a multi-line view. Typed text goes to whichever of them is first responder, and the field
 * asks its delegate before it accepts a change. The recorder logs those questions and notices in
 * order, so a test can tell a refused change from one that was never proposed. Tests clear the log
 * after focusing when they care only about what follows.
 */
#include "ControllerTestSupport.h"
#include "core/NotificationCenter.h"
#include "ui/AutomationDriver.h"
#include "ui/TextField.h"
#include "ui/TextView.h"
#include "ui/ViewDump.h"

using namespace ui;

namespace {

class FieldRecorder : public TextFieldDelegate {
public:
    std::vector<std::string> log;
    // The answer to shouldEnd; a test clears it to keep the field in editing unless the end is
    // forced.
    bool allowEnd = true;
    bool textFieldShouldBeginEditing(TextField&) override {
        log.push_back("shouldBegin");
        return true;
    }
    void textFieldDidBeginEditing(TextField&) override { log.push_back("didBegin"); }
    bool textFieldShouldEndEditing(TextField&) override {
        log.push_back("shouldEnd");
        return allowEnd;
    }
    void textFieldDidEndEditing(TextField&) override { log.push_back("didEnd"); }
    // Logs before deciding, so refused text is recorded as well. The range counts UTF-8 bytes, not
    // characters.
    bool textFieldShouldChangeCharactersInRange(TextField&, TextRange r, const std::string& s) override {
        log.push_back("change " + std::to_string(r.location) + "," + std::to_string(r.length) + " \"" + s +
                      "\"");
        // Digits are refused.
        return s.find_first_of("0123456789") == std::string::npos;
    }
    bool textFieldShouldReturn(TextField&) override {
        log.push_back("return");
        return true;
    }
};

class TextEntryTest : public ui_test::ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        field = TextField::create({20, 100, 280, 36});
        field->setBorderStyle(TextBorderStyle::RoundedRect);
        field->setPlaceholder("E-mail");
        recorder = std::make_shared<FieldRecorder>();
        field->setDelegate(recorder);
        window->addSubview(field);
        window->makeKeyAndVisible();
    }
    std::shared_ptr<TextField> field;
    std::shared_ptr<FieldRecorder> recorder;
};

TEST_F(TextEntryTest, TapThenTypeGoesThroughTheDelegate) {
    AutomationDriver driver(window);
    int changed = 0, notified = 0;
    field->addAction([&](Control&) { ++changed; }, ControlEvent::EditingChanged);
    auto observation = core::NotificationCenter::defaultCenter().addObserver(
        TextFieldTextDidChangeNotification, field.get(), [&](const core::Notification&) { ++notified; });
    EXPECT_FALSE(driver.type("x")); // nothing edits yet
    // The field has no label of its own here, and its placeholder serves as one.
    ASSERT_TRUE(driver.tap(driver.findByAccessibilityLabel("E-mail")));
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(field->isEditing());
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"shouldBegin", "didBegin"}));
    recorder->log.clear();

    EXPECT_TRUE(driver.type("ana"));
    EXPECT_TRUE(driver.type("7"));        // refused
    EXPECT_TRUE(driver.type("\xC3\xA9")); // é, two bytes
    EXPECT_EQ(field->text(), "ana\xC3\xA9");
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"change 0,0 \"ana\"", "change 3,0 \"7\"",
                                                       "change 3,0 \"\xC3\xA9\""}));
    // Three insertions were proposed but the "7" was refused, and a refused change sends neither
    // the event nor the notification.
    EXPECT_EQ(changed, 2);
    EXPECT_EQ(notified, 2);
    recorder->log.clear();
    // Backspace takes the whole last character.
    EXPECT_TRUE(driver.deleteBackward());
    EXPECT_EQ(field->text(), "ana");
    // The é starts at byte 3 and is two bytes long, so both go together and no broken sequence is
    // left behind.
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"change 3,2 \"\""}));
}

TEST_F(TextEntryTest, ReturnEndsEditingWhenSomethingListens) {
    field->becomeFirstResponder();
    recorder->log.clear();
    // Nobody listens for the end-on-exit event: the field stays the first responder.
    field->insertText("\n");
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"return"}));
    EXPECT_TRUE(field->isFirstResponder());
    int exits = 0;
    field->addAction([&](Control&) { ++exits; }, ControlEvent::EditingDidEndOnExit);
    recorder->log.clear();
    field->insertText("\n");
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(field->isFirstResponder());
    // The delegate allows return in both cases; the listener for the end-on-exit event is what
    // makes the field go on to end editing.
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"return", "shouldEnd", "didEnd"}));
}

TEST_F(TextEntryTest, EndEditingAsksUnlessForced) {
    field->becomeFirstResponder();
    recorder->allowEnd = false;
    EXPECT_FALSE(window->endEditing(false));
    EXPECT_TRUE(field->isEditing());
    // allowEnd is still false, so forcing overrides the delegate's refusal.
    EXPECT_TRUE(window->endEditing(true));
    EXPECT_FALSE(field->isEditing());
    EXPECT_FALSE(Responder::firstResponder());
}

TEST_F(TextEntryTest, SecureEntryShowsBullets) {
    field->setSecureTextEntry(true);
    field->becomeFirstResponder();
    field->insertText("pass");
    EXPECT_EQ(field->text(), "pass");
    // The dump shows one bullet for each of the four characters, while text() still returns what
    // was typed.
    EXPECT_NE(ViewDump::dump(*field).find("text=\"\u2022\u2022\u2022\u2022\""), std::string::npos);
}

TEST_F(TextEntryTest, TextViewTakesLines) {
    auto tv = TextView::create({20, 200, 280, 100});
    window->addSubview(tv);
    AutomationDriver driver(window);
    ASSERT_TRUE(driver.tap(tv));
    EXPECT_TRUE(tv->isFirstResponder());
    EXPECT_FALSE(field->isEditing());
    driver.type("Line one\nLine two");
    // In a text view a newline is ordinary text and does not end editing as return can in a field.
    EXPECT_EQ(tv->text(), "Line one\nLine two");
    tv->layoutIfNeeded();
    EXPECT_GT(tv->contentSize().height, 2 * tv->font().lineHeight());
    tv->setEditable(false);
    // A view that can no longer be edited gives up first responder by itself.
    EXPECT_FALSE(tv->isFirstResponder());
}

} // namespace
