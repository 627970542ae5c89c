// URLs given to the rizare executable as a desktop gives them, under a virtual display: with no
// window on the data folder, `rizare URL` opens one, which handles the URL once the launch has
// put up its first screen, with the account it restored; with one running, `rizare URL`, and
// xdg-open through the desktop entry registered as the README says, hand the URL to it and end;
// with one running that takes no URLs, `rizare URL` says why and ends, and no second window
// stays behind. An install-attribution deep link shows what the window handled: it reaches a
// loopback collector of the test. The fitness diary's partner screen is found by its button's
// colour and pressed as a person presses it (pressAsAPerson); the loopback fake of the web service hears
// what the press asked for.
#include "EarlierLogin.h"
#include "RizareProcess.h"
#include "VirtualDisplay.h"
#include "WindowPress.h"
#include "XDisplayClient.h"

#include "fakes/webservice/FakeWebService.h"
#include "fakes/webservice/RecordCalls.h"

#include "core/Bundle.h"
#include "core/Json.h"
#include "support/Wait.h"
#include "support/net/FakeHttpServer.h"

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace rizaretest;

constexpr char kDeepLink[] = "ad.com.zelvor.rizare://launch?ADXID=";
// The partner screen's button, a plain colour of its own.
constexpr uint32_t kPartnerGreen = 0x80c200;

// Runs one statement on a store file of the application, as an earlier run would have left it;
// the rows it changed.
int execute(const std::string& storeFile, const std::string& sql) {
    sqlite3* db = nullptr;
    int changed = -1;
    if (sqlite3_open(storeFile.c_str(), &db) == SQLITE_OK &&
        sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK)
        changed = sqlite3_changes(db);
    sqlite3_close(db);
    return changed;
}

TEST(URLProcess, AURLOpensTheWindowWhenNoneRunsAndGoesToTheRunningWindowOtherwise) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    if (!fs::exists("/usr/bin/xdg-open")) GTEST_SKIP() << "xdg-utils is not installed (deps/host.txt)";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << display.why();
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

// The fitness diary's application opens this one with no window running: the window's launch
// restores the logged-in account and puts up the tabs, and the partner screen then comes over
// them, telling the link to the diary, and stays.
TEST(URLProcess, AURLThatOpensTheWindowIsHandledOverItsFirstScreenWithTheRestoredAccount) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    if (!fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed (deps/host.txt)";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << display.why();
    Scratch scratch;
    const std::string data = scratch / "data";

    // The web service knows Anna, who logged in on this folder at an earlier run.
    ServiceKnowingAnna known;
    fakews::FakeWebService& service = known.service;
    const fakews::Account anna = ServiceKnowingAnna::anna();
    const std::string config = scratch / "config.json";
    ASSERT_TRUE(core::FileSystem::writeAtomically(config, known.config()));
    logInEarlier(data, anna);
    // A press that opened the partner's page would find no browser to start.
    const EnvironmentChanges dataFolder = {
        {"RIZARE_DATA_DIR", data}, {"RIZARE_CONFIG", config}, {"BROWSER", "true"}};
    auto syncs = [&] { return service.requestsTo("/runsessions/v2/sync").size(); };

    // Her window restored her into the application's store and synced; she linked her diary
    // there (and trains on level 1).
    {
        Rizare first(scratch, "first", {}, windowOn(display.name(), dataFolder));
        ASSERT_TRUE(testsupport::waitUntil([&] { return syncs() > 0 || first.ended(); }, "her first sync"));
        first.signal(SIGTERM);
        Outcome o = first.wait();
        ASSERT_TRUE(o.endedBy(SIGTERM)) << o.status << "\n" << o.err;
    }
    ASSERT_EQ(execute(data + "/Documents/rizare.sqlite",
                      "UPDATE UserEntity SET isConnectedToMyFitnessPal = 1, trainingsPlanLevel = 1 WHERE "
                      "globalId = 4242"),
              1);

    // The diary's application opens this one; the launch syncs her account once its start-up
    // screen has given way to the tabs.
    const size_t syncsBefore = syncs();
    Rizare window(scratch, "window", {"mfpzelvorrizare://open"}, windowOn(display.name(), dataFolder));
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return syncs() > syncsBefore || window.ended(); }, "the launch's sync"));
    XDisplayClient x(display.name());
    ASSERT_TRUE(x.connected());
    XDisplayClient::WindowId rizare = 0;
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return (rizare = x.windowTitled("Rizare")) != 0; }, "the window"));
    // The partner screen comes over the tabs; it slides in, and takes no press until it is in
    // place.
    std::optional<XDisplayClient::Point> button;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            button = x.centreOfColour(rizare, kPartnerGreen);
            return button && x.pixelsOfColour(rizare, kPartnerGreen) > 2000;
        },
        "the partner screen"))
        << core::FileSystem::readFile(scratch / "window.err").value_or("");

    // It tells her link: its button unlinks the diary at the web service, pressed as a person
    // presses it, where the button stands.
    auto unlinks = [&] { return service.requestsTo("/ext/mfp/disconnect").size(); };
    EXPECT_TRUE(pressAsAPerson({display.name()}, {"the partner screen's button",
                                                  [](XDisplayClient& x, XDisplayClient::WindowId shown) {
                                                      return x.centreOfColour(shown, kPartnerGreen);
                                                  },
                                                  [&] { return unlinks() > 0; }, 120, true}))
        << core::FileSystem::readFile(scratch / "window.err").value_or("");
    EXPECT_EQ(unlinks(), 1u);
    EXPECT_GT(x.pixelsOfColour(rizare, kPartnerGreen), 2000u);

    window.signal(SIGTERM);
    Outcome o = window.wait();
    EXPECT_TRUE(o.endedBy(SIGTERM)) << "exited " << o.exited << " status " << o.status << "\n" << o.err;
}

