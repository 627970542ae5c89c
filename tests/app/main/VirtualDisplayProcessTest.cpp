// The X server that the window's tests start for themselves: one that does not come is tried
// once more, and the test hears why, in the server's own words.
#include "RizareProcess.h"
#include "VirtualDisplay.h"

#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace rizaretest;

// A program in the X server's place: a shell script with the body.
std::string serverScript(const Scratch& scratch, const std::string& name, const std::string& body) {
    const std::string path = scratch / name;
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value: a failed
    // write marks the test failed, and the path is still returned.
    EXPECT_TRUE(core::FileSystem::writeAtomically(path, "#!/bin/sh\n" + body));
    ::chmod(path.c_str(), 0755);
    return path;
}

// The search goes on one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
size_t occurrences(const std::string& text, const std::string& part) {
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(VirtualDisplay, AServerThatDoesNotComeIsTriedOnceMoreAndToldInItsOwnWords) {
    Scratch scratch;
    struct Case {
        std::string name, body;
        double trySeconds;
        std::string told;
    };
    // The exec makes the sleep the server's own process, so no shell is left between the two.
    // "told" stops before the system's reason where nothing could be started.
    const std::vector<Case> cases = {
        {"ends", "echo \"Fatal server error: no screens\" >&2\nexit 3\n", VirtualDisplay::kTrySeconds,
         "ended with status 3 before giving a display number; its output:\nFatal server error: no screens\n"},
        {"hangs", "echo \"waiting for fonts\"\nexec sleep 600\n", 0.5,
         "gave no display number within 0.5 s; its output:\nwaiting for fonts\n"},
        {"missing", "", VirtualDisplay::kTrySeconds, "could not be started: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty body writes no script: the path then names a file that does not exist.
        const std::string server =
            c.body.empty() ? scratch / "no-such-server" : serverScript(scratch, c.name, c.body);
        VirtualDisplay display(server, c.trySeconds);
        EXPECT_TRUE(display.name().empty()) << display.name();
        // Two tries, each telling the same: the server's path, a space and the case's text.
        EXPECT_EQ(occurrences(display.why(), server + " " + c.told), 2u) << display.why();
        EXPECT_EQ(display.why().find("try 1 of 2: "), 0u) << display.why();
        EXPECT_NE(display.why().find("\ntry 2 of 2: "), std::string::npos) << display.why();
    }
}

TEST(VirtualDisplay, AServerThatComesAtTheSecondTryIsTheDisplay) {
    if (!fs::exists(VirtualDisplay::kXvfb)) GTEST_SKIP() << "Xvfb is not installed (deps/host.txt)";
    Scratch scratch;
    const std::string tried = scratch / "tried";
    // The first run finds no marker file, makes it and exits with 1; the second finds it and
    // becomes Xvfb, with the arguments it was given.
    const std::string server =
        serverScript(scratch, "first-fails",
                     "if [ ! -e " + tried + " ]; then\n  : > " + tried +
                         "\n  echo \"Fatal server error: busy\" >&2\n  exit 1\nfi\nexec " +
                         VirtualDisplay::kXvfb + " \"$@\"\n");
    VirtualDisplay display(server);
    ASSERT_FALSE(display.name().empty()) << display.why();
    // The failed try is still told after a success, so an empty name(), not a filled why(), marks
    // failure.
    EXPECT_EQ(display.why(), "try 1 of 2: " + server +
                                 " ended with status 1 before giving a display number; its output:\n"
                                 "Fatal server error: busy\n");
}

} // namespace
