// Whatever a display's server sends while the display opens, the run goes on with rizare's own
// line: a Wayland compositor that hangs up, breaks the wire (a message shorter than its head,
// to rizare's probe or to SDL's own connection), ends the connection with an error or lacks what
// the window needs is one that cannot be opened, never a crash inside SDL; an X server that
// sends events without end after a valid set-up is cut within the opening's bound, its memory
// within the opening's budget. The demonstration plays, or `rizare URL` ends with status 1.
#include "RizareProcess.h"
#include "UnopenableDisplays.h"
#include "support/DisplayListener.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace rizaretest;
using testsupport::DisplayListener;
using Server = UnopenableDisplays::Server;

// The bound the README names for a display's opening, and what may come on top of it until the
// line is written on a loaded machine (the start of the process, a sanitizer's).
constexpr int kBoundSeconds = 10;
constexpr int kStartSeconds = 30;
// What the process's memory may grow by while its display opens, as the README names it.
constexpr long kOpeningBudgetKiB = 256 * 1024;
// What the process holds when its display begins to open (its libraries, its configuration),
// with room for one look of the watch past the budget: a run that ends at the line grows no
// larger than this and the opening's budget together. Measured 30 MB at the opening's start.
constexpr long kBeforeTheOpeningKiB = 96 * 1024;

std::string native32(uint32_t value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

TEST(DisplayServerFaultsProcess, WhatADisplayServerSendsEndsInALineOfRizaresWithinTheBound) {
    Scratch scratch;
    const std::string registry = testsupport::waylandRegistryAnswer();
    const std::string error = "invalid object 2";
    struct Case {
        std::string name;
        Server server = Server::Wayland;
        // How the server answers its connections in turn (rizare's probe, then SDL's), as
        // DisplayListener::serveEach() takes them; none: it floods each one after a valid set-up.
        std::vector<std::string> answers;
        // Why the display cannot be opened.
        std::string why;
        // rizare URL: no demonstration plays, and the run ends with status 1 after the line.
        bool url = false;
    };
    const std::string lost = "its connection was lost";
    const std::string tooMuch = "it sent more than an opening takes";
    std::vector<Case> cases;
    for (const bool url : {false, true}) {
        const std::string flavour = url ? "-url" : "";
        // It takes the connection and closes it at once.
        cases.push_back(
            {"wayland-hangs-up" + flavour, Server::Wayland, {DisplayListener::kHangUp}, lost, url});
        // It answers the probe whole, and sends SDL's own connection a message shorter than the
        // head of any.
        cases.push_back({"wayland-short" + flavour,
                         Server::Wayland,
                         {registry, native32(2) + native32(4u << 16)},
                         lost,
                         url});
        // A valid set-up, then events without end.
        cases.push_back({"x-floods" + flavour, Server::XOverTCP, {}, tooMuch, url});
    }
    // The probe answered, SDL's connection hung up on, or given an event without its arguments.
    cases.push_back(
        {"wayland-sdl-hung-up", Server::Wayland, {registry, DisplayListener::kHangUp}, lost, true});
    cases.push_back(
        {"wayland-short-event", Server::Wayland, {registry, native32(2) + native32(8u << 16)}, lost, true});
    // A compositor that ends the connection with an error, or lacks what the window needs.
    cases.push_back({"wayland-error",
                     Server::Wayland,
                     {native32(1) + native32(40u << 16) + native32(2) + native32(0) + native32(17) + error +
                      std::string(20 - error.size(), '\0')},
                     "it ended the connection with an error (invalid object 2)",
                     true});
    cases.push_back(
        {"wayland-no-seat",
         Server::Wayland,
         {testsupport::waylandRegistryAnswer({"wl_compositor", "wl_shm", "wl_output", "xdg_wm_base"})},
         "it offers no wl_seat, which the window needs",
         true});
    // An X server that hangs up at once.
    cases.push_back({"x-hangs-up", Server::XOverTCP, {DisplayListener::kHangUp}, lost, true});

    UnopenableDisplays runs(scratch);
    for (const Case& c : cases)
        ASSERT_NO_FATAL_FAILURE(runs.start(c.name, c.server, c.url, c.why, [&](DisplayListener& server) {
            if (c.answers.empty())
                // KeymapNotify, the one event without a sequence number.
                server.floodEach(testsupport::xSetupAccepted(),
                                 std::string(1, '\x0b') + std::string(31, '\0'));
            else
                server.serveEach(c.answers);
        }));
    runs.expectEachTold(kBoundSeconds + kStartSeconds, kDemonstrationSeconds,
                        [&](const std::string& name, bool url, const Outcome& o) {
                            // A run that ends at the line grows no larger than the opening lets it.
                            if (url && name.rfind("x-floods", 0) == 0 && !kSanitizedBuild) {
                                EXPECT_LE(o.peakResidentKiB, kOpeningBudgetKiB + kBeforeTheOpeningKiB);
                            }
                        });
}

} // namespace
