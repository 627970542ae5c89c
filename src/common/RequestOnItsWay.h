#pragma once
#include <cstdint>

// The request that a button sends, from the press until its answer. While it is on its way the
// button sends nothing more, whatever happened meanwhile (its box taken down by the window's
// return, its screen covered, left and opened anew): a second request would do the first's work
// twice (a second mail, a second post, an account the service then calls taken), and its answer
// would be told twice. What the button shows instead (that it waits, or nothing) is its own.
// The owner keeps this where it outlives the screens that press. Main thread.
//
//     if (_reset.isOnItsWay()) return showTheWait();
//     const uint64_t ticket = _reset.send();
//     engine->reset(..., [weak, ticket](...) { if (self->_reset.answered(ticket)) tell(...); });
class RequestOnItsWay {
public:
    bool isOnItsWay() const { return _onItsWay != 0; }
    // The request goes out; its ticket, for answered().
    uint64_t send() { return _onItsWay = ++_sent; }
    // The answer to the request of the ticket came: whether it is the one on its way, which it no
    // longer is.
    bool answered(uint64_t ticket) {
        if (ticket == 0 || ticket != _onItsWay) return false;
        _onItsWay = 0;
        return true;
    }

private:
    uint64_t _sent = 0;
    uint64_t _onItsWay = 0;
};
