#include "host/DisplayWatch.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#if defined(__SANITIZE_THREAD__)
#define RIZARE_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define RIZARE_THREAD_SANITIZER 1
#endif
#endif
#ifdef RIZARE_THREAD_SANITIZER
extern "C" void __tsan_ignore_thread_begin();
extern "C" void __tsan_ignore_thread_end();
#endif

namespace host {

namespace {

// The watch looks at descriptors that other threads open and close meanwhile (which socket, who
// is at its far end, what lies unread on it) and cuts some of them. A number it looks at may be
// closed and given to another file by then: each look says which file it found, and a cut is made
// only on the socket it found before. ThreadSanitizer, which counts a look at a descriptor against
// its opening on another thread, is told not to count these looks.
class LooksAtOthersDescriptors {
public:
#ifdef RIZARE_THREAD_SANITIZER
    LooksAtOthersDescriptors() {
        __tsan_ignore_thread_begin();
    }
    ~LooksAtOthersDescriptors() {
        __tsan_ignore_thread_end();
    }
#else
    LooksAtOthersDescriptors() {}
    ~LooksAtOthersDescriptors() {}
#endif
    LooksAtOthersDescriptors(const LooksAtOthersDescriptors&) = delete;
    LooksAtOthersDescriptors& operator=(const LooksAtOthersDescriptors&) = delete;
};

struct Watch {
    std::mutex mutex;
    std::condition_variable changed;
    std::string name;
    sockaddr_storage address{};
    socklen_t length = 0;
    // Counts the openings, so that the watcher knows a deadline it waits for is still the one.
    unsigned opening = 0;
    bool opened = true;
    // When the opening began (its probe), and when the watch was told of it.
    std::chrono::steady_clock::time_point begun, told;
    std::chrono::steady_clock::duration bound{};
    bool cutsAtDeadline = true;
    bool timedOut = false;
    bool sentTooMuch = false;
    bool cut = false;
    // A connection found broken by its library (Wayland's) since the window showed.
    bool broken = false;
    bool watcherRuns = false;
    std::function<void(bool opening)> lost;
    // The thread that opens, whose waits are counted; the process's resident pages when the
    // opening began, and by how many bytes they may grow.
    pid_t openingThread = 0;
    long residentBefore = 0;
    size_t memoryBudget = DisplayWatch::kOpeningMemoryBudget;
    // What the opening waits on besides the display's server: the buses while SDL starts them
    // (an opening without a display), else an input method's. The sockets the process had
    // before tell the connections it made since.
    bool busesStage = false;
    std::set<ino_t> socketsBefore;
    std::set<pid_t> childrenBefore;
    std::function<void(const std::string& what)> serviceCut;
};

Watch& watch() {
    // Never destroyed: the watcher and the X library may ask for it while the process ends.
    static Watch* w = new Watch;
    return *w;
}

// Every socket of this process whose peer is `address`, as getpeername() gives it.
void shutDownConnectionsTo(const sockaddr_storage& address, socklen_t length) {
    const LooksAtOthersDescriptors looks;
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

pid_t currentThread() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

long residentPages() {
    const int fd = ::open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char text[128];
    const ssize_t size = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (size <= 0) return 0;
    text[size] = '\0';
    long total = 0, resident = 0;
    return std::sscanf(text, "%ld %ld", &total, &resident) == 2 ? resident : 0;
}

// The inodes of the process's sockets, each with a descriptor of it. Read from the links the
// system lists them by ("socket:[inode]"): the descriptors themselves, which other threads open
// and close meanwhile, are not touched.
std::map<ino_t, int> sockets() {
    std::map<ino_t, int> found;
    DIR* descriptors = ::opendir("/proc/self/fd");
    if (!descriptors) return found;
    const int own = ::dirfd(descriptors);
    while (const dirent* entry = ::readdir(descriptors)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == own) continue;
        char link[64];
        const ssize_t size = ::readlinkat(own, entry->d_name, link, sizeof link - 1);
        if (size <= 0) continue;
        link[size] = '\0';
        unsigned long long inode = 0;
        char close = 0;
        if (std::sscanf(link, "socket:[%llu%c", &inode, &close) == 2 && close == ']')
            found.emplace(static_cast<ino_t>(inode), static_cast<int>(fd));
    }
    ::closedir(descriptors);
    return found;
}

// The processes this process started, as its threads' lists of children give them.
std::set<pid_t> children() {
    std::set<pid_t> found;
    DIR* tasks = ::opendir("/proc/self/task");
    if (!tasks) return found;
    while (const dirent* entry = ::readdir(tasks)) {
        if (entry->d_name[0] == '.') continue;
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/children";
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) continue;
        char text[512];
        const ssize_t size = ::read(fd, text, sizeof text - 1);
        ::close(fd);
        if (size <= 0) continue;
        text[size] = '\0';
        for (char* at = text; *at;) {
            char* end = nullptr;
            const long pid = std::strtol(at, &end, 10);
            if (end == at) break;
            found.insert(static_cast<pid_t>(pid));
            at = end;
        }
    }
    ::closedir(tasks);
    return found;
}

bool peerIs(int fd, const sockaddr_storage& address, socklen_t length) {
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return false;
    return size == length && std::memcmp(&peer, &address, length) == 0;
}

// Where a socket leads, for a message: a path, an abstract name as "@name", or an address and port.
std::string peerText(int fd) {
    sockaddr_storage peer{};
    socklen_t size = sizeof peer;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0) return "an unknown address";
    char text[INET6_ADDRSTRLEN + 16] = "";
    if (peer.ss_family == AF_UNIX) {
        const auto* address = reinterpret_cast<const sockaddr_un*>(&peer);
        const size_t length =
            size > offsetof(sockaddr_un, sun_path) ? size - offsetof(sockaddr_un, sun_path) : 0;
        if (length == 0) return "an unnamed socket";
        if (address->sun_path[0] == '\0') return "@" + std::string(address->sun_path + 1, length - 1);
        return std::string(address->sun_path, strnlen(address->sun_path, length));
    }
    if (peer.ss_family == AF_INET) {
        const auto* address = reinterpret_cast<const sockaddr_in*>(&peer);
        ::inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
        return std::string(text) + ":" + std::to_string(ntohs(address->sin_port));
    }
    if (peer.ss_family == AF_INET6) {
        const auto* address = reinterpret_cast<const sockaddr_in6*>(&peer);
        ::inet_ntop(AF_INET6, &address->sin6_addr, text, sizeof text);
        return "[" + std::string(text) + "]:" + std::to_string(ntohs(address->sin6_port));
    }
    return "an unknown address";
}

