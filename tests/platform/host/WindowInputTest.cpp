// What the window does with clicks, a mouse wheel and the sit-up key.
#include "host/WindowInput.h"

#include "core/Clock.h"
#include "core/OperationQueue.h"
#include "core/RunLoop.h"
#include "device/Device.h"
#include "device/MotionManager.h"
#include "device/MotionSource.h"
#include "device/SitUpGenerator.h"
#include "ui/AlertView.h"
#include "ui/Button.h"
#include "ui/FrameOnScreen.h"
#include "ui/Image.h"
#include "ui/Renderer.h"
#include "ui/Screen.h"
#include "ui/ScrollView.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

namespace {

// The clock moved by hand, for animations caught half way.
class ClickOrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        _previous = core::sharedClock();
        core::setClock(std::make_shared<core::ManualClock>());
    }
    void TearDown() override {
        ui::FrameOnScreen::clear();
        core::RunLoop::main().runPending();
        core::setClock(_previous);
    }

private:
    std::shared_ptr<core::Clock> _previous;
};

// The colour a picture of the screen shows at a point, as 0xRRGGBB.
uint32_t colourAt(const ui::Image& screen, ui::Point p) {
    const ui::Color c = screen.pixelAt(static_cast<int>(p.x), static_cast<int>(p.y));
    const auto byte = [](double v) { return static_cast<uint32_t>(std::lround(v * 255)); };
    return byte(c.red()) << 16 | byte(c.green()) << 8 | byte(c.blue());
}

// The screen is drawn in the order in which clicks go, from the front: at every point the window
// a click goes to is the one whose colour shows there, whatever the order in which windows of
// different levels were made and shown. A window fading in or out is drawn, and takes the clicks
// on it: none reaches a button it is drawn over; one faded out all the way, or one that takes no
// touches, lets them through.
TEST_F(ClickOrderTest, aClickGoesToTheWindowDrawnInFrontOfTheOthersThere) {
    const ui::Rect screen = ui::Screen::bounds();
    struct Kind {
        double level;
        uint32_t colour;
        ui::Rect frame;
    };
    // The application's, the progress box's, one at the status bar's and an alert's level,
    // overlapping. Windows below the status bar's level draw it at their top: the points looked
    // at lie below it.
    const std::array<Kind, 4> kinds{{
        {ui::WindowLevel::Normal, 0x404040, {0, 40, screen.width(), screen.height() - 40}},
        {ui::WindowLevel::Normal + 1, 0xc02020, {20, 60, 200, 200}},
        {ui::WindowLevel::StatusBar, 0x20c020, {100, 140, 200, 200}},
        {ui::WindowLevel::Alert, 0x2020c0, {60, 220, 200, 200}},
    }};
    std::array<size_t, 4> order{};
    std::iota(order.begin(), order.end(), 0);
    do {
        SCOPED_TRACE(testing::Message()
                     << "made and shown in the order " << order[0] << order[1] << order[2] << order[3]);
        std::vector<std::shared_ptr<ui::Window>> windows(kinds.size());
        for (size_t i : order) {
            windows[i] = ui::Window::create(kinds[i].frame);
            windows[i]->setWindowLevel(kinds[i].level);
            windows[i]->setBackgroundColor(ui::Color::rgb255(
                (kinds[i].colour >> 16) & 0xff, (kinds[i].colour >> 8) & 0xff, kinds[i].colour & 0xff));
        }
        // Shown the other way round.
        for (auto it = order.rbegin(); it != order.rend(); ++it)
            windows[*it]->makeKeyAndVisible();
        auto picture = ui::Renderer::renderScreen(1);
        for (double y = 90; y < screen.height(); y += 20)
            for (double x = 10; x < screen.width(); x += 20) {
                const ui::Point p{x, y};
                auto front = host::windowAt(p);
                ASSERT_TRUE(front) << x << "," << y;
                const size_t index =
                    static_cast<size_t>(std::find(windows.begin(), windows.end(), front) - windows.begin());
                ASSERT_LT(index, kinds.size());
                EXPECT_EQ(colourAt(*picture, p), kinds[index].colour) << x << "," << y;
            }
        for (auto& w : windows)
            w->setHidden(true);
    } while (std::next_permutation(order.begin(), order.end()));

    // An alert's window coming and going over the application's button.
    auto application = ui::Window::create(screen);
    application->setBackgroundColor(ui::Color::rgb255(0x40, 0x40, 0x40));
    auto button = ui::Button::create(ui::ButtonType::Custom);
    button->setFrame({60, 220, 200, 44});
    int pressed = 0;
    button->addAction([&](ui::Control&) { ++pressed; }, ui::ControlEvent::TouchUpInside);
    application->addSubview(button);
    application->makeKeyAndVisible();
    auto alert = ui::Window::create(screen);
    alert->setWindowLevel(ui::WindowLevel::Alert);
    alert->setBackgroundColor(ui::Color::rgb255(0x20, 0x20, 0xc0));
    const ui::Point onButton{160, 242};
    const auto clickOnButton = [&] {
        host::Pointer pointer;
        pointer.press(onButton);
        pointer.release(onButton);
        return std::exchange(pressed, 0) == 1;
    };
    const auto fade = [&](double from, double to) {
        alert->setAlpha(from);
        ui::View::animate(1, [&] { alert->setAlpha(to); });
        core::RunLoop::main().runFor(0.5);
    };
    alert->makeKeyAndVisible();
    for (const auto& [from, to] : {std::pair{0.0, 1.0}, std::pair{1.0, 0.0}}) {
        SCOPED_TRACE(from < to ? "fading in" : "fading out");
        fade(from, to);
        EXPECT_NE(colourAt(*ui::Renderer::renderScreen(1), onButton), 0x404040u) << "not drawn";
        EXPECT_EQ(host::windowAt(onButton), alert);
        EXPECT_FALSE(clickOnButton()) << "the click went to the button beneath the alert";
        core::RunLoop::main().runFor(1);
    }
    // Faded out all the way, or taking no touches: the button beneath takes the click.
    EXPECT_EQ(colourAt(*ui::Renderer::renderScreen(1), onButton), 0x404040u);
    EXPECT_TRUE(clickOnButton());
    alert->setAlpha(1);
    alert->setUserInteractionEnabled(false);
    EXPECT_EQ(host::windowAt(onButton), application);
    // A click of its own, not the second of a double click.
    core::RunLoop::main().runFor(ui::Window::kBurstInterval + 0.05);
    EXPECT_TRUE(clickOnButton());
}

