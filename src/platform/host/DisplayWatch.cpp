#include "host/DisplayWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <utility>

namespace host {

namespace {

struct Watch {
    std::mutex mutex;
    std::condition_variable changed;
    std::string name;
    sockaddr_storage address{};
    socklen_t length = 0;
    // Counts the openings, so that the watcher knows a deadline it waits for is still the one.
    unsigned opening = 0;
    bool opened = true;
    std::chrono::steady_clock::time_point deadline;
    bool cutsAtDeadline = true;
    bool timedOut = false;
    bool cut = false;
    bool watcherRuns = false;
    std::function<void(bool opening)> lost;
};

Watch& watch() {
    // Never destroyed: the watcher and the X library may ask for it while the process ends.
    static Watch* w = new Watch;
    return *w;
}

// Every socket of this process whose peer is `address`, as getpeername() gives it.
void shutDownConnectionsTo(const sockaddr_storage& address, socklen_t length) {
    DIR* descriptors = ::opendir("/proc/self/fd");
    if (!descriptors) return;
    const int own = ::dirfd(descriptors);
    while (const dirent* entry = ::readdir(descriptors)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == own) continue;
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        if (::getpeername(static_cast<int>(fd), reinterpret_cast<sockaddr*>(&peer), &size) != 0) continue;
        if (size != length || std::memcmp(&peer, &address, length) != 0) continue;
        ::shutdown(static_cast<int>(fd), SHUT_RDWR);
    }
    ::closedir(descriptors);
}

// Waits for the deadline of the opening under way, and cuts its connections once it passed.
void watchOpenings() {
    Watch& w = watch();
    std::unique_lock lock(w.mutex);
    for (;;) {
        w.changed.wait(lock, [&] { return !w.opened; });
        const unsigned opening = w.opening;
        if (w.changed.wait_until(lock, w.deadline, [&] { return w.opened || w.opening != opening; }))
            continue;
        w.timedOut = true;
        if (w.cutsAtDeadline) {
            w.cut = true;
            const sockaddr_storage address = w.address;
            const socklen_t length = w.length;
            lock.unlock();
            shutDownConnectionsTo(address, length);
            lock.lock();
        }
        // Until the next opening.
        w.changed.wait(lock, [&] { return w.opening != opening; });
    }
}

int xConnectionLost(Display*) {
    Watch& w = watch();
    std::function<void(bool)> lost;
    bool opening;
    {
        std::lock_guard lock(w.mutex);
        lost = w.lost;
        opening = !w.opened;
    }
    if (lost) lost(opening);
    // Xlib ends the process when this returns.
    return 0;
}

} // namespace

void DisplayWatch::openingBegins(const std::string& name, const void* address, unsigned length,
                                 SteadyClock::time_point deadline, bool cutsAtDeadline) {
    Watch& w = watch();
    std::lock_guard lock(w.mutex);
    w.cutsAtDeadline = cutsAtDeadline;
    w.name = name;
    w.length = std::min<socklen_t>(length, sizeof w.address);
    w.address = {};
    if (address) std::memcpy(&w.address, address, w.length);
    w.deadline = deadline;
    w.timedOut = false;
    w.cut = false;
    w.opened = false;
    ++w.opening;
    if (!w.watcherRuns) {
        w.watcherRuns = true;
        std::thread(watchOpenings).detach();
    }
    w.changed.notify_all();
}

DisplayWatch::SteadyClock::time_point DisplayWatch::deadline() {
    Watch& w = watch();
    std::lock_guard lock(w.mutex);
    return w.deadline;
}

bool DisplayWatch::cutsAtDeadline() {
    Watch& w = watch();
    std::lock_guard lock(w.mutex);
    return w.cutsAtDeadline;
}

void DisplayWatch::openingDone() {
    Watch& w = watch();
    std::lock_guard lock(w.mutex);
    w.opened = true;
    w.changed.notify_all();
}

bool DisplayWatch::openingTimedOut() {
    Watch& w = watch();
    std::lock_guard lock(w.mutex);
    // Also at the deadline, before the watcher got to it.
    return w.timedOut || (!w.opened && SteadyClock::now() >= w.deadline);
}

std::string DisplayWatch::displayName() {
    Watch& w = watch();
    std::lock_guard lock(w.mutex);
    return w.name;
}

void DisplayWatch::roundTrip(void* sdlWindow) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(static_cast<SDL_Window*>(sdlWindow), &info)) return;
    if (info.subsystem == SDL_SYSWM_X11) XSync(info.info.x11.display, False);
}

void DisplayWatch::cut() {
    Watch& w = watch();
    sockaddr_storage address;
    socklen_t length;
    {
        std::lock_guard lock(w.mutex);
        if (w.length == 0) return;
        w.cut = true;
        address = w.address;
        length = w.length;
    }
    shutDownConnectionsTo(address, length);
}

bool DisplayWatch::wasCut() {
    Watch& w = watch();
    std::lock_guard lock(w.mutex);
    return w.cut;
}

void DisplayWatch::handleLostConnections(std::function<void(bool opening)> lost) {
    Watch& w = watch();
    {
        std::lock_guard lock(w.mutex);
        w.lost = std::move(lost);
    }
    XSetIOErrorHandler(xConnectionLost);
}

} // namespace host
