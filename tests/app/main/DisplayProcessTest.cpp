// A display that cannot be opened, or an SDL video driver that shows nothing: the application
// says so and plays the headless demonstration, never a window nobody sees. A display whose
// server takes the connection and says nothing, or only part of what opens the display (to
// rizare's own probe, to SDL's connection, or after the set-up to the first requests), is one of
// them, told as such within its bound; a URL handed over then reaches no window.
#include "RizareProcess.h"
#include "UnopenableDisplays.h"
#include "VirtualDisplay.h"
#include "support/DisplayListener.h"
#include "support/RefusingXServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace rizaretest;
using Server = UnopenableDisplays::Server;

// Whether an X server of this machine listens for display n: its socket in /tmp/.X11-unix, its
// lock file, or its socket in the abstract namespace (which an X server in a container or
// another mount namespace may have alone).
bool displayInUse(int n) {
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
    std::error_code ec;
    if (fs::exists(socket, ec) || fs::exists("/tmp/.X" + std::to_string(n) + "-lock", ec)) return true;
    const std::string listed = core::FileSystem::readFile("/proc/net/unix").value_or("");
    const std::string abstract = " @" + socket;
    for (size_t at = listed.find(abstract); at != std::string::npos; at = listed.find(abstract, at + 1)) {
        const size_t end = at + abstract.size();
        if (end == listed.size() || listed[end] == '\n') return true;
    }
    return false;
}

// ":n" for the first display number from 77 on that no X server of this machine serves.
std::string unusedDisplay() {
    int n = 77;
    while (displayInUse(n))
        ++n;
    return ":" + std::to_string(n);
}

TEST(DisplayProcess, ADisplayNobodySeesIsToldAndTheDemonstrationPlaysInstead) {
    Scratch scratch;
    const std::string display = unusedDisplay();
    struct Case {
        std::string name;
        Start start;
        std::string told;
    };
    const std::vector<Case> cases = {
        {"x11",
         {.environment = {{"DISPLAY", display}}},
         "the X display \"" + display + "\" cannot be opened ("},
        {"wayland",
         {.environment = {{"WAYLAND_DISPLAY", "wayland-77"}, {"XDG_RUNTIME_DIR", scratch.path()}}},
         "the Wayland display \"wayland-77\" cannot be opened (there is no socket " + scratch / "wayland-77" +
             ")"},
        {"offscreen",
         {.environment = {{"DISPLAY", display}, {"SDL_VIDEODRIVER", "offscreen"}}},
         "SDL_VIDEODRIVER=offscreen draws where nobody sees it"},
    };
    std::vector<std::unique_ptr<Rizare>> running;
    for (const Case& c : cases)
        running.push_back(std::make_unique<Rizare>(
            scratch, c.name, std::vector<std::string>{"--scale=1", "--output", scratch / c.name}, c.start));
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        Outcome o = running[i]->waitAsItWorks(kDemonstrationSeconds);
        EXPECT_TRUE(o.exited && o.status == 0) << o.out << o.err;
        const size_t told = o.err.find("rizare: " + cases[i].told);
        EXPECT_NE(told, std::string::npos) << o.err;
        EXPECT_NE(o.err.find("; playing the headless demonstration instead", told), std::string::npos)
            << o.err;
        EXPECT_NE(report(scratch / cases[i].name).find("steps not run: none"), std::string::npos)
            << report(scratch / cases[i].name);
    }
}

// A folder for the demonstration's pictures says that the demonstration was meant: where the
// display opens and the window would come instead, which writes none, the run ends at once with
// status 2 and says why, before it makes anything (without a display, as above, the
// demonstration plays and takes the folder).
TEST(DisplayProcess, AFolderForPicturesWhereTheWindowWouldOpenIsRefused) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    VirtualDisplay server;
    ASSERT_FALSE(server.name().empty()) << server.why();
    Scratch scratch;
    const Outcome o =
        run(scratch, "window", {"--scale=1", "--data-dir", scratch / "data", "--output", scratch / "out"},
            windowOn(server.name()));
    EXPECT_TRUE(o.exited && o.status == 2) << o.exited << " " << o.status << "\n" << o.err;
    EXPECT_NE(o.err.find("rizare: --output: the folder counts only for the demonstration, and a display is "
                         "there: the window would open (--headless plays the demonstration)\nrizare --help "
                         "lists the options."),
              std::string::npos)
        << o.err;
    EXPECT_FALSE(fs::exists(scratch / "out"));
    EXPECT_FALSE(fs::exists(scratch / "data"));
}

