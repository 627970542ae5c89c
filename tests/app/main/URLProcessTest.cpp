// URLs given to the rizare executable as a desktop gives them, under a virtual display: with no
// window on the data folder, `rizare URL` opens one, which handles the URL once launched; with
// one running, `rizare URL`, and xdg-open through the desktop entry registered as the README
// says, hand the URL to it and end. An install-attribution deep link shows what the window
// handled: it reaches a loopback collector of the test.
#include "RizareProcess.h"
#include "VirtualDisplay.h"

#include "core/Bundle.h"
#include "core/Json.h"
#include "support/Wait.h"
#include "support/net/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace {

using namespace rizaretest;

constexpr char kDeepLink[] = "ad.com.zelvor.rizare://launch?ADXID=";

// Runs a program of the desktop (found on PATH) with the test's environment changed by
// `environment` (a value sets, none removes); its exit status, and its output in `*output`.
int runTool(const Scratch& scratch, std::vector<std::string> args, const EnvironmentChanges& environment,
            std::string* output) {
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

TEST(URLProcess, AURLOpensTheWindowWhenNoneRunsAndGoesToTheRunningWindowOtherwise) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    if (!fs::exists("/usr/bin/xdg-open")) GTEST_SKIP() << "xdg-utils is not installed (deps/host.txt)";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty());
    Scratch scratch;
    fakehttp::FakeHttpServer collector;
    collector.route("POST", "/collect", fakehttp::Reply::json(200, "{}"));
    auto deepLinks = [&] {
        std::vector<std::string> data;
        for (const auto& request : collector.requests()) {
            core::Value report = core::Json::parse(request.body).value_or(core::Value());
            if (report["event"].stringOr("") == "DeepLinkLaunch") data.push_back(report["data"].stringOr(""));
        }
        return data;
    };
    const std::string config = scratch / "config.json";
    ASSERT_TRUE(writeAttributionConfig(config, collector.url("/collect")));
    const std::string data = scratch / "data";
    const EnvironmentChanges dataFolder = {{"RIZARE_DATA_DIR", data}, {"RIZARE_CONFIG", config}};

    // No window runs on the folder: this run opens one, which handles the URL once launched.
    Rizare window(scratch, "window", {std::string(kDeepLink) + "first"},
                  windowOn(display.name(), dataFolder));
    ASSERT_TRUE(testsupport::waitUntil([&] { return deepLinks().size() == 1 || window.ended(); },
                                       "the deep link the window was opened with"));
    ASSERT_EQ(deepLinks(), std::vector<std::string>{"first"}) << window.wait().err;

    // With the window running, another run hands its URL over and ends; it needs no display.
    Outcome handed =
        run(scratch, "handed", {"--", std::string(kDeepLink) + "second"}, Start{.environment = dataFolder});
    EXPECT_TRUE(handed.exited && handed.status == 0) << handed.status << "\n" << handed.out << handed.err;
    EXPECT_TRUE(testsupport::waitUntil([&] { return deepLinks().size() == 2; }, "the handed deep link"));

    // The desktop's URL handler: the desktop entry registered for this user as the README says,
    // and xdg-open given the URL by a browser.
    const std::string home = scratch / "home";
    fs::create_directories(home + "/.local/share/applications");
    auto entry = core::Bundle::main()->pathForResource("rizare", "desktop");
    ASSERT_TRUE(entry);
    const EnvironmentChanges desktop = {{"HOME", home},
                                        {"XDG_DATA_HOME", std::nullopt},
                                        {"XDG_CONFIG_HOME", std::nullopt},
                                        {"XDG_CURRENT_DESKTOP", std::nullopt},
                                        {"DESKTOP_SESSION", std::nullopt},
                                        {"BROWSER", std::nullopt},
                                        {"DISPLAY", display.name()},
                                        {"RIZARE_DATA_DIR", data}};
    std::string said;
    ASSERT_EQ(runTool(scratch,
                      {"sh", "-c",
                       "sed \"s|^Exec=rizare |Exec=" + std::string(RIZARE_EXECUTABLE) + " |\" " + *entry +
                           " > ~/.local/share/applications/rizare.desktop && xdg-mime default rizare.desktop "
                           "x-scheme-handler/mfpzelvorrizare x-scheme-handler/ad.com.zelvor.rizare"},
                      desktop, &said),
              0)
        << said;
    EXPECT_EQ(runTool(scratch, {"xdg-open", std::string(kDeepLink) + "third"}, desktop, &said), 0) << said;
    EXPECT_TRUE(testsupport::waitUntil([&] { return deepLinks().size() == 3; }, "the deep link of xdg-open"));
    EXPECT_EQ(deepLinks(), (std::vector<std::string>{"first", "second", "third"}));

    window.signal(SIGTERM);
    Outcome o = window.wait();
    EXPECT_TRUE(o.endedBy(SIGTERM)) << "exited " << o.exited << " status " << o.status << "\n"
                                    << o.out << o.err;
    EXPECT_FALSE(fs::exists(fs::symlink_status(data + "/rizare.socket")));

    // Nothing runs there any more, and this run cannot open a window without a display.
    Outcome alone =
        run(scratch, "alone", {std::string(kDeepLink) + "fourth"}, Start{.environment = dataFolder});
    EXPECT_TRUE(alone.exited && alone.status == 1) << alone.status << "\n" << alone.err;
    EXPECT_NE(alone.err.find("no rizare window runs on the data folder " + data), std::string::npos)
        << alone.err;
    EXPECT_EQ(deepLinks().size(), 3u);
}

} // namespace
