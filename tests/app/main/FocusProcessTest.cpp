// The window's focus and its being minimised are the application's activity, seen from outside
// under a virtual display without a window manager: an X client of the test plays the desktop
// (another program's window, the keyboard focus, minimising and restoring), and `rizare URL`
// hands over the fitness diary's "open" URL as the diary's application does. Install
// attribution's reports to a loopback collector tell each step the application took:
// "AppOpen" when it returns to the foreground, "App.Opened" when it becomes active,
// "DeepLinkLaunch" when it is handed a deep link.
#include "RizareProcess.h"
#include "VirtualDisplay.h"
#include "XDisplayClient.h"

#include "core/Json.h"
#include "support/Wait.h"
#include "support/net/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <string>
#include <vector>

namespace {

using namespace rizaretest;

// The partner screen's button, a plain colour of its own.
constexpr uint32_t kPartnerGreen = 0x80c200;
// The login flow's buttons.
constexpr uint32_t kLoginYellow = 0xffd400;

TEST(FocusProcess, TheWindowsFocusAndMinimisingAreTheActivityAndAURLBringsItForward) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << display.why();
    Scratch scratch;
    fakehttp::FakeHttpServer collector;
    collector.route("POST", "/collect", fakehttp::Reply::json(200, "{}"));
    // What install attribution was told, in order.
    auto activity = [&] {
        std::vector<std::string> events;
        for (const auto& request : collector.requests())
            events.push_back(core::Json::parse(request.body).value_or(core::Value())["event"].stringOr(""));
        return events;
    };
    const std::string config = scratch / "config.json";
    ASSERT_TRUE(writeAttributionConfig(config, collector.url("/collect")));
    const EnvironmentChanges dataFolder = {{"RIZARE_DATA_DIR", scratch / "data"}, {"RIZARE_CONFIG", config}};
    Rizare window(scratch, "window", {}, windowOn(display.name(), dataFolder));
    // Waits until install attribution was told `expected` in all (or the window ended), and
    // says whether that is what it was told.
    auto reached = [&](const std::vector<std::string>& expected,
                       const char* what) -> testing::AssertionResult {
        testsupport::waitUntil([&] { return activity().size() >= expected.size() || window.ended(); }, what);
        if (activity() == expected) return testing::AssertionSuccess();
        return testing::AssertionFailure() << what << ": told " << testing::PrintToString(activity()) << "\n"
                                           << core::FileSystem::readFile(scratch / "window.err").value_or("");
    };

    // Launched, active, its first screen shown.
    std::vector<std::string> expected = {"AppOpen", "App.Opened"};
    ASSERT_TRUE(reached(expected, "the launch"));
    XDisplayClient x(display.name());
    ASSERT_TRUE(x.connected());
    XDisplayClient::WindowId rizare = 0;
    ASSERT_TRUE(
        testsupport::waitUntil([&] { return (rizare = x.windowTitled("Rizare")) != 0; }, "the window"));
    // The first launch fades the login flow in.
    ASSERT_TRUE(testsupport::waitUntil([&] { return x.pixelsOfColour(rizare, kLoginYellow) > 20000; },
                                       "the login flow, in place"));
    EXPECT_EQ(x.pixelsOfColour(rizare, kPartnerGreen), 0u);

    // Another program comes in front with the focus; the window is minimised (the background)
    // and restored without the focus: back in the foreground, not active.
    const XDisplayClient::WindowId other = x.showWindow(0, 0, 800, 600);
    x.focus(other);
    x.minimise(rizare);
    x.restore(rizare);
    expected.push_back("AppOpen");
    ASSERT_TRUE(reached(expected, "the return to the foreground"));
    EXPECT_EQ(x.shownFromBottomToTop().back(), other);

    // The focus comes to the window: active. Then it goes to the other program again.
    x.focus(rizare);
    expected.push_back("App.Opened");
    ASSERT_TRUE(reached(expected, "the activation by the focus"));
    x.focus(other);

    // The fitness diary's application opens this one: the window comes in front of the other
    // program, becomes active again and shows the partner's screen.
    Outcome handed = run(scratch, "partner", {"mfpzelvorrizare://open"}, Start{.environment = dataFolder});
    EXPECT_TRUE(handed.exited && handed.status == 0) << handed.status << "\n" << handed.out << handed.err;
    expected.push_back("App.Opened");
    EXPECT_TRUE(reached(expected, "the activation by the URL"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return x.shownFromBottomToTop().back() == rizare; },
                                       "the window in front"));
    EXPECT_TRUE(testsupport::waitUntil([&] { return x.pixelsOfColour(rizare, kPartnerGreen) > 2000; },
                                       "the partner's screen"))
        << core::FileSystem::readFile(scratch / "window.err").value_or("");

    // Minimised, a deep link brings it back: the foreground, the link, active; shown again.
    x.minimise(rizare);
    handed =
        run(scratch, "link", {"ad.com.zelvor.rizare://launch?ADXID=back"}, Start{.environment = dataFolder});
    EXPECT_TRUE(handed.exited && handed.status == 0) << handed.status << "\n" << handed.out << handed.err;
    expected.insert(expected.end(), {"AppOpen", "DeepLinkLaunch", "App.Opened"});
    EXPECT_TRUE(reached(expected, "the return by the deep link"));
    EXPECT_TRUE(testsupport::waitUntil(
        [&] {
            const auto shown = x.shownFromBottomToTop();
            return std::find(shown.begin(), shown.end(), rizare) != shown.end();
        },
        "the window shown again"));

    window.signal(SIGTERM);
    Outcome o = window.wait();
    EXPECT_TRUE(o.endedBy(SIGTERM)) << "exited " << o.exited << " status " << o.status << "\n"
                                    << o.out << o.err;
}

} // namespace
