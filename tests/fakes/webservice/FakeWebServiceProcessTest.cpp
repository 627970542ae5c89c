// The fake web service's executable as a person starts it: a port that another fake holds
// is refused with a line that names it and a status that is not 0, so that the two never
// share the port's connections (each login would then reach one of them at random).
#include "core/FileSystem.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <iterator>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

// The executable in a child process, its standard output and error into files of `folder`;
// ended with SIGTERM when this goes, if it still runs.
class Fake {
public:
    Fake(const std::string& folder, const std::string& name, std::vector<std::string> args)
        : _out(folder + "/" + name + ".out")
        , _err(folder + "/" + name + ".err") {
        args.insert(args.begin(), FAKE_WEBSERVICE_EXECUTABLE);
        std::vector<char*> argv;
        for (std::string& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, _out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, _err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&_pid, FAKE_WEBSERVICE_EXECUTABLE, &actions, nullptr, argv.data(), environ) != 0)
            _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Fake() {
        if (_pid <= 0) return;
        ::kill(_pid, SIGTERM);
        ::waitpid(_pid, nullptr, 0);
    }
    Fake(const Fake&) = delete;
    Fake& operator=(const Fake&) = delete;

    bool started() const { return _pid > 0; }
    std::string out() const { return core::FileSystem::readFile(_out).value_or(""); }
    std::string err() const { return core::FileSystem::readFile(_err).value_or(""); }
    // Its exit status once it has ended by itself; none while it runs (or when a signal ended it).
    std::optional<int> ended() {
        if (_pid > 0 && !_status) {
            int status = 0;
            if (::waitpid(_pid, &status, WNOHANG) == _pid) {
                _pid = -1;
                _status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
        }
        return _status;
    }

private:
    std::string _out, _err;
    pid_t _pid = -1;
    std::optional<int> _status;
};

TEST(FakeWebServiceProcess, APortThatAnotherFakeListensOnIsRefused) {
    std::string pattern = (fs::temp_directory_path() / "fake-webservice-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;

    {
        // A port of its own choice: the first line says which.
        Fake first(folder, "first", {"--port", "0", "--account", "ann@example.com:secret"});
        ASSERT_TRUE(first.started());
        const std::string prefix = "fake web service on http://127.0.0.1:";
        std::string port;
        ASSERT_TRUE(testsupport::waitUntil(
            [&] {
                const std::string out = first.out();
                const size_t at = out.find(prefix);
                if (at == std::string::npos) return false;
                const size_t end = out.find('/', at + prefix.size());
                if (end == std::string::npos) return false;
                port = out.substr(at + prefix.size(), end - at - prefix.size());
                return true;
            },
            "the first fake to say where it listens"));

        Fake second(folder, "second", {"--port", port, "--account", "bob@example.com:secret"});
        ASSERT_TRUE(second.started());
        ASSERT_TRUE(testsupport::waitUntil([&] { return second.ended().has_value(); },
                                           "the second fake to end on a port in use"))
            << second.out() << second.err();
        EXPECT_NE(*second.ended(), 0);
        EXPECT_NE(second.err().find("cannot listen on 127.0.0.1:" + port), std::string::npos) << second.err();
        EXPECT_EQ(second.out().find("configuration:"), std::string::npos) << second.out();
        // The first one goes on.
        EXPECT_FALSE(first.ended()) << first.err();
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}

// Help asked for is no error: it goes to the standard output, and the fake ends with status 0.
// A wrong argument, a port that is no number among them, is told with the usage on the
// standard error and status 2, never a crash.
TEST(FakeWebServiceProcess, HelpIsNoErrorAndAWrongArgumentIsToldWithTheUsage) {
    std::string pattern = (fs::temp_directory_path() / "fake-webservice-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    const std::string folder = pattern;
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{"--help"}, 0},
        {{"-h"}, 0},
        {{"--port", "abc"}, 2},
        {{"--port", "99999999999"}, 2},
        {{"--social-port", ""}, 2},
        {{"--bogus"}, 2},
        {{"--port"}, 2},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.args.front() + (c.args.size() > 1 ? " " + c.args[1] : std::string()));
        Fake fake(folder, "run" + std::to_string(i), c.args);
        ASSERT_TRUE(fake.started());
        ASSERT_TRUE(testsupport::waitUntil([&] { return fake.ended().has_value(); }, "the fake to end"))
            << fake.out() << fake.err();
        EXPECT_EQ(*fake.ended(), c.status) << fake.err();
        const std::string usage = "usage: fake-webservice [--port N]";
        EXPECT_EQ(fake.out().rfind(usage, 0) == 0, c.status == 0) << fake.out();
        EXPECT_EQ(fake.err().rfind(usage, 0) == 0, c.status != 0) << fake.err();
    }
    std::error_code ec;
    fs::remove_all(folder, ec);
}

} // namespace