// The descriptors the thread waits on, as the kernel tells of the call it is in: poll's and
// ppoll's (read from the caller's array, in this process's memory) or a read's; none while
// it runs or waits otherwise.
std::vector<int> descriptorsWaitedOn(pid_t thread) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%d/syscall", static_cast<int>(thread));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return {};
    char text[256];
    const ssize_t size = ::read(fd, text, sizeof text - 1);
    ::close(fd);
    if (size <= 0) return {};
    text[size] = '\0';
    // "number arg1 arg2 ...", the arguments in hexadecimal.
    long number = -1;
    unsigned long long first = 0, second = 0;
    if (std::sscanf(text, "%ld %llx %llx", &number, &first, &second) != 3) return {};
    const bool polls =
#ifdef SYS_poll
        number == SYS_poll ||
#endif
        number == SYS_ppoll;
    if (polls) {
        pollfd waited[16];
        const size_t count = std::min<unsigned long long>(second, std::size(waited));
        iovec local{waited, count * sizeof(pollfd)};
        iovec remote{reinterpret_cast<void*>(static_cast<uintptr_t>(first)), count * sizeof(pollfd)};
        // The thread may have left the call meanwhile: the read fails rather than faults.
        if (::process_vm_readv(::getpid(), &local, 1, &remote, 1, 0) != static_cast<ssize_t>(local.iov_len))
            return {};
        std::vector<int> descriptors;
        for (size_t i = 0; i < count; ++i)
            if (waited[i].fd >= 0) descriptors.push_back(waited[i].fd);
        return descriptors;
    }
    if (number == SYS_read || number == SYS_recvfrom || number == SYS_recvmsg)
        return {static_cast<int>(first)};
    return {};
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

