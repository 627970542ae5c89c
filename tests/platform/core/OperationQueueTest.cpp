/*
 * Checks that an operation queue keeps its limit and order, and how operations are cancelled,
 * finished and outlived by their queue's handle. Gates and latches hold operations at known
 * points, so the tests examine a state that cannot move on by itself instead of sleeping. Blocks
 * mostly capture locals by reference, so a test has to wait for the queue before those locals go
 * away. That wait also makes plain variables written by the blocks readable afterwards.
 */
#include "core/OperationQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <latch>
#include <mutex>
#include <vector>

using core::BlockOperation;
using core::Operation;
using core::OperationQueue;

namespace {

// A gate that operations wait at until the test opens it.
class Gate {
public:
    void open() {
        std::lock_guard lock(_mutex);
        _open = true;
        _cv.notify_all();
    }
    void wait() {
        // The flag makes the gate stay open: a wait that starts after open() returns at once, and
        // a spurious wake-up goes back to waiting.
        std::unique_lock lock(_mutex);
        _cv.wait(lock, [this] { return _open; });
    }

private:
    std::mutex _mutex;
    std::condition_variable _cv;
    bool _open = false;
};

// Counts operations running at once and remembers the most seen.
struct Concurrency {
    std::atomic<int> now{0}, most{0};
    void enter() {
        int n = ++now;
        int m = most.load();
        // A failed exchange loads the current value into m, so the loop retries only while n is
        // still larger. With n = 3 and m = 2, if another thread stores 3 first, m becomes 3 and
        // the loop ends.
        while (n > m && !most.compare_exchange_weak(m, n)) {
        }
    }
    void leave() { --now; }
};

} // namespace

TEST(OperationQueueTest, MaxConcurrencyOneRunsOperationsOneByOneInOrder) {
    auto queue = OperationQueue::create("test.one");
    queue->setMaxConcurrentOperationCount(1);
    EXPECT_EQ(queue->maxConcurrentOperationCount(), 1);
    Concurrency c;
    std::vector<int> order;
    std::mutex m;
    bool current = true;
    for (int i = 0; i < 50; ++i) {
        queue->addOperationWithBlock([&, i] {
            c.enter();
            // Guards order and current, so that a queue breaking its limit would show up in c.most
            // and not as a data race on the vector.
            std::lock_guard lock(m);
            order.push_back(i);
            current = current && queue->isCurrent();
            c.leave();
        });
    }
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(c.most, 1);
    EXPECT_TRUE(current);
    EXPECT_FALSE(queue->isCurrent());
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(order[i], i);
    EXPECT_EQ(queue->operationCount(), 0u);
}

TEST(OperationQueueTest, MaxConcurrencyNIsReachedAndNotPassed) {
    constexpr int kMax = 3;
    auto queue = OperationQueue::create();
    queue->setMaxConcurrentOperationCount(kMax);
    Concurrency c;
    // The first kMax operations wait for each other, so kMax must run at once.
    std::latch firstWave(kMax);
    std::atomic<int> started{0};
    for (int i = 0; i < 12; ++i) {
        queue->addOperationWithBlock([&] {
            c.enter();
            // started++ gives the old value, so only the operations that draw 0, 1 and 2 arrive. A
            // fourth arrival would break the latch's precondition, as its count is already zero.
            if (started++ < kMax) firstWave.arrive_and_wait();
            c.leave();
        });
    }
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(c.most, kMax);
    EXPECT_EQ(started, 12);
}

TEST(OperationQueueTest, DefaultConcurrencyRunsSeveralAtOnce) {
    auto queue = OperationQueue::create();
    EXPECT_EQ(queue->maxConcurrentOperationCount(), -1);
    // Each operation waits for the other, so a queue running one at a time would never get past
    // this latch.
    std::latch both(2);
    for (int i = 0; i < 2; ++i)
        queue->addOperationWithBlock([&] { both.arrive_and_wait(); });
    queue->waitUntilAllOperationsAreFinished();
}

