#include "ControllerTestSupport.h"
#include "ui/ActionSheet.h"
#include "ui/AlertView.h"
#include "ui/AutomationDriver.h"
#include "ui/Button.h"
#include "ui/Label.h"
#include "ui/PopoverController.h"

#include "support/CutTexts.h"

using namespace ui;

namespace {

class AlertRecorder : public AlertViewDelegate, public ActionSheetDelegate {
public:
    std::vector<std::string> log;
    void alertViewClickedButtonAtIndex(AlertView&, int i) override {
        log.push_back("clicked " + std::to_string(i));
    }
    void willPresentAlertView(AlertView&) override { log.push_back("willPresent"); }
    void didPresentAlertView(AlertView&) override { log.push_back("didPresent"); }
    void alertViewWillDismissWithButtonIndex(AlertView&, int i) override {
        log.push_back("willDismiss " + std::to_string(i));
    }
    void alertViewDidDismissWithButtonIndex(AlertView&, int i) override {
        log.push_back("didDismiss " + std::to_string(i));
    }
    void actionSheetClickedButtonAtIndex(ActionSheet&, int i) override {
        log.push_back("sheet clicked " + std::to_string(i));
    }
    void actionSheetDidDismissWithButtonIndex(ActionSheet&, int i) override {
        log.push_back("sheet didDismiss " + std::to_string(i));
    }
};

class AlertTest : public ui_test::ControllerTest {
protected:
    void SetUp() override {
        ControllerTest::SetUp();
        root = make("Root");
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        recorder = std::make_shared<AlertRecorder>();
    }
    std::shared_ptr<ui_test::RecordingController> root;
    std::shared_ptr<AlertRecorder> recorder;
};

TEST_F(AlertTest, AnsweredByButtonIndex) {
    std::weak_ptr<AlertView> weakAlert;
    {
        auto alert = AlertView::create("Update available", "A new version is ready.", recorder,
                                       "Update Later", {"Update Now"});
        EXPECT_EQ(alert->cancelButtonIndex(), 0);
        EXPECT_EQ(alert->firstOtherButtonIndex(), 1);
        EXPECT_EQ(alert->numberOfButtons(), 2);
        alert->show();
        weakAlert = alert;
    }
    // Shown, the alert keeps itself alive and takes the key.
    auto alert = weakAlert.lock();
    ASSERT_TRUE(alert);
    EXPECT_TRUE(alert->isVisible());
    EXPECT_FALSE(window->isKeyWindow());
    runFor(AlertView::kAnimationDuration + 0.05);
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"willPresent", "didPresent"}));
    recorder->log.clear();
    AutomationDriver driver(window);
    // The alert window covers the screen: the root's view cannot be tapped.
    EXPECT_FALSE(driver.tap(root->view()));
    ASSERT_TRUE(driver.tap(driver.findByText("Update Now")));
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"clicked 1", "willDismiss 1"}));
    runFor(AlertView::kAnimationDuration + 0.05);
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"clicked 1", "willDismiss 1", "didDismiss 1"}));
    EXPECT_FALSE(alert->isVisible());
    EXPECT_TRUE(window->isKeyWindow());
    alert = nullptr;
    EXPECT_TRUE(weakAlert.expired());
}

TEST_F(AlertTest, BlocksDestructiveButtonAndQueue) {
    std::vector<std::string> ran;
    auto first = AlertView::create("Delete workout?", "It cannot be undone.");
    int cancel = first->setCancelButtonWithTitle("Keep", [&] { ran.push_back("keep"); });
    int destroy = first->setDestructiveButtonWithTitle("Delete", [&] { ran.push_back("delete"); });
    EXPECT_EQ(cancel, 0);
    EXPECT_EQ(destroy, 1);
    EXPECT_EQ(first->destructiveButtonIndex(), 1);
    auto second = AlertView::create("Second", "", recorder, "OK");
    first->show();
    second->show();
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible()); // waits its turn
    runFor(0.3);
    AutomationDriver driver(window);
    ASSERT_TRUE(driver.tap(first->buttonAtIndex(destroy)));
    EXPECT_EQ(ran, (std::vector<std::string>{"delete"}));
    runFor(0.3);
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(AlertView::visibleAlert(), second);
    runFor(0.3);
    // Taken down in code: no click is reported.
    second->dismissWithClickedButtonIndex(0, false);
    EXPECT_EQ(recorder->log,
              (std::vector<std::string>{"willPresent", "didPresent", "willDismiss 0", "didDismiss 0"}));
    EXPECT_FALSE(AlertView::visibleAlert());
}

