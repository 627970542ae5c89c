#include "device/MotionSource.h"

#include "device/Device.h"

#include "core/Clock.h"
#include "core/RunLoop.h"

#include <mutex>

namespace device {

namespace {

// Clock times near 2e9 s carry rounding of a few 1e-7 s; a sample counts as due this close
// to its time.
constexpr double kSourceTimeTolerance = 1e-4;

// Proximity and orientation lines of the trace, applied on the main thread at their times.
struct Hub {
    std::mutex mutex;
    std::shared_ptr<const Trace> trace;
    MotionSource::Start start = MotionSource::Start::WithFirstConsumer;
    // Consumers listen, and the trace waits for its cue.
    bool awaitingCue = false;
    int consumers = 0;
    uint64_t nextId = 1;
    MotionSource::Playback playback;
    size_t cursor = 0;                  // next P/O candidate (main thread)
    std::shared_ptr<core::Timer> timer; // main thread only
};

Hub& hub() {
    static Hub* h = new Hub; // used from sample timers until the very end
    return *h;
}

void onMainForSource(std::function<void()> fn) {
    if (core::RunLoop::isMainThread()) {
        fn();
    } else {
        core::RunLoop::main().async(std::move(fn));
    }
}

void scheduleDeviceEvents(uint64_t id);

// Applies the P and O lines that are due for playback `id`, then waits for the next one.
// They are taken a batch at a time: a trace of millions of them due at once is not copied.
void applyDeviceEvents(uint64_t id) {
    constexpr size_t kBatch = 1024;
    Hub& h = hub();
    std::vector<TraceEvent> due;
    due.reserve(kBatch);
    for (bool more = true; more;) {
        due.clear();
        {
            std::lock_guard lock(h.mutex);
            if (h.playback.id != id || !h.playback.trace) return;
            const auto& events = h.playback.trace->events;
            double elapsed = core::now() - h.playback.epoch + kSourceTimeTolerance;
            while (h.cursor < events.size() && events.timeAt(h.cursor) <= elapsed && due.size() < kBatch) {
                const TraceEvent::Kind kind = events.kindAt(h.cursor);
                if (kind == TraceEvent::Kind::Proximity || kind == TraceEvent::Kind::Orientation)
                    due.push_back(events[h.cursor]);
                ++h.cursor;
            }
            more = due.size() == kBatch;
        }
        for (const auto& e : due) {
            if (e.kind == TraceEvent::Kind::Proximity) {
                Device::current().setProximityDetected(e.proximity);
            } else {
                Device::current().setInterfaceOrientation(e.orientation);
            }
        }
    }
    scheduleDeviceEvents(id);
}

void scheduleDeviceEvents(uint64_t id) {
    Hub& h = hub();
    std::lock_guard lock(h.mutex);
    if (h.timer) {
        h.timer->invalidate();
        h.timer.reset();
    }
    if (h.playback.id != id || !h.playback.trace) return;
    const auto& events = h.playback.trace->events;
    size_t next = h.cursor;
    while (next < events.size() && events.kindAt(next) != TraceEvent::Kind::Proximity &&
           events.kindAt(next) != TraceEvent::Kind::Orientation)
        ++next;
    if (next == events.size()) return;
    double delay = h.playback.epoch + events.timeAt(next) - core::now();
    h.timer = core::RunLoop::main().after(delay > 0 ? delay : 0, [id] { applyDeviceEvents(id); });
}

} // namespace

void MotionSource::useTrace(std::shared_ptr<const Trace> trace, Start start) {
    Hub& h = hub();
    uint64_t restart = 0;
    {
        std::lock_guard lock(h.mutex);
        h.trace = std::move(trace);
        h.start = h.trace ? start : Start::WithFirstConsumer;
        h.awaitingCue = false;
        if (h.consumers > 0 && h.start == Start::OnCue) {
            h.playback = {};
            h.awaitingCue = true;
        } else if (h.consumers > 0) {
            // A new source starts over at once for everyone listening.
            h.playback = {h.nextId++, core::now(), h.trace};
            h.cursor = 0;
            restart = h.playback.id;
        }
    }
    if (h.trace) Device::current().setInterfaceOrientation(h.trace->header.orientation);
    if (restart) onMainForSource([restart] { applyDeviceEvents(restart); });
}

bool MotionSource::playNow(std::shared_ptr<const Trace> trace) {
    Hub& h = hub();
    uint64_t started = 0;
    {
        std::lock_guard lock(h.mutex);
        if (h.consumers == 0 || !trace) return false;
        h.playback = {h.nextId++, core::now(), std::move(trace)};
        h.cursor = 0;
        started = h.playback.id;
    }
    onMainForSource([started] { applyDeviceEvents(started); });
    return true;
}

void MotionSource::cue() {
    Hub& h = hub();
    uint64_t started = 0;
    {
        std::lock_guard lock(h.mutex);
        if (!h.awaitingCue || h.consumers == 0) return;
        h.awaitingCue = false;
        h.playback = {h.nextId++, core::now(), h.trace};
        h.cursor = 0;
        started = h.playback.id;
    }
    onMainForSource([started] { applyDeviceEvents(started); });
}

void MotionSource::useNone() {
    useTrace(nullptr);
}

std::shared_ptr<const Trace> MotionSource::trace() {
    std::lock_guard lock(hub().mutex);
    return hub().trace;
}

bool MotionSource::isAccelerometerAvailable() {
    return trace() != nullptr;
}

bool MotionSource::isDeviceMotionAvailable() {
    auto t = trace();
    return t && t->header.deviceMotionAvailable;
}

void MotionSource::acquirePlayback() {
    Hub& h = hub();
    uint64_t started = 0;
    {
        std::lock_guard lock(h.mutex);
        if (h.consumers++ == 0) {
            if (h.start == Start::OnCue) {
                h.awaitingCue = true;
            } else {
                h.playback = {h.nextId++, core::now(), h.trace};
                h.cursor = 0;
                started = h.playback.id;
            }
        }
    }
    if (started) onMainForSource([started] { applyDeviceEvents(started); });
}

void MotionSource::releasePlayback() {
    Hub& h = hub();
    std::lock_guard lock(h.mutex);
    if (h.consumers == 0) return;
    if (--h.consumers == 0) {
        h.playback = {};
        h.awaitingCue = false;
        auto timer = std::move(h.timer);
        if (timer) onMainForSource([timer] { timer->invalidate(); });
    }
}

MotionSource::Playback MotionSource::currentPlayback() {
    std::lock_guard lock(hub().mutex);
    return hub().playback;
}

} // namespace device
