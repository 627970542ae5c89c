// A terminal that closes under the shell that runs rizare: bash, interactive, on a terminal of
// the test's own, runs rizare typed at its prompt, and the terminal closes in the middle of a
// workout. The system hangs the terminal up, the shell passes the hang-up on to its jobs and goes,
// and each signal comes within a millisecond of the others (SIGCONT as well, to a job that was
// stopped). The workout so far is kept and every store is left as one file, for the
// demonstration held in its first set (stopped, as after Ctrl-Z, or brought back with `fg`)
// and for the window (running, or stopped with Ctrl-Z first). Signals that come together so, or
// in a burst, are one request to end; only a later one ends at once a run that has not begun to
// answer.
#include "RizareProcess.h"
#include "StoredWorkouts.h"
#include "VirtualDisplay.h"
#include "WindowWorkout.h"

#include "core/Descriptor.h"
#include "core/FileSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iterator>
#include <memory>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace rizaretest;

// The words as the shell reads them back, each quoted.
std::string commandLine(const std::vector<std::string>& words) {
    std::string line;
    for (const std::string& word : words) {
        line += line.empty() ? "'" : " '";
        for (char c : word)
            line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += "'";
    }
    return line;
}

// Whether the process behind the descriptor has ended, waiting `seconds` at most.
bool endedWithin(int descriptor, double seconds) {
    pollfd p{descriptor, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, static_cast<int>(seconds * 1000));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// bash, interactive, on a pseudo-terminal of the test's own, as a person has it in a terminal
// window: the test types at it and reads what it shows through the terminal's master end, and
// closing that end is the terminal window closing (the system hangs the terminal up). rizare is
// the one program the shell is given to run.
class ShellTerminal {
public:
    static constexpr const char* kPrompt = "rizare-test$ ";

    ShellTerminal(const Scratch& scratch, const std::string& name, EnvironmentChanges environment) {
        // rizare, left behind when the shell goes first, comes to the test instead of to the
        // system's first process: the test reads how it ended.
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        _master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        char terminal[128];
        if (_master < 0 || ::grantpt(_master) != 0 || ::unlockpt(_master) != 0 ||
            ::ptsname_r(_master, terminal, sizeof terminal) != 0) {
            ADD_FAILURE() << "no pseudo-terminal: " << std::strerror(errno);
            return;
        }
        ::fcntl(_master, F_SETFL, ::fcntl(_master, F_GETFL) | O_NONBLOCK);
        environment.push_back({"PS1", kPrompt});
        environment.push_back({"HISTFILE", scratch / (name + ".history")});
        std::vector<std::string> envText = environmentWith(environment);
        std::vector<std::string> args = {"bash", "--norc", "--noprofile", "-i"};
        std::vector<char*> argv = nullEnded(args), envp = nullEnded(envText);
        // A session of its own, whose leader opens the terminal and so makes it the session's,
        // as a terminal window starts its shell.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        posix_spawnattr_setsigmask(&attributes, &none);
        posix_spawnattr_setsigdefault(&attributes, &all);
        posix_spawnattr_setflags(&attributes,
                                 POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, terminal, O_RDWR, 0);
        posix_spawn_file_actions_adddup2(&actions, 0, 1);
        posix_spawn_file_actions_adddup2(&actions, 0, 2);
        const int spawned = posix_spawnp(&_shell, "bash", &actions, &attributes, argv.data(), envp.data());
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        if (spawned != 0) {
            _shell = -1;
            ADD_FAILURE() << "bash could not be started: " << std::strerror(spawned);
        }
    }

    ~ShellTerminal() {
        close();
        if (_shell > 0 && !_shellEnded) {
            ::kill(_shell, SIGKILL);
            ::waitpid(_shell, nullptr, 0);
        }
        if (_rizareEnd >= 0) {
            if (!endedWithin(_rizareEnd, 0)) {
                ::kill(_rizare, SIGKILL);
                ::kill(_rizare, SIGCONT);
                endedWithin(_rizareEnd, 10);
            }
            // Ours once the shell has gone.
            ::waitpid(_rizare, nullptr, WNOHANG);
            ::close(_rizareEnd);
        }
    }
    ShellTerminal(const ShellTerminal&) = delete;
    ShellTerminal& operator=(const ShellTerminal&) = delete;

    // Types the text, as on the terminal's keyboard.
    void type(const std::string& text) {
        for (size_t at = 0; _master >= 0 && at < text.size();) {
            const ssize_t n = ::write(_master, text.data() + at, text.size() - at);
            if (n > 0)
                at += static_cast<size_t>(n);
            else if (n < 0 && errno != EINTR && errno != EAGAIN)
                break;
        }
    }

    // Waits until the terminal shows `text` after what it showed when `since` was taken.
    ::testing::AssertionResult waitToSee(const std::string& text, size_t since = 0) {
        auto seen = testsupport::waitWithoutTurning(
            [&] {
                read();
                return _shown.find(text, since) != std::string::npos;
            },
            "the terminal to show \"" + text + "\"");
        return seen ? seen : seen << "; it shows:\n" << _shown;
    }
    // How much the terminal has shown, for waitToSee().
    size_t shownSoFar() {
        read();
        return _shown.size();
    }

    // Types the command at the prompt and waits for rizare to run: its process id.
    pid_t run(const std::vector<std::string>& words, const std::string& after = "") {
        if (auto prompt = waitToSee(kPrompt); !prompt) {
            ADD_FAILURE() << prompt.message();
            return -1;
        }
        type(commandLine(words) + after + "\n");
        if (!testsupport::waitWithoutTurning(
                [&] {
                    read();
                    _rizare = shellsChild("rizare");
                    return _rizare > 0;
                },
                "the shell to start rizare")) {
            ADD_FAILURE() << "the terminal shows:\n" << _shown;
            return -1;
        }
        _rizareEnd = static_cast<int>(::syscall(SYS_pidfd_open, _rizare, 0));
        return _rizare;
    }

    // Whether rizare has ended.
    bool rizareEnded() const { return _rizareEnd < 0 || endedWithin(_rizareEnd, 0); }

    // The terminal window closes.
    void close() {
        if (_master >= 0) ::close(_master);
        _master = -1;
    }

    // Waits for rizare's end after the terminal closed, `seconds` at most (a failure then): how
    // it ended, with its messages from `log` (its standard error). *read: whether the test could
    // read the status (the shell may have taken it before it went).
    Outcome rizareEnd(const std::string& log, bool* read, int seconds = 20) {
        *read = false;
        Outcome o;
        const bool ended = _rizareEnd >= 0 && endedWithin(_rizareEnd, seconds);
        o.err = core::FileSystem::readFile(log).value_or("");
        if (!ended) {
            o.timedOut = true;
            ADD_FAILURE()
                << "rizare was still running " << seconds << " s after its terminal closed, in \""
                << core::FileSystem::readFile("/proc/" + std::to_string(_rizare) + "/wchan").value_or("")
                << "\"; the terminal showed:\n"
                << _shown << "\n"
                << o.err;
            return o;
        }
        // The shell goes with its terminal; rizare is the test's once it has.
        EXPECT_TRUE(shellEnds(seconds)) << "the shell still runs after its terminal closed";
        int status = 0;
        if (::waitpid(_rizare, &status, WNOHANG) != _rizare) return o;
        *read = true;
        o.exited = WIFEXITED(status);
        o.status = o.exited ? WEXITSTATUS(status) : WTERMSIG(status);
        return o;
    }

    // Whether the shell has ended within `seconds` (after its terminal closed, once it has sent
    // its jobs SIGHUP).
    bool shellEnds(int seconds) {
        if (_shell > 0 && !_shellEnded) {
            const int shell = static_cast<int>(::syscall(SYS_pidfd_open, _shell, 0));
            const bool gone = shell < 0 || endedWithin(shell, seconds);
            if (shell >= 0) ::close(shell);
            _shellEnded = gone && ::waitpid(_shell, nullptr, 0) == _shell;
        }
        return _shellEnded;
    }

private:
    // Takes what the terminal shows now.
    void read() {
        char buffer[4096];
        ssize_t n;
        while (_master >= 0 && (n = ::read(_master, buffer, sizeof buffer)) > 0)
            _shown.append(buffer, static_cast<size_t>(n));
    }

    // The shell's child of that name (rather than the shell's own copy before it runs the
    // program); -1 when none.
    pid_t shellsChild(const std::string& name) const {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator("/proc", ec)) {
            const std::string pid = entry.path().filename().string();
            if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
            // "pid (name) state parent ...".
            const std::string stat = core::FileSystem::readFile("/proc/" + pid + "/stat").value_or("");
            const size_t open = stat.find('('), close = stat.rfind(')');
            if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
            if (stat.substr(open + 1, close - open - 1) != name) continue;
            if (std::atoi(stat.c_str() + close + 4) == _shell) return std::atoi(pid.c_str());
        }
        return -1;
    }

    int _master = -1;
    pid_t _shell = -1;
    bool _shellEnded = false;
    pid_t _rizare = -1;
    int _rizareEnd = -1;
    std::string _shown;
};

