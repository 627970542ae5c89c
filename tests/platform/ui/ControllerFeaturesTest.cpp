/*
 * Exercises what controllers do beyond plain containment: popovers, appearance proxies, localised
 * system items, the status bar, rotation, layout resources and custom push animations. Tests use
 * recording controllers from the fixture, whose shared log gives the order of appearance and
 * rotation calls; taken() empties it, so each check sees only what happened since the last one.
 * Small delegates supply answers and count callbacks. Device profile, languages and search paths
 * are global, so they are put back either by the fixture or by the test that changed them.
 */
#include "ControllerTestSupport.h"
#include "core/Locale.h"
#include "ui/AutomationDriver.h"
#include "ui/BarButtonItem.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/PopoverController.h"
#include "ui/Resources.h"
#include "ui/SegmentedControl.h"
#include "ui/TabBarController.h"
#include "ui/ViewDump.h"

#include <fstream>

using namespace ui;
using Log = std::vector<std::string>;

// A screen whose view comes from its layout resource.
class TestLayoutController : public ViewController {
    UI_OBJECT(TestLayoutController, ViewController)

public:
    std::shared_ptr<Label> headline;
    // Records whether the outlet was already connected when viewDidLoad ran, which a check made
    // after loading could not tell.
    bool sawOutlet = false;
    void viewDidLoad() override { sawOutlet = headline != nullptr; }
};
UI_DEFINE_CLASS(TestLayoutController, "TestLayoutController")
void TestLayoutController::registerMembers(ClassBuilder<TestLayoutController>& c) {
    // The string is the name that the layout resource uses in "outlet owner.headline", so the two
    // must stay equal.
    c.outlet("headline", &TestLayoutController::headline);
}