// What the watcher reads of the opening under way, taken while it holds the lock.
struct Opening {
    sockaddr_storage address{};
    socklen_t length = 0;
    pid_t thread = 0;
    long residentBefore = 0;
    std::set<ino_t> socketsBefore;
    bool busesStage = false;
};

// What the watcher sees of an opening at one moment.
struct Sample {
    // A thread other than the watcher runs: the process is at its own work.
    bool works = false;
    // Bytes waiting unread on the connections to the display's server.
    size_t unread = 0;
    // How far the process's memory grew since the opening began.
    size_t grown = 0;
    // The socket the opening thread waits on when it is no connection to the display's
    // server (a bus, an input method's): its inode and a descriptor of it, and whether the
    // process made another socket since the opening began.
    std::optional<std::pair<ino_t, int>> service;
    bool otherNewSockets = false;
    // The service is a pipe from a process the buses' start made: the session bus's launcher
    // (the bus library runs one where no session bus is named).
    bool launcher = false;
};

Sample sample(const Opening& w) {
    const LooksAtOthersDescriptors looks;
    Sample s;
    s.works = anotherThreadWorks();
    const long resident = residentPages();
    if (resident > w.residentBefore)
        s.grown =
            static_cast<size_t>(resident - w.residentBefore) * static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    const std::map<ino_t, int> open = sockets();
    std::set<ino_t> display;
    for (const auto& [inode, fd] : open) {
        if (w.length == 0 || !peerIs(fd, w.address, w.length)) continue;
        display.insert(inode);
        int unread = 0;
        if (::ioctl(fd, FIONREAD, &unread) == 0 && unread > 0) s.unread += static_cast<size_t>(unread);
    }
    std::optional<std::pair<ino_t, int>> pipe;
    for (const int fd : descriptorsWaitedOn(w.thread)) {
        struct stat info {};
        if (::fstat(fd, &info) != 0) continue;
        if (S_ISFIFO(info.st_mode) && !pipe) pipe = std::make_pair(info.st_ino, fd);
        if (!S_ISSOCK(info.st_mode)) continue;
        // A wait on the display's server is the opening's own.
        if (display.count(info.st_ino)) return s;
        if (!s.service) s.service = std::make_pair(info.st_ino, fd);
    }
    if (!s.service && pipe && w.busesStage) {
        s.service = pipe;
        s.launcher = true;
    }
    if (s.service)
        for (const auto& [inode, fd] : open) {
            if (inode == s.service->first || w.socketsBefore.count(inode) || display.count(inode)) continue;
            // A connection, not a socket that listens.
            sockaddr_storage peer{};
            socklen_t size = sizeof peer;
            if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) == 0) s.otherNewSockets = true;
        }
    return s;
}

// What a service the opening waits on is, for the message that tells its cut.
std::string serviceName(const Watch& w, const Sample& s) {
    // SDL starts the session bus, and the system bus only once that one is there.
    if (w.busesStage) return s.otherNewSockets ? "the system bus" : "the session bus";
    if (!w.socketsBefore.count(s.service->first)) return "the input method's bus";
    return "the session bus";
}

std::string secondsText(std::chrono::steady_clock::duration bound) {
    char text[32];
    const double seconds = std::chrono::duration<double>(bound).count();
    std::snprintf(text, sizeof text, "%g second%s", seconds, seconds == 1 ? "" : "s");
    return text;
}

