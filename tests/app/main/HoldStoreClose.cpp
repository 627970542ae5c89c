// Preloaded into a run of rizare (LD_PRELOAD): holds the run's end where its main thread closes
// the application's store (Documents/rizare.sqlite), right after the end's save, for as long as
// the test wants. HOLD_STORE_CLOSE names a FIFO; once the test has made it, the next such close
// on the main thread opens it for reading and waits there until the test has opened it for
// writing and closed it again. Before the FIFO is there (the launch closes the store it looks at
// too), and without the variable, nothing is held. The other threads go on meanwhile: the one
// that waits for signals takes what the test sends.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <dlfcn.h>
#include <fcntl.h>
#include <string_view>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// SQLite's calls as the application makes them, the connection opaque, as the library's own
// declarations are to the caller.
using sqlite3 = void;

template <typename Function> Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

bool onTheMainThread() {
    return ::syscall(SYS_gettid) == ::getpid();
}

bool isTheApplicationsStore(const char* file) {
    constexpr std::string_view kStore = "/Documents/rizare.sqlite";
    return file && std::string_view(file).ends_with(kStore);
}

// Waits until the test has opened the FIFO for writing and closed it.
void holdAt(const char* fifo) {
    int descriptor;
    do {
        descriptor = ::open(fifo, O_RDONLY | O_CLOEXEC);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0) return;
    char byte;
    for (;;) {
        const ssize_t n = ::read(descriptor, &byte, 1);
        if (n == 0 || (n < 0 && errno != EINTR)) break;
    }
    ::close(descriptor);
}

} // namespace

extern "C" int sqlite3_close_v2(sqlite3* db) {
    static const auto close = next<int (*)(sqlite3*)>("sqlite3_close_v2");
    static const auto fileOf = next<const char* (*)(sqlite3*, const char*)>("sqlite3_db_filename");
    static std::atomic<bool> held{false};
    const char* fifo = std::getenv("HOLD_STORE_CLOSE");
    struct stat made {};
    if (fifo && db && onTheMainThread() && isTheApplicationsStore(fileOf(db, "main")) &&
        ::stat(fifo, &made) == 0 && S_ISFIFO(made.st_mode) && !held.exchange(true))
        holdAt(fifo);
    return close(db);
}