// The main thread of a process that stopped itself, held as a debugger holds it (the main
// thread's id is the process's): a SIGCONT lets the other threads go on, among them the one that
// takes the signals, and the main thread, which runs the workout, stays where it is until it is
// let go. Nothing is held where the system lets no process trace another (Yama's ptrace_scope 3):
// error() is then EPERM.
class MainThreadHeld {
public:
    explicit MainThreadHeld(pid_t pid)
        : _pid(pid) {
        if (::ptrace(PTRACE_SEIZE, pid, nullptr, nullptr) != 0) {
            _error = errno;
            return;
        }
        int status = 0;
        _held = ::waitpid(pid, &status, __WALL) == pid && WIFSTOPPED(status);
    }
    ~MainThreadHeld() { letGo(); }
    MainThreadHeld(const MainThreadHeld&) = delete;
    MainThreadHeld& operator=(const MainThreadHeld&) = delete;

    bool held() const { return _held; }
    int error() const { return _error; }

    // Whether the process's other threads go on (it was sent SIGCONT) while the main thread stays
    // held.
    bool othersGoOn() const {
        std::error_code ec;
        bool others = false;
        for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(_pid) + "/task", ec)) {
            const pid_t thread = std::atoi(task.path().filename().c_str());
            const char state = processState(thread);
            if (thread == _pid ? state != 't' : state == 'T' || state == 't') return false;
            others = others || thread != _pid;
        }
        return others;
    }

    void letGo() {
        if (_held) ::ptrace(PTRACE_DETACH, _pid, nullptr, nullptr);
        _held = false;
    }