// Counts the time the process waits during the opening under way, and cuts its connections
// once that passed the bound: the waits on the display's server (and the time the process is
// busy with what that server sends) towards the opening's, each wait on another service
// towards that service's own.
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
        // The probe, before, only waited. From the moment the watch was told, the time is judged
        // by what the process does, the time until this thread first looks as a late tick: on a
        // busy machine this thread may be woken well after it was told.
        auto last = w.told;
        steady_clock::duration waited = w.told - w.begun, sent{};
        const auto cap = w.begun + w.bound * DisplayWatch::kOpeningCapFactor;
        // The services waited on, by their socket's inode: how long, and whether they were cut.
        std::map<ino_t, steady_clock::duration> services;
        bool ended = false, overBudget = false;
        const Opening current{w.address,        w.length,        w.openingThread,
                              w.residentBefore, w.socketsBefore, w.busesStage};
        while (waited < w.bound && last < cap) {
            if (w.changed.wait_for(lock, kTick, [&] { return w.opened || w.opening != opening; })) {
                ended = true;
                break;
            }
            lock.unlock();
            const Sample s = sample(current);
            lock.lock();
            if (w.opened || w.opening != opening) {
                ended = true;
                break;
            }
            const auto now = steady_clock::now();
            const auto tick = std::min<steady_clock::duration>(now - last, kLongestTick);
            last = now;
            if (s.grown > w.memoryBudget) {
                overBudget = true;
                break;
            }
            if (s.service) {
                auto& serviceWaited = services[s.service->first];
                if (!s.works && serviceWaited < w.bound) {
                    serviceWaited += tick;
                    if (serviceWaited >= w.bound) {
                        const std::string what =
                            (s.launcher ? "the session bus's launcher"
                                        : serviceName(w, s) + " at " + peerText(s.service->second)) +
                            " did not answer within " + secondsText(w.bound);
                        const auto told = w.serviceCut;
                        const std::set<pid_t> before = w.childrenBefore;
                        lock.unlock();
                        // Told first: what waited on the service goes on once it is cut.
                        if (told) told(what);
                        if (s.launcher) {
                            // Its end closes the pipe the bus library waits on.
                            for (const pid_t child : children())
                                if (!before.count(child)) ::kill(child, SIGKILL);
                        } else {
                            // The same socket still: its descriptor may have been closed meanwhile.
                            const LooksAtOthersDescriptors looks;
                            struct stat info {};
                            if (::fstat(s.service->second, &info) == 0 && info.st_ino == s.service->first)
                                ::shutdown(s.service->second, SHUT_RDWR);
                        }
                        lock.lock();
                    }
                }
                continue;
            }
            // An opening without a display (the buses') waits on its services alone.
            if (w.length == 0) continue;
            if (s.unread >= DisplayWatch::kFloodingUnread) {
                waited += tick;
                sent += tick;
            } else if (!s.works) {
                waited += tick;
            }
        }
        if (ended) continue;
        w.timedOut = true;
        w.sentTooMuch = overBudget || (sent > steady_clock::duration{} && sent * 2 >= waited);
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
    w.told = SteadyClock::now();
    w.bound = bound;
    w.timedOut = false;
    w.sentTooMuch = false;
    w.cut = false;
    w.broken = false;
    w.openingThread = currentThread();
    w.residentBefore = residentPages();
    w.socketsBefore.clear();
    for (const auto& [inode, fd] : sockets())
        w.socketsBefore.insert(inode);
    w.childrenBefore = children();
    w.opened = false;
    ++w.opening;
    if (!w.watcherRuns) {
        w.watcherRuns = true;
        std::thread(watchOpenings).detach();
    }
    w.changed.notify_all();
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

bool DisplayWatch::openingSentTooMuch() {
    Watch& w = watch();
    std::lock_guard lock(w.mutex);
    return w.timedOut && w.sentTooMuch;
}

void DisplayWatch::setMemoryBudget(size_t bytes) {
    Watch& w = watch();
    std::lock_guard lock(w.mutex);
    w.memoryBudget = bytes;
}

void DisplayWatch::startBuses(const std::function<void()>& start, SteadyClock::duration bound) {
    Watch& w = watch();
    const auto stage = [&](bool buses) {
        std::lock_guard lock(w.mutex);
        w.busesStage = buses;
    };
    stage(true);
    openingBegins({}, nullptr, 0, SteadyClock::now(), bound, false);
    start();
    openingDone();
    stage(false);
}

void DisplayWatch::whenServiceCut(std::function<void(const std::string& what)> told) {
    Watch& w = watch();
    std::lock_guard lock(w.mutex);
    w.serviceCut = std::move(told);
}

void DisplayWatch::connectionBroken() {
    Watch& w = watch();
    std::function<void(bool)> lost;
    {
        std::lock_guard lock(w.mutex);
        if (w.opened) {
            w.broken = true;
            return;
        }
        lost = w.lost;
    }
    if (lost) lost(true);
}

void DisplayWatch::actOnBrokenConnection() {
    Watch& w = watch();
    std::function<void(bool)> lost;
    {
        std::lock_guard lock(w.mutex);
        if (!w.broken) return;
        lost = w.lost;
    }
    if (lost) lost(false);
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
