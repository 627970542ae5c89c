#include "host/InputTimes.h"

#include "core/Clock.h"

#include <algorithm>
#include <utility>

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace host {

void InputTimes::ServerClock::read(uint32_t server, uint32_t read) {
    const uint32_t offset = read - server;
    // Both wrap alike: the difference of two differences is small, whatever their size.
    if (!_offset || static_cast<int32_t>(offset - *_offset) < 0) _offset = offset;
}

void InputTimes::heard(const SDL_Event& e) {
    if (e.type == SDL_SYSWMEVENT) {
        const SDL_SysWMmsg* message = e.syswm.msg;
        if (!message || message->subsystem != SDL_SYSWM_X11) return;
        const XEvent& x = message->msg.x11.event;
        std::optional<Time> stamped;
        if (x.type == ButtonPress || x.type == ButtonRelease)
            stamped = x.xbutton.time;
        else if (x.type == MotionNotify)
            stamped = x.xmotion.time;
        else
            return;
        // The server's times are 32 bits wide, in a wider type.
        const auto server = static_cast<uint32_t>(*stamped);
        _server.read(server, e.common.timestamp);
        _next = server;
        return;
    }
    _current = std::exchange(_next, std::nullopt);
}

double InputTimes::timeOf(const SDL_Event& e) const {
    uint32_t made = e.common.timestamp;
    if (_current && _server.known()) made = _server.ticksAt(*_current);
    // How long ago, by SDL's ticks; never in the future.
    const int32_t ago = std::max<int32_t>(0, static_cast<int32_t>(SDL_GetTicks() - made));
    return core::now() - ago / 1000.0;
}

} // namespace host
