#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace core {

// Queues of blocks on worker threads. Serial queues run one block at a time in order;
// concurrent queues run blocks side by side on a small pool. The main queue is the main
// run loop (RunLoop::main().async).
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
public:
    enum class Priority { High, Default, Low, Background };

    static std::shared_ptr<DispatchQueue> createSerial(std::string label);
    static std::shared_ptr<DispatchQueue> createConcurrent(std::string label);
    static std::shared_ptr<DispatchQueue> main();
    static std::shared_ptr<DispatchQueue> global(Priority priority = Priority::Default);

    virtual ~DispatchQueue() = default;
    virtual void async(std::function<void()> fn) = 0;
    // Runs fn on the queue after `seconds` of clock time (the delay is kept by the main run
    // loop's clock, so it follows the manual clock in tests).
    void after(double seconds, std::function<void()> fn);
    // Runs fn on the queue and waits for it. Must not be called from the queue itself.
    virtual void sync(std::function<void()> fn);
    // True when the calling thread is running a block of this queue.
    virtual bool isCurrent() const = 0;
    const std::string& label() const { return _label; }

protected:
    explicit DispatchQueue(std::string label) : _label(std::move(label)) {}

private:
    std::string _label;
};

// Runs fn on the main thread: at once when already there, else queued on the main run loop.
void runOnMain(std::function<void()> fn);

} // namespace core
