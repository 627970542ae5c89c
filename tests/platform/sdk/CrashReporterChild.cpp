// A program that arms the crash reporter over the data root it is given and then dies the way
// it is told, for the crash reporter's test (a test cannot crash its own process):
//   segv, abort, exit    raise SIGSEGV, abort, or end well on the main thread
//   overflow             overflow the stack of a worker thread of a dispatch queue
//   chained-segv         install a SIGSEGV handler of its own before arming, then raise SIGSEGV
//   chained-overflow     the same handler, then the worker thread's overflow
// The handler installed before the reporter writes "previous handler\n" to <data root>/chained
// and ends the process with status 42.
#include "core/DispatchQueue.h"
#include "core/Folders.h"
#include "sdk/CrashReporter.h"

#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <unistd.h>

namespace {

char gChainedPath[1024];
volatile int gDepthLimit = 0; // never reached: the recursion ends in the overflow

void previousHandler(int) {
    int fd = ::open(gChainedPath, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd >= 0) {
        const char text[] = "previous handler\n";
        (void)!::write(fd, text, sizeof(text) - 1);
        ::close(fd);
    }
    _exit(42);
}

// Each frame hands its own to the next, which reads it: the frames stay, the stack runs out.
int deeper(volatile char* caller, int depth) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    frame[1] = caller ? caller[0] : 0;
    if (gDepthLimit != 0 && depth >= gDepthLimit) return frame[1];
    return deeper(frame, depth + 1) + frame[1];
}

void overflowOnAWorkerThread() {
    auto queue = core::DispatchQueue::createSerial("crash.child.worker");
    queue->async([] { (void)deeper(nullptr, 0); });
    // The process ends on the worker thread.
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock lock(mutex);
    never.wait(lock, [] { return false; });
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string root = argv[1];
    const std::string how = argv[2];
    core::Folders::setDataRoot(root);
    std::snprintf(gChainedPath, sizeof(gChainedPath), "%s/chained", root.c_str());
    if (how.rfind("chained-", 0) == 0) {
        struct sigaction action {};
        action.sa_handler = previousHandler;
        action.sa_flags = SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(SIGSEGV, &action, nullptr);
    }
    sdk::CrashReporter::shared().startWithIdentifier("0123456789abcdef0123456789abcdef");
    if (how == "segv" || how == "chained-segv") raise(SIGSEGV);
    if (how == "overflow" || how == "chained-overflow") overflowOnAWorkerThread();
    if (how == "abort") std::abort();
    if (how == "exit") return 0;
    return 3;
}
