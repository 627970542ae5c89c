#pragma once
#include <cstdint>
#include <optional>

union SDL_Event;

namespace host {

// When the person made the window's input, on the clock (core::now()). SDL stamps an event when
// it reads it from the display, which it does on the main thread: a main thread held up reads two
// clicks made a second apart together and stamps them alike. The X server stamps each event when
// the person made it, and SDL passes the X events on (SDL_SYSWMEVENT, just before the events it
// makes of them): on X those times are taken, put on SDL's ticks; elsewhere SDL's stamps are.
// Main thread.
class InputTimes {
public:
    // Every event SDL passes on, in order, before it is handled.
    void heard(const SDL_Event& e);
    // When the mouse event being handled was made.
    double timeOf(const SDL_Event& e) const;

    // The X server's times (milliseconds, wrapping as the server's do) on SDL's ticks. The
    // events read soonest after the server stamped them tell the difference between the two:
    // the smallest difference seen is taken (reads are late, never early).
    class ServerClock {
    public:
        // An event that the server stamped `server` and SDL read at its ticks `read`.
        void read(uint32_t server, uint32_t read);
        bool known() const { return _offset.has_value(); }
        // SDL's ticks at the server's time (once known).
        uint32_t ticksAt(uint32_t server) const { return server + _offset.value_or(0); }

    private:
        std::optional<uint32_t> _offset;
    };

private:
    ServerClock _server;
    // The server's time of the X event just heard, for the event SDL made of it next; and the
    // one for the event being handled.
    std::optional<uint32_t> _next;
    std::optional<uint32_t> _current;
};

} // namespace host