private:
    pid_t _pid;
    bool _held = false;
    int _error = 0;
};

// How the demonstration's terminal closes under it.
struct DemoCase {
    std::string name;
    // `fg` typed first: the job runs in the foreground again when the terminal closes.
    bool foreground;
};

TEST(TerminalProcess, ATerminalThatClosesUnderTheShellKeepsTheDemonstrationsWorkout) {
    // Each case a few times, all side by side.
    constexpr int kTimes = 3;
    const DemoCase cases[] = {{"stopped", false}, {"foreground", true}};
    struct Run {
        std::string name, data;
        bool foreground;
        std::unique_ptr<ShellTerminal> terminal;
        pid_t rizare = -1;
    };
    Scratch scratch;
    // The demonstration holds itself in the first set: a stopped job to its shell, as after
    // Ctrl-Z.
    const EnvironmentChanges environment = rizareEnvironment(scratch, {.stopAfter = {"-first-set.png"}});
    std::vector<Run> runs;
    for (int time = 0; time < kTimes; ++time)
        for (const DemoCase& c : cases) {
            Run run{c.name + std::to_string(time), "", c.foreground, nullptr};
            run.data = scratch / (run.name + "/data");
            run.terminal = std::make_unique<ShellTerminal>(scratch, run.name, environment);
            run.rizare = run.terminal->run({RIZARE_EXECUTABLE, "--headless", "--scale=1", "--data-dir",
                                            run.data, "--output", scratch / run.name},
                                           " 2>" + commandLine({scratch / (run.name + ".err")}));
            runs.push_back(std::move(run));
        }
    for (Run& run : runs) {
        SCOPED_TRACE(run.name);
        ASSERT_GT(run.rizare, 0);
        ASSERT_TRUE(run.terminal->waitToSee("]+  Stopped"));
        if (!run.foreground) {
            run.terminal->close();
            continue;
        }
        // In the foreground, the workout would go on to its end before the terminal's SIGHUP came
        // on a busy machine: its main thread is held until the shell has gone, and so has sent it.
        MainThreadHeld held(run.rizare);
        if (!held.held() && held.error() == EPERM)
            GTEST_SKIP() << "this system lets no process hold another's thread";
        ASSERT_TRUE(held.held()) << std::strerror(held.error());
        run.terminal->type("fg\n");
        ASSERT_TRUE(testsupport::waitWithoutTurning([&] { return held.othersGoOn(); },
                                                    "rizare to go on in the foreground"));
        run.terminal->close();
        ASSERT_TRUE(run.terminal->shellEnds(60)) << "the shell still runs after its terminal closed";
        held.letGo();
    }
    for (Run& run : runs) {
        SCOPED_TRACE(run.name);
        bool read = false;
        const Outcome o = run.terminal->rizareEnd(scratch / (run.name + ".err"), &read);
        ASSERT_FALSE(o.timedOut);
        // Read when the shell went before it ended.
        if (read) {
            EXPECT_TRUE(o.endedBy(SIGHUP)) << "exited " << o.exited << " status " << o.status << "\n"
                                           << o.err;
        }
        ASSERT_NO_FATAL_FAILURE(expectTheWorkoutKept(run.data, o));
    }
}

