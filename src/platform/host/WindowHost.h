#pragma once
#include "host/WindowPlacement.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

union SDL_Event;

namespace host {

// How the application is shown: the device it pretends to be, pixels per point of the window,
// and whether it runs without a window.
struct HostOptions {
    std::string device = "phone"; // phone, tall-phone, tablet
    double scale = 1;             // 1 or 2
    bool headless = false;        // --headless: never open a window
    // --window-size: the window's size in pixels, kept whatever the display's size; without
    // it the window takes `scale`, made smaller where it would not fit the display.
    std::optional<PixelSize> windowSize;

    // Makes the current device the chosen one (screen size, idiom, scale).
    void applyDeviceProfile() const;
};

// An SDL2 window that shows the application's windows, turns mouse presses and drags into
// touches and typed keys into text input for the first responder, draws a frame whenever
// something changed (or an animation runs), and turns the main run loop until the window is
// closed. A click on the status bar scrolls to the top; the mouse wheel scrolls the scroll
// view or turns the picker under the pointer; F5 plays one synthetic sit-up during a workout
// (WindowInput.h). The window fits the display's usable area (WindowPlacement.h); a physical
// keyboard types, so no on-screen keyboard covers the fields. Frames are drawn into pixels kept
// from one frame to the next. The window's focus is the application's active state and its
// being minimised or hidden the background (device::Application's life-cycle); a URL that
// another program opens the application with brings the window in front.
class WindowHost {
public:
    // A display is named (DISPLAY or WAYLAND_DISPLAY).
    static bool displayNamed();
    // A display is named and SDL's video starts on it; otherwise, in *why, the reason
    // (naming the display). The video it started stays running for the window to open on.
    static bool displayAvailable(std::string* why = nullptr);

    // What a display that goes away means for the run; set before displayAvailable(). While it
    // opens, `whileOpening` gets why it cannot be opened, as displayAvailable() says it (its
    // server stopped answering and the opening passed its deadline, or the connection was
    // lost); once the window showed, `afterwards` gets what happened ("the X display \":2\"
    // went away", "the Wayland display \"wayland-1\" went away", or "... did not answer" after
    // letGoOfDisplay()). Each is called where the display's library noticed, deep inside it (the
    // X library), or where the window's loop heard of it (Wayland's): it must not return, nor
    // use the window again.
    static void whenDisplayLost(std::function<void(const std::string& why)> whileOpening,
                                std::function<void(const std::string& what)> afterwards);
    // Cuts the connections to the window's display, from any thread: the main thread, should it
    // wait on the display, gets the display's loss at once.
    static void letGoOfDisplay();
    // The last display's opening passed its deadline: it is one that does not answer.
    static bool openingTimedOut();

    // SDL starts the desktop's buses (the session bus, then the system bus) at its first start
    // of anything, and waits without a limit on one that takes the connection and says
    // nothing (or on the launcher the bus library runs where no session bus is named). Made
    // here, once, each bus waited on within the display's bound (displayAnswerSeconds()) at
    // most: one that does not answer is cut, told to whenServiceCut()'s handler, and SDL goes
    // on without it (without any bus, when it is the session bus) for the rest of the run.
    // displayAvailable() makes it before SDL's video starts on a display that answered; call
    // it before any other first start of SDL (the sound's, without a window).
    static void startBuses();
    // `told` hears what did not answer while the window started and was cut (a bus, the input
    // method's bus, waited on within the same bound): "the session bus at /run/user/1000/bus
    // did not answer within 10 seconds". The start goes on without it. Called on a thread of
    // its own.
    static void whenServiceCut(std::function<void(const std::string& what)> told);

    explicit WindowHost(HostOptions options);
    ~WindowHost();
    WindowHost(const WindowHost&) = delete;
    WindowHost& operator=(const WindowHost&) = delete;

    // Opens the window; false (with the reason in error()) when it cannot.
    bool open();
    // Turns the main run loop until the window closes or stop() is called (at once when that
    // came before: while the launch waited).
    void run();
    void stop();
    // Between the looks of a wait of the launch (device::Application::launchWaitGoesOn()),
    // before run(), on the main thread: draws what changed and takes what ends the window's run
    // (the window closed, or destroyed by another program; its display gone ends the run where
    // that is noticed). The person's input and the window's focus wait for run(): the
    // application is not launched yet. False once the run is to end.
    bool showWhileLaunchWaits();
    // Draws a frame if anything changed since the last one; true when it drew.
    bool renderIfNeeded();
    size_t framesRendered() const { return _frames; }
    // Pixels per point of the window (the asked scale, or the one that fits the display).
    double scale() const { return _scale; }
    const std::string& error() const { return _error; }
    // open() failed because the X server refused a request while the window opened: error()
    // says so, and the display is one that cannot be opened.
    bool displayRefused() const { return _displayRefused; }
    // Once run() has returned: the window's X window was destroyed by another program
    // ("the window on the X display \":2\" is gone (another program destroyed it)"); none
    // while it was not. The run ends then as when the window closes.
    std::optional<std::string> windowGone() const;

    // How many X errors after the window showed are told one by one, each in a line; the rest
    // are counted, and told in one line at the end of run() or by tellUntoldXErrors().
    static constexpr size_t kToldXErrors = 5;
    // Tells how many X errors were counted and not told yet (main thread): for an end that
    // does not come back through run().
    static void tellUntoldXErrors();

private:
    struct Sdl;
    // Waits up to maxWait for input, then takes all that came.
    void handleEvents(double maxWait);
    // Takes the input that came while a frame was drawn, before it is shown: the person made it
    // looking at the frame still on the screen.
    void takeWaitingInput();
    void handleEvent(const SDL_Event& e);
    // An SDL_WINDOWEVENT_... of the window, told to the application as its activity.
    void windowChanged(uint8_t event);
    // Shows the window in front of the others, restored if it was minimised; it waits for no
    // window manager to do so (XWindowMap.h).
    void bringForward();
    // What the X server's errors since the last turn mean: a window that is gone ends the run
    // loop; any other error is told (the first kToldXErrors of them), and the run goes on.
    void actOnXErrors();
    HostOptions _options;
    double _scale = 1;
    std::unique_ptr<Sdl> _sdl;
    std::string _error;
    bool _displayRefused = false;
    size_t _frames = 0;
    uint64_t _renderedGeneration = UINT64_MAX;
    bool _running = false;
    // stop() came, and the run loop has not stopped for it yet.
    bool _stopAsked = false;
    // A wait of the launch draws the frames: input stays queued for run().
    bool _launchWaits = false;
};

} // namespace host
