// SDL's start talks to the desktop's buses (the session bus, then the system bus) and to the
// input method's bus, and would wait for ever on one that takes the connection and says
// nothing: with a display that works, each such service is told within the bound, and the
// window opens without it. So does the demonstration whose sound plays on the device, and a
// window started with a URL.
#include "RizareProcess.h"
#include "VirtualDisplay.h"
#include "WindowPress.h"
#include "support/DisplayListener.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using namespace rizaretest;

constexpr const char* kDaemon = "/usr/bin/dbus-daemon";
// The bound the README names for a service the window's start waits on, and what may come on
// top of it until the line is written on a loaded machine (the start of the process, a
// sanitizer's); past them the test waits on while the run is at work, and a run that sits idle
// has hung.
constexpr int kBoundSeconds = 10;
constexpr int kStartSeconds = 30;

// A session bus of the test's own, at a socket in the scratch folder.
// Whether a connection to the socket at `path` is taken: its daemon listens. (The file is there
// from the moment the daemon binds it, a little before.)
bool listens(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof(address.sun_path)) return false;
    path.copy(address.sun_path, path.size());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    const bool taken = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) == 0;
    ::close(fd);
    return taken;
}

class SessionBus {
public:
    SessionBus(const Scratch& scratch, const std::string& name)
        : _socket(scratch / (name + ".bus")) {
        const std::string config = scratch / (name + ".conf");
        EXPECT_TRUE(core::FileSystem::writeAtomically(
            config, "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                    "<busconfig><type>session</type><listen>unix:path=" +
                        _socket +
                        "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                        "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                        "<allow own=\"*\"/></policy></busconfig>\n"));
        std::vector<std::string> args = {kDaemon, "--config-file=" + config, "--nofork", "--nopidfile"};
        std::vector<char*> argv = nullEnded(args);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, (scratch / (name + ".bus.log")).c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (posix_spawn(&_pid, kDaemon, &actions, nullptr, argv.data(), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        _up =
            _pid > 0 && testsupport::waitWithoutTurning([&] { return listens(_socket); }, "the session bus");
    }
    ~SessionBus() {
        if (_pid <= 0) return;
        ::kill(_pid, SIGTERM);
        ::kill(_pid, SIGCONT);
        ::waitpid(_pid, nullptr, 0);
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool up() const { return _up; }
    std::string address() const { return "unix:path=" + _socket; }
    const std::string& socket() const { return _socket; }
    // As a desktop session that froze: the bus takes connections into its queue, and says nothing.
    void stop() const { ::kill(_pid, SIGSTOP); }

private:
    std::string _socket;
    pid_t _pid = -1;
    bool _up = false;
};

// The system's copy of the machine's identity, which names the input method's address file.
std::optional<std::string> machineId() {
    for (const char* path : {"/var/lib/dbus/machine-id", "/etc/machine-id"}) {
        std::string id = core::FileSystem::readFile(path).value_or("");
        while (!id.empty() && (id.back() == '\n' || id.back() == ' '))
            id.pop_back();
        if (id.size() == 32) return id;
    }
    return std::nullopt;
}

TEST(DesktopBusesProcess, ABusOrAnInputMethodThatSaysNothingIsToldWithinTheBoundAndGoneWithout) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    if (!fs::exists(kDaemon)) GTEST_SKIP() << "dbus-daemon is not installed (deps/host.txt)";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << display.why();
    Scratch scratch;
    // A socket that takes every connection and says nothing.
    testsupport::DisplayListener silent;
    const std::string silentSocket = scratch / "silent";
    ASSERT_TRUE(silent.bindUnix(silentSocket, false, 64));
    const std::string silentAddress = "unix:path=" + silentSocket;
    SessionBus session(scratch, "session"), stopped(scratch, "stopped");
    ASSERT_TRUE(session.up() && stopped.up());
    stopped.stop();
    // The input method's address, as its daemon writes it: in a file the environment names,
    // or in the file for the display in the user's configuration.
    const std::string addressFile = scratch / "ibus-address";
    ASSERT_TRUE(core::FileSystem::writeAtomically(addressFile, "IBUS_ADDRESS=" + silentAddress + "\n"));
    const std::string config = scratch / "config";
    const std::optional<std::string> id = machineId();
    if (id) {
        fs::create_directories(config + "/ibus/bus");
        ASSERT_TRUE(core::FileSystem::writeAtomically(
            config + "/ibus/bus/" + *id + "-unix-" + display.name().substr(1),
            "# the input method's daemon\nIBUS_ADDRESS=" + silentAddress + "\nIBUS_DAEMON_PID=1\n"));
    }

    const std::string noSystemBus = "unix:path=" + scratch / "no-system-bus";
    struct Case {
        std::string name;
        EnvironmentChanges environment;
        // What did not answer, at which socket.
        std::string what, at;
        enum class Run { Window, URL, DemonstrationWithSound } run = Run::Window;
    };
    std::vector<Case> cases = {
        {"session", {{"DBUS_SESSION_BUS_ADDRESS", silentAddress}}, "the session bus", silentSocket},
        {"session-stopped",
         {{"DBUS_SESSION_BUS_ADDRESS", stopped.address()}},
         "the session bus",
         stopped.socket()},
        {"system",
         {{"DBUS_SESSION_BUS_ADDRESS", session.address()}, {"DBUS_SYSTEM_BUS_ADDRESS", silentAddress}},
         "the system bus",
         silentSocket},
        {"input-method",
         {{"DBUS_SESSION_BUS_ADDRESS", session.address()},
          {"DBUS_SYSTEM_BUS_ADDRESS", noSystemBus},
          {"SDL_IM_MODULE", "ibus"},
          {"IBUS_ADDRESS", addressFile}},
         "the input method's bus",
         silentSocket},
        {"url",
         {{"DBUS_SESSION_BUS_ADDRESS", silentAddress}},
         "the session bus",
         silentSocket,
         Case::Run::URL},
        {"demonstration-with-sound",
         {{"DBUS_SESSION_BUS_ADDRESS", silentAddress},
          {"DISPLAY", std::nullopt},
          {"RIZARE_AUDIO", "device"},
          {"SDL_AUDIODRIVER", "dummy"}},
         "the session bus",
         silentSocket,
         Case::Run::DemonstrationWithSound},
    };
    if (id)
        cases.push_back({"input-method-of-the-desktop",
                         {{"DBUS_SESSION_BUS_ADDRESS", session.address()},
                          {"DBUS_SYSTEM_BUS_ADDRESS", noSystemBus},
                          {"XMODIFIERS", "@im=ibus"},
                          {"IBUS_ADDRESS", std::nullopt},
                          {"SDL_IM_MODULE", std::nullopt},
                          {"XDG_SESSION_TYPE", std::nullopt},
                          {"XDG_CONFIG_HOME", config}},
                         "the input method's bus",
                         silentSocket});

    std::vector<std::unique_ptr<Rizare>> running;
    for (const Case& c : cases) {
        // The buses' own bound, as a person's run has it.
        EnvironmentChanges environment = {{"DBUS_SYSTEM_BUS_ADDRESS", noSystemBus},
                                          {"RIZARE_DISPLAY_TIMEOUT", std::nullopt}};
        environment.insert(environment.end(), c.environment.begin(), c.environment.end());
        std::vector<std::string> args = {"--data-dir", scratch / (c.name + "-data")};
        if (c.run == Case::Run::URL) args.push_back("mfpzelvorrizare://open");
        if (c.run == Case::Run::DemonstrationWithSound)
            args = {"--headless", "--scale=1", "--output", scratch / c.name};
        Start start = windowOn(display.name(), environment);
        if (c.run == Case::Run::DemonstrationWithSound) start = Start{.environment = environment};
        running.push_back(std::make_unique<Rizare>(scratch, c.name, args, start));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const std::string told =
            "rizare: " + c.what + " at " + c.at + " did not answer within 10 seconds; going on without it";
        EXPECT_TRUE(waitOnTheProgram(
            running[i]->pid(), "the service to be told",
            [&] {
                return core::FileSystem::readFile(scratch / (c.name + ".err")).value_or("").find(told) !=
                       std::string::npos;
            },
            kBoundSeconds + kStartSeconds))
            << core::FileSystem::readFile(scratch / (c.name + ".err")).value_or("");
        if (c.run == Case::Run::DemonstrationWithSound) {
            Outcome o = running[i]->wait();
            EXPECT_TRUE(o.exited && o.status == 0) << o.exited << " " << o.status << "\n" << o.out << o.err;
            EXPECT_NE(report(scratch / c.name).find("steps not run: none"), std::string::npos)
                << report(scratch / c.name);
            continue;
        }
        // The window opens without it, and runs until it is asked to end.
        EXPECT_TRUE(waitOnTheProgram(
            running[i]->pid(), "the window",
            [&] {
                return core::FileSystem::readFile(scratch / (c.name + ".out"))
                           .value_or("")
                           .find("rizare: the motion sensors lie still") != std::string::npos;
            },
            kStartSeconds))
            << core::FileSystem::readFile(scratch / (c.name + ".err")).value_or("");
        running[i]->signal(SIGTERM);
        Outcome o = running[i]->wait();
        EXPECT_TRUE(o.endedBy(SIGTERM)) << o.exited << " " << o.status << "\n" << o.out << o.err;
        EXPECT_EQ(o.err.find("cannot be opened"), std::string::npos) << o.err;
    }
}

} // namespace