namespace {

class ControllerFeaturesTest : public ui_test::ControllerTest {};

// Answers the dismissal question from a switch and counts the notices that follow, so a refused
// tap and an accepted one can be told apart.
class PopoverRecorder : public PopoverControllerDelegate {
public:
    bool allow = false;
    int dismissed = 0;
    bool popoverControllerShouldDismissPopover(PopoverController&) override { return allow; }
    void popoverControllerDidDismissPopover(PopoverController&) override { ++dismissed; }
};

TEST_F(ControllerFeaturesTest, PopoverFromARect) {
    device::Device::current().setProfile(device::DeviceProfile::tablet());
    // The fixture made its window for the phone profile, so a new one replaces it after the switch
    // to the tablet.
    window = Window::create();
    auto host = make("Host");
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    // Throws away the host's own appearance entries, leaving the popover content alone in the next
    // log check.
    taken();
    auto content = make("Content");
    content->setPreferredContentSize({360, 160});
    auto popover = PopoverController::create(content);
    EXPECT_EQ(content->popoverController(), popover);
    auto recorder = std::make_shared<PopoverRecorder>();
    popover->setDelegate(recorder);
    popover->presentPopoverFromRect({100, 100, 40, 40}, host->view(), PopoverArrowDirection::Up, false);
    EXPECT_TRUE(popover->isPopoverVisible());
    EXPECT_EQ(popover->popoverArrowDirection(), PopoverArrowDirection::Up);
    // Centred under the rectangle, the popover would start at 120 - 180 = -60, so it is pushed
    // right to x = 10. Its top touches the rectangle's lower edge at 140, and the arrow adds 13 to
    // the content height of 160.
    EXPECT_EQ(popover->popoverFrame(), (Rect{10, 140, 360, 173})); // below the rectangle, arrow included
    EXPECT_EQ(content->viewIfLoaded()->frame().size, (Size{360, 160}));
    EXPECT_EQ(taken(), (Log{"Content.viewDidLoad", "Content.viewWillAppear:0", "Content.viewDidAppear:0"}));
    AutomationDriver driver(window);
    // The delegate keeps it up, then lets it go.
    EXPECT_TRUE(driver.tapAt({600, 800}));
    EXPECT_TRUE(popover->isPopoverVisible());
    recorder->allow = true;
    EXPECT_TRUE(driver.tapAt({600, 800}));
    // Dismissal by a tap is animated, so the clock must run past the animation before the popover
    // is gone and the log complete.
    runFor(PopoverController::kAnimationDuration + 0.05);
    EXPECT_FALSE(popover->isPopoverVisible());
    EXPECT_EQ(recorder->dismissed, 1);
    EXPECT_EQ(taken(), (Log{"Content.viewWillDisappear:1", "Content.viewDidDisappear:1"}));
    // Dismissing in code does not tell the delegate.
    popover->presentPopoverFromRect({600, 900, 40, 40}, host->view(), PopoverArrowDirection::Any, false);
    // Below the rectangle the popover would reach 940 + 173 = 1113, so it goes above and its arrow
    // points down.
    EXPECT_EQ(popover->popoverArrowDirection(), PopoverArrowDirection::Down); // no room below
    popover->dismissPopoverAnimated(false);
    EXPECT_EQ(recorder->dismissed, 1);
}

TEST_F(ControllerFeaturesTest, AppearanceDefaultsAndContainment) {
    auto early = NavigationBar::create({0, 0, 320, 44});
    // Proxy values are global and reach bars in other tests too; the fixture resets them before
    // and after each test.
    Appearance::of<NavigationBar>().setBarTintColor(Color::redColor());
    // This value applies only to bars inside a popover controller, so it must not affect the bars
    // created directly below.
    Appearance::whenContainedIn<NavigationBar>({&PopoverController::staticClassInfo()})
        .setBarTintColor(Color::blueColor());
    Appearance::of<SegmentedControl>().setTintColor(Color::greenColor());
    TextAttributes white;
    white.textColor = Color::whiteColor();
    Appearance::of<BarButtonItem>().setTitleTextAttributes(white, ControlState::Normal);
    // Made before the proxy was set, the bar still takes it; a value of its own wins.
    EXPECT_EQ(early->barTintColor(), Color::redColor());
    auto own = NavigationBar::create({0, 0, 320, 44});
    own->setBarTintColor(Color::blackColor());
    EXPECT_EQ(own->barTintColor(), Color::blackColor());
    auto segments = SegmentedControl::create({"A", "B"});
    EXPECT_EQ(segments->tintColor(), Color::greenColor());
    auto item = BarButtonItem::create("Save");
    EXPECT_EQ(item->titleTextAttributesForState(ControlState::Normal).textColor, Color::whiteColor());

    // Inside a popover the contained proxy is the more specific one.
    device::Device::current().setProfile(device::DeviceProfile::tablet());
    window = Window::create();
    auto host = make("Host");
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    auto nav = NavigationController::create(make("Inside"));
    auto popover = PopoverController::create(nav);
    popover->presentPopoverFromRect({100, 100, 10, 10}, host->view(), PopoverArrowDirection::Any, false);
    EXPECT_EQ(nav->navigationBar()->barTintColor(), Color::blueColor());
    popover->dismissPopoverAnimated(false);
    // The same bar turns from blue to red on leaving the popover, so the proxy value follows the
    // current containment and is not fixed when first read.
    EXPECT_EQ(nav->navigationBar()->barTintColor(), Color::redColor());
}

// System items speak the first of the user's languages that the platform knows, as the
// platform's own buttons do; English when none of them is known.
TEST_F(ControllerFeaturesTest, SystemItemsTakeTheirTitlesInTheUsersLanguage) {
    // Regions are ignored in both spellings: "de-AT" gives German and "fr_CA" French. "pt" is not
    // known and is passed over for the next entry, while "ja" has nothing after it and ends in
    // English.
    const struct {
        std::vector<std::string> languages;
        const char* cancel;
        const char* done;
    } cases[] = {
        {{"en"}, "Cancel", "Done"},         {{"de-AT", "en"}, "Abbrechen", "Fertig"},
        {{"pt", "fr_CA"}, "Annuler", "OK"}, {{"it"}, "Annulla", "Fine"},
        {{"es"}, "Cancelar", "OK"},         {{"ja"}, "Cancel", "Done"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.languages.front());
        core::Locale::setPreferredLanguages(c.languages);
        EXPECT_EQ(BarButtonItem::createWithSystemItem(BarButtonSystemItem::Cancel)->title(), c.cancel);
        EXPECT_EQ(BarButtonItem::systemItemTitle(BarButtonSystemItem::Done), c.done);
        // A flexible space has no text, whatever the language.
        EXPECT_EQ(BarButtonItem::systemItemTitle(BarButtonSystemItem::FlexibleSpace), "");
    }
    // The language list is global and the fixture does not restore it, so the override is removed
    // here.
    core::Locale::setPreferredLanguages(std::nullopt);
}

TEST_F(ControllerFeaturesTest, StatusBarFollowsTheTopController) {
    auto a = make("A");
    auto nav = NavigationController::create(a);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    EXPECT_FALSE(StatusBar::isHidden());
    // The bar sits below the 20-point status bar, and moves up to 0 once that is hidden.
    EXPECT_EQ(nav->navigationBar()->frame().y(), 20);
    a->hidesStatusBar = true;
    // Setting the field alone changes nothing; this call makes the controllers get asked again.
    a->setNeedsStatusBarAppearanceUpdate();
    EXPECT_TRUE(StatusBar::isHidden());
    window->layoutIfNeeded();
    EXPECT_EQ(nav->navigationBar()->frame().y(), 0);
    a->hidesStatusBar = false;
    nav->navigationBar()->setBarStyle(BarStyle::Black); // a black bar asks for light content
    a->setNeedsStatusBarAppearanceUpdate();
    // The controller itself still answers Default, so the light style comes from the navigation
    // bar.
    EXPECT_EQ(StatusBar::style(), StatusBarStyle::LightContent);
    EXPECT_NE(ViewDump::dump(*window).find("statusBar=light"), std::string::npos);
    // Off the controllers, the application decides.
    StatusBar::setViewControllerBased(false);
    StatusBar::setHidden(true);
    // The controller still asks for a visible status bar, but its answer no longer counts.
    EXPECT_TRUE(StatusBar::isHidden());
}

TEST_F(ControllerFeaturesTest, LandscapeOnlyPresentationTurnsTheWindow) {
    auto root = make("Root");
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto workout = make("Workout");
    // The mask has to be set before presenting, because presentation is what turns the window.
    workout->mask = OrientationMask::Landscape;
    taken();
    EXPECT_TRUE(root->presentViewController(workout, false));
    EXPECT_EQ(window->interfaceOrientation(), device::kOrientationLandscapeRight);
    EXPECT_EQ(window->frame(), (Rect{0, 0, 480, 320}));
    EXPECT_EQ(workout->viewIfLoaded()->frame(), (Rect{0, 0, 480, 320}));
    EXPECT_EQ(Screen::bounds(), (Rect{0, 0, 480, 320}));
    auto log = taken();
    // Only the presence of the entry is checked, so other callbacks may surround it in the log.
    EXPECT_NE(std::find(log.begin(), log.end(), "Workout.willRotate:3"), log.end());
    // The device turns: the workout follows between its orientations only.
    device::Device::current().setInterfaceOrientation(device::kOrientationLandscapeLeft);
    EXPECT_EQ(window->interfaceOrientation(), device::kOrientationLandscapeLeft);
    device::Device::current().setInterfaceOrientation(device::kOrientationPortrait);
    // Portrait is not in the workout's mask, so the window keeps its last permitted orientation
    // although the device has turned.
    EXPECT_EQ(window->interfaceOrientation(), device::kOrientationLandscapeLeft);
    workout->dismissViewControllerAnimated(false);
    // The root controller allows portrait and the device is already held that way, so dismissal
    // alone turns the window back.
    EXPECT_EQ(window->interfaceOrientation(), device::kOrientationPortrait);
    EXPECT_EQ(window->frame(), (Rect{0, 0, 320, 480}));
}

TEST_F(ControllerFeaturesTest, ViewFromTheLayoutResourceNamedAfterTheClass) {
    auto dir = outputDir() / "layout-res";
    std::filesystem::create_directories(dir / "layouts");
    // The stream is a temporary that closes at the end of this statement, so the file is
    // completely written before the view is loaded.
    std::ofstream(dir / "layouts" / "TestLayoutController.layout") << R"(owner TestLayoutController
View #root frame=0,0,320,480 resize=WH
  backgroundColor = #252529
  Label #headline frame=20,40,280,30
    text = "From the layout"
outlet owner.view = root
outlet owner.headline = headline
)";
    auto saved = Resources::searchPaths();
    auto paths = saved;
    // The directory goes first in the search order, ahead of the usual paths.
    paths.insert(paths.begin(), dir.string());
    Resources::setSearchPaths(paths);
    auto c = std::make_shared<TestLayoutController>();
    EXPECT_EQ(c->nibName(), "TestLayoutController");
    // The first access loads the view from the resource, so it must happen while the changed
    // search paths are in force. They are restored before the assertions, one of which can leave
    // the test early.
    auto v = c->view();
    Resources::setSearchPaths(saved);
    EXPECT_TRUE(c->sawOutlet);
    ASSERT_TRUE(c->headline);
    EXPECT_EQ(c->headline->text(), "From the layout");
    EXPECT_EQ(v->viewController(), c);
}

