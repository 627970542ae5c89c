#pragma once
// The rizare executable as a person starts it, in a process of its own: its arguments and
// environment, its exit status, its messages and the files it leaves. Its output goes to
// files, or its standard output to a pipe that the test reads line by line as the child goes,
// or to pipes that are full before it starts and that nobody reads. A demonstration holds
// itself at a line of its own that the test names (RIZARE_DEMO_STOP_AFTER) until the test
// lets it go on.
#include "core/FileSystem.h"
#include "support/FullPipe.h"
#include "support/Patience.h"
#include "support/ProcessMemory.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace rizaretest {

namespace fs = std::filesystem;

struct Outcome {
    bool exited = false;   // false: ended by a signal
    int status = -1;       // the exit status, or the signal
    bool timedOut = false; // still running at the end of the wait: killed (a failure is added)
    std::string out, err;
    long peakResidentKiB = 0; // the child's largest resident set
    bool endedBy(int signal) const { return !exited && status == signal; }
};

// A folder of the test's own in the temporary folder; removed afterwards.
class Scratch {
public:
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "rizare-app-XXXXXX").string();
        _path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~Scratch() {
        std::error_code ec;
        if (!_path.empty()) fs::remove_all(_path, ec);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    std::string operator/(const std::string& name) const { return _path + "/" + name; }
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

using testsupport::fillPipe;

// Environment changes: a value sets the variable, none removes it.
using EnvironmentChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

// The test's environment with the changes made, in their order, as "NAME=value" entries.
inline std::vector<std::string> environmentWith(const EnvironmentChanges& changes) {
    std::map<std::string, std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        const size_t eq = entry.find('=');
        if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    for (const auto& [key, value] : changes) {
        if (value)
            env[key] = *value;
        else
            env.erase(key);
    }
    std::vector<std::string> entries;
    for (const auto& [k, v] : env)
        entries.push_back(k + "=" + v);
    return entries;
}

// The texts as the null-ended array that execve and posix_spawn take; it points into them.
inline std::vector<char*> nullEnded(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& t : texts)
        pointers.push_back(t.data());
    pointers.push_back(nullptr);
    return pointers;
}

// How the child is started beyond its arguments.
struct Start {
    // Environment changes: a value sets the variable, none removes it.
    EnvironmentChanges environment = {};
    // Standard output to a pipe the test reads (readUntil()).
    bool outputToPipe = false;
    // Standard output, standard error, to a pipe that is full before the child starts and that
    // nobody reads.
    bool outputUnread = false;
    bool errorsUnread = false;
    // Standard output and error to a pipe each that the test holds and never reads, until
    // closeReaders() closes their reading ends (the readers go away, as a terminal that closes
    // or `| head -1` do); with readersGone, closed before the child starts.
    bool outputsToPipes = false;
    bool readersGone = false;
    // The demonstration stops itself (SIGSTOP) after the first line of its own that contains
    // each of these texts, until resume() (RIZARE_DEMO_STOP_AFTER).
    std::vector<std::string> stopAfter = {};
    // The largest file the child may write (bytes); a larger write fails with "File too large".
    std::optional<rlim_t> fileSizeLimit = std::nullopt;
    // The child's address space (bytes): an allocation past it fails. Left out in the
    // sanitizer builds, whose shadow memory alone reserves far more.
    std::optional<rlim_t> addressSpaceLimit = std::nullopt;
};

using testsupport::kSanitizedBuild;

// How long a display's opening may take in the tests' runs (RIZARE_DISPLAY_TIMEOUT). The
// test's own displays answer, but on a busy machine their opening (the server's answer, then
// SDL's start on it) can take longer than the 10 seconds a person's run gives it; a test of
// that bound itself removes the variable.
inline constexpr int kDisplayOpeningSeconds = 120;

// A headless demonstration takes seconds; a run still going after this shows a window somewhere.
// Before it, a run whose display cannot be used may sit idle for as long as the display's opening
// may take: that bound also holds its waits on the services the opening starts (a session bus's
// launcher that never answers is cut at it).
inline constexpr int kDemonstrationSeconds = 180 + kDisplayOpeningSeconds;

