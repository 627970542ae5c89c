#pragma once
#include <chrono>
#include <functional>

namespace host {

// SIGINT, SIGTERM and SIGHUP (Ctrl-C, a stop from the system or from a session that ends, the
// terminal that started the process closed). Until the application has something to keep, a
// signal ends the process at once: a step of the start that waits (a display that never
// answers, a file that never opens) must not leave it deaf to being stopped. From
// handleOnRunLoop() on, each one becomes an event of the main run loop, so that the
// application can save what it must before it goes; it then ends by that signal, as if it had
// not caught it, so that whoever started it sees why it ended. A second signal before the
// first was handled ends the process at once, and so does the first one itself when the
// process has not ended kAnswerTime after it: whatever the main thread waits on (a display
// that stopped answering, a library that does not return), a stop is heard. A signal that came
// before the process ends by itself ends it by that signal, whichever thread gets there first:
// the status always says what ended the run. SIGQUIT keeps its default (a core to debug with).
//
// SIGPIPE is ignored: a reader that goes away (a pipe, a socket, a terminal) is the same as one
// that does not read, and a write to it fails instead of ending the process.
class TerminationSignals {
public:
    // Saving a workout and closing the stores takes a fraction of a second, on a loaded
    // machine or under a sanitizer a second or two; a service manager waits far longer before
    // it kills (90 s by default), a person at Ctrl-C not much longer than this.
    static constexpr auto kAnswerTime = std::chrono::seconds(10);
    // How long the end gives the console to write the lines it holds (a terminal that reads
    // shows the last ones); a reader that does not take them in that time does not get them.
    static constexpr auto kLastLinesTime = std::chrono::seconds(1);

    // Ignores SIGPIPE, blocks the three signals in the calling thread, and so in every thread
    // it starts later, and starts a thread that waits for them. Call from the main thread
    // before any other thread starts. A signal the process was started to ignore (SIGHUP under
    // nohup, SIGINT of a job in the background) stays ignored.
    static void install(std::function<void(int signal)> handler);
    // From now on each signal received queues handler(signal) on the main run loop, whose
    // turning must not be far off. The handler ends the process (endBySignal()).
    static void handleOnRunLoop();
    // From now on a signal ends the process at once again: the run loop is no longer turned
    // and nothing is left to keep. A signal that came meanwhile, and whose handler the run loop
    // did not get to, ends it now.
    static void endAtOnce();
    // Ends the process by `signal` with its default action, once the console has written what
    // it holds or kLastLinesTime has passed.
    [[noreturn]] static void endBySignal(int signal);
};

} // namespace host
