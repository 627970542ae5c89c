#include "core/Console.h"

#include "core/ConsoleStream.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace core {

namespace {

// A stream of the started console, never destroyed: its writer may wait on a reader until the
// process ends.
struct Started {
    ConsoleStream* stream = nullptr; // none: the descriptor was closed at the start
    // Set once the exit's wait gave up on it: later lines are not waited for again.
    std::atomic<bool> stalled{false};
    // Set at the exit: each line after that is waited for, as the exit's wait does.
    std::atomic<bool> exiting{false};
};

std::atomic<Started*> gOut{nullptr};
std::atomic<Started*> gError{nullptr};

void writeDirect(std::FILE* file, std::string_view line) {
    std::string whole(line);
    whole += '\n';
    std::fwrite(whole.data(), 1, whole.size(), file);
    std::fflush(file);
}

void hand(Started* started, std::string_view line) {
    if (!started->stream) return;
    std::string whole(line);
    whole += '\n';
    started->stream->write(whole);
    if (started->exiting.load() && !started->stalled.load() &&
        !started->stream->waitUntilWritten(Console::kExitStall))
        started->stalled.store(true);
}

bool sameFile(int a, int b) {
    struct stat first {};
    struct stat second {};
    return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

ConsoleStream* streamFor(int descriptor, const std::string& program) {
    // A descriptor closed at the start may later be a file of the application's own: never
    // written.
    struct stat info {};
    if (::fstat(descriptor, &info) != 0) return nullptr;
    return new ConsoleStream(descriptor, program);
}

} // namespace

void Console::out(std::string_view line) {
    if (Started* started = gOut.load())
        hand(started, line);
    else
        writeDirect(stdout, line);
}

void Console::error(std::string_view line) {
    if (Started* started = gError.load())
        hand(started, line);
    else
        writeDirect(stderr, line);
}

void Console::start(const std::string& program) {
    if (gOut.load()) return;
    std::fflush(stdout);
    auto* out = new Started;
    out->stream = streamFor(STDOUT_FILENO, program);
    Started* error = out;
    if (!sameFile(STDOUT_FILENO, STDERR_FILENO)) {
        error = new Started;
        error->stream = streamFor(STDERR_FILENO, program);
    }
    gError.store(error);
    gOut.store(out);
    std::atexit(Console::writeOutAtExit);
}

void Console::writeOutAtExit() {
    // Both outputs stall at once: one that nobody reads does not wait after the other.
    const Clock::time_point since = Clock::now();
    for (Started* started : {gOut.load(), gError.load()}) {
        if (!started) continue;
        started->exiting.store(true);
        if (!started->stream || started->stalled.load()) continue;
        if (!started->stream->waitUntilWritten(kExitStall, Clock::time_point::max(), since))
            started->stalled.store(true);
    }
}

bool Console::flushUntil(Clock::time_point deadline) {
    bool written = true;
    for (Started* started : {gOut.load(), gError.load()}) {
        if (!started || !started->stream) continue;
        // However long the output keeps taking lines, the deadline ends the wait.
        written = started->stream->waitUntilWritten(Clock::duration::max(), deadline) && written;
    }
    return written;
}

} // namespace core