// The changes that make the test's environment rizare's: the data root, configuration and
// display point nowhere the user keeps anything; `start` changes them.
inline EnvironmentChanges rizareEnvironment(const Scratch& scratch, const Start& start) {
    EnvironmentChanges changes = {{"DISPLAY", std::nullopt},
                                  {"WAYLAND_DISPLAY", std::nullopt},
                                  {"SDL_VIDEODRIVER", std::nullopt},
                                  {"RIZARE_AUDIO", std::nullopt},
                                  {"RIZARE_DISPLAY_TIMEOUT", std::to_string(kDisplayOpeningSeconds)},
                                  {"RIZARE_DATA_DIR", scratch / "user-data"},
                                  {"RIZARE_CONFIG", scratch / "no-config.json"},
                                  // No session bus of the machine's, and none started: where none
                                  // is named the bus library runs a launcher, a fork of the run,
                                  // which under a sanitizer can hang until the display's bound.
                                  {"DBUS_SESSION_BUS_ADDRESS", "unix:path=" + scratch / "no-session-bus"}};
    if (!start.stopAfter.empty()) {
        std::string texts;
        for (const std::string& text : start.stopAfter)
            texts += (texts.empty() ? "" : "\n") + text;
        changes.push_back({"RIZARE_DEMO_STOP_AFTER", texts});
    }
    changes.insert(changes.end(), start.environment.begin(), start.environment.end());
    return changes;
}

// The state of the process `pid` as the system tells it ('R' running, 'S' waiting, 'T'
// stopped...); 0 once it has ended (an ended process that is not reaped yet is a zombie).
inline char processState(pid_t pid) {
    // "pid (name) state ...".
    const std::string stat =
        core::FileSystem::readFile("/proc/" + std::to_string(pid) + "/stat").value_or("");
    const size_t name = stat.rfind(')');
    if (name == std::string::npos || name + 2 >= stat.size()) return 0;
    const char state = stat[name + 2];
    return state == 'Z' || state == 'X' ? 0 : state;
}

// Starts rizare with the arguments, in the environment of rizareEnvironment().
class Rizare {
public:
    static constexpr int kWaitSeconds = 300;

