#pragma once
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace core {

// A unit of work that can be cancelled before or while it runs (it checks isCancelled()).
class Operation : public std::enable_shared_from_this<Operation> {
public:
    virtual ~Operation() = default;
    void cancel() { _cancelled = true; }
    bool isCancelled() const { return _cancelled; }
    bool isExecuting() const { return _executing; }
    bool isFinished() const { return _finished; }
    // Run by the queue on one of its threads.
    void start();

protected:
    virtual void main() = 0;

private:
    std::atomic<bool> _cancelled{false};
    std::atomic<bool> _executing{false};
    std::atomic<bool> _finished{false};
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
class OperationQueue : public std::enable_shared_from_this<OperationQueue> {
public:
    static std::shared_ptr<OperationQueue> create(std::string name = {});
    ~OperationQueue();

    // -1 (the default) lets the queue choose (the number of cores, at least 2).
    void setMaxConcurrentOperationCount(int count);
    int maxConcurrentOperationCount() const;

    void addOperation(std::shared_ptr<Operation> op);
    std::shared_ptr<BlockOperation> addOperationWithBlock(std::function<void()> block);
    // Operations not yet finished, in the order added.
    std::vector<std::shared_ptr<Operation>> operations() const;
    size_t operationCount() const;
    void cancelAllOperations();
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
