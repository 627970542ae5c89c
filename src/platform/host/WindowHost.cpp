#include "host/WindowHost.h"

#include "host/DisplayProbe.h"
#include "host/DisplayWatch.h"
#include "host/InputTimes.h"
#include "host/LibraryFiles.h"
#include "host/WaylandCalls.h"
#include "host/WindowInput.h"
#include "host/XErrors.h"
#include "host/XWindowMap.h"

#include "core/Clock.h"
#include "core/Console.h"
#include "core/Format.h"
#include "core/Log.h"
#include "core/RunLoop.h"
#include "core/Shown.h"
#include "device/Application.h"
#include "device/Device.h"
#include "ui/FrameOnScreen.h"
#include "ui/Keyboard.h"
#include "ui/Layer.h"
#include "ui/Renderer.h"
#include "ui/Screen.h"
#include "ui/Window.h"

#include <SDL.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace host {

// ---- options ----

void HostOptions::applyDeviceProfile() const {
    auto profile = device::DeviceProfile::named(device, device == "tablet" ? 1.0 : 2.0);
    if (profile) device::Device::current().setProfile(*profile);
}

// ---- SDL ----

struct WindowHost::Sdl {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0, textureHeight = 0;
    bool videoStarted = false;
    // The window has the keyboard focus, as its events last said.
    bool focused = false;
    // This window is the one the application brings forward for a URL of another program.
    bool bringsForward = false;
    // The frames' pixels, kept from one frame to the next.
    ui::ScreenCanvas canvas;
    // What the canvas's frame shows, for the clicks made once it is on the screen.
    ui::FrameOnScreen canvasShows;
    Pointer pointer;
    InputTimes inputTimes;
    // The window's own X window (0 on another display), and what became of it: destroyed by
    // another program, it is gone, and the run ends as when the window closes.
    unsigned long xWindow = 0;
    std::optional<std::string> gone;

    ~Sdl() {
        if (bringsForward) device::Application::shared().setBringForwardHandler({});
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        // A window that is gone is not waited on.
        if (window && gone) XErrors::unmappedAsGone(window);
        if (window) SDL_DestroyWindow(window);
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

namespace {
// The X errors told so far after the window showed, and those past kToldXErrors, counted until
// they are told in one line. The main thread's.
size_t xErrorsTold = 0;
size_t xErrorsUntold = 0;

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}
} // namespace

bool WindowHost::displayNamed() {
    return !environment("DISPLAY").empty() || !environment("WAYLAND_DISPLAY").empty();
}

namespace {

// SDL's drivers that draw where nobody sees: they stand in when no display could be opened.
bool drawsOnAScreen(const std::string& driver) {
    return driver != "offscreen" && driver != "dummy" && driver != "evdev";
}

// Video that displayAvailable() found working, kept running until the window opens: closing
// it would leave an X server without clients, which then resets and hangs up on the window's
// own connection if it comes meanwhile.
bool videoHeldForTheWindow = false;

// SDL's video started within the opening's bound: past it the display's connections are cut
// under SDL, and the display's library tells the display's handler of lost connections (the
// X library by its handler, the Wayland library's calls through WaylandCalls.h), which does
// not return here.
bool initVideoWithinBound(std::string* error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) == 0) return true;
    *error = SDL_GetError();
    return false;
}