TEST(OperationQueueTest, CancelAllDropsWaitingAndFlagsRunning) {
    auto queue = OperationQueue::create("test.cancel");
    queue->setMaxConcurrentOperationCount(1);
    Gate gate;
    std::latch running(1);
    bool sawCancel = false;
    auto first = BlockOperation::create([&](Operation& op) {
        running.count_down();
        gate.wait();
        sawCancel = op.isCancelled();
    });
    std::atomic<int> laterRan{0};
    auto second = BlockOperation::create([&](Operation&) { ++laterRan; });
    queue->addOperation(first);
    queue->addOperation(second);
    auto third = queue->addOperationWithBlock([&] { ++laterRan; });
    // Waits until the first operation is inside its block. With a limit of one, the other two must
    // then still be waiting.
    running.wait();

    auto ops = queue->operations();
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0], first);
    EXPECT_EQ(ops[1], second);
    EXPECT_EQ(ops[2], third);
    EXPECT_TRUE(first->isExecuting());
    EXPECT_FALSE(second->isExecuting());

    queue->cancelAllOperations();
    // The waiting ones are gone at once, finished without running.
    EXPECT_EQ(queue->operations(), std::vector<std::shared_ptr<Operation>>{first});
    // The cast gives both list elements the same type, which the loop needs.
    for (auto& op : {second, std::static_pointer_cast<BlockOperation>(third)}) {
        EXPECT_TRUE(op->isCancelled());
        EXPECT_TRUE(op->isFinished());
    }
    // Cancelling does not stop a running block. It only sets the flag, which the block reads after
    // the gate opens.
    EXPECT_TRUE(first->isExecuting());

    gate.open();
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(sawCancel);
    EXPECT_TRUE(first->isFinished());
    EXPECT_FALSE(first->isExecuting());
    EXPECT_EQ(laterRan, 0);

    // The queue goes on working after a cancel.
    bool ran = false;
    queue->addOperationWithBlock([&] { ran = true; });
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(ran);
}

TEST(OperationQueueTest, OperationCancelledBeforeItStartsDoesNotRun) {
    auto queue = OperationQueue::create();
    queue->setMaxConcurrentOperationCount(1);
    Gate gate;
    // Occupies the only place, so op cannot start before it is cancelled.
    queue->addOperationWithBlock([&] { gate.wait(); });
    bool ran = false;
    auto op = BlockOperation::create([&](Operation&) { ran = true; });
    queue->addOperation(op);
    op->cancel();
    gate.open();
    // The cancelled operation has to count as finished, or this wait would not return.
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_FALSE(ran);
    EXPECT_TRUE(op->isFinished());
}

namespace {

// Finishes when told to, not when main() returns (like a player that plays a phrase).
class PendingOperation : public Operation {
public:
    std::latch started{1};
    void done() { finish(); }

protected:
    void main() override { started.count_down(); }
    bool isAsynchronous() const override { return true; }
};

} // namespace

TEST(OperationQueueTest, AsynchronousOperationHoldsItsPlaceUntilItFinishes) {
    auto queue = OperationQueue::create();
    queue->setMaxConcurrentOperationCount(1);
    auto pending = std::make_shared<PendingOperation>();
    queue->addOperation(pending);
    std::atomic<bool> nextRan{false};
    queue->addOperationWithBlock([&] { nextRan = true; });

    pending->started.wait();
    EXPECT_TRUE(pending->isExecuting());
    EXPECT_FALSE(pending->isFinished());
    // The pending operation still counts after main() has returned, together with the one waiting
    // behind it.
    EXPECT_EQ(queue->operationCount(), 2u);
    EXPECT_FALSE(nextRan);

    pending->done(); // from the test thread, as a player callback would
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(pending->isFinished());
    EXPECT_TRUE(nextRan);
}

TEST(OperationQueueTest, ReplacedQueueFinishesItsRunningOperation) {
    auto queue = OperationQueue::create("old");
    queue->setMaxConcurrentOperationCount(1);
    // These are shared pointers captured by value because the operation goes on after the test has
    // let go of its queue, so its state must not depend on that handle.
    auto gate = std::make_shared<Gate>();
    auto finished = std::make_shared<std::latch>(1);
    auto running = std::make_shared<std::latch>(1);
    auto cancelledSeen = std::make_shared<std::atomic<bool>>(false);
    queue->addOperation(BlockOperation::create([=](Operation& op) {
        running->count_down();
        gate->wait();
        *cancelledSeen = op.isCancelled();
        finished->count_down();
    }));
    running->wait();

    queue->cancelAllOperations();
    // Drops the test's reference to the old queue while its operation is still waiting at the
    // gate.
    queue = OperationQueue::create("new");
    bool ranOnNew = false;
    queue->addOperationWithBlock([&] { ranOnNew = true; });
    // This returns with the gate still closed, so the old queue's blocked operation does not hold
    // up the new queue.
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_TRUE(ranOnNew);

    gate->open();
    // The test has no handle left to the old queue to wait on, so the latch reports the end. It is
    // counted down after cancelledSeen is stored, so the value read next is final.
    finished->wait();
    EXPECT_TRUE(*cancelledSeen);
}
