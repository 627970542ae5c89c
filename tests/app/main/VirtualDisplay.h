#pragma once
// An X server of the test's own (Xvfb) for the application's window.
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace rizaretest {

// An X server of the test's own on a free display number; stopped afterwards.
class VirtualDisplay {
public:
    VirtualDisplay() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        // As xvfb-run starts it: the server resets whenever its last client leaves, and hangs
        // up on a client that connects meanwhile.
        std::vector<std::string> args = {"Xvfb", "-displayfd", "3", "-nolisten",
                                         "tcp",  "-screen",    "0", "800x600x24"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        _started = posix_spawn(&_pid, kXvfb, &actions, nullptr, argv.data(), environ) == 0;
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        // Xvfb writes the display's number once it takes connections.
        std::string number;
        pollfd p{ends[0], POLLIN, 0};
        char c;
        while (_started && ::poll(&p, 1, 30000) > 0 && ::read(ends[0], &c, 1) == 1 && c != '\n')
            number += c;
        ::close(ends[0]);
        if (!number.empty()) _name = ":" + number;
    }
    ~VirtualDisplay() {
        if (!_started) return;
        ::kill(_pid, SIGTERM);
        ::waitpid(_pid, nullptr, 0);
    }
    // ":<number>", or empty when the server did not start.
    const std::string& name() const { return _name; }
    static constexpr const char* kXvfb = "/usr/bin/Xvfb";

private:
    pid_t _pid = -1;
    bool _started = false;
    std::string _name;
};

} // namespace rizaretest