// A window run from the shell, trained in up to the third repetition on a thread of its own.
struct TerminalRun {
    std::string name;
    // Ctrl-Z typed first: the job is stopped when the terminal closes.
    bool stopped;
    VirtualDisplay server;
    std::string data;
    std::unique_ptr<ShellTerminal> terminal;
    pid_t rizare = -1;
    ::testing::AssertionResult closed = ::testing::AssertionFailure();
};

TEST(TerminalProcess, ATerminalThatClosesUnderTheShellKeepsTheWindowsWorkout) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    if (!fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed (deps/host.txt)";
    Scratch scratch;
    TrainedFolder trained(scratch);
    ASSERT_TRUE(trained.made());
    std::vector<std::unique_ptr<TerminalRun>> runs;
    for (bool stopped : {false, true}) {
        auto run = std::make_unique<TerminalRun>();
        run->name = stopped ? "ctrl-z" : "running";
        run->stopped = stopped;
        ASSERT_FALSE(run->server.name().empty()) << run->server.why();
        run->data = trained.copy(run->name);
        run->terminal = std::make_unique<ShellTerminal>(
            scratch, run->name, rizareEnvironment(scratch, windowOn(run->server.name())));
        run->rizare = run->terminal->run(
            {RIZARE_EXECUTABLE, "--scale=1", "--trace=" + trained.trace(), "--data-dir", run->data},
            " 2>" + commandLine({scratch / (run->name + ".err")}));
        ASSERT_GT(run->rizare, 0);
        runs.push_back(std::move(run));
    }
    std::vector<std::thread> pressing;
    for (auto& run : runs)
        pressing.emplace_back([&scratch, &run = *run] {
            ShellTerminal& terminal = *run.terminal;
            run.closed = trainInTheWindow(run.server.name(), scratch / (run.name + ".err"), run.rizare,
                                          [&] { return terminal.rizareEnded(); });
            if (!run.closed) return;
            if (run.stopped) {
                const size_t since = terminal.shownSoFar();
                terminal.type("\x1a");
                run.closed = terminal.waitToSee("]+  Stopped", since);
                if (!run.closed) return;
            }
            terminal.close();
        });
    for (std::thread& t : pressing)
        t.join();
    for (auto& run : runs) {
        SCOPED_TRACE(run->name);
        ASSERT_TRUE(run->closed);
        bool read = false;
        const Outcome o = run->terminal->rizareEnd(scratch / (run->name + ".err"), &read);
        ASSERT_FALSE(o.timedOut);
        // Read when the shell went before it ended.
        if (read) {
            EXPECT_TRUE(o.endedBy(SIGHUP)) << "exited " << o.exited << " status " << o.status << "\n"
                                           << o.err;
        }
        ASSERT_NO_FATAL_FAILURE(expectTheWorkoutKept(run->data, o, 1));
    }
}

