// The progress box holds the application's window while it shows, spinner or error: the
// navigation bar's Back, the tab bar, a text field's touches and the keys change nothing beneath
// it; once it has gone, all of them work again. Whoever showed it hides only their own showing.
// A screen that comes over the box's owner covers the box, whatever put it there.
#include "sdk/ProgressHUD.h"

#include "platform/ui/ControllerTestSupport.h"
#include "ui/AutomationDriver.h"
#include "ui/Button.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TabBar.h"
#include "ui/TabBarController.h"
#include "ui/TabBarItem.h"
#include "ui/TextField.h"
#include "ui/WhenInFront.h"
#include "ui/Window.h"

#include <functional>
#include <memory>
#include <utility>

namespace {

class ProgressHUDTest : public ui_test::ControllerTest {
protected:
    // A tab bar with a stack (A, and C pushed over it, a text field on C) and a plain tab B.
    void SetUp() override {
        ControllerTest::SetUp();
        a = make("A");
        b = make("B");
        c = make("C");
        nav = ui::NavigationController::create(a);
        tabs = ui::TabBarController::create();
        tabs->setViewControllers({nav, b});
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
        nav->pushViewController(c, false);
        field = ui::TextField::create(ui::Rect{20, 120, 280, 31});
        c->view()->addSubview(field);
        runFor(1);
    }
    void TearDown() override {
        hud().hide();
        ControllerTest::TearDown();
    }
    static sdk::ProgressHUD& hud() { return sdk::ProgressHUD::shared(); }
    std::shared_ptr<ui::Button> tabOfB() const { return tabs->tabBar()->buttonForItem(*b->tabBarItem()); }

