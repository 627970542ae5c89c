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
// not caught it, so that whoever started it sees why it ended.
//
// Signals that come together are one request to end: a terminal that closes sends SIGHUP from
// the shell and from the system within a millisecond, a Ctrl-C reaches a wrapper and its child,
// a script sends a burst. Every signal within kTogetherTime of the first, and every one while
// the main thread answers the first, changes nothing. Only a later one, when the main thread has
// still not begun to answer (it waits on something that does not come), ends the process at
// once, and so does the first one itself when the process has not ended kAnswerTime after it:
// a stop is always heard. The main thread's wait that can be ended from outside, the window's
// on its display, is ended kBeginTime after the first signal (setWhenUnanswered()), and the
// signal answered from there (answerWaitingSignal()).
//
// A signal that came before the process ends by itself ends it by that signal, whichever
// thread gets there first: the status always says what ended the run. SIGQUIT keeps its
// default (a core to debug with).
//
// SIGPIPE is ignored: a reader that goes away (a pipe, a socket, a terminal) is the same as one
// that does not read, and a write to it fails instead of ending the process.
class TerminationSignals {
public:
    // Saving a workout and closing the stores takes a fraction of a second, on a loaded
    // machine or under a sanitizer a second or two; a service manager waits far longer before
    // it kills (90 s by default), a person at Ctrl-C not much longer than this.
    static constexpr auto kAnswerTime = std::chrono::seconds(10);
    // Signals this close to the first are the same request (a person's second Ctrl-C comes
    // later); so are all that come while the main thread answers it.
    static constexpr auto kTogetherTime = std::chrono::seconds(3);
    // The main thread turns its run loop many times a second; one that has not begun to answer
    // after this waits on something.
    static constexpr auto kBeginTime = std::chrono::seconds(1);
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
    // The main thread ends the run by itself from here on (its window closed or gone, its
    // display gone, the demonstration done) and keeps what it must as the handler would: a
    // signal that comes now, or that came and waits for the run loop, is the same request to
    // end. It begins nothing of its own, even where the end turns the run loop; endAtOnce()
    // then ends the process by it, once the end has said what it had to.
    static void endBegins();
    // From now on a signal ends the process at once again: the run loop is no longer turned
    // and nothing is left to keep. A signal that came meanwhile, and whose handler the run loop
    // did not get to, ends it now.
    static void endAtOnce();
    // Called on the thread that waits for signals when the main thread has not begun to answer
    // one kBeginTime after it came: it ends what the main thread may wait on (the window cuts
    // its display's connection), so that the main thread gets to answerWaitingSignal().
    static void setWhenUnanswered(std::function<void()> letGo);
    // On the main thread, where a wait of it ended for want of an answer (the display's
    // connection was cut): a signal that waits for the run loop is answered here and now, and
    // this never returns; false when none waits.
    static bool answerWaitingSignal();
    // The signal the run loop was given, 0 before one came.
    static int requested();
    // Ends the process by `signal` with its default action, once the console has written what
    // it holds or kLastLinesTime has passed.
    [[noreturn]] static void endBySignal(int signal);
    // Ends the process with `status` once the console has written what it holds (as the exit
    // waits for it), but without the exit's destructors of static objects: worker threads may
    // still be at work with them (the request that the run's end cut makes its next try at once,
    // formatting its date), however the run ended, from main() or from inside a library. A
    // signal that came first ends it by that signal instead, as at any exit.
    [[noreturn]] static void exitNow(int status);
};

} // namespace host