// On a busy machine the frame on the person's screen lags the windows: drawing one takes a while,
// and the clock ends an alert's fade meanwhile. A click goes by that frame as well: an alert it
// shows, fading in or out, takes every click on its spot and does nothing with it, however many
// come and however late the frame (after OK too); once a frame without it is on the screen, the
// buttons beneath take the clicks that are no part of OK's burst. OK takes one only once the
// screen shows the alert settled.
TEST_F(ClickOrderTest, whatTheScreenStillShowsTakesEveryClickOnItHoweverLateItsFrame) {
    const ui::Rect screen = ui::Screen::bounds();
    auto application = ui::Window::create(screen);
    application->makeKeyAndVisible();
    // Under the alert's OK (a button as large as the middle of the screen), and under its dimming
    // beside the box.
    std::map<std::string, int> pressed;
    const auto addButton = [&](const std::string& name, ui::Rect frame) {
        auto button = ui::Button::create(ui::ButtonType::Custom);
        button->setFrame(frame);
        button->addAction([&pressed, name](ui::Control&) { ++pressed[name]; },
                          ui::ControlEvent::TouchUpInside);
        application->addSubview(button);
        return button;
    };
    auto underOK = addButton("under OK", {0, 100, screen.width(), 300});
    addButton("beside", {0, screen.height() - 60, screen.width(), 44});
    struct Counting : ui::AlertViewDelegate {
        int clicked = 0;
        void alertViewClickedButtonAtIndex(ui::AlertView&, int) override { ++clicked; }
    };
    auto delegate = std::make_shared<Counting>();
    auto& loop = core::RunLoop::main();
    const auto showFrame = [] { ui::FrameOnScreen::show(ui::FrameOnScreen::capture()); };
    const auto click = [](ui::Point at) {
        host::Pointer pointer;
        pointer.press(at);
        pointer.release(at);
    };
    const ui::Point besideSpot{screen.midX(), screen.height() - 38};
    showFrame();

    for (const int clicks : {1, 2, 3}) {
        SCOPED_TRACE(std::to_string(clicks) + " clicks at a time");
        pressed.clear();
        delegate->clicked = 0;
        auto alert =
            ui::AlertView::create("Incorrect email or password.", "Please login again.", delegate, "OK");
        alert->show();
        const auto okButton = alert->buttonAtIndex(0);
        ASSERT_TRUE(okButton);
        const ui::Point ok =
            okButton->convertPointToView({okButton->bounds().midX(), okButton->bounds().midY()}, nullptr);
        ASSERT_TRUE(underOK->frame().contains(ok));

        // Fading in: the screen shows it at three quarters while the clock has ended the fade.
        loop.runFor(ui::AlertView::kAnimationDuration * 0.75);
        showFrame();
        loop.runFor(ui::AlertView::kAnimationDuration);
        for (int i = 0; i < clicks; ++i) {
            click(ok);
            click(besideSpot);
        }
        EXPECT_EQ(delegate->clicked, 0) << "OK took a click while the screen showed the alert fading in";
        EXPECT_TRUE(pressed.empty()) << "a click reached a button beneath the alert";
        EXPECT_TRUE(alert->isVisible());

        // Shown settled: OK takes the click, and the clicks right after it are the fading alert's.
        showFrame();
        click(ok);
        EXPECT_EQ(delegate->clicked, 1);
        for (int i = 0; i < clicks; ++i)
            click(ok);
        // Fading out: the screen shows it at most of its strength while the clock has taken it down.
        loop.runFor(ui::AlertView::kAnimationDuration * 0.25);
        showFrame();
        loop.runFor(ui::AlertView::kAnimationDuration * 2);
        EXPECT_FALSE(alert->isVisible());
        for (int i = 0; i < clicks; ++i) {
            click(ok);
            click(besideSpot);
        }
        EXPECT_EQ(delegate->clicked, 1);
        EXPECT_TRUE(pressed.empty()) << "a click reached a button beneath the alert";

        // A frame without it: the buttons beneath take the clicks, once they are no part of the
        // burst that OK began (a double click on OK must not press what OK uncovered).
        showFrame();
        click(ok);
        EXPECT_EQ(pressed["under OK"], 0) << "the burst's next click reached the button beneath OK";
        loop.runFor(ui::Window::kBurstInterval + 0.05);
        click(ok);
        click(besideSpot);
        EXPECT_EQ(pressed["under OK"], 1);
        EXPECT_EQ(pressed["beside"], 1);
    }
}