TEST_F(ControllerFeaturesTest, MainWindowLayoutWithATabBarController) {
    // Indentation expresses nesting: each navigation controller becomes a tab and the controller
    // below it its root. Ids after # are the keys for objectsById and the names used by the outlet
    // line.
    auto result = Layout::parse(R"(Window #window frame=0,0,320,480
TabBarController #tabs
  selectedIndex = 1
  NavigationController #first
    ViewController #one
      title = "One"
  NavigationController #second
    ViewController #two
      title = "Two"
outlet window.rootViewController = tabs
)",
                                nullptr, "MainWindow");
    ASSERT_TRUE(result) << result.error;
    auto w = std::dynamic_pointer_cast<Window>(result.objectsById["window"]);
    auto tabs = std::dynamic_pointer_cast<TabBarController>(result.objectsById["tabs"]);
    ASSERT_TRUE(w && tabs);
    EXPECT_EQ(w->rootViewController(), tabs);
    // A wrong count has to end the test here, because index 1 is read next.
    ASSERT_EQ(tabs->viewControllers().size(), 2u);
    auto second = std::dynamic_pointer_cast<NavigationController>(tabs->viewControllers()[1]);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->topViewController()->title(), "Two");
    // The index was set before the children existed: the first one shows.
    EXPECT_EQ(tabs->selectedIndex(), 0);
    w->makeKeyAndVisible();
    EXPECT_TRUE(tabs->viewControllers()[0]->isVisible());
    // This window comes from the layout and not from the fixture, whose teardown hides only its
    // own, so it is hidden here.
    w->setHidden(true);
}

