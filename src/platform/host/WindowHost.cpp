#include "host/WindowHost.h"

#include "host/WindowInput.h"

#include "core/Clock.h"
#include "core/Log.h"
#include "core/RunLoop.h"
#include "device/Device.h"
#include "ui/Keyboard.h"
#include "ui/Layer.h"
#include "ui/Renderer.h"
#include "ui/Screen.h"
#include "ui/Window.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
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
    // The frames' pixels, kept from one frame to the next.
    ui::ScreenCanvas canvas;
    Pointer pointer;

    ~Sdl() {
        if (texture) SDL_DestroyTexture(texture);
        if (renderer) SDL_DestroyRenderer(renderer);
        if (window) SDL_DestroyWindow(window);
        if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }
};

namespace {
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

// Starts SDL's video on the driver named (none: SDL's own choice); the driver it runs on, or
// none with SDL's reason in *error. Video that draws on a screen is held for the window.
std::optional<std::string> startVideo(const char* driver, std::string* error) {
    if (driver) SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        *error = SDL_GetError();
        return std::nullopt;
    }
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
    // A driver chosen by the user is taken as it is, but one that shows nothing is no display.
    if (const std::string chosen = environment("SDL_VIDEODRIVER"); !chosen.empty()) {
        std::string error;
        std::optional<std::string> driver = startVideo(nullptr, &error);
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
        std::string error;
        if (startVideo("x11", &error)) return answer(true);
        failures.push_back("the X display \"" + x11 + "\" cannot be opened (" + error + ")");
    }
    if (!wayland.empty()) {
        const std::string socket = waylandSocket(wayland);
        std::error_code ec;
        std::string error;
        if (socket.empty())
            failures.push_back("the Wayland display \"" + wayland +
                               "\" cannot be found (XDG_RUNTIME_DIR is not set)");
        else if (!std::filesystem::exists(socket, ec))
            failures.push_back("the Wayland display \"" + wayland +
                               "\" cannot be opened (there is no socket " + socket + ")");
        else if (startVideo("wayland", &error))
            return answer(true);
        else
            failures.push_back("the Wayland display \"" + wayland + "\" cannot be opened (" + error + ")");
    }
    for (const std::string& failure : failures)
        reason += (reason.empty() ? "" : "; ") + failure;
    return answer(false);
}

WindowHost::WindowHost(HostOptions options)
    : _options(std::move(options))
    , _scale(_options.scale > 0 ? _options.scale : 1) {}

WindowHost::~WindowHost() {
    if (_running) core::RunLoop::main().setIdleHook({});
}

bool WindowHost::open() {
    if (_sdl) return true;
    auto sdl = std::make_unique<Sdl>();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        _error = std::string("SDL video: ") + SDL_GetError();
        return false;
    }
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
    sdl->window = SDL_CreateWindow("Rizare", placement.x, placement.y, placement.width, placement.height,
                                   SDL_WINDOW_SHOWN);
    if (!sdl->window) {
        _error = std::string("SDL window: ") + SDL_GetError();
        return false;
    }
    sdl->renderer = SDL_CreateRenderer(sdl->window, -1, 0);
    if (!sdl->renderer) {
        _error = std::string("SDL renderer: ") + SDL_GetError();
        return false;
    }
    SDL_StartTextInput();
    // Typed on the machine's keyboard: no on-screen keyboard covers the fields.
    ui::Keyboard::setPhysical(true);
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
    if (!_sdl) return false;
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
    canvas.render(_scale);
    _renderedGeneration = ui::Layer::displayGeneration();
    if (!canvas.data()) return false;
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
        switch (e.type) {
        case SDL_QUIT:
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
            if (e.type == SDL_MOUSEBUTTONDOWN)
                _sdl->pointer.press(p);
            else if (e.type == SDL_MOUSEBUTTONUP)
                _sdl->pointer.release(p);
            else
                _sdl->pointer.move(p);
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
                if (!playOneSitUp()) core::logInfo("host", "F5 plays a sit-up during a workout");
                break;
            }
            if (e.key.keysym.sym == SDLK_BACKSPACE) pressBackspace();
            if (e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) pressReturn();
            if (e.key.keysym.sym == SDLK_ESCAPE) pressEscape();
            break;
        }
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) _renderedGeneration = UINT64_MAX;
            break;
        default:
            break;
        }
    } while (SDL_PollEvent(&e));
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
        renderIfNeeded();
    });
    loop.run();
    loop.setIdleHook({});
    _running = false;
}

void WindowHost::stop() {
    core::RunLoop::main().stop();
}

} // namespace host