// Starts SDL's video on the driver named (none: SDL's own choice); the driver it runs on, or
// none with SDL's reason in *error. Video that draws on a screen is held for the window.
std::optional<std::string> startVideo(const char* driver, std::string* error) {
    if (driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (!initVideoWithinBound(error)) return std::nullopt;
    const char* current = SDL_GetCurrentVideoDriver();
    std::string name = current ? current : "";
    if (drawsOnAScreen(name) && !videoHeldForTheWindow)
        videoHeldForTheWindow = true;
    else
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return name;
}

// Where a Wayland display named by WAYLAND_DISPLAY has its socket; empty when the name is
// relative and XDG_RUNTIME_DIR is not set.
std::string waylandSocket(const std::string& name) {
    if (!name.empty() && name.front() == '/') return name;
    const std::string runtime = environment("XDG_RUNTIME_DIR");
    return runtime.empty() ? std::string() : runtime + "/" + name;
}

// The number of an X display of this machine reached through its socket (":7", ":7.0",
// "unix:7"); none for a display on another host or over TCP.
std::optional<int> localXDisplayNumber(const std::string& display) {
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos) return std::nullopt;
    const std::string host = display.substr(0, colon);
    if (!host.empty() && host != "unix") return std::nullopt;
    const std::string number = display.substr(colon + 1, display.find('.', colon) - colon - 1);
    if (number.empty() || number.size() > 6 ||
        !std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    return std::stoi(number);
}

enum class Answer { Yes, No, Unknown };

// Whether something takes a connection on the Unix socket (abstract: in the abstract
// namespace, as the X library tries first).
Answer socketAnswers(const std::string& path, bool abstract) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const size_t offset = abstract ? 1 : 0;
    if (path.size() + offset >= sizeof(address.sun_path)) return Answer::Unknown;
    std::memcpy(address.sun_path + offset, path.data(), path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) return Answer::Unknown;
    const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + offset + path.size());
    const int result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), length);
    const int error = errno;
    ::close(fd);
    // A full queue of waiting clients still means a server.
    if (result == 0 || error == EAGAIN || error == EINPROGRESS) return Answer::Yes;
    return error == ENOENT || error == ECONNREFUSED ? Answer::No : Answer::Unknown;
}

// SDL only says that its X driver is "not available"; for a display of this machine, whether
// any X server answers on it tells the user what is wrong, and for one on a host, what the
// probe found (`probe`: the host unknown, the connection refused).
std::string xDisplayFailure(const std::string& display, const DisplayProbe& probe,
                            const std::string& sdlError) {
    if (const std::optional<int> number = localXDisplayNumber(display)) {
        const std::string socket = "/tmp/.X11-unix/X" + std::to_string(*number);
        if (socketAnswers(socket, true) == Answer::No && socketAnswers(socket, false) == Answer::No)
            return "no X server answers on that display";
    }
    if (probe.outcome() == DisplayProbe::Outcome::NotReached && !probe.why().empty()) return probe.why();
    return sdlError;
}

std::string xDisplaySilent(const std::string& display, const DisplayProbe& probe) {
    return "the X display \"" + display + "\" cannot be opened (" + probe.why() + ")";
}

std::string waylandDisplaySilent(const std::string& display, const DisplayProbe& probe) {
    return "the Wayland display \"" + display + "\" cannot be opened (" + probe.why() + ")";
}

// How long the opening may wait on the display.
std::chrono::steady_clock::duration openingBound() {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(displayAnswerSeconds()));
}

// The display answered the probe, begun at `begun`: SDL opens it now, and the rest of its
// opening, until the window shows, keeps to the same bound.
void openingBegins(const std::string& kind, const std::string& display, const DisplayProbe& probe,
                   std::chrono::steady_clock::time_point begun) {
    // SDL's start of the buses comes before its video's, and its time is none of the display's.
    const auto beforeBuses = std::chrono::steady_clock::now();
    WindowHost::startBuses();
    begun += std::chrono::steady_clock::now() - beforeBuses;
    const std::string& address = probe.serverAddress();
    DisplayWatch::openingBegins("the " + kind + " display \"" + display + "\"", address.data(),
                                static_cast<unsigned>(address.size()), begun, openingBound(), true);
}

// Why a display whose opening passed its bound cannot be opened, as the probe says it.
std::string silentOpeningReason() {
    // A server that sends without end holds the opening as much as one that says nothing.
    if (DisplayWatch::openingSentTooMuch())
        return DisplayWatch::displayName() + " cannot be opened (it sent more than an opening takes)";
    char bound[32];
    std::snprintf(bound, sizeof bound, "%g second%s", displayAnswerSeconds(),
                  displayAnswerSeconds() == 1 ? "" : "s");
    return DisplayWatch::displayName() + " cannot be opened (it did not answer within " + bound + ")";
}

// The same, once the video SDL may have started on it all the same (a Wayland library that gave
// up) is let go.
std::string silentOpening() {
    if (videoHeldForTheWindow) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoHeldForTheWindow = false;
    }
    return silentOpeningReason();
}