// A bar with a button slides in where clicks are allowed while it moves: the button takes a click
// only where it is drawn, now and in the frame on the person's screen. Not where its frame puts
// it while its slide waits out its delay, nor while the screen still shows it on its way or not
// at all (it came after the frame was drawn), however the clock has it; once drawn in place, it
// takes the click there.
TEST_F(ClickOrderTest, aButtonTakesAClickOnlyWhereItIsDrawn) {
    const ui::Rect screen = ui::Screen::bounds();
    auto window = ui::Window::create(screen);
    window->makeKeyAndVisible();
    auto& loop = core::RunLoop::main();
    const ui::Rect shown{0, screen.height() - 80, screen.width(), 80};
    const ui::Rect away = shown.offsetBy(0, 80);
    const auto showFrame = [] { ui::FrameOnScreen::show(ui::FrameOnScreen::capture()); };
    // Near the bar's top: the frame on the screen shows the bar half way below it.
    const ui::Point spot{screen.midX(), shown.y() + 10};
    const auto slideIn = [](const std::shared_ptr<ui::View>& bar, double delay, ui::Rect to) {
        ui::View::animate(0.5, delay, ui::AnimationOption::AllowUserInteraction,
                          [bar, to] { bar->setFrame(to); });
    };
    const struct {
        const char* name;
        // Brings the bar in, up to the moment of the click, by the clock or on the screen.
        std::function<void(const std::shared_ptr<ui::View>&)> bringIn;
    } cases[] = {
        {"its slide waiting out its delay",
         [&](const std::shared_ptr<ui::View>& bar) {
             slideIn(bar, 0.8, shown);
             loop.runFor(0.5);
         }},
        {"half way on the screen, in place by the clock",
         [&](const std::shared_ptr<ui::View>& bar) {
             showFrame();
             slideIn(bar, 0, shown);
             loop.runFor(0.25);
             showFrame();
             loop.runFor(0.5);
         }},
        {"put in place after the frame on the screen was drawn",
         [&](const std::shared_ptr<ui::View>& bar) {
             showFrame();
             bar->setFrame(shown);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = ui::View::create(away);
        auto button = ui::Button::create(ui::ButtonType::Custom);
        button->setFrame({0, 0, screen.width(), 80});
        int pressed = 0;
        button->addAction([&](ui::Control&) { ++pressed; }, ui::ControlEvent::TouchUpInside);
        bar->addSubview(button);
        window->addSubview(bar);
        c.bringIn(bar);
        host::Pointer pointer;
        pointer.press(spot);
        pointer.release(spot);
        EXPECT_EQ(pressed, 0) << "pressed where it is not drawn";
        // Drawn in place, now and on the screen: a click of its own takes it.
        loop.runFor(1.5);
        showFrame();
        pointer.press(spot);
        pointer.release(spot);
        EXPECT_EQ(pressed, 1);
        bar->removeFromSuperview();
        ui::FrameOnScreen::clear();
    }
    window->setHidden(true);
}

TEST(WindowInput, TheWheelScrollsTheInnermostScrollViewThatCanMoveThatWay) {
    auto window = ui::Window::create({0, 0, 320, 480});
    auto outer = ui::ScrollView::create({0, 0, 320, 480});
    outer->setContentSize({320, 1000});
    // A row that scrolls sideways only, inside the tall page.
    auto row = ui::ScrollView::create({0, 100, 320, 50});
    row->setContentSize({800, 50});
    outer->addSubview(row);
    window->addSubview(outer);
    window->setHidden(false);

    EXPECT_TRUE(host::scrollWheel({160, 300}, {0, 40}));
    EXPECT_EQ(outer->contentOffset(), (ui::Point{0, 40}));
    EXPECT_TRUE(host::scrollWheel({160, 300}, {0, 2000}));
    EXPECT_EQ(outer->contentOffset(), (ui::Point{0, 520})) << "no further than the content goes";
    EXPECT_FALSE(host::scrollWheel({160, 300}, {0, 40}));
    outer->setContentOffset({0, 0});

    // Over the row: sideways moves the row, up and down the page around it.
    EXPECT_TRUE(host::scrollWheel({160, 120}, {40, 0}));
    EXPECT_EQ(row->contentOffset(), (ui::Point{40, 0}));
    EXPECT_TRUE(host::scrollWheel({160, 120}, {0, 40}));
    EXPECT_EQ(row->contentOffset(), (ui::Point{40, 0}));
    EXPECT_EQ(outer->contentOffset(), (ui::Point{0, 40}));

    outer->setScrollEnabled(false);
    EXPECT_FALSE(host::scrollWheel({160, 300}, {0, 40}));
    window->setHidden(true);
    EXPECT_FALSE(host::scrollWheel({160, 300}, {0, 40})) << "nothing shown there";
}

// The sit-up key on the manual clock, with the motion feeds lying still until it is pressed.
class SitUpKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        _previous = core::sharedClock();
        core::setClock(std::make_shared<core::ManualClock>());
        device::SitUpParameters still;
        still.count = 0;
        device::MotionSource::useTrace(std::make_shared<const device::Trace>(device::makeSitUpTrace(still)));
    }
    void TearDown() override {
        if (manager) manager->stopAccelerometerUpdates();
        queue->waitUntilAllOperationsAreFinished();
        manager.reset();
        device::MotionSource::useNone();
        loop.runPending();
        core::setClock(_previous);
    }
    // The accelerometer's sideways tilt, recorded every 0.02 s.
    void startFeed() {
        manager->startAccelerometerUpdatesToQueue(queue, [this](const device::AccelerometerData* data) {
            std::lock_guard lock(mutex);
            if (data) tilt.push_back(data->acceleration.x);
        });
        manager->setAccelerometerUpdateInterval(0.02);
    }
    // The tilt recorded since the last look.
    std::vector<double> takeTilt() {
        queue->waitUntilAllOperationsAreFinished();
        std::lock_guard lock(mutex);
        return std::exchange(tilt, {});
    }

    core::RunLoop& loop = core::RunLoop::main();
    std::shared_ptr<core::OperationQueue> queue = core::OperationQueue::create("sensors");
    std::shared_ptr<device::MotionManager> manager = device::MotionManager::create();

private:
    std::shared_ptr<core::Clock> _previous;
    std::mutex mutex;
    std::vector<double> tilt;
};

