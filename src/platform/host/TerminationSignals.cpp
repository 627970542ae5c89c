#include "host/TerminationSignals.h"

#include "core/Console.h"
#include "core/RunLoop.h"

#include <SDL.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <pthread.h>
#include <thread>
#include <unistd.h>

namespace host {

namespace {

using Clock = std::chrono::steady_clock;

// What a signal does now. Decided under the lock, so that the main thread never goes past
// handleOnRunLoop() into what is worth keeping (the launch makes the stores) while a signal
// that came before ends the process: its end gives the console a moment first.
enum class Mode { AtOnce, OnRunLoop, Ending };
std::mutex modeMutex;
Mode mode = Mode::AtOnce;
// The first signal given to the run loop; 0 before one came.
int signalForRunLoop = 0;

// A signal the process was started to ignore (SIGINT of a job in the background, say) stays
// ignored.
sigset_t terminationSignals(int* count) {
    sigset_t set;
    sigemptyset(&set);
    *count = 0;
    for (int signal : {SIGINT, SIGTERM}) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaddset(&set, signal);
        ++*count;
    }
    return set;
}

// The next signal of `set`, or 0 once `deadline` has passed.
int nextSignal(const sigset_t& set, const Clock::time_point* deadline) {
    for (;;) {
        if (!deadline) {
            int signal = 0;
            if (sigwait(&set, &signal) == 0) return signal;
            continue;
        }
        const auto left = *deadline - Clock::now();
        if (left <= Clock::duration::zero()) return 0;
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec wait{static_cast<time_t>(seconds.count()),
                            static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
        const int signal = sigtimedwait(&set, nullptr, &wait);
        if (signal > 0) return signal;
        if (errno == EAGAIN) return 0;
    }
}

// A signal is ending the process on the thread that waits for them: nothing more is begun
// meanwhile, and the process does not end otherwise first.
[[noreturn]] void waitForTheEnd(std::unique_lock<std::mutex> lock) {
    lock.unlock();
    for (;;)
        ::pause();
}

void waitForTheEndAtExit() {
    std::unique_lock lock(modeMutex);
    if (mode == Mode::Ending) waitForTheEnd(std::move(lock));
}

} // namespace

void TerminationSignals::install(std::function<void(int signal)> handler) {
    // SDL would otherwise turn the two signals into a quit event of its own window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The thread that calls this is the main thread, before the waiting thread asks.
    (void)core::RunLoop::main();
    int count = 0;
    const sigset_t set = terminationSignals(&count);
    if (count == 0) return;
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::atexit(waitForTheEndAtExit);
    std::thread([set, handler = std::move(handler)] {
        int first = 0;
        Clock::time_point answerBy;
        for (;;) {
            const int signal = nextSignal(set, first ? &answerBy : nullptr);
            // The main thread did not end the process in time after the first one: whatever
            // it waits on, the process ends now, as it was asked to.
            if (signal == 0) endBySignal(first);
            // The main thread did not get to the first one (or is stuck in it): no waiting.
            if (first) endBySignal(signal);
            bool ending;
            {
                std::lock_guard lock(modeMutex);
                // Nothing to keep (yet, or any more).
                if (mode != Mode::OnRunLoop) mode = Mode::Ending;
                ending = mode == Mode::Ending;
                signalForRunLoop = signal;
            }
            if (ending) endBySignal(signal);
            first = signal;
            answerBy = Clock::now() + kAnswerTime;
            core::RunLoop::main().async([handler, signal] { handler(signal); });
        }
    }).detach();
}

void TerminationSignals::handleOnRunLoop() {
    std::unique_lock lock(modeMutex);
    if (mode == Mode::Ending) waitForTheEnd(std::move(lock));
    mode = Mode::OnRunLoop;
}

void TerminationSignals::endAtOnce() {
    std::unique_lock lock(modeMutex);
    if (mode == Mode::Ending) waitForTheEnd(std::move(lock));
    // A signal whose handler the run loop did not get to.
    const int pending = signalForRunLoop;
    mode = pending ? Mode::Ending : Mode::AtOnce;
    lock.unlock();
    if (pending) endBySignal(pending);
}

void TerminationSignals::endBySignal(int signal) {
    // The console's queues only: a C stream may be held by a thread that waits on it for ever.
    core::Console::flushUntil(Clock::now() + kLastLinesTime);
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    std::raise(signal);
    // Only when the signal was ignored after all.
    std::_Exit(128 + signal);
}

} // namespace host
