#include "device/MotionManager.h"

#include "device/MotionSource.h"

#include "core/Clock.h"
#include "core/Console.h"
#include "core/Format.h"
#include "core/OperationQueue.h"
#include "core/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <vector>

namespace device {

namespace {

// Clock times near 2e9 s carry rounding of a few 1e-7 s; a sample counts as due this close
// to its time.
constexpr double kTimeTolerance = 1e-4;

constexpr double kDefaultInterval = 0.02;
constexpr double kMinimumInterval = 0.001;
// How long a sample timer waits (wall clock) for its handler under a manual clock before it
// gives up and goes on; only a handler that waits for the main thread gets near it.
constexpr double kHandlerWaitLimit = 10.0;
// The longest a late tick makes up for: a run stopped longer (a debugger, SIGSTOP) goes on from
// the recording's present.
constexpr double kMostMissed = 10.0;

struct Latch {
    std::mutex mutex;
    std::condition_variable opened;
    bool isOpen = false;
    void open() {
        std::lock_guard lock(mutex);
        isOpen = true;
        opened.notify_all();
    }
    bool wait(double seconds) {
        std::unique_lock lock(mutex);
        return opened.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return isOpen; });
    }
};

// Opens its latch when it has run, or when the queue drops it without running it.
class SampleOperation : public core::Operation {
public:
    SampleOperation(std::function<void()> work, std::shared_ptr<Latch> latch)
        : _work(std::move(work))
        , _latch(std::move(latch)) {}
    ~SampleOperation() override { _latch->open(); }

protected:
    void main() override {
        _work();
        _work = nullptr;
        _latch->open();
    }

private:
    std::function<void()> _work;
    std::shared_ptr<Latch> _latch;
};

void onMain(std::function<void()> fn) {
    if (core::RunLoop::isMainThread()) {
        fn();
    } else {
        core::RunLoop::main().async(std::move(fn));
    }
}

bool matches(const TraceEvent& e, MotionFeed feed) {
    if (e.kind == TraceEvent::Kind::NoRecord) return e.feed == feed;
    return feed == MotionFeed::Accelerometer ? e.kind == TraceEvent::Kind::Acceleration
                                             : e.kind == TraceEvent::Kind::DeviceMotion;
}

// A feed's samples on their way to its queue, handed on in their order: the queue may run two
// operations at once, and each operation hands on all that is waiting, one operation at a time.
struct InOrder {
    std::mutex handing; // held while samples are handed on
    std::mutex waiting;
    std::vector<std::function<void()>> samples;

    void handOnWaiting() {
        std::lock_guard handingOn(handing);
        for (;;) {
            std::vector<std::function<void()>> now;
            {
                std::lock_guard lock(waiting);
                now.swap(samples);
            }
            if (now.empty()) return;
            for (const auto& sample : now)
                sample();
        }
    }
};

} // namespace

struct MotionManager::Impl : std::enable_shared_from_this<MotionManager::Impl> {
    struct Feed {
        explicit Feed(MotionFeed k)
            : kind(k) {}
        MotionFeed kind;
        bool active = false;
        double interval = kDefaultInterval;
        std::shared_ptr<core::OperationQueue> queue;
        AccelerometerHandler accelerometerHandler;
        DeviceMotionHandler deviceMotionHandler;
        uint64_t generation = 0;
        std::shared_ptr<core::Timer> timer; // main thread
        uint64_t playbackId = 0;
        size_t cursor = 0;
        double handedUpTo = 0; // the recording's time of the last sample handed on
        std::shared_ptr<InOrder> inOrder = std::make_shared<InOrder>();
    };

    mutable std::mutex mutex;
    Feed feeds[2] = {Feed(MotionFeed::Accelerometer), Feed(MotionFeed::DeviceMotion)};

    Feed& feed(MotionFeed kind) { return feeds[kind == MotionFeed::Accelerometer ? 0 : 1]; }