// The X server refused a request while the display opened (every error the X library reports
// then is one that SDL does not handle itself): the display is one that cannot be opened,
// named with the first. What SDL may have started on it is let go.
std::optional<std::string> refusedDuringOpening() {
    const std::vector<XErrors::Error> errors = XErrors::take();
    if (errors.empty()) return std::nullopt;
    if (videoHeldForTheWindow) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoHeldForTheWindow = false;
    }
    return DisplayWatch::displayName() + " cannot be opened (it refused a request (" + errors.front().what +
           "))";
}

// A file that SDL's video start on the display would have a library read and never finish
// (LibraryFiles.h); none when there is none.
std::optional<std::string> unusableLibraryFile(bool wayland) {
    if (std::optional<std::string> compose = unusableComposeFile(wayland)) return compose;
    return unusableInputMethodFile();
}

// The display answered the probe (begun at `begun`): SDL's video starts on it with `driver`,
// within the opening's bound. False when it does not, with why in *failures (`sdlFailure` words SDL's error).
bool videoStartsWithin(const std::string& kind, const std::string& display, const DisplayProbe& probe,
                       std::chrono::steady_clock::time_point begun, const char* driver,
                       std::vector<std::string>* failures,
                       const std::function<std::string(const std::string&)>& sdlFailure) {
    openingBegins(kind, display, probe, begun);
    std::string error;
    (void)XErrors::take();
    const bool started = startVideo(driver, &error).has_value();
    if (DisplayWatch::openingTimedOut()) {
        failures->push_back(silentOpening());
        return false;
    }
    if (std::optional<std::string> refused = refusedDuringOpening()) {
        failures->push_back(*refused);
        return false;
    }
    if (!started)
        failures->push_back("the " + kind + " display \"" + display + "\" cannot be opened (" +
                            sdlFailure(error) + ")");
    return started;
}

