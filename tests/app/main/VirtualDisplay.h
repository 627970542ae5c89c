#pragma once
// An X server of the test's own (Xvfb) for the application's window. On a busy machine a
// server may not come (it ends, or gives no display number in time): it is tried once more,
// and why() then tells what each try did, with the server's own output.
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace rizaretest {

// An X server of the test's own on a free display number; stopped afterwards.
class VirtualDisplay {
public:
    static constexpr const char* kXvfb = "/usr/bin/Xvfb";
    static constexpr int kTries = 2;
    // How long one try waits for the server's display number.
    static constexpr double kTrySeconds = 30;

    // `server`, `trySeconds`: another program in the server's place, and a shorter wait, for
    // the tests of this helper.
    explicit VirtualDisplay(const std::string& server = kXvfb, double trySeconds = kTrySeconds) {
        for (int attempt = 1; attempt <= kTries && _name.empty(); ++attempt) {
            const std::string failure = start(server, trySeconds);
            if (!failure.empty())
                _why += (_why.empty() ? "" : "\n") +
                        ("try " + std::to_string(attempt) + " of " + std::to_string(kTries) + ": " + failure);
        }
    }
    ~VirtualDisplay() {
        if (_pid < 0) return;
        // A server the test stopped takes its SIGTERM once it goes on.
        ::kill(_pid, SIGTERM);
        ::kill(_pid, SIGCONT);
        ::waitpid(_pid, nullptr, 0);
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // Sends the server a signal: SIGTERM or SIGKILL ends it, as a session that ends or a crash
    // would; SIGSTOP stops it, as a server that hangs (it goes on at the end of the test).
    void signal(int signal) const {
        if (_pid > 0) ::kill(_pid, signal);
    }

    // ":<number>", or empty when the server did not come.
    const std::string& name() const { return _name; }
    // The server's process; -1 when none runs.
    pid_t pid() const { return _pid; }
    // What the tries that failed said, one a line with the server's output (empty when the
    // first try came); for the test's failure message.
    const std::string& why() const { return _why; }

private:
    // Starts the server once; empty when it gives its display number, else what happened.
    std::string start(const std::string& server, double trySeconds) {
        // The server's output, in a file of its own that nobody else sees (unlinked at once).
        std::string pattern = (std::filesystem::temp_directory_path() / "rizare-xserver-XXXXXX").string();
        const int output = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (output >= 0) ::unlink(pattern.c_str());
        int ends[2];
        if (output < 0 || ::pipe2(ends, O_CLOEXEC) != 0) {
            const std::string failure =
                std::string("no file or pipe for the server: ") + std::strerror(errno);
            if (output >= 0) ::close(output);
            return failure;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The output first: its descriptor may be 3 itself.
        posix_spawn_file_actions_adddup2(&actions, output, 1);
        posix_spawn_file_actions_adddup2(&actions, output, 2);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
        // As xvfb-run starts it: the server resets whenever its last client leaves, and hangs
        // up on a client that connects meanwhile.
        std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-nolisten",
                                         "tcp",  "-screen",    "0", "800x600x24"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_t pid = -1;
        const int spawned = posix_spawn(&pid, server.c_str(), &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        if (spawned != 0) {
            ::close(ends[0]);
            ::close(output);
            return server + " could not be started: " + std::strerror(spawned);
        }
        // The server writes the display's number once it takes connections; its end closes
        // the pipe.
        std::string number;
        bool complete = false, closed = false;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(trySeconds);
        const auto waitFor = [&](int fd) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fd, POLLIN, 0};
            int ready;
            do {
                ready = left.count() > 0 ? ::poll(&p, 1, static_cast<int>(left.count())) : 0;
            } while (ready < 0 && errno == EINTR);
            return ready > 0;
        };
        while (!complete && !closed && waitFor(ends[0])) {
            char c;
            closed = ::read(ends[0], &c, 1) != 1;
            if (!closed && c == '\n')
                complete = true;
            else if (!closed)
                number += c;
        }
        ::close(ends[0]);
        if (complete && !number.empty()) {
            ::close(output);
            _pid = pid;
            _name = ":" + number;
            return {};
        }
        // Ended, or still running without a number: it goes, and what it said comes with it.
        int status = 0;
        if (closed) {
            // Its end closed the pipe; it is reaped as soon as it is gone.
            const int gone = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
            if (gone >= 0) {
                waitFor(gone);
                ::close(gone);
            }
        }
        const bool ended = ::waitpid(pid, &status, WNOHANG) == pid;
        if (!ended) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
        std::string failure;
        char text[96];
        if (!ended)
            std::snprintf(text, sizeof text, "gave no display number within %g s", trySeconds);
        else if (WIFEXITED(status))
            std::snprintf(text, sizeof text, "ended with status %d before giving a display number",
                          WEXITSTATUS(status));
        else
            std::snprintf(text, sizeof text, "ended by signal %d before giving a display number",
                          WTERMSIG(status));
        failure = server + " " + text + "; its output:\n" + said(output);
        ::close(output);
        return failure;
    }

    static std::string said(int output) {
        std::string text;
        char buffer[4096];
        ssize_t n;
        for (off_t at = 0; (n = ::pread(output, buffer, sizeof buffer, at)) > 0; at += n)
            text.append(buffer, static_cast<size_t>(n));
        return text.empty() ? "(nothing)" : text;
    }

    pid_t _pid = -1;
    std::string _name;
    std::string _why;
};

} // namespace rizaretest
