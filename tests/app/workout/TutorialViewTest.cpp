/*
 * Checks the look, placement and life cycle of the tutorial overlay in a window. Each test builds
 * a host view with a button in it, loads the controller from its nib and calls showInView on that
 * host, then lets time run past the fade before it inspects or taps the result. The last two tests
 * follow the way out: the OK block runs after the fade has taken the overlay away, and does not
 * run if the controller is released before that.
 */
#include "WorkoutViewsTestSupport.h"
#include "app/workout/TutorialViewController.h"
#include "frameworks/widgets/Views/ZVHairlineView.h"
#include "ui/AutomationDriver.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Window.h"

#include <vector>

namespace {

using workout_test::WorkoutViewsTest;

// The tutorial is shown over the portrait home screen before the first workout.
class TutorialViewTest : public WorkoutViewsTest {
protected:
    void SetUp() override {
        WorkoutViewsTest::SetUp();
        useDevice(device::DeviceProfile::phone(), device::kOrientationPortrait);
    }
    void TearDown() override {
        // The window is null if a test stopped before makeHost, hence the check. It is hidden and
        // dropped before the base class tears down its own state.
        if (window) window->setHidden(true);
        window = nullptr;
        WorkoutViewsTest::TearDown();
    }
    // A window whose host view carries a button that the overlay must cover.
    void makeHost(ui::Size size) {
        window = ui::Window::create({0, 0, size.width, size.height});
        window->setHidden(false);
        host = ui::View::create(window->bounds());
        host->setBackgroundColor(ui::Color::rgb255(196, 203, 210));
        window->addSubview(host);
        // The button is a strip 60 points high at the top. On the phone the panel starts at y 95,
        // so it is the dimmed overlay around the panel, not the panel, that covers the button.
        below = ui::Button::create(ui::ButtonType::Custom, {0, 0, size.width, 60});
        below->setTitle("Start", ui::ControlState::Normal);
        below->addAction([this](ui::Control&) { ++belowTaps; }, ui::ControlEvent::TouchUpInside);
        host->addSubview(below);
    }

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<ui::View> host;
    std::shared_ptr<ui::Button> below;
    int belowTaps = 0;
};

TEST_F(TutorialViewTest, ShowsThePanelCentredOverTheHost) {
    makeHost({320, 480});
    auto tutorial = TutorialViewController::loadFromNib();
    tutorial->showInView(host);
    auto overlay = tutorial->view();
    EXPECT_EQ(overlay->superview(), host);
    EXPECT_EQ(host->subviews().back(), overlay);
    EXPECT_EQ(overlay->frame(), host->bounds());
    // The overlay joins the host at once but starts out transparent. The presentation alpha is the
    // value on screen during the fade, so it reads 0 here and 1 after 0.4 s.
    EXPECT_DOUBLE_EQ(overlay->presentationAlpha(), 0);
    runFor(0.4);
    EXPECT_DOUBLE_EQ(overlay->presentationAlpha(), 1);

    EXPECT_EQ(overlay->backgroundColor(), ui::Color::blackColor().withAlpha(0.8));
    auto panel = tutorial->panelView();
    ASSERT_TRUE(panel);
    // With a panel of 280 by 290, x is (320 - 280) / 2 = 20 and y is (480 - 290) / 2 = 95.
    EXPECT_EQ(panel->frame(), ui::Rect(20, (480 - 290) / 2.0, 280, 290));
    EXPECT_EQ(panel->backgroundColor(), ui::Color::rgb255(213, 216, 220));
    EXPECT_DOUBLE_EQ(panel->layer()->cornerRadius(), 3);
    EXPECT_EQ(tutorial->panelImageView()->backgroundColor(), ui::Color::rgb255(37, 37, 41));
    ASSERT_TRUE(tutorial->panelImageView()->image());
    EXPECT_EQ(tutorial->titleLabel()->text(), "How to do sit-ups");
    EXPECT_EQ(
        tutorial->descriptionLabel()->text(),
        "Place your device flat against your chest in landscape mode and hold it there with your hands.");
    EXPECT_EQ(tutorial->titleLabel()->textColor(), ui::Color::rgb255(37, 37, 41));
    EXPECT_EQ(tutorial->okButton()->titleForState(ui::ControlState::Normal), "OK");
    EXPECT_EQ(tutorial->okButton()->titleColorForState(ui::ControlState::Normal),
              ui::Color::rgb255(37, 37, 41));
    ASSERT_TRUE(tutorial->separatorView());
    EXPECT_EQ(tutorial->separatorView()->hairlineColor(), ui::Color::blackColor().withAlpha(0.07));

    // Everything below the overlay is out of reach.
    ui::AutomationDriver driver(window);
    EXPECT_FALSE(driver.tap(below));
    EXPECT_EQ(belowTaps, 0);
    driver.screenshot((outputDir() / "workout_tutorial_phone.png").string());
}

TEST_F(TutorialViewTest, PanelStaysCentredOnATablet) {
    useDevice(device::DeviceProfile::tablet(), device::kOrientationPortrait);
    makeHost({768, 1024});
    auto tutorial = TutorialViewController::loadFromNib();
    tutorial->showInView(host);
    runFor(0.4);
    ui::Rect panel = tutorial->panelView()->frame();
    EXPECT_EQ(panel.size, ui::Size(280, 290));
    // The panel keeps its phone size, so only its origin changes: y is 734 / 2 = 367, and the
    // middle is half of 768.
    EXPECT_DOUBLE_EQ(panel.y(), (1024 - 290) / 2.0);
    EXPECT_DOUBLE_EQ(panel.midX(), 384);
    ui::AutomationDriver(window).screenshot((outputDir() / "workout_tutorial_tablet.png").string(), 1);
}

TEST_F(TutorialViewTest, OkRunsTheBlockOnceTheOverlayHasGone) {
    makeHost({320, 480});
    // The caller holds the overlay until its block has run, and lets it go in the block.
    auto tutorial = TutorialViewController::loadFromNib();
    // Watches the controller without owning it: the test can reach the OK button through lock()
    // and later see that the last owner has let go.
    std::weak_ptr<TutorialViewController> weak = tutorial;
    std::vector<std::string> events;
    auto overlay = tutorial->view();
    // The captures are references, so the reset inside clears the test's own pointer while the
    // controller is still running the block. The recorded text tells whether the overlay was still
    // in the host at that moment.
    tutorial->setOkButtonBlock([&] {
        events.push_back(overlay->superview() ? "block, overlay shown" : "block, overlay gone");
        tutorial.reset();
    });
    tutorial->showInView(host);
    ui::AutomationDriver driver(window);
    driver.wait(0.4);

    ASSERT_TRUE(driver.tap(weak.lock()->okButton()));
    runFor(0.3);
    // 0.3 s after the tap the fade is still under way. By 0.45 s the overlay is gone and the block
    // has run, so a changed fade time must end between the two or these waits must change with it.
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(overlay->superview(), host);
    runFor(0.15);
    EXPECT_EQ(events, std::vector<std::string>{"block, overlay gone"});
    EXPECT_TRUE(weak.expired());
    EXPECT_TRUE(driver.tap(below));
    EXPECT_EQ(belowTaps, 1);
}

TEST_F(TutorialViewTest, OverlayReleasedBeforeTheFadeEndsRunsNothing) {
    makeHost({320, 480});
    auto tutorial = TutorialViewController::loadFromNib();
    int runs = 0;
    tutorial->setOkButtonBlock([&] { ++runs; });
    tutorial->showInView(host);
    runFor(0.4);
    // Calling dismiss directly starts the fade without letting time pass, so the release below
    // falls before its end.
    tutorial->dismiss(tutorial->okButton());
    // This reference keeps the view alive after the controller has gone, so that its superview can
    // still be read at the end.
    auto overlay = tutorial->view();
    tutorial.reset();
    runFor(1);
    EXPECT_EQ(runs, 0);
    // The view still leaves the screen it covered.
    EXPECT_FALSE(overlay->superview());
}

} // namespace