// SDL tries the drivers of SDL_VIDEODRIVER in their order ("x11,wayland"), each until one
// starts; it would wait for ever on a display that does not answer. The first display of
// those drivers that answers (kept in *answered while SDL opens it) ends the asking, and so
// does a driver of another kind; a display that does not answer in time is told.
std::optional<std::string> silentDisplayOfDrivers(const std::string& drivers,
                                                  std::vector<DisplayProbe>* answered) {
    size_t at = 0;
    while (at <= drivers.size()) {
        const size_t comma = std::min(drivers.find(',', at), drivers.size());
        std::string driver = drivers.substr(at, comma - at);
        // SDL takes the names in any case.
        std::transform(driver.begin(), driver.end(), driver.begin(),
                       [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
        at = comma + 1;
        std::optional<DisplayProbe> probe;
        std::string display;
        const auto begun = std::chrono::steady_clock::now();
        const auto deadline = begun + openingBound();
        if (driver == "x11") {
            display = environment("DISPLAY");
            if (display.empty()) continue;
            if (std::optional<std::string> unusable = unusableLibraryFile(false))
                return "the X display \"" + display + "\" cannot be opened (" + *unusable + ")";
            probe = DisplayProbe::x11(display, deadline, displayAnswerSeconds());
        } else if (driver == "wayland") {
            // The Wayland library's own default when none is named.
            display = environment("WAYLAND_DISPLAY");
            if (display.empty()) display = "wayland-0";
            const std::string socket = waylandSocket(display);
            if (socket.empty()) continue;
            if (std::optional<std::string> unusable = unusableLibraryFile(true))
                return "the Wayland display \"" + display + "\" cannot be opened (" + *unusable + ")";
            probe = DisplayProbe::wayland(socket, deadline, displayAnswerSeconds());
        } else {
            return std::nullopt;
        }
        switch (probe->outcome()) {
        case DisplayProbe::Outcome::Silent:
        case DisplayProbe::Outcome::Refused:
        case DisplayProbe::Outcome::Failed:
            return driver == "x11" ? xDisplaySilent(display, *probe) : waylandDisplaySilent(display, *probe);
        case DisplayProbe::Outcome::Answered:
            openingBegins(driver == "x11" ? "X" : "Wayland", display, *probe, begun);
            answered->push_back(std::move(*probe));
            return std::nullopt;
        case DisplayProbe::Outcome::NotReached:
            break;
        }
    }
    return std::nullopt;
}

} // namespace

bool WindowHost::displayAvailable(std::string* why) {
    std::string reason;
    auto answer = [&](bool available) {
        if (why) *why = reason;
        return available;
    };
    if (!displayNamed()) {
        reason = "no display is named (DISPLAY or WAYLAND_DISPLAY)";
        return answer(false);
    }
    XErrors::install();
    // A driver chosen by the user is taken as it is, but one that shows nothing is no display.
    if (const std::string chosen = environment("SDL_VIDEODRIVER"); !chosen.empty()) {
        std::vector<DisplayProbe> answered;
        if (std::optional<std::string> silent = silentDisplayOfDrivers(chosen, &answered)) {
            reason = *silent;
            return answer(false);
        }
        std::string error;
        // Made already where a display answered; SDL may start on one that did not as well.
        startBuses();
        (void)XErrors::take();
        std::optional<std::string> driver = startVideo(nullptr, &error);
        if (DisplayWatch::openingTimedOut()) {
            reason = silentOpening();
            return answer(false);
        }
        if (std::optional<std::string> refused = refusedDuringOpening()) {
            reason = *refused;
            return answer(false);
        }
        if (!driver)
            reason = "SDL_VIDEODRIVER=" + chosen + " cannot be started (" + error + ")";
        else if (!drawsOnAScreen(*driver))
            reason = "SDL_VIDEODRIVER=" + chosen + " draws where nobody sees it";
        return answer(driver && drawsOnAScreen(*driver));
    }
    // Only the displays that are named are tried: when none opens, SDL would fall back to a
    // driver that draws nowhere, and the window would run unseen.
    const std::string x11 = environment("DISPLAY");
    const std::string wayland = environment("WAYLAND_DISPLAY");
    std::vector<std::string> failures;
    if (!x11.empty()) {
        // Looked at before the server is asked: a display that will not be opened is not
        // connected to either.
        if (std::optional<std::string> unusable = unusableLibraryFile(false)) {
            failures.push_back("the X display \"" + x11 + "\" cannot be opened (" + *unusable + ")");
        } else {
            const auto begun = std::chrono::steady_clock::now();
            const DisplayProbe probe = DisplayProbe::x11(x11, begun + openingBound(), displayAnswerSeconds());
            if (probe.outcome() == DisplayProbe::Outcome::Silent ||
                probe.outcome() == DisplayProbe::Outcome::Refused ||
                probe.outcome() == DisplayProbe::Outcome::Failed) {
                failures.push_back(xDisplaySilent(x11, probe));
            } else if (videoStartsWithin(
                           "X", x11, probe, begun, "x11", &failures,
                           [&](const std::string& error) { return xDisplayFailure(x11, probe, error); })) {
                return answer(true);
            }
        }
    }
    if (!wayland.empty()) {
        const std::string socket = waylandSocket(wayland);
        std::error_code ec;
        if (socket.empty()) {
            failures.push_back("the Wayland display \"" + wayland +
                               "\" cannot be found (XDG_RUNTIME_DIR is not set)");
        } else if (!std::filesystem::exists(socket, ec)) {
            failures.push_back("the Wayland display \"" + wayland +
                               "\" cannot be opened (there is no socket " + socket + ")");
        } else if (std::optional<std::string> unusable = unusableLibraryFile(true)) {
            failures.push_back("the Wayland display \"" + wayland + "\" cannot be opened (" + *unusable +
                               ")");
        } else {
            const auto begun = std::chrono::steady_clock::now();
            const DisplayProbe probe =
                DisplayProbe::wayland(socket, begun + openingBound(), displayAnswerSeconds());
            if (probe.outcome() == DisplayProbe::Outcome::Silent ||
                probe.outcome() == DisplayProbe::Outcome::Failed) {
                failures.push_back(waylandDisplaySilent(wayland, probe));
            } else if (videoStartsWithin("Wayland", wayland, probe, begun, "wayland", &failures,
                                         [](const std::string& error) { return error; })) {
                return answer(true);
            }
        }
    }
    for (const std::string& failure : failures)
        reason += (reason.empty() ? "" : "; ") + failure;
    return answer(false);
}

void WindowHost::whenDisplayLost(std::function<void(const std::string& why)> whileOpening,
                                 std::function<void(const std::string& what)> afterwards) {
    DisplayWatch::handleLostConnections([whileOpening = std::move(whileOpening),
                                         afterwards = std::move(afterwards)](bool opening) {
        if (opening)
            whileOpening(DisplayWatch::openingTimedOut()
                             ? silentOpeningReason()
                             : DisplayWatch::displayName() + " cannot be opened (its connection was lost)");
        else
            afterwards(DisplayWatch::displayName() +
                       (DisplayWatch::wasCut() ? " did not answer" : " went away"));
    });
}

void WindowHost::letGoOfDisplay() {
    DisplayWatch::cut();
}

bool WindowHost::openingTimedOut() {
    return DisplayWatch::openingTimedOut();
}

void WindowHost::startBuses() {
    static bool started = false;
    if (started) return;
    started = true;
    // Any start of SDL's starts the buses, one of nothing too.
    DisplayWatch::startBuses([] { SDL_InitSubSystem(0); }, openingBound());
}

void WindowHost::whenServiceCut(std::function<void(const std::string& what)> told) {
    DisplayWatch::whenServiceCut(std::move(told));
}

WindowHost::WindowHost(HostOptions options)
    : _options(std::move(options))
    , _scale(_options.scale > 0 ? _options.scale : 1) {}

WindowHost::~WindowHost() {
    if (_running) core::RunLoop::main().setIdleHook({});
    // Its frames are no longer on any screen.
    if (_sdl) ui::FrameOnScreen::clear();
}

bool WindowHost::open() {
    if (_sdl) return true;
    XErrors::install();
    // An error of the X server while the window opens is the display's refusal, told instead
    // of what SDL makes of it.
    const auto failed = [this](std::string why) {
        if (std::optional<std::string> refused = refusedDuringOpening()) {
            _displayRefused = true;
            why = std::move(*refused);
        }
        _error = std::move(why);
        return false;
    };
    auto sdl = std::make_unique<Sdl>();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return failed(std::string("SDL video: ") + SDL_GetError());
    sdl->videoStarted = true;
    // The window's own start of the video counts now; the one held since the probe ends.
    if (videoHeldForTheWindow) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        videoHeldForTheWindow = false;
    }
    DisplayArea usable;
    if (SDL_Rect r; SDL_GetDisplayUsableBounds(0, &r) == 0) usable = {r.x, r.y, r.w, r.h};
    const WindowPlacement placement =
        placeWindow(ui::Screen::bounds().size, _options.scale, usable, _options.windowSize);
    if (!placement.note.empty()) core::logInfo("host", "%@", placement.note);
    _scale = placement.scale;
    const char* videoDriver = SDL_GetCurrentVideoDriver();
    const bool onX = videoDriver && std::strcmp(videoDriver, "x11") == 0;
    // On X, SDL would show the window and wait for the server to map it, which a window manager
    // that does not answer never lets it do: made hidden, it is shown here, without that wait.
    sdl->window = SDL_CreateWindow("Rizare", placement.x, placement.y, placement.width, placement.height,
                                   onX ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    if (!sdl->window) return failed(std::string("SDL window: ") + SDL_GetError());
    if (onX) XWindowMap::show(sdl->window, false);
    // The frames are drawn by Cairo on the CPU and only copied to the window: on X, SDL's
    // software renderer puts them there through the X server's shared memory, without the
    // graphics driver. A driver that cannot load (no GPU, a missing Mesa driver) then cannot make
    // the display unusable, and the opening does not wait for the driver to load (on a virtual X
    // server the window came in half the time, and an animation took less CPU). SDL's Wayland
    // driver has no such way to the window: it draws through the graphics driver.
    if (onX) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    sdl->renderer = SDL_CreateRenderer(sdl->window, -1, onX ? SDL_RENDERER_SOFTWARE : 0);
    if (!sdl->renderer) return failed(std::string("SDL renderer: ") + SDL_GetError());
    sdl->xWindow = XErrors::windowOf(sdl->window);
    XErrors::receiveSystemEvents();
    // The window shows once the server has drawn a first frame and answered after it; until
    // then the opening keeps to its bound.
    SDL_SetRenderDrawColor(sdl->renderer, 0, 0, 0, 255);
    SDL_RenderClear(sdl->renderer);
    SDL_RenderPresent(sdl->renderer);
    DisplayWatch::roundTrip(sdl->window);
    waylandRoundTrip(sdl->window);
    if (std::optional<std::string> refused = refusedDuringOpening()) {
        _displayRefused = true;
        _error = std::move(*refused);
        return false;
    }
    if (!DisplayWatch::openingDone()) {
        _error = silentOpeningReason();
        return false;
    }
    SDL_StartTextInput();
    // Typed on the machine's keyboard: no on-screen keyboard covers the fields.
    ui::Keyboard::setPhysical(true);
    // A program that opens the application with a URL (the browser coming back from a login)
    // has the user's attention: the window comes in front of it, as the phone brings the
    // application forward.
    device::Application::shared().setBringForwardHandler([this] { bringForward(); });
    sdl->bringsForward = true;
    _sdl = std::move(sdl);
    return true;
}

namespace {
// No text field takes it.
constexpr SDL_Keycode kSitUpKey = SDLK_F5;

bool animating(const ui::Layer& layer, double now) {
    if (layer.isHidden()) return false;
    if (layer.hasActiveAnimations(now)) return true;
    for (auto& s : layer.sublayers())
        if (animating(*s, now)) return true;
    return false;
}

bool anythingAnimating() {
    double now = core::now();
    for (auto& w : ui::Window::visibleWindows())
        if (animating(*w->layer(), now)) return true;
    return false;
}

} // namespace

bool WindowHost::renderIfNeeded() {
    if (!_sdl || _sdl->gone) return false;
    for (auto& w : ui::Window::visibleWindows())
        w->layoutIfNeeded();
    uint64_t generation = ui::Layer::displayGeneration();
    if (generation == _renderedGeneration && !anythingAnimating()) return false;
    ui::Rect screen = ui::Screen::bounds();
    int w = pixelsForPoints(screen.width(), _scale);
    int h = pixelsForPoints(screen.height(), _scale);
    int ww = 0, wh = 0;
    SDL_GetWindowSize(_sdl->window, &ww, &wh);
    if (ww != w || wh != h) SDL_SetWindowSize(_sdl->window, w, h);
    ui::ScreenCanvas& canvas = _sdl->canvas;
    // Taken down before drawing: what ends while the frame is drawn still moves in it.
    _sdl->canvasShows = ui::FrameOnScreen::capture();
    canvas.render(_scale);
    _renderedGeneration = ui::Layer::displayGeneration();
    if (!canvas.data()) return false;
    // Drawing takes a while on a busy machine: clicks made meanwhile went to the frame still on
    // the screen. (What they change is drawn by the next frame.)
    takeWaitingInput();
    if (!_sdl) return false;
    if (!_sdl->texture || _sdl->textureWidth != canvas.pixelWidth() ||
        _sdl->textureHeight != canvas.pixelHeight()) {
        if (_sdl->texture) SDL_DestroyTexture(_sdl->texture);
        _sdl->texture =
            SDL_CreateTexture(_sdl->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                              canvas.pixelWidth(), canvas.pixelHeight());
        _sdl->textureWidth = canvas.pixelWidth();
        _sdl->textureHeight = canvas.pixelHeight();
    }
    SDL_UpdateTexture(_sdl->texture, nullptr, canvas.data(), canvas.stride());
    SDL_RenderClear(_sdl->renderer);
    SDL_RenderCopy(_sdl->renderer, _sdl->texture, nullptr, nullptr);
    SDL_RenderPresent(_sdl->renderer);
    // The present returns once the display has put the frame up (SDL's drawing to an X window
    // waits for the server): input that came in the meantime was made looking at the frame
    // before it too.
    takeWaitingInput();
    if (!_sdl) return false;
    ui::FrameOnScreen::show(_sdl->canvasShows);
    ++_frames;
    return true;
}

void WindowHost::handleEvents(double maxWait) {
    // Short slices: blocks queued from other threads do not wake this wait.
    double wait = std::min(maxWait, anythingAnimating() ? 1.0 / 60 : 0.01);
    SDL_Event e;
    int ms = static_cast<int>(std::max(0.0, wait) * 1000);
    if (!SDL_WaitEventTimeout(&e, ms)) return;
    do {
        handleEvent(e);
    } while (_sdl && SDL_PollEvent(&e));
}

void WindowHost::takeWaitingInput() {
    if (_launchWaits) return;
    SDL_Event e;
    while (_sdl && SDL_PollEvent(&e))
        handleEvent(e);
}

void WindowHost::handleEvent(const SDL_Event& e) {
    _sdl->inputTimes.heard(e);
    switch (e.type) {
    case SDL_QUIT:
        // SDL's answer to a Wayland connection that broke under the window is to quit, as if
        // the window had been closed: it is the display that went away, ended as the X
        // library's loss of its connection is.
        DisplayWatch::actOnBrokenConnection();
        stop();
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION: {
        if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button != SDL_BUTTON_LEFT) break;
        if (e.type == SDL_MOUSEBUTTONUP && e.button.button != SDL_BUTTON_LEFT) break;
        int x = e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x;
        int y = e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y;
        ui::Point p{x / _scale, y / _scale};
        const double time = _sdl->inputTimes.timeOf(e);
        if (e.type == SDL_MOUSEBUTTONDOWN)
            _sdl->pointer.press(p, time);
        else if (e.type == SDL_MOUSEBUTTONUP)
            _sdl->pointer.release(p, time);
        else
            _sdl->pointer.move(p, time);
        break;
    }
    case SDL_TEXTINPUT:
        typeText(e.text.text);
        break;
    case SDL_MOUSEWHEEL: {
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        // Wheels turn the other way round on some systems.
        const double flip = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0 : 1.0;
        scrollWheel({x / _scale, y / _scale},
                    {e.wheel.x * kWheelNotch * flip, -e.wheel.y * kWheelNotch * flip});
        break;
    }
    case SDL_KEYDOWN: {
        if (e.key.keysym.sym == kSitUpKey) {
            // A key held down repeats; it is one press all the same.
            if (!e.key.repeat && !playOneSitUp()) core::logInfo("host", "F5 plays a sit-up during a workout");
            break;
        }
        if (e.key.keysym.sym == SDLK_BACKSPACE) pressBackspace();
        if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) pressReturn();
        if (e.key.keysym.sym == SDLK_ESCAPE) pressEscape();
        break;
    }
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) _renderedGeneration = UINT64_MAX;
        windowChanged(e.window.event);
        break;
    case SDL_SYSWMEVENT:
        // Destroyed while nothing is drawn, the window would never hear of it otherwise.
        if (!_sdl->gone && XErrors::destroys(&e, _sdl->xWindow)) {
            _sdl->gone =
                "the window on " + DisplayWatch::displayName() + " is gone (another program destroyed it)";
            stop();
        }
        break;
    default:
        break;
    }
}

