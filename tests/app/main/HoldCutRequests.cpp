// Preloaded into a run of rizare (LD_PRELOAD): holds the thread of each request that was woken
// to be cut (curl_multi_wakeup, as the run's end wakes every exchange on its way) once it has
// taken its exchange's handle out, so that the thread is surely still at work when the process
// ends. Should the exit's destructors of static objects run meanwhile (this library's own
// destructor runs after them), the held threads are let go on with what those destructors left,
// as a cut call's next try goes on at once; whatever becomes of them, the process then ends with
// kDestroyedUnderCutRequests and a line that says why, unless it crashed first. A process that
// ends without those destructors never lets the threads go.
#include <chrono>
#include <condition_variable>
#include <dlfcn.h>
#include <mutex>
#include <set>
#include <unistd.h>

namespace {

// libcurl's calls as the application makes them, their handles opaque and their codes whole
// numbers, as the library's own declarations are to the caller.
using CURLM = void;
using CURL = void;
using CURLMcode = int;

constexpr int kDestroyedUnderCutRequests = 86;
// How long the let-go threads are given to begin their next exchange, should they hang on what
// the destructors left; the process ends then all the same.
constexpr auto kGoOnTime = std::chrono::seconds(10);

struct Held {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<CURLM*> woken;
    int threads = 0;
    bool letGo = false;
    bool wentOn = false;
};

Held& held() {
    static auto* state = new Held; // never destroyed: the held threads wait on it to the end
    return *state;
}

template <typename Function> Function next(const char* name) {
    return reinterpret_cast<Function>(::dlsym(RTLD_NEXT, name));
}

void say(const char* line, size_t length) {
    while (length > 0) {
        const ssize_t written = ::write(STDERR_FILENO, line, length);
        if (written <= 0) return;
        line += written;
        length -= static_cast<size_t>(written);
    }
}

} // namespace

extern "C" CURLMcode curl_multi_wakeup(CURLM* multi) {
    static const auto wakeup = next<CURLMcode (*)(CURLM*)>("curl_multi_wakeup");
    {
        std::lock_guard lock(held().mutex);
        held().woken.insert(multi);
    }
    return wakeup(multi);
}

extern "C" CURLMcode curl_multi_remove_handle(CURLM* multi, CURL* easy) {
    static const auto remove = next<CURLMcode (*)(CURLM*, CURL*)>("curl_multi_remove_handle");
    const CURLMcode result = remove(multi, easy);
    std::unique_lock lock(held().mutex);
    if (held().woken.erase(multi) == 0) return result;
    ++held().threads;
    held().changed.wait(lock, [] { return held().letGo; });
    return result;
}

extern "C" CURL* curl_easy_init() {
    static const auto init = next<CURL* (*)()>("curl_easy_init");
    {
        std::lock_guard lock(held().mutex);
        if (held().letGo) {
            held().wentOn = true;
            held().changed.notify_all();
        }
    }
    return init();
}

__attribute__((destructor)) static void letTheCutRequestsGoOn() {
    std::unique_lock lock(held().mutex);
    if (held().threads == 0) return;
    held().letGo = true;
    held().changed.notify_all();
    held().changed.wait_for(lock, kGoOnTime, [] { return held().wentOn; });
    static const char line[] =
        "hold-cut-requests: the exit destroyed the static objects under the threads of "
        "requests that the run's end cut, and let them go on\n";
    say(line, sizeof line - 1);
    ::_exit(kDestroyedUnderCutRequests);
}
