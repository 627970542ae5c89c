#pragma once
// Pressing a window on the test's X display as a person does. A person looks at the window until
// it stands still, presses once, and watches for what the press is for; only where nothing at
// all has changed for a while (the press went nowhere: it came while something was still coming
// or going, or the frame on the screen still showed it so) does the person press again, and never
// once anything has changed (the press took, and what it does takes its time). A while is 2
// seconds in which the program's main thread stayed idle: on a loaded machine a press that took may
// show nothing for longer while the screen it asked for is built, and a second press would land
// on that screen. A click a moment after another at the same place would be one burst with it,
// which the window takes as one touch: the press is made again only after a wait far longer than
// a burst.
//
// A press or wait that gives up says why: the path of a picture of the window at that moment
// (PNG) and what the threads of the program that shows it were doing.
#include "XDisplayClient.h"

#include "support/Patience.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace rizaretest {

// The window a person looks at.
struct WindowToPress {
    // The X display.
    std::string display;
    // The window, found anew at each look (0 while there is none); by default the shown top-level
    // window titled "Rizare" (while the launch tries the display, another of that title may be
    // listed first).
    std::function<XDisplayClient::WindowId(XDisplayClient&)> find = {};
    // The program whose threads a failure tells; by default the one that says it shows the window.
    long pid = 0;
    // Where the pointer rests, in the window's coordinates, before the first press and after each
    // one; none: it stays where it pressed. A compositor draws the pointer into the picture of its
    // output: left on the place of a press, it would change the picture as what the press is for
    // does, and a press that went nowhere would never be made again.
    std::optional<XDisplayClient::Point> restPointerAt = std::nullopt;
};

// A press and what it is for.
struct Press {
    // What is pressed ("Remind Me Later"), for the messages.
    std::string what;
    // Where, in the window's coordinates, read from the window standing still; none while it is
    // not there (the window is looked at again).
    std::function<std::optional<XDisplayClient::Point>(XDisplayClient&, XDisplayClient::WindowId)> where;
    // The change the press is for; true as well once waiting is pointless (the run ended).
    std::function<bool()> done;
    // Seconds of real time until the press gives up, far beyond what a press takes on a loaded
    // machine; past them it waits on while the program is at work (waitOnTheWindow).
    double bound = 120;
    // The test's main run loop turns while the press waits (a loopback service of the test's
    // answers on it).
    bool turnTheMainLoop = false;
};

// A place of the window, wherever the window stands.
inline auto at(int x, int y) {
    return [x, y](XDisplayClient&, XDisplayClient::WindowId) {
        return std::optional(XDisplayClient::Point{x, y});
    };
}

// Presses as a person does (above) until press.done() holds: no press at all when it holds
// already. A failure tells how often it pressed, what the window did since, and why (above).
::testing::AssertionResult pressAsAPerson(const WindowToPress& window, const Press& press);

using testsupport::patienceWith;

// Waits until `condition` holds, as a person waits on a window (Patience, `bound`). The program is
// window.pid, else the one that says it shows the window (none before the window shows: the wait
// then ends at the bound). `turnTheMainLoop`: the test's main run loop turns while it waits (a
// loopback service of the test's answers on it). A failure says why, as whyTheWindowWaits.
::testing::AssertionResult waitOnTheWindow(const WindowToPress& window, const std::string& what,
                                           const std::function<bool()>& condition, double bound = 60,
                                           bool turnTheMainLoop = false);

// Waits until `condition` holds, as a person waits on the program `pid` (Patience, `bound`), with
// or without a window; a failure says what its threads were doing.
::testing::AssertionResult waitOnTheProgram(long pid, const std::string& what, const std::function<bool()>& condition,
                                            double bound = 60);

// What a failure of a wait on the window tells, waiting for `what`: the path of the window's
// picture at this moment and what the threads of its program are doing.
std::string whyTheWindowWaits(const WindowToPress& window, const std::string& what);

// What the threads of the process `pid` are doing: each thread's name, state, where it waits in
// the kernel and its system call, and with gdb installed and allowed, each one's stack.
std::string threadsOf(long pid);

// The seconds the main thread of the process `pid` has been at work: run, or waited to run on a
// loaded machine (the scheduler's own count); 0 when unknown.
double mainThreadBusySeconds(long pid);

// xdotool with the arguments on the display: its exit status (-1 when it could not run), and
// what it said in `said`. Safe on several threads at once.
int xdotool(const std::string& display, const std::vector<std::string>& args, std::string* said = nullptr);

} // namespace rizaretest