TEST(DisplayProcess, ADisplayThatNeverAnswersIsToldWithinItsBound) {
    // The bound the README names for a display's opening, and what may come on top of it
    // until the line is written on a loaded machine (the start of the process, a sanitizer's).
    constexpr int kBoundSeconds = 10;
    constexpr int kStartSeconds = 30;
    Scratch scratch;
    const std::string accepted = testsupport::xSetupAccepted();
    // A Wayland compositor's answer to a client's first round trip, its registry's globals.
    const std::string registry = testsupport::waylandRegistryAnswer();
    struct Case {
        std::string name;
        // How the display's server answers the first connections (rizare's own probe, then
        // SDL's): as DisplayListener::serveEach() takes them; nothing for a server that says
        // nothing at all.
        std::vector<std::string> answers;
        Server server = Server::XOverTCP;
        // rizare URL: no demonstration plays, and the run ends with status 1 after the line.
        bool url = true;
        EnvironmentChanges environment = {};
    };
    const std::vector<Case> cases = {
        // It takes the connection and says nothing.
        {"tcp", {}, Server::XOverTCP, false},
        {"local", {}, Server::XLocal, false},
        {"chosen", {}, Server::XOverTCP, false, {{"SDL_VIDEODRIVER", "x11"}}},
        {"wayland", {}, Server::Wayland, false},
        {"url", {}},
        // It answers part of the opening, and then holds.
        {"one-byte", {"\x01"}},
        {"garbage", {std::string(14, '\xff')}},
        {"head-promising-more", {accepted.substr(0, 8)}},
        {"local-one-byte", {"\x01"}, Server::XLocal},
        {"wayland-one-byte", {"\x02"}, Server::Wayland},
        // It answers rizare's probe, and holds SDL's own connection; or takes every opening
        // and then answers no request (the X library's first round trips).
        {"sdl-held", {accepted}},
        {"wayland-sdl-held", {registry}, Server::Wayland},
        {"set-up-held", {accepted, accepted, accepted, accepted}, Server::XOverTCP, false},
        {"set-up-held-url", {accepted, accepted, accepted, accepted}},
    };
    const std::string silent = "it did not answer within 10 seconds";
    UnopenableDisplays runs(scratch);
    for (const Case& c : cases)
        ASSERT_NO_FATAL_FAILURE(runs.start(
            c.name, c.server, c.url, silent,
            [&](testsupport::DisplayListener& server) {
                if (!c.answers.empty()) server.serveEach(c.answers);
            },
            c.environment));
    runs.expectEachTold(kBoundSeconds + kStartSeconds, kDemonstrationSeconds);
}

// RIZARE_DISPLAY_TIMEOUT gives a display another time to answer; a value that is no number of
// seconds is named, and the display keeps its 10 seconds.
TEST(DisplayProcess, TheDisplayTimeoutSetsTheBoundAndAWrongOneIsNamed) {
    Scratch scratch;
    UnopenableDisplays runs(scratch);
    const auto nothing = [](testsupport::DisplayListener&) {};
    ASSERT_NO_FATAL_FAILURE(runs.start("shorter", UnopenableDisplays::Server::XOverTCP, true,
                                       "it did not answer within 2 seconds", nothing,
                                       {{"RIZARE_DISPLAY_TIMEOUT", "2"}}));
    ASSERT_NO_FATAL_FAILURE(runs.start("wrong", UnopenableDisplays::Server::XOverTCP, true,
                                       "it did not answer within 10 seconds", nothing,
                                       {{"RIZARE_DISPLAY_TIMEOUT", "2s"}}));
    runs.expectEachTold(10 + 30, kDemonstrationSeconds, [&](const std::string& name, bool, const Outcome& o) {
        if (name != "wrong") return;
        EXPECT_NE(o.err.find("host: ignoring RIZARE_DISPLAY_TIMEOUT=\"2s\": it is no number of seconds above 0 "
                             "(such as 2 or 0.5); a display keeps 10 seconds to answer"),
                  std::string::npos)
            << o.err;
    });
}