TEST_F(SitUpKeyTest, TheSitUpKeyPlaysOneRepetitionToTheRunningFeeds) {
    EXPECT_FALSE(host::playOneSitUp()) << "no workout counts";

    startFeed();
    loop.runFor(5);
    std::vector<double> still = takeTilt();
    ASSERT_FALSE(still.empty());
    EXPECT_LT(*std::max_element(still.begin(), still.end()), 0.1) << "lying still";

    ASSERT_TRUE(host::playOneSitUp());
    loop.runFor(4);
    manager->stopAccelerometerUpdates();
    std::vector<double> moved = takeTilt();
    ASSERT_FALSE(moved.empty());
    // Up to a clear tilt and back down to lying flat.
    EXPECT_GT(*std::max_element(moved.begin(), moved.end()), 0.5);
    EXPECT_LT(std::abs(moved.back()), 0.1);
    EXPECT_FALSE(host::playOneSitUp()) << "the feeds stopped";
}

// Presses faster than a sit-up takes: each still makes one whole sit-up, after the ones before
// it; what still waits when the feeds stop goes with them.
TEST_F(SitUpKeyTest, PressesWhileASitUpMovesEachMakeOneWholeSitUpInTurn) {
    // The whole sit-ups the feed showed since the last look: up past a clear tilt to the top of
    // the movement and back down to lying flat.
    auto wholeSitUps = [&] {
        int whole = 0;
        double top = 0;
        for (double x : takeTilt()) {
            top = std::max(top, x);
            if (x < 0.1 && top > 0.1) {
                EXPECT_GT(top, 0.85) << "a sit-up cut short";
                whole += top > 0.85 ? 1 : 0;
                top = 0;
            }
        }
        EXPECT_LT(top, 0.1) << "still moving";
        return whole;
    };

    startFeed();
    loop.runFor(1);
    // Three presses in a second, then three a second apart: six sit-ups of 2.5 s each, one
    // after the other.
    for (double gap : {0.3, 0.3, 0.4, 1.0, 1.0, 1.0}) {
        ASSERT_TRUE(host::playOneSitUp());
        loop.runFor(gap);
    }
    loop.runFor(6 * 2.5 + 0.5 - 4.0);
    EXPECT_EQ(wholeSitUps(), 6);
    loop.runFor(5);
    EXPECT_EQ(wholeSitUps(), 0) << "nothing more than was asked for";

    // The workout ends while sit-ups wait: none of them plays in the next one.
    for (int press = 0; press < 3; ++press)
        ASSERT_TRUE(host::playOneSitUp());
    loop.runFor(1);
    manager->stopAccelerometerUpdates();
    loop.runFor(1);
    EXPECT_FALSE(host::playOneSitUp());
    takeTilt();
    startFeed();
    loop.runFor(10);
    manager->stopAccelerometerUpdates();
    std::vector<double> after = takeTilt();
    ASSERT_FALSE(after.empty());
    EXPECT_LT(*std::max_element(after.begin(), after.end()), 0.1) << "lying still";
}

} // namespace