// Signals that come together are one request to end, and the workout in progress is kept: two
// within a millisecond (a terminal that closes sends SIGHUP from its shell and from the system,
// a Ctrl-C reaches a wrapper and its child, a script sends SIGTERM and then SIGINT), a burst of
// a thousand, and the three kinds at once. The demonstration held in its first set goes on and
// they come back to back; or they came while it was held and wait for it together. The runs go
// side by side. (Signals of different kinds that wait together are taken by their number, not
// in the order sent: the run ends by one of those sent.)
TEST(TerminalProcess, SignalsThatComeTogetherAreOneRequestThatKeepsTheWorkout) {
    struct Case {
        std::string name;
        // Sent `times` over, in this order.
        std::vector<int> signals;
        int times;
        // Sent while the run is held, before it goes on.
        bool whileHeld;
    };
    const Case cases[] = {
        {"SIGTERM then SIGINT", {SIGTERM, SIGINT}, 1, false},
        {"two SIGHUPs", {SIGHUP, SIGHUP}, 1, false},
        {"a burst of 1000", {SIGTERM, SIGINT, SIGHUP, SIGINT}, 250, false},
        {"SIGHUP, SIGTERM and SIGINT while held", {SIGHUP, SIGTERM, SIGINT}, 1, true},
    };
    Scratch scratch;
    std::vector<std::unique_ptr<Rizare>> runs;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const std::string name = "together" + std::to_string(i);
        runs.push_back(std::make_unique<Rizare>(
            scratch, name,
            std::vector<std::string>{"--headless", "--scale=1", "--data-dir", scratch / (name + "/data"),
                                     "--output", scratch / name},
            Start{.stopAfter = {"-first-set.png"}}));
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Rizare& run = *runs[i];
        ASSERT_TRUE(run.comesToAStop()) << run.wait(5).err;
        // Going on, the workout would come to its end before the signals on a busy machine: its
        // main thread is held meanwhile, while the one that takes the signals goes on.
        std::optional<MainThreadHeld> main;
        if (!c.whileHeld) {
            main.emplace(run.pid());
            if (!main->held() && main->error() == EPERM)
                GTEST_SKIP() << "this system lets no process hold another's thread";
            ASSERT_TRUE(main->held()) << std::strerror(main->error());
            run.resume();
            ASSERT_TRUE(testsupport::waitWithoutTurning([&] { return main->othersGoOn(); }, "rizare to go on"));
        }
        for (int time = 0; time < c.times; ++time)
            for (int signal : c.signals)
                run.signal(signal);
        if (main) main->letGo();
        run.resume();
    }
    for (size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(runs[i]->endsAsItWorks(20)) << "it still waits in \"" << runs[i]->waitingIn() << "\"";
        const Outcome o = runs[i]->wait();
        EXPECT_TRUE(!o.exited && std::find(c.signals.begin(), c.signals.end(), o.status) != c.signals.end())
            << "exited " << o.exited << " status " << o.status << "\n"
            << o.err;
        ASSERT_NO_FATAL_FAILURE(
            expectTheWorkoutKept(scratch / ("together" + std::to_string(i) + "/data"), o));
    }
}

// A person's second Ctrl-C, later than those that come together with the first (3 s), ends at
// once a run whose main thread has not begun to answer the first: it does not wait for the
// first one's own bound (10 s). The test holds the main thread as a debugger would, in the
// middle of a workout; the person presses Ctrl-C again and again until the run ends.
TEST(TerminalProcess, ALaterCtrlCEndsARunThatDoesNotAnswerAtOnce) {
    using std::chrono::steady_clock;
    constexpr auto kTogetherTime = std::chrono::seconds(3), kAnswerTime = std::chrono::seconds(10);
    Scratch scratch;
    const std::string data = scratch / "data";
    Rizare held(scratch, "held",
                {"--headless", "--scale=1", "--data-dir", data, "--output", scratch / "held"},
                {.stopAfter = {"-first-set.png"}});
    ASSERT_TRUE(held.comesToAStop()) << held.wait(5).err;
    // The main thread stays stopped when the others go on.
    MainThreadHeld main(held.pid());
    if (!main.held() && main.error() == EPERM)
        GTEST_SKIP() << "this system lets no process hold another's thread";
    ASSERT_TRUE(main.held()) << std::strerror(main.error());
    held.resume();
    ASSERT_TRUE(testsupport::waitWithoutTurning([&] { return main.othersGoOn(); }, "the other threads to go on"));

    const core::Descriptor end(static_cast<int>(::syscall(SYS_pidfd_open, held.pid(), 0)));
    ASSERT_TRUE(end);
    const auto first = steady_clock::now();
    bool ended = false;
    while (!ended && steady_clock::now() - first < 2 * kAnswerTime) {
        // A press each tenth of a second, until the run has ended.
        held.signal(SIGINT);
        pollfd p{end.get(), POLLIN, 0};
        ended = ::poll(&p, 1, 100) == 1;
    }
    const auto took = steady_clock::now() - first;
    ASSERT_TRUE(ended);
    EXPECT_GE(took, kTogetherTime);
    EXPECT_LT(took, kAnswerTime) << "it ended by the first one's bound";
    const Outcome o = held.wait();
    EXPECT_TRUE(o.endedBy(SIGINT)) << "exited " << o.exited << " status " << o.status << "\n" << o.err;
}

} // namespace