// Fades the new view in over 0.2 s instead of sliding.
class FadeIn : public AnimatedTransitioning {
public:
    int ended = 0;
    double transitionDuration(TransitionContext&) override { return 0.2; }
    void animateTransition(TransitionContext& ctx) override {
        auto to = ctx.toView();
        // The view gets its final frame before the animation starts, so only its alpha changes.
        to->setFrame(ctx.finalFrameForViewController(*ctx.toViewController()));
        to->setAlpha(0);
        // The completion block keeps a plain pointer, so the context has to outlive the animation.
        // completeTransition ends the transition, and until then the navigation controller reports
        // that it is still in one.
        TransitionContext* c = &ctx;
        View::animate(
            0.2, [to] { to->setAlpha(1); }, [c](bool) { c->completeTransition(true); });
    }
    void animationEnded(bool) override { ++ended; }
};

class FadeDelegate : public NavigationControllerDelegate {
public:
    // One animator is kept for the delegate's lifetime so that a test can read its ended counter
    // afterwards.
    std::shared_ptr<FadeIn> fade = std::make_shared<FadeIn>();
    std::shared_ptr<AnimatedTransitioning> navigationControllerAnimationControllerForOperation(
        NavigationController&, NavigationControllerOperation op, ViewController&, ViewController&) override {
        // Only a push gets the fade; for any other operation the delegate returns null.
        return op == NavigationControllerOperation::Push ? fade : nullptr;
    }
};

TEST_F(ControllerFeaturesTest, DelegateSuppliesThePushAnimation) {
    auto a = make("A");
    auto nav = NavigationController::create(a);
    auto delegate = std::make_shared<FadeDelegate>();
    nav->setDelegate(delegate);
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    auto b = make("B");
    nav->pushViewController(b, true);
    EXPECT_TRUE(nav->isInTransition());
    // A sliding view would start off to the side, but here x is 0 as soon as the push begins.
    EXPECT_EQ(b->viewIfLoaded()->frame().x(), 0); // no slide
    // Runs a little longer than the 0.2 s fade, so its completion block has been called.
    runFor(0.25);
    EXPECT_FALSE(nav->isInTransition());
    EXPECT_TRUE(b->isVisible());
    EXPECT_EQ(delegate->fade->ended, 1);
    EXPECT_EQ(nav->navigationBar()->topItem(), b->navigationItem());
}

} // namespace