    void start(MotionFeed kind, std::shared_ptr<core::OperationQueue> queue, AccelerometerHandler a,
               DeviceMotionHandler m) {
        if (!queue) return;
        stop(kind);
        uint64_t generation;
        {
            std::lock_guard lock(mutex);
            Feed& f = feed(kind);
            f.active = true;
            f.queue = std::move(queue);
            f.accelerometerHandler = std::move(a);
            f.deviceMotionHandler = std::move(m);
            generation = ++f.generation;
        }
        MotionSource::acquirePlayback();
        reschedule(kind, generation);
    }

    void stop(MotionFeed kind) {
        std::shared_ptr<core::Timer> timer;
        {
            std::lock_guard lock(mutex);
            Feed& f = feed(kind);
            if (!f.active) return;
            f.active = false;
            ++f.generation;
            f.queue.reset();
            f.accelerometerHandler = nullptr;
            f.deviceMotionHandler = nullptr;
            // Samples still waiting go with the operations that were to hand them on.
            f.inOrder = std::make_shared<InOrder>();
            timer = std::move(f.timer);
        }
        if (timer) onMain([timer] { timer->invalidate(); });
        MotionSource::releasePlayback();
    }

    void setInterval(MotionFeed kind, double seconds) {
        uint64_t generation = 0;
        {
            std::lock_guard lock(mutex);
            Feed& f = feed(kind);
            f.interval = std::max(seconds, kMinimumInterval);
            if (!f.active) return;
            generation = ++f.generation;
        }
        reschedule(kind, generation);
    }

    // (Re)creates the feed's timer on the main thread for the given generation.
    void reschedule(MotionFeed kind, uint64_t generation) {
        onMain([weak = weak_from_this(), kind, generation] {
            auto self = weak.lock();
            if (!self) return;
            std::lock_guard lock(self->mutex);
            Feed& f = self->feed(kind);
            if (!f.active || f.generation != generation) return;
            if (f.timer) f.timer->invalidate();
            f.timer =
                core::RunLoop::main().scheduleTimer(f.interval, true, [weak, kind, generation](core::Timer&) {
                    if (auto s = weak.lock()) s->tick(kind, generation);
                });
        });
    }

    // Main thread: hands the feed's queue a sample for every interval since the last tick, each the
    // newest of the recording at its time, as a sensor goes on sampling while the main thread is
    // late (a busy machine runs the timer late, and one sample for a late tick would leave out
    // the movement between). A tick on time hands one, the newest up to now.
    void tick(MotionFeed kind, uint64_t generation) {
        std::shared_ptr<core::OperationQueue> queue;
        std::shared_ptr<InOrder> inOrder;
        std::vector<std::function<void()>> works;
        {
            std::lock_guard lock(mutex);
            Feed& f = feed(kind);
            if (!f.active || f.generation != generation) return;
            MotionSource::Playback playback = MotionSource::currentPlayback();
            if (!playback.trace) return;
            const double now = core::now();
            const double elapsed = now - playback.epoch + kTimeTolerance;
            if (f.playbackId != playback.id) {
                f.playbackId = playback.id;
                f.cursor = 0;
                f.handedUpTo = elapsed - f.interval;
            }
            const auto& events = playback.trace->events;
            const double since = std::max(elapsed - f.handedUpTo, 0.0);
            const size_t slots = std::max<size_t>(
                1, static_cast<size_t>(std::min(since, kMostMissed) / f.interval + kTimeTolerance));
            f.handedUpTo = elapsed;
            queue = f.queue;
            inOrder = f.inOrder;
            for (size_t slot = slots; slot-- > 0;) {
                const double at = elapsed - static_cast<double>(slot) * f.interval;
                std::optional<TraceEvent> latest;
                while (f.cursor < events.size() && events.timeAt(f.cursor) <= at) {
                    TraceEvent e = events[f.cursor++];
                    if (matches(e, kind)) latest = e;
                }
                if (!latest) continue;
                const double stamp = now - (elapsed - at);
                if (kind == MotionFeed::Accelerometer) {
                    std::shared_ptr<AccelerometerData> data;
                    if (latest->kind != TraceEvent::Kind::NoRecord)
                        data = std::make_shared<AccelerometerData>(
                            AccelerometerData{stamp, latest->acceleration});
                    works.push_back([handler = f.accelerometerHandler, data] {
                        if (handler) handler(data.get());
                    });
                } else {
                    std::shared_ptr<DeviceMotion> data;
                    if (latest->kind != TraceEvent::Kind::NoRecord)
                        data = std::make_shared<DeviceMotion>(
                            DeviceMotion{stamp, latest->attitude, latest->gravity.value_or(Vector3{}),
                                         latest->userAcceleration.value_or(Vector3{}),
                                         latest->rotationRate.value_or(Vector3{})});
                    works.push_back([handler = f.deviceMotionHandler, data] {
                        if (handler) handler(data.get());
                    });
                }
            }
        }
        if (works.empty()) return;
        {
            std::lock_guard lock(inOrder->waiting);
            for (auto& work : works)
                inOrder->samples.push_back(std::move(work));
        }
        // Once it has run, these samples have been handed on (by it, or by one before it).
        auto latch = std::make_shared<Latch>();
        queue->addOperation(
            std::make_shared<SampleOperation>([inOrder = std::move(inOrder)] { inOrder->handOnWaiting(); }, latch));
        if (core::clock().isManual() && !latch->wait(kHandlerWaitLimit)) {
            core::Console::error(core::format(
                "MotionManager: sample handler still busy after %.0f s; going on", kHandlerWaitLimit));
        }
    }
};

