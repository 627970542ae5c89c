// Names and text from outside (the data folder as given, the names found in it, a crash report's
// name and lines, the arguments) as the rizare executable's messages quote them: whatever a
// terminal would act on, or that would change what a reader sees, is shown as \xNN, and no raw
// control byte reaches the console.
#include "RizareProcess.h"

#include "core/FileSystem.h"
#include "core/Format.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using namespace rizaretest;

constexpr char kLinkReason[] = "it is a symbolic link, which is not followed";

// The first control byte, DEL, C1 control or right-to-left override in `text` that is no line
// break, as "\xNN at <offset>"; empty when there is none.
std::string firstRawControl(const std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c1 =
            byte == 0xc2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) <= 0x9f;
        const bool override = text.compare(i, 3, "\xe2\x80\xae") == 0;
        if ((byte < 0x20 && byte != '\n') || byte == 0x7f || c1 || override)
            return core::format("\\x%02x at %zu", byte, i);
    }
    return {};
}

TEST(OutsideTextProcess, WhatTheMessagesQuoteFromOutsideIsShownEscaped) {
    Scratch scratch;
    const std::string letter = scratch / "letter.txt";
    ASSERT_TRUE(core::FileSystem::writeAtomically(letter, "Dear Ann,\n", 0644));

    // A data folder named with a terminal's controls, holding a crash report of an earlier run
    // named with them too, whose Signal: line clears the screen and turns the text around.
    const std::string named = scratch / "da\x1b[2Jta";
    const std::string shownNamed = scratch / "da\\x1b[2Jta";
    const std::string reports = "/Library/Application Support/CrashReports/";
    ASSERT_TRUE(core::FileSystem::writeAtomically(named + reports + "crash-1700000000-\x1b]0;owned\x07.crash",
                                                  "Crash report\nSignal: 11 \x1b[2J\xe2\x80\xae(SIGSEGV)\r\n",
                                                  0600));
    // A store of another folder linked in under a name that clears the screen.
    const std::string linked = scratch / "linked";
    ASSERT_TRUE(core::FileSystem::createDirectories(linked + "/Documents"));
    fs::create_symlink(letter, linked + "/Documents/\x1b[2J.sqlite");
    // A data folder asked for below a file named with controls.
    const std::string file = scratch / "\x1b[31mred";
    ASSERT_TRUE(core::FileSystem::writeAtomically(file, "x"));

    struct Case {
        std::string name;
        std::vector<std::string> args;
        int status;
        std::string said;
    };
    const Case cases[] = {
        {"crash report",
         {"--headless", "--scale=1", "--data-dir", named, "--output", scratch / "crash"},
         0,
         "an earlier run ended with a crash (11 \\x1b[2J\\xe2\\x80\\xae(SIGSEGV)\\x0d): " + shownNamed +
             reports + "crash-1700000000-\\x1b]0;owned\\x07.crash"},
        {"linked store",
         {"--headless", "--data-dir", linked, "--output", scratch / "linked-out"},
         1,
         "rizare: the data folder " + linked + " cannot be used: " + linked +
             "/Documents/\\x1b[2J.sqlite: " + kLinkReason},
        {"data folder below a file",
         {"--headless", "--data-dir", file + "/data", "--output", scratch / "below-out"},
         1,
         "rizare: the data folder " + scratch / "\\x1b[31mred/data" +
             " cannot be used: " + scratch / "\\x1b[31mred" + ": Not a directory"},
        {"unknown option", {"--colour=\x1b[2J"}, 2, "unknown option \"--colour=\\x1b[2J\""},
        {"wrong value", {"--device", "\x1b[2J\xc2\x9b"}, 2, "\\x1b[2J\\xc2\\x9b"},
        {"wrong size", {"--window-size=1x\x1b[2J"}, 2, "--window-size: \"1x\\x1b[2J\" is not a size"},
        {"not a URL", {"x\x1b[2J"}, 2, "\"x\\x1b[2J\" is not a URL"},
    };
    std::vector<std::unique_ptr<Rizare>> running;
    for (const Case& c : cases)
        running.push_back(std::make_unique<Rizare>(scratch, c.name, c.args));
    for (size_t i = 0; i < running.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Outcome o = running[i]->wait();
        EXPECT_TRUE(o.exited && o.status == c.status) << o.status << "\n" << o.out << o.err;
        EXPECT_NE(o.err.find(c.said), std::string::npos) << o.err;
        EXPECT_EQ(firstRawControl(o.err), "") << o.err;
        EXPECT_EQ(firstRawControl(o.out), "") << o.out;
    }
    // The crash report was read and moved aside under its own name, the link left as it is.
    EXPECT_TRUE(fs::exists(named + reports + "Submitted/crash-1700000000-\x1b]0;owned\x07.crash"));
    EXPECT_EQ(fs::symlink_status(linked + "/Documents/\x1b[2J.sqlite").type(), fs::file_type::symlink);
}

} // namespace