void WindowHost::actOnXErrors() {
    size_t more = 0;
    const std::vector<XErrors::Error> errors = XErrors::take(&more);
    if (_sdl->gone) return;
    for (const XErrors::Error& error : errors) {
        const bool onTheWindow = error.code == XErrors::kBadWindow || error.code == XErrors::kBadDrawable;
        if (onTheWindow && _sdl->xWindow != 0 && error.resource == _sdl->xWindow) {
            // SDL goes on using it, and every request fails; the run ends instead.
            _sdl->gone =
                "the window on " + DisplayWatch::displayName() + " is gone (another program destroyed it)";
            stop();
            return;
        }
        if (xErrorsTold == kToldXErrors) {
            ++more;
            continue;
        }
        ++xErrorsTold;
        core::Console::error(core::format("rizare: %s refused a request of the window (%s); the run goes on",
                                          core::shown(DisplayWatch::displayName()).c_str(),
                                          core::shown(error.what).c_str()));
    }
    xErrorsUntold += more;
}

void WindowHost::tellUntoldXErrors() {
    if (xErrorsUntold == 0) return;
    core::Console::error(
        core::format("rizare: %s refused %zu more requests of the window, not told one by one",
                     core::shown(DisplayWatch::displayName()).c_str(), xErrorsUntold));
    xErrorsUntold = 0;
}

