#include "host/TerminationSignals.h"

#include "core/Console.h"
#include "core/RunLoop.h"

#include <SDL.h>

#if defined(__SANITIZE_ADDRESS__)
#define TERMINATION_SIGNALS_LEAK_CHECK
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TERMINATION_SIGNALS_LEAK_CHECK
#endif
#endif
#ifdef TERMINATION_SIGNALS_LEAK_CHECK
#include <sanitizer/lsan_interface.h>
#endif

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <thread>
#include <unistd.h>
#include <utility>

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
// The main thread has begun to answer it (the handler runs, or has run).
bool answering = false;
// What answers it, on the main thread; set once by install().
std::function<void(int)> answer;
// Ends the main thread's wait when it does not answer in time; set by setWhenUnanswered().
std::function<void()> whenUnanswered;

// The signals the waiting thread takes. A signal the process was started to ignore (SIGINT
// of a job in the background, SIGHUP under nohup) stays ignored.
sigset_t watched;

sigset_t terminationSignals(int* count) {
    sigset_t set;
    sigemptyset(&set);
    *count = 0;
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_IGN) continue;
        sigaddset(&set, signal);
        ++*count;
    }
    return set;
}

// Takes a signal of `set` that waits to be taken; 0 when none does. Only under modeMutex: the
// thread that takes a signal is the one that decides what it does, whether the waiting thread
// or the main thread as the process ends by itself, so that no signal is taken and then lost
// while the other one ends the process with a status of its own.
int takePending(const sigset_t& set) {
    const timespec none{0, 0};
    for (;;) {
        const int signal = sigtimedwait(&set, nullptr, &none);
        if (signal > 0) return signal;
        if (errno != EINTR) return 0;
    }
}

bool anyPending(const sigset_t& set) {
    sigset_t pending;
    if (sigpending(&pending) != 0) return false;
    for (int signal : {SIGINT, SIGTERM, SIGHUP})
        if (sigismember(&set, signal) && sigismember(&pending, signal)) return true;
    return false;
}

// Waits, without taking it, until a signal of `set` waits to be taken (true), or until
// `deadline` has passed (false). `descriptor`, a signalfd of the set, wakes the wait; without
// one the wait looks again now and then.
bool waitForPending(int descriptor, const sigset_t& set, const Clock::time_point* deadline) {
    constexpr int kLookAgainMs = 100;
    for (;;) {
        if (anyPending(set)) return true;
        int waitMs = descriptor >= 0 ? -1 : kLookAgainMs;
        if (deadline) {
            const auto left = *deadline - Clock::now();
            if (left <= Clock::duration::zero()) return false;
            const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
            const int leftMs = static_cast<int>(std::min<long long>(ms, 60 * 1000));
            waitMs = waitMs < 0 ? leftMs : std::min(waitMs, leftMs);
        }
        pollfd ready{descriptor, POLLIN, 0};
        (void)::poll(descriptor >= 0 ? &ready : nullptr, descriptor >= 0 ? 1 : 0, waitMs);
    }
}

// A signal is ending the process on the thread that waits for them: nothing more is begun
// meanwhile, and the process does not end otherwise first.
[[noreturn]] void waitForTheEnd(std::unique_lock<std::mutex> lock) {
    lock.unlock();
    for (;;)
        ::pause();
}

// The process ends by itself (main() returned): unless a signal came first, taken or not yet
// taken by the waiting thread, in which case it ends by that signal.
void endBySignalThatCameAtExit() {
    std::unique_lock lock(modeMutex);
    if (mode == Mode::Ending) waitForTheEnd(std::move(lock));
    const int pending = takePending(watched);
    if (!pending) return;
    mode = Mode::Ending;
    lock.unlock();
    TerminationSignals::endBySignal(pending);
}

// The leak check that the exit makes in a build with the address sanitizer, and that std::_Exit
// skips. The static objects are not destroyed: what they hold is reachable, and only what
// nothing holds is told, as at the exit.
void checkLeaksAtExit() {
#ifdef TERMINATION_SIGNALS_LEAK_CHECK
    __lsan_do_leak_check();
#endif
}

// The main thread answers the signal given to the run loop, once: from the run loop, or
// where a wait of it was ended for want of an answer.
bool beginAnswer() {
    std::lock_guard lock(modeMutex);
    if (answering || !signalForRunLoop) return false;
    answering = true;
    return true;
}

} // namespace

