// The launch as the rizare executable makes it, under a virtual display, on a data folder where
// an account logged in at an earlier run, against a web service that takes the login and refuses
// every other call with a challenge (the service's settings too, which the launch asks for as
// its start-up screen ends). Whichever comes first, the refusal or the tabs, the window ends in
// the login flow with the rejected-login alert, and after OK the login flow stays; a press right
// after OK, while the alert still fades out on the screen, reaches nothing beneath it. The window
// is read by its colours, and OK pressed as a person presses it (pressAsAPerson); the press right
// after OK is made as fast as a person's fingers make it, deliberately (xdotool in one go).
#include "EarlierLogin.h"
#include "RizareProcess.h"
#include "VirtualDisplay.h"
#include "WindowPress.h"
#include "XDisplayClient.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace rizaretest;

// The alert's box, and the blue of its OK.
constexpr uint32_t kAlertBox = 0xf8f8f8;
constexpr uint32_t kAlertButtonText = 0x007aff;
// The yellow of the login flow's buttons, and as it shows under an alert's dimming.
constexpr uint32_t kLoginButtons = 0xffd400;
constexpr uint32_t kLoginButtonsDimmed = 0x997f00;
// The Workout home's background on the tabs.
constexpr uint32_t kWorkoutHome = 0xd5d8dc;

// The rizare window that shows something; 0 while there is none. Looked for anew each time: the
// display may list another window of that title first while the launch tries the display.
XDisplayClient::WindowId shownWindow(XDisplayClient& x) {
    const XDisplayClient::WindowId window = x.windowTitled("Rizare");
    return window != 0 && x.pixelCount(window) > 0 ? window : 0;
}

// The alert, and under it the login flow's buttons (a level chooser under it would be a whole
// page of that yellow).
bool alertOverTheLoginFlow(XDisplayClient& x) {
    const XDisplayClient::WindowId window = shownWindow(x);
    if (window == 0) return false;
    const size_t yellow = x.pixelsOfColour(window, kLoginButtonsDimmed);
    return x.pixelsOfColour(window, kAlertBox) > 20000 && yellow > 5000 && yellow < 40000;
}

// The login flow's start screen and nothing over it: its buttons, no alert, no tabs, no level
// chooser (a page of that yellow).
bool loginFlowAlone(XDisplayClient& x) {
    const XDisplayClient::WindowId window = shownWindow(x);
    if (window == 0) return false;
    const size_t yellow = x.pixelsOfColour(window, kLoginButtons);
    return yellow > 10000 && yellow < 60000 && x.pixelsOfColour(window, kAlertBox) < 1000 &&
           x.pixelsOfColour(window, kWorkoutHome) < 1000;
}

// xdotool's commands on the display, in one go (so that they follow each other as closely as a
// person's fingers make them).
int xdotoolInOneGo(const std::string& display, const std::string& commands) {
    return std::system(("DISPLAY=" + display + " xdotool " + commands + " >/dev/null 2>&1").c_str());
}
std::string moveTo(XDisplayClient::WindowId window, XDisplayClient::Point at) {
    return "mousemove --window " + std::to_string(window) + " " + std::to_string(at.x) + " " +
           std::to_string(at.y);
}

// The refused session's alert still drawn over the start screen, at whatever strength while it
// fades out: the start screen's yellow never shows as it does alone, and no page of white fields
// has come.
bool alertStillDrawn(XDisplayClient& x) {
    const XDisplayClient::WindowId window = shownWindow(x);
    return window != 0 && x.pixelsOfColour(window, kLoginButtons) < 1000 &&
           x.pixelsOfColour(window, 0xffffff) < 1000;
}

// Anna, logged in at an earlier run, launches the window on the display: the service lets the
// launch log in again and then drops the session, and answers the app's settings with a challenge.
// `more` adds what else the service does before the window starts.
struct RefusedLaunch {
    Scratch scratch;
    ServiceKnowingAnna known;
    std::unique_ptr<Rizare> window;

