#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace core {

// A unit of work that can be cancelled before or while it runs (it checks isCancelled()).
//
// An ordinary operation is finished when main() returns. An asynchronous one (it answers
// true from isAsynchronous()) only begins its work in main() and stays executing, holding
// its place in the queue, until it calls finish(), from any thread.
class Operation : public std::enable_shared_from_this<Operation> {
public:
    virtual ~Operation() = default;
    void cancel() { _cancelled = true; }
    bool isCancelled() const { return _cancelled; }
    bool isExecuting() const { return _executing; }
    bool isFinished() const { return _finished; }
    // Run by the queue on one of its threads. Runs main() at most once; an operation
    // cancelled before it starts finishes without running main().
    void start();

protected:
    virtual void main() = 0;
    virtual bool isAsynchronous() const { return false; }
    // Ends an asynchronous operation; the queue then starts the next one.
    void finish();

private:
    friend class OperationQueue;
    void markFinished();
    std::atomic<bool> _cancelled{false};
    std::atomic<bool> _executing{false};
    std::atomic<bool> _finished{false};
    // Set by the queue before start(); called once when the operation finishes.
    std::function<void()> _onFinished;
};

class BlockOperation : public Operation {
public:
    // The block gets the operation so that it can check isCancelled().
    static std::shared_ptr<BlockOperation> create(std::function<void(Operation&)> block);

protected:
    void main() override;

private:
    explicit BlockOperation(std::function<void(Operation&)> block) : _block(std::move(block)) {}
    std::function<void(Operation&)> _block;
};

// Runs operations on worker threads, at most maxConcurrentOperationCount at once, in the
// order added. Cancelled operations that have not started are dropped.
//
// Dropping the last reference to a queue lets its work run to the end (operations keep the
// queue's internals alive); to replace a queue, cancel its operations and create another.
class OperationQueue : public std::enable_shared_from_this<OperationQueue> {
public:
    static std::shared_ptr<OperationQueue> create(std::string name = {});
    ~OperationQueue();

    // -1 (the default) lets the queue choose (the number of cores, at least 2); any other
    // count below 1 means the same.
    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const;

    void addOperation(std::shared_ptr<Operation> op);
    std::shared_ptr<BlockOperation> addOperationWithBlock(std::function<void()> block);
    // Operations not yet finished, in the order added.
    std::vector<std::shared_ptr<Operation>> operations() const;
    size_t operationCount() const;
    // Cancels every operation: those waiting are dropped (finished without running), those
    // running are flagged and end when they check isCancelled().
    void cancelAllOperations();
    // Blocks until no operation is left. Not from one of the queue's own operations.
    void waitUntilAllOperationsAreFinished();
    // True on a thread that is running one of this queue's operations.
    bool isCurrent() const;
    const std::string& name() const;

    struct Impl;

private:
    OperationQueue();
    std::shared_ptr<Impl> _impl;
};

} // namespace core