std::optional<std::string> WindowHost::windowGone() const {
    return _sdl ? _sdl->gone : std::nullopt;
}

void WindowHost::windowChanged(uint8_t event) {
    // The desktop's form of the phone's activity: the window with the keyboard focus is the
    // active application, a minimised or hidden one is in the background. The application
    // passes on only what fits its state: one minimise reports both "minimised" and "hidden",
    // restoring a maximised window reports "restored", and the focus may come back before
    // or after the window is shown again.
    device::Application& application = device::Application::shared();
    switch (event) {
    case SDL_WINDOWEVENT_FOCUS_LOST:
        _sdl->focused = false;
        application.resignActive();
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        _sdl->focused = true;
        application.becomeActive();
        break;
    case SDL_WINDOWEVENT_HIDDEN:
        // X reports "hidden" and "shown" again while the window opens: hidden counts only
        // while the window is (minimising reports "minimised" too).
        if (!(SDL_GetWindowFlags(_sdl->window) & SDL_WINDOW_HIDDEN)) break;
        [[fallthrough]];
    case SDL_WINDOWEVENT_MINIMIZED:
        application.enterBackground();
        break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
        application.enterForeground();
        if (_sdl->focused) application.becomeActive();
        break;
    default:
        break;
    }
}

void WindowHost::bringForward() {
    // A window that is gone is not shown again.
    if (!_sdl || _sdl->gone) return;
    // What the window reported before the URL came counts before it: a minimise, for one.
    SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT) == 1) {
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED) _renderedGeneration = UINT64_MAX;
        windowChanged(e.window.event);
    }
    const bool away = (SDL_GetWindowFlags(_sdl->window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN)) != 0;
    // SDL's restoring on X waits for the server to map the window, which a window manager that
    // does not answer never lets it do: the window is mapped here without that wait, and comes
    // back when the window manager maps it, if it does.
    if (away && XWindowMap::onX(_sdl->window))
        XWindowMap::show(_sdl->window, true);
    else if (SDL_GetWindowFlags(_sdl->window) & SDL_WINDOW_MINIMIZED)
        SDL_RestoreWindow(_sdl->window);
    // Only for a window SDL takes for shown; raising waits for nothing.
    SDL_RaiseWindow(_sdl->window);
}