    Rizare(const Scratch& scratch, const std::string& name, std::vector<std::string> args, Start start = {})
        : _out(scratch / (name + ".out"))
        , _err(scratch / (name + ".err")) {
        std::vector<std::string> envText = environmentWith(rizareEnvironment(scratch, start));

        args.insert(args.begin(), RIZARE_EXECUTABLE);
        std::vector<char*> argv = nullEnded(args), envp = nullEnded(envText);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        int pipeEnds[2] = {-1, -1};
        // The writing ends of the unread and held pipes, closed once the child has them.
        std::vector<int> unreadEnds;
        const auto unreadPipe = [&](int descriptor) {
            int ends[2];
            if (::pipe2(ends, O_CLOEXEC) != 0) return false;
            _unread.push_back(ends[0]);
            unreadEnds.push_back(ends[1]);
            EXPECT_TRUE(fillPipe(ends[1]));
            posix_spawn_file_actions_adddup2(&actions, ends[1], descriptor);
            return true;
        };
        const bool heldPipes = start.outputsToPipes || start.readersGone;
        const auto heldPipe = [&](int descriptor) {
            int ends[2];
            if (!heldPipes || ::pipe2(ends, O_CLOEXEC) != 0) return false;
            if (start.readersGone)
                ::close(ends[0]);
            else
                _readers.push_back(ends[0]);
            unreadEnds.push_back(ends[1]);
            posix_spawn_file_actions_adddup2(&actions, ends[1], descriptor);
            return true;
        };
        const bool outputTaken = (start.outputUnread && unreadPipe(1)) || heldPipe(1);
        if (!outputTaken && start.outputToPipe && ::pipe2(pipeEnds, O_CLOEXEC) == 0) {
            _pipe = pipeEnds[0];
            posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
        } else if (!outputTaken) {
            posix_spawn_file_actions_addopen(&actions, 1, _out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        if (!(start.errorsUnread && unreadPipe(2)) && !heldPipe(2))
            posix_spawn_file_actions_addopen(&actions, 2, _err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // Limits and ignored signals go to the child with it.
        struct rlimit limit {};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const struct rlimit before = limit;
        auto previousHandler = SIG_DFL;
        if (start.fileSizeLimit) {
            limit.rlim_cur = *start.fileSizeLimit;
            previousHandler = std::signal(SIGXFSZ, SIG_IGN);
            ::setrlimit(RLIMIT_FSIZE, &limit);
        }
        struct rlimit space {};
        ::getrlimit(RLIMIT_AS, &space);
        const struct rlimit spaceBefore = space;
        const bool limitSpace = start.addressSpaceLimit && !kSanitizedBuild;
        if (limitSpace) {
            space.rlim_cur = *start.addressSpaceLimit;
            ::setrlimit(RLIMIT_AS, &space);
        }
        // The signals that end a run start at their defaults in the child, whatever this program's
        // own starter ignored (a shell ignores SIGINT in the jobs it puts in the background): the
        // tests that send them see what a terminal's rizare does.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t endingSignals;
        sigemptyset(&endingSignals);
        for (int ending : {SIGINT, SIGQUIT, SIGHUP, SIGTERM})
            sigaddset(&endingSignals, ending);
        posix_spawnattr_setsigdefault(&attributes, &endingSignals);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
        _started =
            posix_spawn(&_pid, RIZARE_EXECUTABLE, &actions, &attributes, argv.data(), envp.data()) == 0;
        posix_spawnattr_destroy(&attributes);
        if (limitSpace) ::setrlimit(RLIMIT_AS, &spaceBefore);
        if (start.fileSizeLimit) {
            ::setrlimit(RLIMIT_FSIZE, &before);
            std::signal(SIGXFSZ, previousHandler);
        }
        posix_spawn_file_actions_destroy(&actions);
        if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
        for (int end : unreadEnds)
            ::close(end);
    }

    ~Rizare() {
        if (_started && !_waited) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        if (_pipe >= 0) ::close(_pipe);
        for (int end : _unread)
            ::close(end);
        closeReaders();
    }
    Rizare(const Rizare&) = delete;
    Rizare& operator=(const Rizare&) = delete;

    pid_t pid() const { return _pid; }
    bool started() const { return _started; }
    void signal(int signal) const { ::kill(_pid, signal); }

    // Reads the piped output up to the next line that contains `text`: true, or false at the
    // end of the output (or after kWaitSeconds).
    bool readUntil(const std::string& text) {
        for (;;) {
            size_t newline;
            while ((newline = _pending.find('\n')) != std::string::npos) {
                std::string line = _pending.substr(0, newline);
                _pending.erase(0, newline + 1);
                _read += line + "\n";
                if (line.find(text) != std::string::npos) return true;
            }
            if (!readSome()) return false;
        }
    }

    // Whether the child comes to a stop of its own (Start::stopAfter) within `seconds`, and past
    // them for as long as it is at work on the way (Patience): false as soon as it has ended, or
    // once it sits idle past the time.
    bool comesToAStop(int seconds = 120) const {
        const long pid = _pid;
        testsupport::Patience patience = testsupport::patienceWith(pid, seconds);
        do {
            const char now = state();
            if (now == 'T') return true;
            if (now == 0) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        } while (patience.goesOn());
        return false;
    }
    // Lets a child that stopped itself go on.
    void resume() const { ::kill(_pid, SIGCONT); }

    // The readers of Start::outputsToPipes go away, whatever the pipes still hold.
    void closeReaders() {
        for (int end : _readers)
            ::close(end);
        _readers.clear();
    }

    // True once the child has ended; it does not wait. A test whose main loop the child needs
    // (to answer it) turns the loop until then.
    bool ended() {
        if (!_started || _waited) return true;
        if (::wait4(_pid, &_status, WNOHANG, &_usage) != _pid) return false;
        _waited = true;
        return true;
    }

    // Reads what output is left and waits for the end of the child, for `seconds` at most: a
    // child still running then is killed, and the test fails saying so (a run that hangs, say
    // in a window on a display nobody looks at, ends the test instead of CTest's time-out).
    Outcome wait(int seconds = kWaitSeconds) { return waitFor(seconds, false); }
    // As wait, and past the time for as long as the child is at work (endsAsItWorks): for a run
    // that does all of its work, as the demonstration, on a machine of any speed.
    Outcome waitAsItWorks(int seconds) { return waitFor(seconds, true); }

private:
    Outcome waitFor(int seconds, bool patient) {
        Outcome o;
        if (_pipe >= 0)
            while (readSome()) {
            }
        if (!_started) return o;
        if (!_waited) {
            if (!ends(seconds, patient)) {
                o.timedOut = true;
                ::kill(_pid, SIGKILL);
                ADD_FAILURE() << "rizare (" << _err << ") was still running after " << seconds << " s"
                              << (patient ? " (and on while it was at work)" : "") << " and was killed; its messages:\n"
                              << core::FileSystem::readFile(_err).value_or("");
            }
            if (::wait4(_pid, &_status, 0, &_usage) != _pid) return o;
        }
        _waited = true;
        const int status = _status;
        o.peakResidentKiB = _usage.ru_maxrss;
        o.exited = WIFEXITED(status);
        o.status = o.exited ? WEXITSTATUS(status) : WTERMSIG(status);
        o.out = _pipe >= 0 ? _read + _pending : core::FileSystem::readFile(_out).value_or("");
        o.err = core::FileSystem::readFile(_err).value_or("");
        return o;
    }

public:

    // The child's state as the system tells it ('R' running, 'S' waiting, 'T' stopped...); 0
    // once it has ended (an ended child that is not reaped yet is a zombie).
    char state() const { return processState(_pid); }

    // Where in the kernel the child's main thread waits ("wait_for_partner", "do_sys_poll"),
    // "0" while it runs; empty once it has ended.
    std::string waitingIn() const {
        if (state() == 0) return {};
        return core::FileSystem::readFile("/proc/" + std::to_string(_pid) + "/wchan").value_or("");
    }

    // Whether the child's main thread waits on a file without a time limit (poll(..., -1), or
    // ppoll without a timeout): what a display's library does for a reply. The window's own
    // loop waits for events with a limit. None when the system does not tell (another
    // architecture, or /proc/PID/syscall kept from the test).
    std::optional<bool> waitsWithoutALimit() const {
        const std::optional<std::string> call =
            core::FileSystem::readFile("/proc/" + std::to_string(_pid) + "/syscall");
        if (!call || call->empty()) return std::nullopt;
        // "number arg1 arg2 arg3 ... stack pc", the arguments in hexadecimal.
        long number = -1;
        unsigned long long args[3] = {};
        if (std::sscanf(call->c_str(), "%ld %llx %llx %llx", &number, &args[0], &args[1], &args[2]) != 4)
            return false; // running, or not in a call
#ifdef SYS_poll
        // The timeout is an int.
        if (number == SYS_poll) return static_cast<int>(args[2] & 0xffffffffULL) == -1;
#endif
        if (number == SYS_ppoll) return args[2] == 0;
        return false;
    }

    // Whether the child ends within the time, without reaping it or reading its output: its
    // process descriptor becomes readable when it ends.
    bool endsWithin(int seconds) const { return ends(seconds, false); }

    // As endsWithin, and past the time for as long as the child is at work (Patience: on a
    // loaded machine, under a sanitizer, a run can take longer to end than any bound); a child
    // that sits idle past the time waits on something that does not come.
    bool endsAsItWorks(int seconds) const { return ends(seconds, true); }

private:
    bool ends(int seconds, bool patient) const {
        const int descriptor = static_cast<int>(::syscall(SYS_pidfd_open, _pid, 0));
        if (descriptor < 0) return true; // no descriptor: the caller waits as long as it takes
        const long pid = _pid;
        std::optional<testsupport::Patience> patience;
        if (patient) patience.emplace(testsupport::patienceWith(pid, seconds));
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        int ready = 0;
        // Looks at least once: `seconds` 0 asks whether it has ended already.
        do {
            pollfd p{descriptor, POLLIN, 0};
            ready = ::poll(&p, 1, seconds > 0 ? 250 : 0);
            if (ready > 0 || (ready < 0 && errno != EINTR)) break;
        } while (patience ? patience->goesOn() : std::chrono::steady_clock::now() < until);
        ::close(descriptor);
        return ready > 0;
    }

    // Reads what the pipe holds; false at its end.
    bool readSome() {
        if (_pipe < 0) return false;
        pollfd p{_pipe, POLLIN, 0};
        int ready;
        do {
            ready = ::poll(&p, 1, kWaitSeconds * 1000);
        } while (ready < 0 && errno == EINTR);
        if (ready <= 0) return false;
        char buffer[8192];
        const ssize_t n = ::read(_pipe, buffer, sizeof buffer);
        if (n <= 0) return false;
        _pending.append(buffer, static_cast<size_t>(n));
        return true;
    }

    std::string _out, _err;
    pid_t _pid = -1;
    bool _started = false;
    bool _waited = false;
    int _status = 0;
    struct rusage _usage {};
    int _pipe = -1;
    std::vector<int> _unread;
    std::vector<int> _readers;
    std::string _read, _pending;
};

// A run that opens its window on the display named, its sounds recorded instead of played.
inline Start windowOn(const std::string& display, EnvironmentChanges environment = {}) {
    environment.push_back({"DISPLAY", display});
    environment.push_back({"RIZARE_AUDIO", "recording"});
    return Start{.environment = std::move(environment)};
}

// Writes a configuration file whose install attribution reports to the collector at the URL
// (each report tells what the application did: launched, became active, was handed a link).
inline bool writeAttributionConfig(const std::string& path, const std::string& collectorURL) {
    return core::FileSystem::writeAtomically(
        path, "{\"attribution\": {\"clientKey\": \"ABCDEFGHIJKLMNOP\", \"storeIdentifier\": 123456789, "
              "\"collectorURL\": \"" +
                  collectorURL + "\"}}");
}

inline Outcome run(const Scratch& scratch, const std::string& name, std::vector<std::string> args,
                   Start start = {}) {
    return Rizare(scratch, name, std::move(args), std::move(start)).wait();
}

// Runs a program of the desktop (found on PATH) with the test's environment changed by
// `environment` (a value sets, none removes); its exit status, and its output in `*output`.
inline int runTool(const Scratch& scratch, std::vector<std::string> args,
                   const EnvironmentChanges& environment, std::string* output) {
    std::vector<std::string> envText = environmentWith(environment);
    std::vector<char*> argv = nullEnded(args), envp = nullEnded(envText);
    const std::string log = scratch / "tool.log";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    int status = -1;
    if (started) ::waitpid(pid, &status, 0);
    if (output) *output = core::FileSystem::readFile(log).value_or("");
    return started && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// With the configuration file `config` instead of one that is not there.
inline Outcome run(const Scratch& scratch, const std::string& name, std::vector<std::string> args,
                   const std::string& config) {
    return run(scratch, name, std::move(args), Start{.environment = {{"RIZARE_CONFIG", config}}});
}

inline std::string report(const std::string& output) {
    return core::FileSystem::readFile(output + "/report.txt").value_or("(no report)");
}

// The store's journal files left in a data folder (a store closed cleanly leaves none).
inline std::vector<std::string> journalsIn(const std::string& dataRoot) {
    std::vector<std::string> found;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(dataRoot, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.ends_with(".sqlite-wal") || name.ends_with(".sqlite-shm")) found.push_back(it->path());
    }
    return found;
}

} // namespace rizaretest
