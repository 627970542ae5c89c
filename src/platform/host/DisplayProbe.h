#pragma once
#include <chrono>
#include <string>

namespace host {

// How long, in real time, the opening of a display may wait on it: for the connection and the
// server's first answer, and then for SDL's own opening (DisplayWatch).
inline constexpr double kDisplayAnswerSeconds = 10;
// The environment variable that sets another such time, for a display known to be slow to
// open (a far machine's, or one on a machine that is busy).
inline constexpr char kDisplayTimeoutVariable[] = "RIZARE_DISPLAY_TIMEOUT";
// The time in use: RIZARE_DISPLAY_TIMEOUT's seconds, else kDisplayAnswerSeconds. The variable
// is read at the first call; a value that is no number of seconds above 0 is said once in the
// log and ignored.
double displayAnswerSeconds();

// What a Wayland compositor must offer for SDL's window: SDL takes each of these for granted
// and crashes (or waits for ever) without one.
inline constexpr const char* kWaylandGlobals[] = {"wl_compositor", "wl_shm", "wl_seat", "wl_output",
                                                  "xdg_wm_base"};

// A connection of our own to a display's server that asks for the server's first answer and
// waits for it, whole, only until a bound in real time. SDL opens a display through Xlib or the
// Wayland library, which wait for ever on a server that takes the connection and says
// nothing (an X forwarding whose far end hangs, a compositor that stopped), on a connection
// that is neither taken nor refused, and on a host name that is never looked up; asked
// first, such a display is known as one that cannot be opened before SDL is let near it.
//
// The connection stays open while the probe lives: held until SDL has its own, the server
// is never left without clients in between (an X server that resets when its last client
// leaves hangs up on a client that comes meanwhile).
class DisplayProbe {
public:
    enum class Outcome {
        // The server answered, and let the connection in.
        Answered,
        // The X server refused the connection (or asked for an authentication the X library
        // would not give); why() says so with the server's reason, as it gave it: outside
        // text, to be shown escaped.
        Refused,
        // No answer within the bound; why() says which step it did not take.
        Silent,
        // The server hung up before its whole answer, or answered what the display's library
        // cannot take (SDL's Wayland start would crash on it), or the X display's authority
        // file is one the X library would never finish reading; why() says which (the file's
        // name is outside text, to be shown escaped).
        Failed,
        // Nothing to connect to (no socket, a refused connection, a name the display libraries
        // do not take either): SDL fails at once. For an X display on a host that the name
        // gives, why() says what SDL does not ("the host \"far\" was not found", "the
        // connection to port 6001 of \"far\" was refused"); else it is empty.
        NotReached,
    };

    // An X display as DISPLAY names it ("[protocol/][host]:number[.screen]"), reached as the
    // X library reaches it: a local one through its socket in the abstract namespace, then the
    // one in /tmp/.X11-unix, then TCP on this machine; a host's over TCP, port 6000 + number.
    // The connection is opened with the authorization the X library would send (XAuthority.h),
    // so that the server answers it as it will answer the library; an authority file that
    // cannot be used makes the display one that has failed.
    static DisplayProbe x11(const std::string& display, double seconds = displayAnswerSeconds());
    // The Wayland display whose socket is at the path, asked as SDL's Wayland start asks it:
    // its registry and a round trip. A compositor whose registry lacks what SDL's window needs
    // (kWaylandGlobals) has failed.
    static DisplayProbe wayland(const std::string& socketPath, double seconds = displayAnswerSeconds());
    // The same, within a deadline set before (the opening's, of which the probe is the first
    // step); `bound` names it in why().
    static DisplayProbe x11(const std::string& display, std::chrono::steady_clock::time_point deadline,
                            double bound);
    static DisplayProbe wayland(const std::string& socketPath, std::chrono::steady_clock::time_point deadline,
                                double bound);

    DisplayProbe(DisplayProbe&& other) noexcept;
    DisplayProbe& operator=(DisplayProbe&& other) noexcept;
    DisplayProbe(const DisplayProbe&) = delete;
    DisplayProbe& operator=(const DisplayProbe&) = delete;
    ~DisplayProbe();

    Outcome outcome() const { return _outcome; }
    // For a silent or failed display: "it did not answer within 10 seconds", "its connection
    // was lost" and the like; for a refusing one, "it refused the connection: \"<the server's
    // reason>\""; for one not reached, see NotReached.
    const std::string& why() const { return _why; }
    // The server's address as the connection reached it (a sockaddr, as getpeername() gives
    // it); empty when it did not answer.
    const std::string& serverAddress() const { return _server; }

private:
    DisplayProbe(Outcome outcome, std::string why, int connection);
    Outcome _outcome;
    std::string _why;
    int _connection;
    std::string _server;
};

} // namespace host
