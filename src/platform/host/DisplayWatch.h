#pragma once
#include <chrono>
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
//   SDL fails, or Xlib reports a lost connection.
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

    // The display about to be opened: `name` as the user gave it, for messages ("the X display
    // \":2\""), and the server's address as the probe reached it (a sockaddr of `length` bytes).
    // The opening began at `begun` with the probe, which only waited. Until openingDone(), its
    // connections are cut once the process has waited `bound` (with `cutsAtDeadline`; the
    // Wayland library cannot take that under SDL's opening, which then waits on a thread of its
    // own, left behind at the bound).
    static void openingBegins(const std::string& name, const void* address, unsigned length,
                              SteadyClock::time_point begun, SteadyClock::duration bound, bool cutsAtDeadline);
    static bool cutsAtDeadline();
    // The window shows: from now on the display may take as long as it takes. False when the
    // opening passed its bound first.
    static bool openingDone();
    // The opening passed its bound (and its connections were cut, where they can be).
    static bool openingTimedOut();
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
