// What the window does with a mouse wheel and with the sit-up key.
#include "host/WindowInput.h"

#include "core/Clock.h"
#include "core/OperationQueue.h"
#include "core/RunLoop.h"
#include "device/Device.h"
#include "device/MotionManager.h"
#include "device/MotionSource.h"
#include "device/SitUpGenerator.h"
#include "ui/ScrollView.h"
#include "ui/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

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
