#include "host/DisplayWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <cstdio>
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
    std::chrono::steady_clock::time_point begun;
    std::chrono::steady_clock::duration bound{};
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

// Whether a thread of this process other than the caller runs, or waits for the disk: the
// process is at its own work then, not waiting on anything outside it.
bool anotherThreadWorks() {
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return false;
    const pid_t self = static_cast<pid_t>(::syscall(SYS_gettid));
    bool works = false;
    while (const dirent* entry = ::readdir(tasks)) {
        char* end = nullptr;
        const long tid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || tid == self) continue;
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%ld/stat", tid);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char stat[512];
        const ssize_t size = ::read(fd, stat, sizeof stat - 1);
        ::close(fd);
        if (size <= 0) continue;
        stat[size] = '\0';
        // "tid (name) S ...": the name may hold anything, the state follows its last ')'.
        const char* close = std::strrchr(stat, ')');
        if (!close || close[1] != ' ') continue;
        if (close[2] == 'R' || close[2] == 'D') {
            works = true;
            break;
        }
    }
    ::closedir(tasks);
    return works;
}

// Counts the time the process waits during the opening under way, and cuts its connections
// once that passed the bound.
void watchOpenings() {
    using namespace std::chrono;
    constexpr auto kTick = milliseconds(50);
    // A tick that came late (a busy machine) counts as no more than this: the watcher itself did
    // not see the process meanwhile.
    constexpr auto kLongestTick = milliseconds(250);
    Watch& w = watch();
    std::unique_lock lock(w.mutex);
    for (;;) {
        w.changed.wait(lock, [&] { return !w.opened; });
        const unsigned opening = w.opening;
        auto last = steady_clock::now();
        // The probe, before, only waited.
        steady_clock::duration waited = last - w.begun;
        const auto cap = w.begun + w.bound * DisplayWatch::kOpeningCapFactor;
        bool ended = false;
        while (waited < w.bound && last < cap) {
            if (w.changed.wait_for(lock, kTick, [&] { return w.opened || w.opening != opening; })) {
                ended = true;
                break;
            }
            lock.unlock();
            const bool works = anotherThreadWorks();
            lock.lock();
            if (w.opened || w.opening != opening) {
                ended = true;
                break;
            }
            const auto now = steady_clock::now();
            if (!works) waited += std::min<steady_clock::duration>(now - last, kLongestTick);
            last = now;
        }
        if (ended) continue;
        w.timedOut = true;
        if (w.cutsAtDeadline) {
            w.cut = true;
            const sockaddr_storage address = w.address;
            const socklen_t length = w.length;
            lock.unlock();
            shutDownConnectionsTo(address, length);
            lock.lock();
        }
        w.changed.notify_all();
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
                                 SteadyClock::time_point begun, SteadyClock::duration bound,
                                 bool cutsAtDeadline) {
    Watch& w = watch();
    std::lock_guard lock(w.mutex);
    w.cutsAtDeadline = cutsAtDeadline;
    w.name = name;
    w.length = std::min<socklen_t>(length, sizeof w.address);
    w.address = {};
    if (address) std::memcpy(&w.address, address, w.length);
    w.begun = begun;
    w.bound = bound;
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

bool DisplayWatch::cutsAtDeadline() {
    Watch& w = watch();
    std::lock_guard lock(w.mutex);
    return w.cutsAtDeadline;
}

bool DisplayWatch::openingDone() {
    Watch& w = watch();
    std::lock_guard lock(w.mutex);
    if (w.timedOut) return false;
    w.opened = true;
    w.changed.notify_all();
    return true;
}

bool DisplayWatch::openingTimedOut() {
    Watch& w = watch();
    std::lock_guard lock(w.mutex);
    return w.timedOut;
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
