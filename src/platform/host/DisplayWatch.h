#pragma once
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

namespace host {

// The process's connections to its display's server, seen from outside the libraries that
// hold them. SDL talks to the server through Xlib (and the GL library) or the Wayland library,
// each of which waits for an answer as long as it takes, and Xlib ends the whole process when
// a connection is lost. Here:
//
// - The opening has a bound in real time on the time the process waits: the probe's
//   connection, SDL's own connections, their set-up and the first round trips. Time in which a
//   thread of the process runs (loading the graphics driver and compiling its first drawing,
//   which takes seconds on a busy machine) is the process's own work and does not count; the
//   opening ends at kOpeningCapFactor times the bound in any case. Past it every connection of
//   the process to that server is cut, so that whatever waits on one gets an error at once:
//   SDL fails, or Xlib reports a lost connection. A server that sends without end counts as
//   one that does not answer: time in which the process has its bytes waiting unread counts
//   as waiting, and past a budget of the process's memory the opening ends at once.
// - The opening waits on other services besides the display's server: the desktop's buses,
//   which SDL starts at its first start of anything, and an input method's bus, which SDL's
//   video start joins. Each such wait counts towards a bound of its own, the opening's; past
//   it, that connection alone is cut (the library waiting on it gives up, and SDL goes on
//   without the service) and the application is told what it was.
// - A connection lost (the server went away, or we cut it) is handed to a handler of the
//   application instead of Xlib's default, which prints a line of its own and exits. The
//   handler is called on the thread that waited, inside the library: it must not return
//   (the library would end the process), nor use the display again.
// - Whoever needs the main thread back from a display that stopped answering (the process
//   was asked to end) cuts the connections.
class DisplayWatch {
public:
    using SteadyClock = std::chrono::steady_clock;
    // Whatever the process does meanwhile, an opening ends at this many times its bound.
    static constexpr int kOpeningCapFactor = 6;
    // What the process's memory may grow by during an opening: past it, the server sent more
    // than an opening takes (the X library keeps every event it reads, and grows by gigabytes
    // under a server that sends them without end). An opening on Xvfb grows it by 75 MB (the
    // graphics driver and its first drawing), under AddressSanitizer by about twice that.
    static constexpr size_t kOpeningMemoryBudget = size_t{256} << 20;
    // Bytes waiting unread on a connection to the server from which the process is busy with
    // what the server sends: a normal opening leaves an event or two at most (that came while
    // the process was at its own work), one that floods fills the socket.
    static constexpr size_t kFloodingUnread = 64 * 1024;

    // The display about to be opened: `name` as the user gave it, for messages ("the X display
    // \":2\""), and the server's address as the probe reached it (a sockaddr of `length` bytes).
    // The opening began at `begun` with the probe, which only waited. Until openingDone(), its
    // connections are cut once the process has waited `bound` (with `cutsAtDeadline`; without,
    // the opening's end is only told). The thread that calls is the one whose waits count.
    static void openingBegins(const std::string& name, const void* address, unsigned length,
                              SteadyClock::time_point begun, SteadyClock::duration bound,
                              bool cutsAtDeadline);
    // The window shows: from now on the display may take as long as it takes. False when the
    // opening passed its bound first.
    static bool openingDone();
    // The opening passed its bound (and its connections were cut, where they can be).
    static bool openingTimedOut();
    // ... because its server sent more than an opening takes: most of the time counted went on
    // what it sent, or the process's memory grew past the budget.
    static bool openingSentTooMuch();
    // The budget of the process's memory growth during an opening (kOpeningMemoryBudget).
    static void setMemoryBudget(size_t bytes);

    // SDL's start of the desktop's buses (`start`, on this thread), watched as an opening
    // without a display: the session bus and then the system bus, each waited on within
    // `bound` at most; one cut there is told to whenServiceCut()'s handler.
    static void startBuses(const std::function<void()>& start, SteadyClock::duration bound);
    // Called, on the thread that watches, with what did not answer and was cut ("the session
    // bus at /run/user/1000/bus did not answer within 10 seconds"); the opening goes on.
    static void whenServiceCut(std::function<void(const std::string& what)> told);
    // A connection to the display that its library found broken, where the library reports
    // that only to its caller (Wayland's): while the display opens it is handed to the handler
    // of lost connections, as the X library hands its own, and this does not return; otherwise
    // it is kept for actOnBrokenConnection() and returns, and the caller goes on with the error
    // (SDL answers it by quitting, as if the window had been closed). Any thread.
    static void connectionBroken();
    // On the thread that runs the window: a connection to the display found broken since the
    // window showed is handed to the handler of lost connections, as the X library hands its
    // own from inside its calls, and this does not return; it returns when none was.
    static void actOnBrokenConnection();
    // The display for messages, as openingBegins() named it.
    static std::string displayName();

    // A round trip to the server of the window (an SDL_Window), where the display's library has
    // one (X): the server has taken and answered everything sent before.
    static void roundTrip(void* sdlWindow);

    // Cuts every connection of this process to the display's server. Any thread.
    static void cut();
    // Whether cut() was called since the opening began.
    static bool wasCut();

    // Installs the X library's handler of a lost connection (once); `lost` is called with
    // whether the display was still opening. It must not return.
    static void handleLostConnections(std::function<void(bool opening)> lost);
};

} // namespace host
