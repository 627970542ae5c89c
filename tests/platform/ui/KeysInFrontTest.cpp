// Keys go to the first responder only while it is in the screen in front: whatever covers a form
// (a presented screen, one presented in its context, a popover, an alert, an action sheet, a
// controller's view laid over it, the next screen of its stack) keeps the keys from it, and
// once that has gone the field types on where it left off. A screen's own field takes the keys
// while it is up and gives them back to the covered field when it goes.
#include "ControllerTestSupport.h"
#include "ui/ActionSheet.h"
#include "ui/AlertView.h"
#include "ui/AutomationDriver.h"
#include "ui/NavigationController.h"
#include "ui/PopoverController.h"
#include "ui/TextField.h"

#include <functional>

using namespace ui;

namespace {

class KeysInFrontTest : public ui_test::ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        form = make("Form");
        field = TextField::create({20, 100, 280, 36});
        form->view()->addSubview(field);
        stack = NavigationController::create(form);
        window->setRootViewController(stack);
        window->makeKeyAndVisible();
        runFor(1);
        ASSERT_TRUE(field->becomeFirstResponder());
        field->insertText("ab");
    }
    std::shared_ptr<ui_test::RecordingController> form;
    std::shared_ptr<TextField> field;
    std::shared_ptr<NavigationController> stack;
};

TEST_F(KeysInFrontTest, WhatCoversTheFormKeepsItsKeysUntilItGoes) {
    std::shared_ptr<ViewController> over;
    std::shared_ptr<PopoverController> popover;
    std::shared_ptr<AlertView> alert;
    std::shared_ptr<ActionSheet> sheet;
    struct Cover {
        const char* name;
        std::function<void()> put;
        std::function<void()> take;
    };
    const Cover covers[] = {
        {"presented screen", [&] { form->presentViewController(over = make("Over"), true); },
         [&] { over->dismissViewControllerAnimated(true); }},
        {"presented in the form's context",
         [&] {
             form->setDefinesPresentationContext(true);
             over = make("Over");
             over->setModalPresentationStyle(ModalPresentationStyle::CurrentContext);
             form->presentViewController(over, false);
         },
         [&] { over->dismissViewControllerAnimated(false); }},
        {"popover",
         [&] {
             popover = PopoverController::create(make("Popover"));
             popover->setPopoverContentSize({200, 100});
             popover->presentPopoverFromRect({150, 300, 10, 10}, form->view(), PopoverArrowDirection::Any,
                                             false);
         },
         [&] { popover->dismissPopoverAnimated(false); }},
        {"alert",
         [&] {
             alert = AlertView::create("Note", "Over the form", {}, "OK");
             alert->show();
         },
         [&] { alert->dismissWithClickedButtonIndex(0, true); }},
        {"action sheet",
         [&] {
             sheet = ActionSheet::create("Share", {}, "Cancel", {}, {"Mail"});
             sheet->showInView(form->view());
         },
         [&] { sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), true); }},
        {"controller's view laid over the screens",
         [&] {
             over = make("Overlay");
             over->view()->setFrame(window->bounds());
             window->addSubview(over->view());
         },
         [&] { over->view()->removeFromSuperview(); }},
        {"next screen of the stack", [&] { stack->pushViewController(make("Next"), true); },
         [&] { stack->popViewControllerAnimated(true); }},
        {"form hidden", [&] { form->view()->setHidden(true); }, [&] { form->view()->setHidden(false); }},
    };
    AutomationDriver driver(window);
    std::string typed = "ab";
    for (const auto& cover : covers) {
        SCOPED_TRACE(cover.name);
        cover.put();
        // From the moment it comes, while it is still sliding in.
        EXPECT_FALSE(driver.type("X"));
        runFor(1);
        EXPECT_FALSE(driver.type("X"));
        EXPECT_FALSE(driver.deleteBackward());
        EXPECT_FALSE(driver.type("\n"));
        EXPECT_EQ(field->text(), typed);
        cover.take();
        runFor(1);
        EXPECT_TRUE(field->isFirstResponder());
        EXPECT_TRUE(driver.type("c"));
        typed += "c";
        EXPECT_EQ(field->text(), typed);
    }
}

TEST_F(KeysInFrontTest, PlainViewsOverTheFieldLeaveItTheKeys) {
    // A bar, a header, a spinner's panel: not screens.
    auto panel = View::create({0, 80, 320, 80});
    stack->view()->addSubview(panel);
    AutomationDriver driver(window);
    EXPECT_TRUE(driver.type("c"));
    // A field put straight into the window, over the screens, is in front too.
    auto loose = TextField::create({20, 300, 280, 36});
    window->addSubview(loose);
    ASSERT_TRUE(loose->becomeFirstResponder());
    EXPECT_TRUE(driver.type("d"));
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(loose->text(), "d");
}

TEST_F(KeysInFrontTest, AScreensOwnFieldGivesTheKeysBackWhenItGoes) {
    auto page = make("Page");
    auto own = TextField::create({20, 100, 280, 36});
    page->view()->addSubview(own);
    form->presentViewController(page, true);
    runFor(1);
    AutomationDriver driver(window);
    ASSERT_TRUE(driver.tap(own));
    EXPECT_TRUE(driver.type("page"));
    EXPECT_EQ(own->text(), "page");
    EXPECT_EQ(field->text(), "ab");
    page->dismissViewControllerAnimated(true);
    runFor(1);
    EXPECT_TRUE(field->isFirstResponder());
    EXPECT_TRUE(driver.type("c"));
    EXPECT_EQ(field->text(), "abc");
    EXPECT_EQ(own->text(), "page");
}

} // namespace
