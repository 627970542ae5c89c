#include "support/Wait.h"

#include "core/RunLoop.h"
#include "core/WorkerPool.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

#include <unistd.h>

namespace testsupport {

namespace {

bool workersQuiet() {
    return core::detail::WorkerPool::shared().waitUntilQuiet(0, nullptr);
}

// A short wait for something to change: a worker finishing (wakes at once) or a slice of
// real time in which a worker may queue a block or flip the condition.
void pause() {
    if (!workersQuiet()) {
        core::detail::WorkerPool::shared().waitUntilQuiet(0.002, nullptr);
    } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// The seconds the process's threads other than the calling one have been at work: run, or waited
// to run on a loaded machine (the scheduler's own count).
double othersAtWorkSeconds() {
    const std::string self = std::to_string(::gettid());
    double seconds = 0;
    std::error_code ec;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", ec)) {
        if (task.path().filename() == self) continue;
        std::ifstream schedstat(task.path() / "schedstat");
        double ran = 0, waited = 0;
        if (schedstat >> ran >> waited) seconds += (ran + waited) / 1e9;
    }
    return seconds;
}

// A wait's bound, and past it patience while worker threads are at work: tasks in flight, and the
// process's other threads ran or waited to run for a twentieth of the last 10 seconds. Heavy work
// on a loaded machine can take longer than any bound; a worker that hangs, or waits for something
// that does not come, sits idle and fails the wait at its bound. At most 10 minutes.
class Patience {
public:
    explicit Patience(double bound)
        : _bound(bound) {
        look(0);
    }

    bool givesUp() {
        const double now = secondsSince(_began);
        if (now < _bound) {
            if (now - _looks.back().at >= kLookEvery) look(now);
            return false;
        }
        if (now >= kMostPatience || workersQuiet()) return true;
        if (now - _looks.back().at < kLookEvery && _judged) return false;
        _judged = true;
        look(now);
        const Look& then = _looks.front();
        return _looks.back().busy - then.busy < kIdleShare * (now - then.at);
    }

    std::string waited() const {
        std::ostringstream out;
        out << "waited " << static_cast<int>(secondsSince(_began) + 0.5) << " s of real time (" << _bound
            << " s, and on while worker threads were at work, up to " << kMostPatience << " s)";
        return out.str();
    }

private:
    static constexpr double kMostPatience = 600;
    static constexpr double kLately = 10;
    static constexpr double kLookEvery = 0.25;
    static constexpr double kIdleShare = 0.05;

    struct Look {
        double at, busy;
    };

    static double secondsSince(std::chrono::steady_clock::time_point then) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - then).count();
    }
    void look(double now) {
        _looks.push_back({now, othersAtWorkSeconds()});
        while (_looks.size() > 2 && _looks[1].at <= now - kLately)
            _looks.erase(_looks.begin());
    }

    const double _bound;
    const std::chrono::steady_clock::time_point _began = std::chrono::steady_clock::now();
    std::vector<Look> _looks;
    bool _judged = false;
};

::testing::AssertionResult timedOut(const std::string& what, const Patience& patience) {
    std::ostringstream out;
    out << patience.waited() << " for " << what << "; still in flight: worker threads "
        << (workersQuiet() ? "quiet" : "busy") << ", " << core::RunLoop::main().pendingCount()
        << " timer(s) or block(s) on the main run loop";
    return ::testing::AssertionFailure() << out.str();
}

} // namespace

::testing::AssertionResult waitUntil(const std::function<bool()>& condition, const std::string& what,
                                     double bound) {
    auto& loop = core::RunLoop::main();
    Patience patience(bound);
    for (;;) {
        loop.runPending();
        if (condition()) return ::testing::AssertionSuccess();
        if (patience.givesUp()) return timedOut(what, patience);
        pause();
    }
}

::testing::AssertionResult waitWithoutTurning(const std::function<bool()>& condition, const std::string& what,
                                              double bound) {
    Patience patience(bound);
    for (;;) {
        if (condition()) return ::testing::AssertionSuccess();
        if (patience.givesUp()) return timedOut(what, patience);
        pause();
    }
}

::testing::AssertionResult waitForWorkers(const std::string& what, double bound) {
    auto& loop = core::RunLoop::main();
    Patience patience(bound);
    for (;;) {
        loop.runPending();
        // Quiet after the main thread ran what was queued: nothing the workers started is left.
        if (workersQuiet()) {
            loop.runPending();
            if (workersQuiet()) return ::testing::AssertionSuccess();
        }
        if (patience.givesUp()) return timedOut(what, patience);
        pause();
    }
}

bool threadsLabelFits() {
    const char* labels = std::getenv("RIZARE_TEST_LABELS");
    if (!labels) return true;
    const std::string list = std::string(",") + labels + ",";
    if (list.find(",threads,") != std::string::npos) return true;
    if (core::detail::WorkerPool::shared().threadCount() == 0) return true;
    std::fprintf(stderr,
                 "This suite ran work on worker threads (dispatch or operation queues) but has no "
                 "`threads` label: add it to the suite's LABELS so that the ThreadSanitizer runs it.\n");
    return false;
}

void failWhenTheManualClockWouldMoveUnderBusyWorkers() {
    core::RunLoop::main().setManualSettleLimit(kWaitBound, [](double waited) {
        ADD_FAILURE() << "the manual clock was to move on while worker threads were still busy (waited "
                      << waited
                      << " s of real time): a worker waits for something that only the test or "
                         "the main thread can give; release it before turning the loop";
    });
}

} // namespace testsupport
