/*
 * Pins down the exact order in which view controllers hear that they load, appear, disappear and
 * change parents, for navigation, tabs, modal presentation, child controllers and window changes.
 * Controllers and the navigation delegate write to one shared log, and taken() hands over the
 * lines gathered so far and empties it, so each check sees just what happened since the last one.
 * The digit after a colon is the animated flag. In an animated change the "will" lines come inside
 * the call and the "did" lines after runFor has passed its duration; without animation all of them
 * come inside the call.
 */
#include "ControllerTestSupport.h"
#include "ui/AutomationDriver.h"
#include "ui/Button.h"
#include "ui/NavigationController.h"
#include "ui/TabBarController.h"
#include "ui/TabBarItem.h"

using namespace ui;
using ui_test::RecordingController;
using Log = std::vector<std::string>;

namespace {

class AppearanceOrderTest : public ui_test::ControllerTest {
protected:
    // A tab bar with a navigation stack (root A) and a plain controller B, on screen.
    void SetUp() override {
        // Showing the window already logs A's first appearance, which is why most tests begin by
        // calling taken() and dropping the result.
        ControllerTest::SetUp();
        a = make("A");
        b = make("B");
        nav = NavigationController::create(a);
        tabs = TabBarController::create();
        tabs->setViewControllers({nav, b});
        window->setRootViewController(tabs);
        window->makeKeyAndVisible();
    }
    std::shared_ptr<RecordingController> a, b;
    std::shared_ptr<NavigationController> nav;
    std::shared_ptr<TabBarController> tabs;
};

// Writes to the same log as the controllers, so that a test can check where the delegate's calls
// fall between the controllers' own.
class NavRecorder : public NavigationControllerDelegate {
public:
    explicit NavRecorder(std::shared_ptr<Log> log)
        : _log(std::move(log)) {}
    void navigationControllerWillShowViewController(NavigationController&, ViewController& vc,
                                                    bool) override {
        _log->push_back("nav.willShow " + vc.title());
    }
    void navigationControllerDidShowViewController(NavigationController&, ViewController& vc, bool) override {
        _log->push_back("nav.didShow " + vc.title());
    }

private:
    std::shared_ptr<Log> _log;
};

TEST_F(AppearanceOrderTest, WindowShowsTheSelectedTabsTopController) {
    EXPECT_EQ(taken(), (Log{"A.viewDidLoad", "A.viewWillAppear:0", "A.viewDidAppear:0"}));
    EXPECT_TRUE(a->isVisible());
    // Only the selected tab is loaded. B counts as disappeared from the start, although it has
    // never been on screen and has no view yet.
    EXPECT_EQ(b->appearanceState(), AppearanceState::Disappeared);
    EXPECT_FALSE(b->isViewLoaded());
    EXPECT_EQ(a->navigationController(), nav);
    EXPECT_EQ(a->tabBarController(), tabs);
}

TEST_F(AppearanceOrderTest, PushAndPopAnimated) {
    auto delegate = std::make_shared<NavRecorder>(log);
    nav->setDelegate(delegate);
    taken();
    auto c = make("C");
    // Adds the parent changes to C's log. Controllers without this flag leave them out, as in the
    // tests below that push without it.
    c->logMoves = true;
    nav->pushViewController(c, true);
    EXPECT_EQ(taken(), (Log{"C.willMoveTo", "C.viewDidLoad", "A.viewWillDisappear:1", "C.viewWillAppear:1",
                            "nav.willShow C"}));
    EXPECT_TRUE(nav->isInTransition());
    // The small extra time carries the clock past the end of the transition, so that the "did"
    // lines are there to be read.
    runFor(NavigationController::kTransitionDuration + 0.05);
    // The parent change frames the appearance: a push says willMoveTo before the view loads and
    // didMoveTo only after viewDidAppear.
    EXPECT_EQ(taken(), (Log{"A.viewDidDisappear:1", "C.viewDidAppear:1", "C.didMoveTo", "nav.didShow C"}));
    EXPECT_EQ(nav->topViewController(), c);
    EXPECT_FALSE(a->viewIfLoaded()->superview()); // the covered view leaves the tree

    // The bar's back button pops.
    AutomationDriver driver(window);
    auto back = nav->navigationBar()->backButtonView();
    ASSERT_TRUE(back);
    EXPECT_TRUE(driver.tap(back));
    // On the way back C hears that it will lose its parent before it starts to disappear, and
    // didMoveToNull comes between its own viewDidDisappear and A's viewDidAppear. The delegate is
    // called last in both halves.
    EXPECT_EQ(taken(),
              (Log{"C.willMoveToNull", "C.viewWillDisappear:1", "A.viewWillAppear:1", "nav.willShow A"}));
    runFor(NavigationController::kTransitionDuration + 0.05);
    EXPECT_EQ(taken(),
              (Log{"C.viewDidDisappear:1", "C.didMoveToNull", "A.viewDidAppear:1", "nav.didShow A"}));
    EXPECT_EQ(nav->viewControllers().size(), 1u);
    EXPECT_FALSE(c->parentViewController());
}

TEST_F(AppearanceOrderTest, OperationDuringATransitionFinishesTheRunningOne) {
    taken();
    auto c = make("C");
    auto d = make("D");
    nav->pushViewController(c, true);
    // The second push arrives while C is still sliding in. The running push must be ended first,
    // with its "did" lines still carrying its own flag 1, before D's lines start with 0. Otherwise
    // C would be told to disappear before it had appeared.
    nav->pushViewController(d, false);
    EXPECT_EQ(taken(),
              (Log{"C.viewDidLoad", "A.viewWillDisappear:1", "C.viewWillAppear:1", "A.viewDidDisappear:1",
                   "C.viewDidAppear:1", "D.viewDidLoad", "C.viewWillDisappear:0", "D.viewWillAppear:0",
                   "C.viewDidDisappear:0", "D.viewDidAppear:0"}));
    runFor(1);
    // The time at which the first push would have ended passes here, and it must not report its
    // end a second time.
    EXPECT_TRUE(taken().empty());
    // Pop to the root: only the top one leaves the screen.
    auto popped = nav->popToRootViewControllerAnimated(false);
    // Both C and D are returned, but C logs nothing, since it was already covered by D and had
    // disappeared then.
    EXPECT_EQ(popped.size(), 2u);
    EXPECT_EQ(taken(), (Log{"D.viewWillDisappear:0", "A.viewWillAppear:0", "D.viewDidDisappear:0",
                            "A.viewDidAppear:0"}));
}

TEST_F(AppearanceOrderTest, TabSwitchByTap) {
    taken();
    AutomationDriver driver(window);
    auto tab = tabs->tabBar()->buttonForItem(*b->tabBarItem());
    ASSERT_TRUE(tab);
    EXPECT_TRUE(driver.tap(tab));
    // B loads its view on first being selected. Both switches are unanimated, so the old tab's
    // "will" and "did" lines each come just before the new tab's.
    EXPECT_EQ(taken(), (Log{"B.viewDidLoad", "A.viewWillDisappear:0", "B.viewWillAppear:0",
                            "A.viewDidDisappear:0", "B.viewDidAppear:0"}));
    EXPECT_EQ(tabs->selectedIndex(), 1);
    EXPECT_EQ(tabs->tabBar()->selectedItem(), b->tabBarItem());
    tabs->setSelectedIndex(0);
    EXPECT_EQ(taken(), (Log{"B.viewWillDisappear:0", "A.viewWillAppear:0", "B.viewDidDisappear:0",
                            "A.viewDidAppear:0"}));
}

TEST_F(AppearanceOrderTest, ModalPresentationAndDismissal) {
    tabs->setSelectedIndex(1);
    taken();
    auto m = make("M");
    int completions = 0;
    // The request is made on B but is carried out by the tab bar controller. B still gets the
    // disappearance calls, because it is the one that was on show.
    EXPECT_TRUE(b->presentViewController(m, true, [&] {
        log->push_back("presented");
        ++completions;
    }));
    EXPECT_EQ(taken(), (Log{"M.viewDidLoad", "B.viewWillDisappear:1", "M.viewWillAppear:1"}));
    EXPECT_TRUE(m->isBeingPresented());
    // The tab bar controller (the top of the chain) presents; a second presentation is refused.
    EXPECT_EQ(tabs->presentedViewController(), m);
    EXPECT_EQ(m->presentingViewController(), tabs);
    // A's request climbs to the same tab bar controller, which is already presenting M, so it is
    // turned down with false.
    EXPECT_FALSE(a->presentViewController(make("X"), false));
    runFor(ViewController::kPresentationDuration + 0.05);
    EXPECT_EQ(taken(), (Log{"B.viewDidDisappear:1", "M.viewDidAppear:1", "presented"}));
    EXPECT_EQ(window->topViewController(), m);
    EXPECT_FALSE(tabs->viewIfLoaded()->superview()); // covered, out of the window

    m->dismissViewControllerAnimated(true, [&] {
        log->push_back("dismissed");
        ++completions;
    });
    EXPECT_EQ(taken(), (Log{"M.viewWillDisappear:1", "B.viewWillAppear:1"}));
    // The covered view must be back in the window before the animation runs, since it comes into
    // sight as M leaves.
    EXPECT_EQ(tabs->viewIfLoaded()->superview(), window);
    runFor(ViewController::kPresentationDuration + 0.05);
    EXPECT_EQ(taken(), (Log{"M.viewDidDisappear:1", "B.viewDidAppear:1", "dismissed"}));
    EXPECT_FALSE(tabs->presentedViewController());
    EXPECT_FALSE(m->presentingViewController());
    EXPECT_EQ(completions, 2);
}

// A dismissal asked for while one is under way: the same one asked for again hears its end too;
// one from lower down (the sheet under a page that is closing) ends the closing page at once and
// takes the sheet away. Neither is dropped.
TEST_F(AppearanceOrderTest, DismissalsAskedForDuringADismissal) {
    auto sheet = make("S");
    auto page = make("P");
    // Without animation both presentations are complete on return, which leaves a chain of tab bar
    // controller, sheet and page.
    ASSERT_TRUE(a->presentViewController(sheet, false));
    ASSERT_TRUE(sheet->presentViewController(page, false));
    int ends = 0;
    page->dismissViewControllerAnimated(true, [&] { ++ends; });
    sheet->dismissViewControllerAnimated(true, [&] { ++ends; }); // what the sheet presents: the page
    EXPECT_EQ(ends, 0);
    runFor(ViewController::kPresentationDuration + 0.05);
    // Both requests meant the page, so a single closing runs both blocks and the sheet stays on
    // top.
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(window->topViewController(), sheet);

    ASSERT_TRUE(sheet->presentViewController(page, false));
    page->dismissViewControllerAnimated(true, [&] { ++ends; });
    // This one asks for the sheet to go while the page above it is still closing. The page's block
    // runs within this call, taking ends from 2 to 3, and the sheet's own block follows after its
    // animation, making 4.
    tabs->dismissViewControllerAnimated(true, [&] { ++ends; });
    EXPECT_EQ(ends, 3) << "the page's dismissal ended at once";
    EXPECT_FALSE(sheet->presentedViewController());
    EXPECT_TRUE(sheet->isBeingDismissed());
    runFor(ViewController::kPresentationDuration + 0.05);
    EXPECT_EQ(ends, 4);
    EXPECT_FALSE(tabs->presentedViewController());
    EXPECT_EQ(window->topViewController(), tabs);
}

TEST_F(AppearanceOrderTest, CurrentContextCoversOnlyTheContext) {
    // Marks the navigation controller as the place where the search for a presenter stops. A
    // presentation in the current context started by A is therefore made by it and not by the tab
    // bar controller above.
    nav->setDefinesPresentationContext(true);
    taken();
    auto m = make("M");
    m->setModalPresentationStyle(ModalPresentationStyle::CurrentContext);
    m->setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
    EXPECT_TRUE(a->presentViewController(m, false));
    EXPECT_EQ(taken(), (Log{"M.viewDidLoad", "A.viewWillDisappear:0", "M.viewWillAppear:0",
                            "A.viewDidDisappear:0", "M.viewDidAppear:0"}));
    EXPECT_EQ(m->presentingViewController(), nav);
    EXPECT_EQ(m->viewIfLoaded()->frame(), nav->viewIfLoaded()->frame());
    // M's view takes the frame of the navigation view and is put beside it in the tab bar
    // controller's view, so the tab bar itself stays in use.
    EXPECT_EQ(m->viewIfLoaded()->superview(), tabs->viewIfLoaded());
    EXPECT_FALSE(tabs->tabBar()->isHidden());
    m->dismissViewControllerAnimated(false);
    EXPECT_EQ(taken(), (Log{"M.viewWillDisappear:0", "A.viewWillAppear:0", "M.viewDidDisappear:0",
                            "A.viewDidAppear:0"}));
}

TEST_F(AppearanceOrderTest, ChildControllerWithManualAppearance) {
    taken();
    auto child = make("K");
    child->logMoves = true;
    // The calls are split between the two sides: adding the child sends willMoveTo by itself,
    // while the caller has to send didMoveTo once the view is in place. The begin and end calls
    // around addSubview produce the two appearance lines.
    a->addChildViewController(child);
    child->beginAppearanceTransition(true, false);
    a->view()->addSubview(child->view());
    child->endAppearanceTransition();
    child->didMoveToParentViewController(a.get());
    EXPECT_EQ(taken(), (Log{"K.willMoveTo", "K.viewDidLoad", "K.viewWillAppear:0", "K.viewDidAppear:0",
                            "K.didMoveTo"}));
    // Repeated calls are ignored; the parent's appearance reaches the child after its own.
    child->beginAppearanceTransition(true, false);
    EXPECT_TRUE(taken().empty());
    nav->pushViewController(make("C"), false);
    EXPECT_EQ(taken(),
              (Log{"C.viewDidLoad", "A.viewWillDisappear:0", "K.viewWillDisappear:0", "C.viewWillAppear:0",
                   "A.viewDidDisappear:0", "K.viewDidDisappear:0", "C.viewDidAppear:0"}));
    // Removal is the mirror image: the caller announces it, and removeFromParentViewController
    // sends the closing didMoveToNull. No appearance lines follow, because K already disappeared
    // together with A when C was pushed.
    child->willMoveToParentViewController(nullptr);
    child->viewIfLoaded()->removeFromSuperview();
    child->removeFromParentViewController();
    EXPECT_EQ(taken(), (Log{"K.willMoveToNull", "K.didMoveToNull"}));
}

TEST_F(AppearanceOrderTest, RootSwitchInsideACrossDissolve) {
    taken();
    auto next = make("N");
    bool finished = false;
    View::transition(
        window, 0.5, AnimationOption::TransitionCrossDissolve, [&] { window->setRootViewController(next); },
        [&](bool f) { finished = f; });
    // The controllers switch fully and with flag 0 inside the call, although the picture goes on
    // dissolving for half a second. The dissolve runs on the window's own layer, so it does not
    // depend on either root view.
    EXPECT_EQ(taken(), (Log{"N.viewDidLoad", "A.viewWillDisappear:0", "N.viewWillAppear:0",
                            "A.viewDidDisappear:0", "N.viewDidAppear:0"}));
    EXPECT_EQ(next->viewIfLoaded()->superview(), window);
    EXPECT_FALSE(tabs->viewIfLoaded()->superview());
    EXPECT_TRUE(window->layer()->animationForKey("transition"));
    // The two steps lie on either side of the end: 0.49 is just before 0.5 and 0.51 just after.
    runFor(0.49);
    EXPECT_FALSE(finished);
    runFor(0.02);
    EXPECT_TRUE(finished);
}

TEST_F(AppearanceOrderTest, HidingTheWindowHidesTheTopController) {
    taken();
    window->setHidden(true);
    EXPECT_EQ(taken(), (Log{"A.viewWillDisappear:0", "A.viewDidDisappear:0"}));
    window->makeKeyAndVisible();
    // There is no viewDidLoad this time, as the view was kept while the window was hidden.
    EXPECT_EQ(taken(), (Log{"A.viewWillAppear:0", "A.viewDidAppear:0"}));
}

} // namespace
