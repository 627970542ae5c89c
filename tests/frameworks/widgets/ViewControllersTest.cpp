/*
 * Checks presentation requests that wait until a controller is free, along with the helpers that
 * style screens, status bars and settings rows. The fixture puts a root controller into a visible
 * window. The presentation tests first bring a presenter into a busy state, make the request, and
 * let time run with runFor until the request goes through or is dropped. The styling tests call a
 * helper once and read the resulting properties.
 */
#include "WidgetsTestSupport.h"
#include "frameworks/widgets/Styling/RizareTableViewCellAppearance.h"
#include "frameworks/widgets/ViewControllers/NavigationControllerBarStyle.h"
#include "frameworks/widgets/ViewControllers/ViewControllerIOS7StyleRevert.h"
#include "frameworks/widgets/ViewControllers/ViewControllerPresentModalVCAsSoonAsPossible.h"
#include "ui/BarButtonItem.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/NavigationController.h"
#include "ui/TableView.h"
#include "ui/TableViewCell.h"
#include "ui/Toolbar.h"
#include "ui/ViewController.h"
#include "ui/Window.h"

namespace {

using widgets_test::WidgetsTest;
using Asap = ViewControllerPresentModalVCAsSoonAsPossible;

class ViewControllersTest : public WidgetsTest {
protected:
    // The base fixture goes first because it selects the phone profile before any window exists.
    // The final runPending lets work queued by showing the window finish, so a test starts with a
    // settled root.
    void SetUp() override {
        WidgetsTest::SetUp();
        window = ui::Window::create({0, 0, 320, 480});
        root = ui::ViewController::create();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        runPending();
    }
    // The window is hidden and released before the base teardown, so it is gone by the time the
    // device profile is switched back.
    void TearDown() override {
        window->setHidden(true);
        window.reset();
        WidgetsTest::TearDown();
    }
    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::ViewController> root;
};

TEST_F(ViewControllersTest, PresentsAtOnceWhenFree) {
    auto v = ui::ViewController::create();
    Asap::presentViewControllerAsSoonAsPossible(root, v);
    EXPECT_EQ(root->presentedViewController(), v);
    // No transition may be running straight after the call, which shows that this variant presents
    // without animation.
    EXPECT_FALSE(v->isBeingPresented()); // without animation
}

TEST_F(ViewControllersTest, WaitsWhileAnotherControllerIsShown) {
    auto alert = ui::ViewController::create();
    root->presentViewController(alert, false);
    auto v = ui::ViewController::create();
    Asap::presentViewControllerAsSoonAsPossible(root, v);
    // Two seconds pass with the alert still up. The request must neither replace the alert nor be
    // given up, as the end of the test shows.
    runFor(2.0);
    EXPECT_EQ(root->presentedViewController(), alert);
    root->dismissViewControllerAnimated(true);
    // Running for just the length of the dismissal reaches the moment when root is free but v is
    // not yet shown. The further half second gives the waiting request time to try again.
    runFor(ui::ViewController::kPresentationDuration);
    EXPECT_FALSE(root->presentedViewController());
    runFor(0.5);
    EXPECT_EQ(root->presentedViewController(), v);
}

TEST_F(ViewControllersTest, AnimatedVariantWaitsForARunningPresentation) {
    auto first = ui::ViewController::create();
    // The animated presentation leaves first in the middle of its transition. The request is made
    // on first itself, which presents nothing yet but still has to wait until it has fully
    // appeared.
    root->presentViewController(first, true);
    auto v = ui::ViewController::create();
    Asap::presentModalViewControllerAnimatedAsSoonAsPossible(first, v);
    EXPECT_FALSE(first->presentedViewController());
    runFor(1.0);
    EXPECT_EQ(first->presentedViewController(), v);
    // Lets the animated presentation of v finish before the window is taken down.
    runFor(1.0);
}

// A screen in a stack presents through the stack: while the stack is closing what it presents,
// the screen waits for it, though the screen itself presents nothing.
TEST_F(ViewControllersTest, AScreenInAStackWaitsForItsStack) {
    auto screen = ui::ViewController::create();
    auto stack = ui::NavigationController::create(screen);
    window->setRootViewController(stack);
    auto closing = ui::ViewController::create();
    // Presenting at once and dismissing with animation puts the stack in the middle of closing,
    // where it still reports closing as its presented controller.
    stack->presentViewController(closing, false);
    stack->dismissViewControllerAnimated(true);
    auto v = ui::ViewController::create();
    Asap::presentModalViewControllerAnimatedAsSoonAsPossible(screen, v);
    EXPECT_EQ(stack->presentedViewController(), closing);
    runFor(1.0);
    EXPECT_EQ(stack->presentedViewController(), v);
    runFor(1.0);
}

TEST_F(ViewControllersTest, RetriesEndWithTheReceiver) {
    auto presenter = ui::ViewController::create();
    root->presentViewController(presenter, false);
    auto blocker = ui::ViewController::create();
    // The blocker keeps the presenter busy, so the request below has to wait. Dismissing the
    // presenter and dropping the test's references then ends its life while the request is still
    // pending.
    presenter->presentViewController(blocker, false);
    auto v = ui::ViewController::create();
    Asap::presentViewControllerAsSoonAsPossible(presenter, v);
    root->dismissViewControllerAnimated(false);
    presenter.reset();
    blocker.reset();
    // Enough time for further attempts. v is still held by the test, so nothing being presented
    // comes from the presenter being gone, not from v being gone.
    runFor(1.0);
    EXPECT_FALSE(root->presentedViewController());
}

TEST_F(ViewControllersTest, RevertStyle) {
    auto screen = ui::ViewController::create();
    auto view = screen->view();
    auto bar = ui::NavigationBar::create({0, 0, 320, 44});
    auto toolbar = ui::Toolbar::create({0, 436, 320, 44});
    auto item = ui::BarButtonItem::create("Done");
    toolbar->setItems({item});
    // The helper receives only the screen, so both bars have to be in its view before the call.
    // The item is reached through the toolbar that holds it.
    view->addSubview(bar);
    view->addSubview(toolbar);
    ViewControllerIOS7StyleRevert::revertStyle(*screen);
    EXPECT_EQ(screen->edgesForExtendedLayout(), ui::RectEdge::None);
    EXPECT_FALSE(bar->isTranslucent());
    EXPECT_EQ(bar->tintColor(), ui::Color::whiteColor());
    EXPECT_FALSE(toolbar->isTranslucent());
    EXPECT_EQ(toolbar->barTintColor(), ui::Color::whiteColor());
    EXPECT_EQ(item->style(), ui::BarButtonItemStyle::Bordered);
}

TEST_F(ViewControllersTest, NavigationStacksHaveTheLightStatusBar) {
    auto stack = ui::NavigationController::create(ui::ViewController::create());
    EXPECT_EQ(NavigationControllerBarStyle::preferredStatusBarStyle(*stack),
              ui::StatusBarStyle::LightContent);
}

TEST_F(ViewControllersTest, SettingsRowLook) {
    auto shared = RizareTableViewCellAppearance::sharedRizareTableViewCellAppearance();
    ASSERT_TRUE(shared);
    EXPECT_EQ(RizareTableViewCellAppearance::sharedRizareTableViewCellAppearance(), shared);
    EXPECT_EQ(RizareTableViewCellLabelColor, ui::Color::rgb255(80, 80, 80));
    auto table = ui::TableView::create({0, 0, 320, 400}, ui::TableViewStyle::Grouped);
    auto cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "SettingsCell");
    // The height depends on the device and not on the row: 44 on a phone here, and 71 on a tablet
    // below for a quite different index path.
    EXPECT_EQ(shared->tableViewHeightForRowAtIndexPath(*table, {0, 0}), 44);
    shared->customizeCellInTableViewForRowAtIndexPath(*cell, *table, {0, 0});
    EXPECT_EQ(cell->selectionStyle(), ui::TableViewCellSelectionStyle::None);
    EXPECT_EQ(cell->backgroundColor(), ui::Color::rgb255(213, 216, 220));
    EXPECT_EQ(cell->textLabel()->font().pointSize(), 13);
    EXPECT_EQ(cell->textLabel()->textColor(), ui::Color::rgb255(80, 80, 80));
    // The device changes while the shared object stays the same, so its answers must follow the
    // current device rather than the one it was created on. The cell gets the larger font only
    // when it is customised again.
    useDevice(device::DeviceProfile::tablet());
    EXPECT_EQ(shared->tableViewHeightForRowAtIndexPath(*table, {3, 7}), 71);
    shared->customizeCellInTableViewForRowAtIndexPath(*cell, *table, {0, 0});
    EXPECT_EQ(cell->textLabel()->font().pointSize(), 16);
}

} // namespace