    void start(const std::string& display, const std::function<void(fakews::FakeWebService&)>& more = {}) {
        known.service.refuseSessions(fakews::SessionRefusal::DroppedAfterLogin);
        known.service.addFault(fakews::Fault::challenge("/settings/apps"));
        if (more) more(known.service);
        const std::string data = scratch / "data", config = scratch / "config.json";
        ASSERT_TRUE(core::FileSystem::writeAtomically(config, known.config()));
        logInEarlier(data, ServiceKnowingAnna::anna());
        window = std::make_unique<Rizare>(
            scratch, "window", std::vector<std::string>{},
            windowOn(display, {{"RIZARE_DATA_DIR", data}, {"RIZARE_CONFIG", config}}));
    }
    // What the window said so far.
    std::string messages() const { return core::FileSystem::readFile(scratch / "window.err").value_or(""); }
};

struct Launch {
    const char* name;
    // The logins of the refused calls wait until the tabs have come.
    bool refusalAfterTheTabs;
};

TEST(RefusedLoginProcess, TheLaunchEndsInTheLoginFlowWithItsAlertWhateverComesFirst) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    if (!fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed (deps/host.txt)";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << display.why();

    // The first three leave the order to the run, as the tester's launches did.
    const Launch launches[] = {{"first launch", false},
                               {"second launch", false},
                               {"third launch", false},
                               {"refusal after the tabs", true}};
    for (const Launch& launch : launches) {
        SCOPED_TRACE(launch.name);
        RefusedLaunch refused;
        ASSERT_NO_FATAL_FAILURE(refused.start(display.name(), [&](fakews::FakeWebService& service) {
            if (launch.refusalAfterTheTabs) service.addFault(fakews::Fault::hold("/auth/login"), 100);
        }));
        fakews::FakeWebService& service = refused.known.service;
        Rizare& window = *refused.window;
        const auto messages = [&] { return refused.messages(); };
        XDisplayClient x(display.name());
        ASSERT_TRUE(x.connected());
        // The waits on the window are patient while the run is at work (a launch on a loaded
        // machine); the service answers on the test's main run loop.
        const WindowToPress theWindow{display.name(), shownWindow, window.pid()};
        ASSERT_TRUE(waitOnTheWindow(
            theWindow, "the window", [&] { return shownWindow(x) != 0 || window.ended(); }, 60, true));
        ASSERT_FALSE(window.ended()) << messages();

        if (launch.refusalAfterTheTabs) {
            ASSERT_TRUE(waitOnTheWindow(
                theWindow, "the tabs, the refused calls waiting",
                [&] {
                    return service.heldAnswerCount() > 0 &&
                           x.pixelsOfColour(shownWindow(x), kWorkoutHome) > 20000;
                },
                60, true))
                << messages();
            service.clearFaults();
            service.releaseHeldAnswers();
        }

        ASSERT_TRUE(waitOnTheWindow(
            theWindow, "the alert over the login flow", [&] { return alertOverTheLoginFlow(x); }, 60, true))
            << messages();
        // OK, pressed as a person does.
        ASSERT_TRUE(pressAsAPerson(theWindow,
                                   {"OK",
                                    [](XDisplayClient& x, XDisplayClient::WindowId rizare) {
                                        return x.centreOfColour(rizare, kAlertButtonText);
                                    },
                                    [&] {
                                        const XDisplayClient::WindowId rizare = shownWindow(x);
                                        return rizare != 0 && x.pixelsOfColour(rizare, kAlertBox) < 1000;
                                    },
                                    120, true}))
            << messages();
        ASSERT_TRUE(testsupport::waitUntil([&] { return loginFlowAlone(x); }, "the login flow alone"))
            << messages();
        // It stays: nothing brings the tabs back over it.
        for (int i = 0; i < 6; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            EXPECT_TRUE(loginFlowAlone(x)) << "after " << (i + 1) * 0.5 << " s";
        }
        EXPECT_EQ(messages().find("not in the window hierarchy"), std::string::npos) << messages();

        window.signal(SIGTERM);
        Outcome o = window.wait();
        EXPECT_TRUE(o.endedBy(SIGTERM)) << "exited " << o.exited << " status " << o.status << "\n" << o.err;
    }
}

