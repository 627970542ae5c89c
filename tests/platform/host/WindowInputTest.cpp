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
#include <mutex>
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

TEST(WindowInput, TheSitUpKeyPlaysOneRepetitionToTheRunningFeeds) {
    auto previous = core::sharedClock();
    auto clock = std::make_shared<core::ManualClock>();
    core::setClock(clock);
    device::SitUpParameters still;
    still.count = 0;
    device::MotionSource::useTrace(std::make_shared<const device::Trace>(device::makeSitUpTrace(still)));
    EXPECT_FALSE(host::playOneSitUp()) << "no workout counts";

    auto queue = core::OperationQueue::create("sensors");
    auto manager = device::MotionManager::create();
    std::mutex mutex;
    std::vector<double> tilt;
    manager->startAccelerometerUpdatesToQueue(queue, [&](const device::AccelerometerData* data) {
        std::lock_guard lock(mutex);
        if (data) tilt.push_back(data->acceleration.x);
    });
    manager->setAccelerometerUpdateInterval(0.02);
    core::RunLoop::main().runFor(5);
    {
        std::lock_guard lock(mutex);
        ASSERT_FALSE(tilt.empty());
        EXPECT_LT(*std::max_element(tilt.begin(), tilt.end()), 0.1) << "lying still";
        tilt.clear();
    }
    ASSERT_TRUE(host::playOneSitUp());
    core::RunLoop::main().runFor(4);
    manager->stopAccelerometerUpdates();
    queue->waitUntilAllOperationsAreFinished();
    {
        std::lock_guard lock(mutex);
        ASSERT_FALSE(tilt.empty());
        // Up to a clear tilt and back down to lying flat.
        EXPECT_GT(*std::max_element(tilt.begin(), tilt.end()), 0.5);
        EXPECT_LT(std::abs(tilt.back()), 0.1);
    }
    EXPECT_FALSE(host::playOneSitUp()) << "the feeds stopped";
    manager.reset();
    device::MotionSource::useNone();
    core::RunLoop::main().runPending();
    core::setClock(previous);
}

// Presses faster than a sit-up takes: each still makes one whole sit-up, after the ones before
// it; what still waits when the feeds stop goes with them.
TEST(WindowInput, PressesWhileASitUpMovesEachMakeOneWholeSitUpInTurn) {
    auto previous = core::sharedClock();
    auto clock = std::make_shared<core::ManualClock>();
    core::setClock(clock);
    device::SitUpParameters still;
    still.count = 0;
    device::MotionSource::useTrace(std::make_shared<const device::Trace>(device::makeSitUpTrace(still)));
    auto& loop = core::RunLoop::main();

    auto queue = core::OperationQueue::create("sensors");
    auto manager = device::MotionManager::create();
    std::mutex mutex;
    std::vector<double> tilt;
    auto start = [&] {
        manager->startAccelerometerUpdatesToQueue(queue, [&](const device::AccelerometerData* data) {
            std::lock_guard lock(mutex);
            if (data) tilt.push_back(data->acceleration.x);
        });
        manager->setAccelerometerUpdateInterval(0.02);
    };
    // The whole sit-ups the feed showed since the last look: up past a clear tilt to the top of
    // the movement and back down to lying flat.
    auto wholeSitUps = [&] {
        queue->waitUntilAllOperationsAreFinished();
        std::lock_guard lock(mutex);
        int whole = 0;
        double top = 0;
        for (double x : tilt) {
            top = std::max(top, x);
            if (x < 0.1 && top > 0.1) {
                EXPECT_GT(top, 0.85) << "a sit-up cut short";
                whole += top > 0.85 ? 1 : 0;
                top = 0;
            }
        }
        EXPECT_LT(top, 0.1) << "still moving";
        tilt.clear();
        return whole;
    };

    start();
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
    queue->waitUntilAllOperationsAreFinished();
    {
        std::lock_guard lock(mutex);
        tilt.clear();
    }
    start();
    loop.runFor(10);
    manager->stopAccelerometerUpdates();
    {
        queue->waitUntilAllOperationsAreFinished();
        std::lock_guard lock(mutex);
        ASSERT_FALSE(tilt.empty());
        EXPECT_LT(*std::max_element(tilt.begin(), tilt.end()), 0.1) << "lying still";
    }
    manager.reset();
    device::MotionSource::useNone();
    loop.runPending();
    core::setClock(previous);
}

} // namespace