// No button title is cut: two titles that fit half the width stand side by side (cancel at the
// left); otherwise every button has a row of its own (cancel at the bottom), where a title a
// little too wide shrinks, not below four fifths of its size, and a longer one wraps onto more
// lines, the row growing with it. A tap still answers with the button's own index.
TEST_F(AlertTest, ButtonTitlesAreShownWhole) {
    struct Case {
        const char* name;
        std::string cancel;
        std::vector<std::string> others;
        bool sideBySide;
        bool shrunk;  // some title drawn smaller than its size
        bool wrapped; // some row taller for a title on more lines
    };
    const Case cases[] = {
        {"two short", "No, Thanks", {"Rate 5 Stars!"}, true, false, false},
        {"one of two too wide for half", "Nein, danke", {"Mit 5 Sternen bewerten!"}, false, false, false},
        {"the cancel title a little too wide for a row",
         "¡Valorar con 5 estrellas, por favor!",
         {"No"},
         false,
         true,
         false},
        {"three", "Cancel", {"Mail", "Message"}, false, false, false},
        {"a little too wide for a row", "OK", {"Remind me about it tomorrow morning"}, false, true, false},
        {"far too wide for a row",
         "OK",
         {"Send the summary of this workout to every friend who trains with you every week"},
         false,
         false,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto alert = AlertView::create("Rate Rizare", "If you enjoy it, please rate it.", recorder, c.cancel,
                                       c.others);
        alert->show();
        runFor(AlertView::kAnimationDuration + 0.05);
        const int n = alert->numberOfButtons();
        auto box = alert->buttonAtIndex(0)->superview();
        ASSERT_TRUE(box);
        EXPECT_EQ(testsupport::cutTexts(*box), std::vector<std::string>{});
        const Rect inside = box->bounds();
        bool shrunk = false, taller = false;
        for (int i = 0; i < n; ++i) {
            auto button = alert->buttonAtIndex(i);
            const Rect f = button->frame();
            EXPECT_TRUE(f.x() >= 0 && f.maxX() <= inside.width() + 0.01 && f.maxY() <= inside.height() + 0.01)
                << button->currentTitle();
            const double size = button->titleLabel()->actualFontSize();
            EXPECT_GE(size, 17 * 0.8 - 0.01) << button->currentTitle();
            shrunk = shrunk || size < 17;
            taller = taller || f.height() > 44;
            for (int j = 0; j < i; ++j)
                EXPECT_FALSE(f.intersects(alert->buttonAtIndex(j)->frame()))
                    << button->currentTitle() << " over " << alert->buttonAtIndex(j)->currentTitle();
        }
        EXPECT_EQ(shrunk, c.shrunk);
        EXPECT_EQ(taller, c.wrapped);
        const Rect cancel = alert->buttonAtIndex(alert->cancelButtonIndex())->frame();
        const Rect first = alert->buttonAtIndex(1)->frame();
        if (c.sideBySide) {
            EXPECT_EQ(cancel.y(), first.y());
            EXPECT_LT(cancel.x(), first.x());
        } else {
            for (int i = 1; i < n; ++i) {
                EXPECT_EQ(alert->buttonAtIndex(i)->frame().width(), AlertView::kWidth);
                EXPECT_GT(cancel.y(), alert->buttonAtIndex(i)->frame().y()) << "cancel at the bottom";
            }
        }
        recorder->log.clear();
        AutomationDriver driver(window);
        ASSERT_TRUE(driver.tap(alert->buttonAtIndex(alert->cancelButtonIndex())));
        // The next alert's button is clicked as a person would, not as the second click of a
        // burst (which the window keeps from a screen the first click did not go to).
        runFor(Window::kBurstInterval + 0.05);
        EXPECT_EQ(recorder->log, (std::vector<std::string>{"clicked 0", "willDismiss 0", "didDismiss 0"}));
        EXPECT_FALSE(AlertView::visibleAlert());
    }
}

TEST_F(AlertTest, ActionSheetIndicesOnPhones) {
    auto sheet = ActionSheet::create("Share", recorder, "Cancel", "Delete", {"Mail", "Message"});
    EXPECT_EQ(sheet->destructiveButtonIndex(), 0);
    EXPECT_EQ(sheet->firstOtherButtonIndex(), 1);
    EXPECT_EQ(sheet->cancelButtonIndex(), 3);
    sheet->showFromRect({0, 0, 10, 10}, root->view(), true);
    EXPECT_FALSE(sheet->popoverController()); // phones slide the sheet up
    runFor(ActionSheet::kAnimationDuration + 0.05);
    AutomationDriver driver(window);
    ASSERT_TRUE(driver.tap(driver.findByText("Message")));
    runFor(ActionSheet::kAnimationDuration + 0.05);
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"sheet clicked 2", "sheet didDismiss 2"}));
    EXPECT_TRUE(window->isKeyWindow());
}

