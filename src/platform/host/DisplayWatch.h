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
// - The opening has a deadline in real time: the probe's connection, SDL's own connections,
//   their set-up and the first round trips. Past it every connection of the process to that
//   server is cut, so that whatever waits on one gets an error at once: SDL fails, or Xlib
//   reports a lost connection.
// - A connection lost (the server went away, or we cut it) is handed to a handler of the
//   application instead of Xlib's default, which prints a line of its own and exits. The
//   handler is called on the thread that waited, inside the library: it must not return
//   (the library would end the process), nor use the display again.
// - Whoever needs the main thread back from a display that stopped answering (the process
//   was asked to end) cuts the connections.
class DisplayWatch {
public:
    using SteadyClock = std::chrono::steady_clock;

    // The display about to be opened: `name` as the user gave it, for messages ("the X display
    // \":2\""), and the server's address as the probe reached it (a sockaddr of `length` bytes).
    // Until openingDone(), its connections are cut at `deadline` (with `cutsAtDeadline`; the
    // Wayland library cannot take that under SDL's opening, which then waits on a thread of its
    // own, left behind at the deadline).
    static void openingBegins(const std::string& name, const void* address, unsigned length,
                              SteadyClock::time_point deadline, bool cutsAtDeadline);
    static SteadyClock::time_point deadline();
    static bool cutsAtDeadline();
    // The window shows: from now on the display may take as long as it takes.
    static void openingDone();
    // The deadline passed and the connections were cut.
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