MotionManager::MotionManager()
    : _impl(std::make_shared<Impl>()) {}

std::shared_ptr<MotionManager> MotionManager::create() {
    return std::shared_ptr<MotionManager>(new MotionManager());
}

MotionManager::~MotionManager() {
    _impl->stop(MotionFeed::Accelerometer);
    _impl->stop(MotionFeed::DeviceMotion);
}

bool MotionManager::isAccelerometerAvailable() const {
    return MotionSource::isAccelerometerAvailable();
}
bool MotionManager::isDeviceMotionAvailable() const {
    return MotionSource::isDeviceMotionAvailable();
}

void MotionManager::setAccelerometerUpdateInterval(double seconds) {
    _impl->setInterval(MotionFeed::Accelerometer, seconds);
}

double MotionManager::accelerometerUpdateInterval() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->feed(MotionFeed::Accelerometer).interval;
}

void MotionManager::setDeviceMotionUpdateInterval(double seconds) {
    _impl->setInterval(MotionFeed::DeviceMotion, seconds);
}

double MotionManager::deviceMotionUpdateInterval() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->feed(MotionFeed::DeviceMotion).interval;
}

void MotionManager::startAccelerometerUpdatesToQueue(std::shared_ptr<core::OperationQueue> queue,
                                                     AccelerometerHandler handler) {
    _impl->start(MotionFeed::Accelerometer, std::move(queue), std::move(handler), nullptr);
}

void MotionManager::stopAccelerometerUpdates() {
    _impl->stop(MotionFeed::Accelerometer);
}

bool MotionManager::isAccelerometerActive() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->feed(MotionFeed::Accelerometer).active;
}

void MotionManager::startDeviceMotionUpdatesToQueue(std::shared_ptr<core::OperationQueue> queue,
                                                    DeviceMotionHandler handler) {
    // A device without device motion starts nothing.
    if (!MotionSource::isDeviceMotionAvailable()) return;
    _impl->start(MotionFeed::DeviceMotion, std::move(queue), nullptr, std::move(handler));
}

void MotionManager::stopDeviceMotionUpdates() {
    _impl->stop(MotionFeed::DeviceMotion);
}

bool MotionManager::isDeviceMotionActive() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->feed(MotionFeed::DeviceMotion).active;
}

} // namespace device
