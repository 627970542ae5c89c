#pragma once
#include <chrono>
#include <string>
#include <string_view>

namespace core {

// The process's own lines on its standard output and error: the log, and what the
// application itself prints. Until start() (and in a process that never calls it, such as a
// test) each line is written at once through the C streams. From start() on, each line is
// handed to a stream of the console (ConsoleStream.h) and the caller never waits for whoever
// reads: a pipe nobody reads must not hold the main thread, which then could neither turn its
// run loop nor act on a signal. The standard output and error have a writer each, so one that
// is not read holds not the other; when both are the same file (a terminal), they share one,
// so that their lines keep their order.
//
// Only our own lines go this way. What libraries and sanitizers write, and the report of a
// fatal error, still go straight to the descriptors, so that a crash report is never lost in a
// queue: a line said just before the process is ended on purpose goes through
// core::abortWithBacktrace (Abort.h), never through the log or this console.
class Console {
public:
    using Clock = std::chrono::steady_clock;
    // At the process's exit, a stream is waited for until its output took nothing for this
    // long: a reader that keeps up (a terminal, a pipe into a pager or a log collector) takes a
    // line within milliseconds, one that is busy within a second or so; an output that took
    // nothing for five seconds is taken as one nobody reads, and the run ends without it.
    static constexpr auto kExitStall = std::chrono::seconds(5);

    // `line` without its line feed, on the standard output or error.
    static void out(std::string_view line);
    static void error(std::string_view line);

    // Starts the console's writers; `program` names the process in the line that tells of
    // lines left out. Call once, from the main thread, before other threads write, and after
    // blocking the signals that a thread of its own waits for: the writers keep them blocked.
    // What it still holds at the exit is written then (kExitStall).
    static void start(const std::string& program);

    // Waits, until `deadline` at most, for what the console holds to be written; true when it
    // was. Never waits on the C streams, which another thread may hold.
    static bool flushUntil(Clock::time_point deadline);

    // The exit's wait, for an end of the process that does not go through the exit's handlers
    // (std::_Exit): each output is waited for until it took nothing for kExitStall, and every
    // line said after this is waited for the same way.
    static void writeOutAtExit();
};

} // namespace core