// A server that refuses: every request once it has let the window's connections in (an error
// during the opening, which the X library's default would answer by ending the process), or the
// connection itself with a reason that holds terminal escapes (which the X library would print
// raw). Either display is one that cannot be opened, told in rizare's words with the server's
// text shown escaped, and the demonstration plays, or `rizare URL` ends with status 1.
TEST(DisplayProcess, ADisplayThatRefusesIsToldInRizaresOwnLine) {
    Scratch scratch;
    struct Case {
        std::string name;
        std::unique_ptr<testsupport::RefusingXServer> server;
        // What follows "cannot be opened (".
        std::string why;
        bool url;
    };
    std::vector<Case> cases;
    for (bool url : {false, true}) {
        const std::string as = url ? "-url" : "";
        cases.push_back({"requests" + as, testsupport::RefusingXServer::everyRequest(),
                         "it refused a request (BadRequest on X_CreateGC))", url});
        cases.push_back({"connection" + as, testsupport::RefusingXServer::everyConnection("go away\x1b[31m"),
                         "it refused the connection: \"go away\\x1b[31m\")", url});
    }
    std::vector<std::unique_ptr<Rizare>> running;
    for (const Case& c : cases) {
        ASSERT_FALSE(c.server->name().empty()) << "no free port for the display";
        std::vector<std::string> args = {"--scale=1", "--output", scratch / c.name};
        if (c.url) args = {"--data-dir", scratch / (c.name + "-data"), "mfpzelvorrizare://open"};
        running.push_back(std::make_unique<Rizare>(scratch, c.name, args,
                                                   Start{.environment = {{"DISPLAY", c.server->name()}}}));
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const Outcome o = running[i]->waitAsItWorks(kDemonstrationSeconds);
        const std::string line = "the X display \"" + c.server->name() + "\" cannot be opened (" + c.why;
        // Nothing the server sent reaches the terminal raw, nor any line of the X library's own.
        EXPECT_EQ(o.err.find('\x1b'), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find("X Error"), std::string::npos) << o.err;
        if (c.url) {
            EXPECT_TRUE(o.exited && o.status == 1) << o.out << o.err;
            EXPECT_NE(o.err.find("rizare: no rizare window runs on the data folder " +
                                 scratch / (c.name + "-data") +
                                 " to take the URL, and none can be opened: " + line),
                      std::string::npos)
                << o.err;
            continue;
        }
        EXPECT_TRUE(o.exited && o.status == 0) << o.out << o.err;
        EXPECT_NE(o.err.find("rizare: " + line + "; playing the headless demonstration instead"),
                  std::string::npos)
            << o.err;
        EXPECT_NE(report(scratch / c.name).find("steps not run: none"), std::string::npos)
            << report(scratch / c.name);
    }
}