TEST_F(AlertTest, ActionSheetInAPopoverOnTablets) {
    device::Device::current().setProfile(device::DeviceProfile::tablet());
    auto big = Window::create();
    auto host = make("Host");
    big->setRootViewController(host);
    big->makeKeyAndVisible();
    auto sheet = ActionSheet::create("Icon", recorder, "Cancel", {}, {"Camera", "Library"});
    sheet->showFromRect({300, 300, 40, 40}, host->view(), false);
    auto popover = sheet->popoverController();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isPopoverVisible());
    AutomationDriver driver(big);
    EXPECT_FALSE(driver.findByText("Cancel")); // no cancel button in a popover
    // A tap outside cancels.
    EXPECT_TRUE(driver.tapAt({700, 900}));
    EXPECT_EQ(recorder->log, (std::vector<std::string>{"sheet clicked 2", "sheet didDismiss 2"}));
    EXPECT_FALSE(popover->isPopoverVisible());
    big->setHidden(true);
}

} // namespace

namespace {

// The frame of the view with the accessibility identifier, in screen points.
Rect screenFrameOf(const AutomationDriver& driver, const std::string& identifier) {
    auto found = driver.findAll([&](const View& v) { return v.accessibilityIdentifier() == identifier; });
    if (found.size() != 1) return {};
    return found[0]->convertRectToView(found[0]->bounds(), nullptr);
}

} // namespace

// An alert or a sheet shown while the interface was landscape, over a screen that turns to
// portrait before it is answered (a workout screen going), is placed on the portrait screen as
// if it had been shown there; a window its owner placed elsewhere stays where it was put.
TEST_F(AlertTest, DialogsShownBeforeTheScreenTurnsArePlacedOnTheTurnedScreen) {
    ASSERT_TRUE(window->rotateToInterfaceOrientation(device::kOrientationLandscapeRight, true));
    ASSERT_EQ(Screen::bounds(), (Rect{0, 0, 480, 320}));
    auto alert = AlertView::create("Workout Not Saved",
                                   "This workout could not be saved on your device. Your training plan "
                                   "stays where it was.",
                                   {}, "OK");
    alert->show();
    auto sheet = ActionSheet::create("Share", {}, "Cancel", {}, {"Mail"});
    sheet->showInView(root->view());
    auto aside = Window::create({10, 10, 100, 40});
    aside->setWindowLevel(WindowLevel::Alert);
    aside->setHidden(false);
    runFor(ActionSheet::kAnimationDuration + 0.05);
    AutomationDriver driver(window);
    const Rect landscapeSheet = screenFrameOf(driver, "actionSheet");

    ASSERT_TRUE(window->rotateToInterfaceOrientation(device::kOrientationPortrait, true));
    const Rect screen = Screen::bounds();
    ASSERT_EQ(screen, (Rect{0, 0, 320, 480}));
    for (const auto& w : Window::visibleWindows())
        if (w != aside) {
            EXPECT_EQ(w->frame(), screen);
            EXPECT_EQ(w->interfaceOrientation(), device::kOrientationPortrait);
        }
    const Rect box = screenFrameOf(driver, "alert");
    EXPECT_EQ(box.width(), AlertView::kWidth);
    EXPECT_NEAR(box.midX(), screen.midX(), 0.5);
    EXPECT_NEAR(box.midY(), screen.midY(), 0.5);
    const Rect list = screenFrameOf(driver, "actionSheet");
    EXPECT_EQ(list.size, landscapeSheet.size);
    EXPECT_NEAR(list.midX(), screen.midX(), 0.5);
    EXPECT_EQ(screen.maxY() - list.maxY(), 320 - landscapeSheet.maxY());
    EXPECT_EQ(aside->frame(), (Rect{10, 10, 100, 40}));

    sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex(), false);
    alert->dismissWithClickedButtonIndex(0, false);
    aside->setHidden(true);
}