void TerminationSignals::install(std::function<void(int signal)> handler) {
    // A write to a reader that went away fails (EPIPE) instead of ending the process; the
    // console then drops what nobody will read. Programs the application starts get it back
    // at its default.
    std::signal(SIGPIPE, SIG_IGN);
    // SDL would otherwise turn SIGINT and SIGTERM into a quit event of its own window.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // The thread that calls this is the main thread, before the waiting thread asks.
    (void)core::RunLoop::main();
    int count = 0;
    const sigset_t set = terminationSignals(&count);
    if (count == 0) return;
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    watched = set;
    answer = std::move(handler);
    std::atexit(endBySignalThatCameAtExit);
    // Kept for the process's life.
    const int descriptor = ::signalfd(-1, &set, SFD_CLOEXEC | SFD_NONBLOCK);
    std::thread([set, descriptor] {
        int first = 0;
        Clock::time_point firstAt, answerBy;
        bool letGoAsked = false;
        for (;;) {
            const Clock::time_point letGoAt = firstAt + kBeginTime;
            const Clock::time_point* deadline = !first ? nullptr : letGoAsked ? &answerBy : &letGoAt;
            if (!waitForPending(descriptor, set, deadline)) {
                // The main thread did not end the process in time after the first one: whatever
                // it waits on, the process ends now, as it was asked to.
                if (letGoAsked) endBySignal(first);
                letGoAsked = true;
                std::function<void()> letGo;
                {
                    std::lock_guard lock(modeMutex);
                    if (!answering && mode == Mode::OnRunLoop) letGo = whenUnanswered;
                }
                if (letGo) letGo();
                continue;
            }
            int signal;
            bool ending = false;
            {
                std::lock_guard lock(modeMutex);
                signal = takePending(set);
                // The main thread took it, ending the process by it.
                if (!signal) continue;
                if (mode != Mode::OnRunLoop) {
                    // Nothing to keep (yet, or any more): no waiting.
                    mode = Mode::Ending;
                    ending = true;
                } else if (first) {
                    // The same request as the first, or the main thread answers that one now;
                    // only a later one while the main thread has not begun ends it at once.
                    if (answering || Clock::now() - firstAt < kTogetherTime) continue;
                    mode = Mode::Ending;
                    ending = true;
                    signal = first;
                } else {
                    signalForRunLoop = signal;
                }
            }
            if (ending) endBySignal(signal);
            first = signal;
            firstAt = Clock::now();
            answerBy = firstAt + kAnswerTime;
            core::RunLoop::main().async([signal] {
                if (beginAnswer()) answer(signal);
            });
        }
    }).detach();
}

void TerminationSignals::setWhenUnanswered(std::function<void()> letGo) {
    std::function<void()> old;
    std::lock_guard lock(modeMutex);
    old = std::exchange(whenUnanswered, std::move(letGo)); // released outside the lock
}

bool TerminationSignals::answerWaitingSignal() {
    int signal;
    {
        std::lock_guard lock(modeMutex);
        signal = signalForRunLoop;
    }
    if (!beginAnswer()) return false;
    answer(signal);
    // The answer ends the process; should it not, the signal does.
    endBySignal(signal);
}

int TerminationSignals::requested() {
    std::lock_guard lock(modeMutex);
    return signalForRunLoop;
}

void TerminationSignals::handleOnRunLoop() {
    std::unique_lock lock(modeMutex);
    if (mode == Mode::Ending) waitForTheEnd(std::move(lock));
    mode = Mode::OnRunLoop;
}

void TerminationSignals::endBegins() {
    std::unique_lock lock(modeMutex);
    if (mode == Mode::Ending) waitForTheEnd(std::move(lock));
    // As if the handler had begun: the signals that come are kept, not answered.
    answering = true;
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

void TerminationSignals::exitNow(int status) {
    // A signal that came first does not wait for the exit's wait of the console.
    endBySignalThatCameAtExit();
    core::Console::writeOutAtExit();
    // Nor is one that came meanwhile lost.
    endBySignalThatCameAtExit();
    checkLeaksAtExit();
    std::_Exit(status);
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

#undef TERMINATION_SIGNALS_LEAK_CHECK