    std::shared_ptr<ui_test::RecordingController> a, b, c;
    std::shared_ptr<ui::NavigationController> nav;
    std::shared_ptr<ui::TabBarController> tabs;
    std::shared_ptr<ui::TextField> field;
};

TEST_F(ProgressHUDTest, whileItShowsNothingBeneathTakesATouchOrAKey) {
    ui::AutomationDriver driver(window);
    ASSERT_TRUE(driver.tap(field));
    ASSERT_TRUE(field->isFirstResponder());
    auto back = nav->navigationBar()->backButtonView();
    ASSERT_TRUE(back);
    ASSERT_TRUE(tabOfB());

    struct Showing {
        const char* what;
        std::function<void()> show;
    };
    const Showing showings[] = {
        {"the spinner", [] { hud().show("Logging in..."); }},
        {"an error", [] { hud().showError("Login failed."); }},
    };
    for (const Showing& s : showings) {
        SCOPED_TRACE(s.what);
        s.show();
        EXPECT_FALSE(driver.tap(back));
        EXPECT_FALSE(driver.tap(tabOfB()));
        EXPECT_FALSE(driver.tap(field));
        EXPECT_FALSE(driver.type("typed")) << "keys reach no field beneath the box";
        EXPECT_FALSE(driver.deleteBackward());
        runFor(ui::NavigationController::kTransitionDuration + 0.05);
        EXPECT_EQ(nav->topViewController(), c);
        EXPECT_EQ(tabs->selectedIndex(), 0);
        EXPECT_EQ(field->text(), "");
        hud().hide();
    }

    // Gone, it holds nothing: the field types, Back pops, the tab bar switches.
    EXPECT_TRUE(driver.type("typed"));
    EXPECT_EQ(field->text(), "typed");
    EXPECT_TRUE(driver.tap(back));
    runFor(1);
    EXPECT_EQ(nav->topViewController(), a);
    EXPECT_TRUE(driver.tap(tabOfB()));
    EXPECT_EQ(tabs->selectedIndex(), 1);
}

TEST_F(ProgressHUDTest, anErrorLetsTheWindowGoWhenItGoesByItself) {
    ui::AutomationDriver driver(window);
    hud().showError("No Connection");
    EXPECT_FALSE(driver.tap(tabOfB()));
    runFor(sdk::ProgressHUD::errorDisplaySeconds("No Connection") + 0.1);
    EXPECT_FALSE(hud().isVisible());
    EXPECT_TRUE(driver.tap(tabOfB()));
    EXPECT_EQ(tabs->selectedIndex(), 1);
}

TEST_F(ProgressHUDTest, aShowingHidesOnlyItselfNotWhatCameSince) {
    const auto first = hud().show("Connecting to Facebook");
    const auto second = hud().show("Logging in...");
    EXPECT_NE(first, second);
    EXPECT_EQ(hud().showing(), second);
    hud().hide(first);
    EXPECT_TRUE(hud().isVisible());
    EXPECT_EQ(hud().text(), "Logging in...");
    hud().hide(second);
    EXPECT_FALSE(hud().isVisible());
    EXPECT_EQ(hud().showing(), 0u);

    // An error that went by itself: its number hides nothing shown after it.
    const auto error = hud().showError("Login failed.");
    runFor(sdk::ProgressHUD::kMaximumErrorSeconds + 0.1);
    const auto later = hud().show("Resetting Password ...");
    hud().hide(error);
    EXPECT_TRUE(hud().isVisible());
    hud().hide(later);
    EXPECT_FALSE(hud().isVisible());
}

// A screen laid over the box's owner by code of its own rather than presented (its view added
// to the window, to a plain view there or to the root's view, a hidden one shown, a window above
// the application's that shows one): the box waits behind it, and so does what waits for the
// owner to be in front; once it has gone, both are back. It takes its own touches meanwhile.
TEST_F(ProgressHUDTest, aScreenLaidOverItsOwnerWhateverPutItThereCoversTheBoxUntilItGoes) {
    ui::AutomationDriver driver(window);
    auto over = make("Over");
    auto button = ui::Button::create(ui::ButtonType::Custom);
    button->setFrame({20, 200, 280, 44});
    int tapped = 0;
    button->addAction([&tapped](ui::Control&) { ++tapped; }, ui::ControlEvent::TouchUpInside);
    over->view()->addSubview(button);
    auto container = ui::View::create(window->bounds());
    auto above = ui::Window::create();
    above->setWindowLevel(ui::WindowLevel::Alert + 1);

    struct Way {
        const char* what;
        std::function<void()> layOver;
        std::function<void()> takeAway;
    };
    const Way ways[] = {
        {"its view added to the window", [&] { window->addSubview(over->view()); },
         [&] { over->view()->removeFromSuperview(); }},
        {"in a plain view added to the window",
         [&] {
             container->addSubview(over->view());
             window->addSubview(container);
         },
         [&] { container->removeFromSuperview(); }},
        {"its view added to the root's view", [&] { tabs->view()->addSubview(over->view()); },
         [&] { over->view()->removeFromSuperview(); }},
        {"shown where it lay hidden",
         [&] {
             over->view()->setHidden(true);
             window->addSubview(over->view());
             runFor(0.1);
             ASSERT_TRUE(hud().isVisible()) << "a hidden screen covers the box";
             over->view()->setHidden(false);
         },
         [&] { over->view()->setHidden(true); }},
        {"in a window above the application's",
         [&] {
             over->view()->setHidden(false);
             over->view()->removeFromSuperview();
             above->setRootViewController(over);
             above->makeKeyAndVisible();
         },
         [&] { above->setHidden(true); }},
    };
    const auto showing = hud().show("Loading Friends...", c);
    for (const Way& way : ways) {
        SCOPED_TRACE(way.what);
        ASSERT_TRUE(hud().isVisible());
        way.layOver();
        runFor(0.1);
        EXPECT_FALSE(hud().isVisible()) << "the box is drawn over the screen laid over its owner";
        EXPECT_EQ(hud().showing(), showing);
        int shown = 0;
        ui::WhenInFront::run(c, [&shown] { ++shown; });
        runFor(0.1);
        EXPECT_EQ(shown, 0) << "shown on the owner behind the screen over it";
        EXPECT_TRUE(driver.tap(button));
        EXPECT_EQ(std::exchange(tapped, 0), 1) << "the screen over the owner did not take its touch";
        way.takeAway();
        runFor(0.1);
        EXPECT_TRUE(hud().isVisible()) << "the box is not back over its owner";
        EXPECT_EQ(shown, 1);
    }
    hud().hide(showing);
}

} // namespace
