/*
 * Tries out the automation driver on a real window: taps, typing, drags, swipes and waiting, each
 * of which should act on views as a user would and let time pass on the test clock. A small text
 * entry defined here receives the keys once a tap has made it first responder.
 */
#include "UiTestSupport.h"
#include "ui/AutomationDriver.h"
#include "ui/GestureRecognizer.h"
#include "ui/Label.h"
#include "ui/Window.h"

using namespace ui;

namespace {

// A minimal text entry: takes the keyboard when tapped.
class Entry : public Label, public KeyInput {
public:
    // The driver's tap arrives as a touch, so the entry has to accept touches before it can take
    // the focus in touchesEnded.
    Entry() { setUserInteractionEnabled(true); }
    bool canBecomeFirstResponder() const override { return true; }
    void touchesEnded(const TouchList&, const Event&) override { becomeFirstResponder(); }
    bool hasText() const override { return !text().empty(); }
    void insertText(const std::string& t) override { setText(text() + t); }
    void deleteBackward() override {
        std::string t = text();
        // Deleting from an empty entry does nothing; pop_back on an empty string would be
        // undefined.
        if (!t.empty()) t.pop_back();
        setText(t);
    }
};

class AutomationTest : public ui_test::UiTest {};

TEST_F(AutomationTest, TypesDragsAndSwipesWithTimePassing) {
    auto window = Window::create({0, 0, 320, 480});
    window->makeKeyAndVisible();
    auto entry = makeView<Entry>({20, 20, 200, 30});
    entry->setAccessibilityLabel("name");
    window->addSubview(entry);
    AutomationDriver driver(window);
    EXPECT_FALSE(driver.type("x")); // nobody takes text yet
    ASSERT_TRUE(driver.tap(driver.findByAccessibilityLabel("name")));
    EXPECT_TRUE(entry->isFirstResponder());
    EXPECT_TRUE(driver.type("Anna"));
    // Two deletions take "Anna" back to "An".
    EXPECT_TRUE(driver.deleteBackward(2));
    EXPECT_EQ(entry->text(), "An");

    auto pad = View::create({0, 100, 320, 300});
    window->addSubview(pad);
    auto pan = std::make_shared<PanGestureRecognizer>();
    std::vector<double> times;
    double start = clock->timeIntervalSince1970();
    double lastX = 0;
    pan->addAction([&](GestureRecognizer& g) {
        times.push_back(clock->timeIntervalSince1970() - start);
        lastX = static_cast<PanGestureRecognizer&>(g).translationInView(pad.get()).x;
    });
    pad->addGestureRecognizer(pan);
    // The finger goes from x 10 to 210, so the translation ends at 200, and the last action comes
    // 0.5 seconds after the start.
    driver.drag({10, 200}, {210, 200}, 0.5, 5);
    EXPECT_NEAR(lastX, 200, 1e-9);
    ASSERT_FALSE(times.empty());
    EXPECT_NEAR(times.back(), 0.5, 1e-6); // the drag took its time on the clock

    auto swipe = std::make_shared<SwipeGestureRecognizer>();
    swipe->setDirection(SwipeDirection::Left);
    int swipes = 0;
    swipe->addAction([&](GestureRecognizer&) { ++swipes; });
    // The pan is taken off first so that the swipe has the pad to itself.
    pad->removeGestureRecognizer(pan);
    pad->addGestureRecognizer(swipe);
    driver.swipe(pad, SwipeDirection::Left);
    EXPECT_EQ(swipes, 1);

    bool fired = false;
    core::RunLoop::main().after(3.0, [&] { fired = true; });
    // The timer is due at 3.0. The first wait gives up at 2.0 and returns false; the second may go
    // on to 4.0 and so sees it fire.
    EXPECT_FALSE(driver.waitUntil([&] { return fired; }, 2.0));
    EXPECT_TRUE(driver.waitUntil([&] { return fired; }, 2.0));
}

} // namespace
