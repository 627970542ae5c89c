/*
 * Checks the order, the overlap and the thread of blocks given to serial, concurrent and main
 * queues. Blocks record what they saw in captured variables, and the test reads these only after
 * something has waited for the blocks: a sync with an empty block on a serial queue, a latch, or a
 * turn of the main loop. Delays run on the fixture's manual clock, so runFor() decides when a
 * delayed block is due.
 */
#include "support/ManualClockFixture.h"

#include "core/DispatchQueue.h"

#include <atomic>
#include <latch>
#include <mutex>
#include <thread>
#include <vector>

using core::DispatchQueue;
using core::RunLoop;

class DispatchQueueTest : public ManualClockTest {};

TEST_F(DispatchQueueTest, SerialQueueRunsOneBlockAtATimeInOrder) {
    auto queue = DispatchQueue::createSerial("test.serial");
    EXPECT_EQ(queue->label(), "test.serial");
    std::vector<int> order; // unguarded on purpose: only the queue touches it
    std::atomic<int> inside{0};
    bool overlapped = false, wasCurrent = true;
    for (int i = 0; i < 500; ++i) {
        // i is captured by value because the block may run after the loop has moved on; the rest
        // is captured by reference, which holds because the sync below outlasts all 500 blocks.
        queue->async([&, i] {
            // fetch_add returns the count before the addition, so anything but 0 means that
            // another block was between its add and its sub at that moment.
            if (inside.fetch_add(1) != 0) overlapped = true;
            wasCurrent = wasCurrent && queue->isCurrent();
            order.push_back(i);
            inside.fetch_sub(1);
        });
    }
    // An empty block queued last on a serial queue returns only when the earlier ones are done.
    // Without it the plain variables below would be read while blocks still write them.
    queue->sync([] {});
    EXPECT_FALSE(overlapped);
    EXPECT_TRUE(wasCurrent);
    EXPECT_FALSE(queue->isCurrent());
    ASSERT_EQ(order.size(), 500u);
    for (int i = 0; i < 500; ++i)
        EXPECT_EQ(order[i], i);
}

// Blocks of different senders may interleave in any way; only the order within one sender is
// promised, so each sender has its own list. The lists need no lock, since the queue alone appends
// to them.
TEST_F(DispatchQueueTest, SerialQueueKeepsEachSendersOrder) {
    auto queue = DispatchQueue::createSerial("test.senders");
    constexpr int kThreads = 4, kBlocks = 100;
    std::vector<std::vector<int>> seen(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kBlocks; ++i)
                queue->async([&, t, i] { seen[t].push_back(i); });
        });
    }
    // The senders must be joined before the sync, otherwise blocks could still be queued behind it
    // and be missed.
    for (auto& th : threads)
        th.join();
    queue->sync([] {});
    for (auto& s : seen) {
        ASSERT_EQ(s.size(), size_t(kBlocks));
        for (int i = 0; i < kBlocks; ++i)
            EXPECT_EQ(s[i], i);
    }
}

TEST_F(DispatchQueueTest, ConcurrentQueuesRunBlocksSideBySide) {
    // Each block waits for all the others: this only finishes when they run at once.
    for (auto queue : {DispatchQueue::createConcurrent("test.concurrent"),
                       DispatchQueue::global(DispatchQueue::Priority::Background)}) {
        constexpr int kBlocks = 4;
        // Shared: a block may still be inside count_down() when the test goes on.
        auto together = std::make_shared<std::latch>(kBlocks);
        // This second latch tells the test that the blocks are past their meeting point; each has
        // raised the counter before that, so the count is complete once wait() returns.
        auto finished = std::make_shared<std::latch>(kBlocks);
        auto current = std::make_shared<std::atomic<int>>(0);
        for (int i = 0; i < kBlocks; ++i) {
            queue->async([queue, together, finished, current] {
                if (queue->isCurrent()) ++*current;
                together->arrive_and_wait();
                finished->count_down();
            });
        }
        finished->wait();
        EXPECT_EQ(*current, kBlocks);
    }
}

TEST_F(DispatchQueueTest, AfterWaitsForTheClockThenRunsOnTheQueue) {
    auto queue = DispatchQueue::createSerial("test.after");
    std::atomic<bool> ran{false}, onQueue{false};
    queue->after(2, [&] {
        onQueue = queue->isCurrent();
        ran = true;
    });
    // At 1.5 of 2 seconds the block is not due. The sync flushes the queue before each look at the
    // flag: it would uncover a block handed over too early, and later it waits for the one that
    // came due at 1.5 + 0.5 = 2.
    loop().runFor(1.5);
    queue->sync([] {});
    EXPECT_FALSE(ran);

    loop().runFor(0.5);
    queue->sync([] {});
    EXPECT_TRUE(ran);
    EXPECT_TRUE(onQueue);
}

TEST_F(DispatchQueueTest, MainQueueFromWorkers) {
    auto main = DispatchQueue::main();
    EXPECT_TRUE(main->isCurrent());

    // sync onto the main queue from a worker while the main loop turns.
    std::atomic<bool> done{false};
    bool ranOnMain = false;
    // The worker's sync blocks until the main thread runs the block, so the main thread has to
    // turn its loop first and join afterwards; joining first would leave both waiting for each
    // other. done is set after that sync, so ranOnMain is settled when the loop ends.
    std::thread worker([&] {
        main->sync([&] { ranOnMain = RunLoop::isMainThread(); });
        core::runOnMain([&] { done = true; });
    });
    EXPECT_TRUE(loop().runUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_TRUE(ranOnMain);

    // On the main thread runOnMain and main-queue sync run in place.
    bool inPlace = false;
    core::runOnMain([&] { inPlace = true; });
    EXPECT_TRUE(inPlace);
    inPlace = false;
    main->sync([&] { inPlace = true; });
    EXPECT_TRUE(inPlace);
}

// Queued in the usual way, the inner sync would wait for the block it is called from and never
// return. The order 1, 2, 3 shows that it ran at its place within the outer block.
TEST_F(DispatchQueueTest, SyncFromInsideTheQueueRunsInPlace) {
    auto queue = DispatchQueue::createSerial("test.reentrant");
    std::vector<int> order;
    queue->sync([&] {
        order.push_back(1);
        queue->sync([&] { order.push_back(2); });
        order.push_back(3);
    });
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

// The test lets go of its queue while blocks may still be waiting. They own their counter and
// latch through shared pointers, and the latch block is queued last, so ten increments precede the
// wake-up.
TEST_F(DispatchQueueTest, DroppedSerialQueueStillRunsItsBlocks) {
    auto done = std::make_shared<std::latch>(1);
    auto count = std::make_shared<std::atomic<int>>(0);
    {
        auto queue = DispatchQueue::createSerial("test.dropped");
        for (int i = 0; i < 10; ++i)
            queue->async([count] { ++*count; });
        queue->async([done] { done->count_down(); });
    }
    done->wait();
    EXPECT_EQ(*count, 10);
}
