#pragma once
#include <functional>

namespace host {

// SIGINT and SIGTERM (Ctrl-C, a stop from the system or from a session that ends). Until the
// application has something to keep, a signal ends the process at once: a step of the start
// that waits (a display that never answers, an output nobody reads, a file that never opens)
// must not leave it deaf to being stopped. From handleOnRunLoop() on, each one becomes an
// event of the main run loop, so that the application can save what it must before it goes;
// it then ends by that signal, as if it had not caught it, so that whoever started it sees
// why it ended. A second signal before the first was handled ends the process at once.
class TerminationSignals {
public:
    // Blocks both signals in the calling thread, and so in every thread it starts later, and
    // starts a thread that waits for them. Call from the main thread before any other thread
    // starts.
    static void install(std::function<void(int signal)> handler);
    // From now on each signal received queues handler(signal) on the main run loop, whose
    // turning must not be far off.
    static void handleOnRunLoop();
    // Ends the process by `signal` with its default action, after flushing the standard
    // output and error that no other thread is writing.
    [[noreturn]] static void endBySignal(int signal);
};

} // namespace host