// A window runs on the folder but takes no URLs: a file of another kind lies in its socket's
// place, or nothing does. `rizare URL` says why, naming the socket's place, and ends with
// status 1; it never opens a second window, which would wait on its "in use" alert.
TEST(URLProcess, ARunWithAURLForAFolderWhoseWindowTakesNoURLsSaysWhyAndEnds) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << display.why();
    Scratch scratch;
    const std::string data = scratch / "data";
    const std::string socket = data + "/rizare.socket";
    ASSERT_TRUE(core::FileSystem::writeAtomically(socket, "not a socket"));
    const EnvironmentChanges dataFolder = {{"RIZARE_DATA_DIR", data}};
    Rizare window(scratch, "window", {}, windowOn(display.name(), dataFolder));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
            return core::FileSystem::readFile(scratch / "window.err").value_or("").find("are not taken") !=
                       std::string::npos ||
                   window.ended();
        },
        "the window's word on its socket"));
    ASSERT_FALSE(window.ended()) << core::FileSystem::readFile(scratch / "window.err").value_or("");

    const std::string inUse =
        "rizare: the data folder " + data + " is in use by rizare in process " + std::to_string(window.pid());
    struct Case {
        const char* what;
        std::function<void()> place;
        std::string said;
    };
    const Case cases[] = {
        {"a regular file", [] {}, ", and the URL cannot reach it: " + socket + " is a regular file"},
        {"a link",
         [&] {
             fs::remove(socket);
             fs::create_symlink(scratch / "elsewhere", socket);
         },
         ", and the URL cannot reach it: " + socket + " is a symbolic link"},
        {"a folder",
         [&] {
             fs::remove(socket);
             fs::create_directory(socket);
         },
         ", and the URL cannot reach it: " + socket + " is a folder"},
        {"nothing", [&] { fs::remove(socket); }, ", which takes no URLs: nothing listens on " + socket},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.place();
        Outcome o = Rizare(scratch, "url", {"mfpzelvorrizare://open"}, windowOn(display.name(), dataFolder))
                        .wait(static_cast<int>(testsupport::kWaitBound));
        EXPECT_TRUE(o.exited && o.status == 1) << o.status << "\n" << o.err;
        EXPECT_NE(o.err.find(inUse + c.said), std::string::npos) << o.err;
    }

    window.signal(SIGTERM);
    Outcome o = window.wait();
    EXPECT_TRUE(o.endedBy(SIGTERM)) << "exited " << o.exited << " status " << o.status << "\n" << o.err;
}

} // namespace
