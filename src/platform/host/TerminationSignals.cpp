#include "host/TerminationSignals.h"

#include "core/RunLoop.h"

#include <SDL.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <pthread.h>
#include <thread>

namespace host {

namespace {

// Set once the application has something to keep: signals then go to the run loop.
std::atomic<bool> signalsOnRunLoop{false};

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
    std::thread([set, handler = std::move(handler)] {
        bool received = false;
        for (;;) {
            int signal = 0;
            if (sigwait(&set, &signal) != 0) continue;
            // Nothing to keep yet, or the main thread did not get to the first one (or is stuck
            // in it): no waiting.
            if (received || !signalsOnRunLoop.load()) endBySignal(signal);
            received = true;
            core::RunLoop::main().async([handler, signal] { handler(signal); });
        }
    }).detach();
}

void TerminationSignals::handleOnRunLoop() {
    signalsOnRunLoop.store(true);
}

void TerminationSignals::endBySignal(int signal) {
    // A stream another thread holds (the main thread waiting to write a line into a pipe
    // nobody reads) is left as it is: waiting for it could take for ever.
    for (std::FILE* stream : {stdout, stderr}) {
        if (ftrylockfile(stream) != 0) continue;
        std::fflush(stream);
        funlockfile(stream);
    }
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