// OK, and a press 50 ms after it while the alert fades out, on OK's spot over "Sign up with
// Email" or on "Sign up with Facebook" beneath the alert's title (without the social network
// configured, that one would say so in an alert): the fading alert takes the press and its
// release, whatever frame the busy machine shows meanwhile, and the login flow's start stays
// alone. The test reads the screen between the press and its release: only a press made while
// the screen still showed the alert counts (a launch whose press came too late is tried again).
TEST(RefusedLoginProcess, APressRightAfterOKIsTheFadingAlertsNotTheButtonsBeneath) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    if (!fs::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed (deps/host.txt)";
    VirtualDisplay display;
    ASSERT_FALSE(display.name().empty()) << display.why();
    struct Spot {
        const char* name;
        bool facebook;
    };
    int judged = 0;
    for (const Spot spot :
         {Spot{"on OK, over Sign up with Email", false}, Spot{"on Sign up with Facebook", true}}) {
        SCOPED_TRACE(spot.name);
        bool pressedWhileDrawn = false;
        for (int launch = 1; launch <= 3 && !pressedWhileDrawn; ++launch) {
            SCOPED_TRACE("launch " + std::to_string(launch));
            RefusedLaunch refused;
            ASSERT_NO_FATAL_FAILURE(refused.start(display.name()));
            Rizare& window = *refused.window;
            const auto messages = [&] { return refused.messages(); };
            XDisplayClient x(display.name());
            ASSERT_TRUE(x.connected());
            ASSERT_TRUE(waitOnTheWindow({display.name(), shownWindow, window.pid()}, "the alert over the login flow",
                                        [&] { return alertOverTheLoginFlow(x) || window.ended(); }, 60, true))
                << messages();
            ASSERT_FALSE(window.ended()) << messages();
            // Faded in.
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            const XDisplayClient::WindowId rizare = shownWindow(x);
            ASSERT_NE(rizare, 0u);
            const auto ok = x.centreOfColour(rizare, kAlertButtonText);
            ASSERT_TRUE(ok);
            // The window shows the phone's 320 x 480 points: "Sign up with Facebook" is centred 210
            // points down.
            const double scale = std::sqrt(static_cast<double>(x.pixelCount(rizare)) / (320.0 * 480.0));
            const XDisplayClient::Point at =
                spot.facebook ? XDisplayClient::Point{ok->x, static_cast<int>(std::lround(210 * scale))}
                              : *ok;

            ASSERT_EQ(xdotoolInOneGo(display.name(), moveTo(rizare, *ok) +
                                                         " mousedown 1 sleep 0.1 mouseup 1 sleep 0.05 " +
                                                         moveTo(rizare, at) + " mousedown 1"),
                      0);
            pressedWhileDrawn = alertStillDrawn(x);
            ASSERT_EQ(xdotoolInOneGo(display.name(), "mouseup 1"), 0);
            if (pressedWhileDrawn) {
                ++judged;
                ASSERT_TRUE(testsupport::waitUntil([&] { return loginFlowAlone(x); }, "the login flow alone"))
                    << messages();
                for (int i = 0; i < 6; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(250));
                    EXPECT_TRUE(loginFlowAlone(x))
                        << "the press reached the login flow beneath the fading alert";
                }
            }
            window.signal(SIGTERM);
            Outcome o = window.wait();
            EXPECT_TRUE(o.endedBy(SIGTERM)) << "exited " << o.exited << " status " << o.status << "\n"
                                            << o.err;
        }
    }
    if (judged == 0) GTEST_SKIP() << "the busy machine let no press come while the alert showed";
}

} // namespace