bool WindowHost::showWhileLaunchWaits() {
    if (!_sdl) return !_stopAsked;
    _launchWaits = true;
    renderIfNeeded();
    _launchWaits = false;
    SDL_PumpEvents();
    // A window uncovered meanwhile is drawn again; its events stay queued for run().
    SDL_Event changes[32];
    const int changed = SDL_PeepEvents(changes, 32, SDL_PEEKEVENT, SDL_WINDOWEVENT, SDL_WINDOWEVENT);
    for (int i = 0; i < changed; ++i)
        if (changes[i].window.event == SDL_WINDOWEVENT_EXPOSED) _renderedGeneration = UINT64_MAX;
    // The window closed, or destroyed (it would not hear of it otherwise while nothing changes).
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) == 1)
        handleEvent(e);
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_SYSWMEVENT, SDL_SYSWMEVENT) == 1)
        handleEvent(e);
    actOnXErrors();
    return !_sdl->gone && !_stopAsked;
}

void WindowHost::run() {
    if (!open()) {
        core::logError("host", "%s", _error);
        return;
    }
    auto& loop = core::RunLoop::main();
    _running = true;
    loop.setIdleHook([this](double maxWait) {
        renderIfNeeded();
        handleEvents(maxWait);
        actOnXErrors();
        renderIfNeeded();
        // A broken connection that only the graphics driver's calls saw, before SDL's own.
        DisplayWatch::actOnBrokenConnection();
    });
    loop.run();
    loop.setIdleHook({});
    _running = false;
    _stopAsked = false;
    tellUntoldXErrors();
}

void WindowHost::stop() {
    _stopAsked = true;
    core::RunLoop::main().stop();
}

} // namespace host