// A file that the X library or SDL reads as the display opens and would never finish reading: the
// authority file (a device that gives without end, a FIFO nobody writes, a sparse file of
// gigabytes), the compose file (XCOMPOSEFILE, or ~/.XCompose) or the input method's address file,
// on a live X server that would let the window in. The display is one that cannot be opened, told with the
// file's name and why, within moments, and the demonstration plays, or `rizare URL` ends with status 1. The X
// library is never handed the file: it would hold the run for ever.
TEST(DisplayProcess, AFileTheXLibraryWouldNeverFinishReadingIsToldAndTheDisplayIsNotOpened) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    VirtualDisplay server;
    ASSERT_FALSE(server.name().empty()) << server.why();
    Scratch scratch;
    const std::string fifo = scratch / "a-fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string sparse = scratch / "a-sparse-file";
    ASSERT_TRUE(core::FileSystem::writeAtomically(sparse, ""));
    ASSERT_EQ(::truncate(sparse.c_str(), off_t{4} << 30), 0);
    const std::string home = scratch / "home";
    ASSERT_TRUE(fs::create_directory(home));
    ASSERT_EQ(::mkfifo((home + "/.XCompose").c_str(), 0600), 0);
    // The input method's daemon's address file for the display, as SDL finds it.
    std::string machine = core::FileSystem::readFile("/var/lib/dbus/machine-id").value_or("");
    if (machine.empty()) machine = core::FileSystem::readFile("/etc/machine-id").value_or("");
    machine = machine.substr(0, machine.find_first_of(" \t\r\n"));
    const std::string config = scratch / "config";
    const std::string inputMethodFile = config + "/ibus/bus/" + machine + "-unix-" + server.name().substr(1);
    ASSERT_TRUE(fs::create_directories(config + "/ibus/bus"));
    ASSERT_EQ(::mkfifo(inputMethodFile.c_str(), 0600), 0);
    struct Case {
        std::string name;
        EnvironmentChanges environment;
        // What follows "cannot be opened (".
        std::string why;
    };
    const std::string notRegular = "\" cannot be used: it is not a regular file";
    const std::vector<Case> cases = {
        {"zero", {{"XAUTHORITY", "/dev/zero"}}, "its authority file \"/dev/zero" + notRegular},
        {"fifo", {{"XAUTHORITY", fifo}}, "its authority file \"" + fifo + notRegular},
        {"sparse",
         {{"XAUTHORITY", sparse}},
         "its authority file \"" + sparse +
             "\" cannot be used: it is too large (4294967296 bytes, at most 1048576)"},
        {"compose-zero", {{"XCOMPOSEFILE", "/dev/zero"}}, "the compose file \"/dev/zero" + notRegular},
        {"input-method",
         {{"XDG_CONFIG_HOME", config}, {"IBUS_ADDRESS", std::nullopt}},
         "the input method's address file \"" + inputMethodFile + notRegular},
        {"compose-home",
         {{"HOME", home}, {"XCOMPOSEFILE", std::nullopt}},
         "the compose file \"" + home + "/.XCompose" + notRegular},
    };
    struct Run {
        std::string name, told;
        bool url;
        std::unique_ptr<Rizare> rizare;
    };
    std::vector<Run> runs;
    for (const Case& c : cases)
        for (const bool url : {false, true}) {
            const std::string name = c.name + (url ? "-url" : "");
            std::vector<std::string> args = {"--scale=1", "--output", scratch / name};
            if (url) args = {"--data-dir", scratch / (name + "-data"), "mfpzelvorrizare://open"};
            const std::string line =
                "the X display \"" + server.name() + "\" cannot be opened (" + c.why + ")";
            runs.push_back(
                {name,
                 url ? "rizare: no rizare window runs on the data folder " + scratch / (name + "-data") +
                           " to take the URL, and none can be opened: " + line
                     : "rizare: " + line + "; playing the headless demonstration instead",
                 url, std::make_unique<Rizare>(scratch, name, args, windowOn(server.name(), c.environment))});
        }
    for (Run& run : runs) {
        SCOPED_TRACE(run.name);
        const Outcome o = run.rizare->waitAsItWorks(kDemonstrationSeconds);
        EXPECT_NE(o.err.find(run.told), std::string::npos) << o.err;
        EXPECT_TRUE(o.exited && o.status == (run.url ? 1 : 0)) << o.exited << " " << o.status << "\n"
                                                               << o.err;
        if (!run.url) {
            EXPECT_NE(report(scratch / run.name).find("steps not run: none"), std::string::npos)
                << report(scratch / run.name);
        }
    }
}

} // namespace
