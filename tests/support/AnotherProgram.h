#pragma once
// This test executable run again as another program: a process of its own (forked, then the
// executable started anew) that runs only the test `filter` names, with the given variables
// added to the environment. That test tells one byte on descriptor 3 (`tellTheTest`) and may
// hold what it has until the test lets it go, which closes its descriptor 4
// (`holdUntilLetGo`). Its output goes nowhere.
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace testsupport {

class AnotherProgram {
public:
    AnotherProgram(const std::string& name, const std::string& filter,
                   const std::vector<std::pair<std::string, std::string>>& variables) {
        std::vector<std::string> texts;
        for (const auto& [key, value] : variables)
            texts.push_back(key + "=" + value);
        for (char** e = environ; *e; ++e)
            texts.emplace_back(*e);
        std::vector<char*> envp;
        for (std::string& text : texts)
            envp.push_back(text.data());
        envp.push_back(nullptr);
        const std::string filterArgument = "--gtest_filter=" + filter;

        int answer[2], release[2];
        if (::pipe2(answer, O_CLOEXEC) != 0) return;
        if (::pipe2(release, O_CLOEXEC) != 0) {
            ::close(answer[0]);
            ::close(answer[1]);
            return;
        }
        const int devnull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
        _pid = ::fork();
        if (_pid == 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
            ::dup2(answer[1], 3);
            ::dup2(release[0], 4);
            ::execle("/proc/self/exe", name.c_str(), filterArgument.c_str(), nullptr, envp.data());
            ::_exit(127);
        }
        if (devnull >= 0) ::close(devnull);
        ::close(answer[1]);
        ::close(release[0]);
        _release = release[1];
        unsigned char said = 0;
        if (_pid > 0 && ::read(answer[0], &said, 1) == 1) _answer = said;
        ::close(answer[0]);
    }
    ~AnotherProgram() { letGo(); }
    AnotherProgram(const AnotherProgram&) = delete;
    AnotherProgram& operator=(const AnotherProgram&) = delete;

    // The byte its test told; -1 when none came (it could not start, or ended first).
    int answer() const { return _answer; }
    pid_t pid() const { return _pid; }

    // Lets it go, and waits until it has ended.
    void letGo() {
        release();
        if (_pid > 0) ::waitpid(std::exchange(_pid, -1), nullptr, 0);
    }
    // Lets it go on, without waiting for its end.
    void release() {
        if (_release >= 0) ::close(std::exchange(_release, -1));
    }

    // In the other program's test: tells the test that started it `byte`; false when that cannot be
    // told.
    static bool tellTheTest(unsigned char byte) { return ::write(3, &byte, 1) == 1; }

    // In the other program's test: returns once the test that started it let it go, or ended.
    static void holdUntilLetGo() {
        char nothing;
        while (::read(4, &nothing, 1) > 0) {
        }
    }

private:
    pid_t _pid = -1;
    int _release = -1;
    int _answer = -1;
};

// A process's program name as the system tells it.
inline std::string programOf(pid_t pid) {
    std::string name;
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/comm").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return name;
    char text[64];
    const ssize_t got = ::read(fd, text, sizeof text);
    ::close(fd);
    if (got > 0) name.assign(text, static_cast<size_t>(got));
    if (!name.empty() && name.back() == '\n') name.pop_back();
    return name;
}

} // namespace testsupport
