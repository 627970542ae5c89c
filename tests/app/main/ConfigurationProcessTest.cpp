// The configuration file as the user's machine may have it: only a regular file (or a link to
// one) of a sensible size is read. Anything else in its place is passed over with one line
// that names it and says why, and the run goes on as without a file.
#include "RizareProcess.h"

#include "support/NothingToGive.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace rizaretest;

size_t linesStartingWith(const std::string& text, const std::string& start) {
    size_t n = 0;
    for (size_t at = 0; at < text.size();) {
        const size_t end = text.find('\n', at);
        n += text.compare(at, start.size(), start) == 0;
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return n;
}

TEST(ConfigurationProcess, AFileOfAnotherKindOrTooLargeIsPassedOverWithOneLine) {
    Scratch scratch;
    const std::string tooLarge = "it is too large (";
    struct Case {
        const char* name;
        std::string path;
        std::string reason;
    };
    std::vector<Case> cases = {
        {"FIFO", scratch / "fifo.json", "it is not a regular file"},
        {"link to /dev/zero", scratch / "zero.json", "it is not a regular file"},
        {"link to /dev/urandom", scratch / "random.json", "it is not a regular file"},
        {"folder", scratch / "folder.json", "it is a directory"},
        {"sparse file of 64 GiB", scratch / "sparse.json", tooLarge + "68719476736 bytes, at most 1048576)"},
        {"one byte past the limit", scratch / "large.json", tooLarge + "1048577 bytes, at most 1048576)"},
    };
    ASSERT_EQ(::mkfifo(cases[0].path.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", cases[1].path);
    fs::create_symlink("/dev/urandom", cases[2].path);
    fs::create_directory(cases[3].path);
    ASSERT_TRUE(core::FileSystem::writeAtomically(cases[4].path, "{}"));
    ASSERT_EQ(::truncate(cases[4].path.c_str(), off_t(64) << 30), 0);
    // Valid JSON all the same: the size alone refuses it.
    ASSERT_TRUE(core::FileSystem::writeAtomically(cases[5].path, "{}" + std::string(1048575, ' ')));

    // A link to a regular file is read: the wrong type of one of its values is named.
    const std::string linked = scratch / "linked.json";
    ASSERT_TRUE(core::FileSystem::writeAtomically(scratch / "dotfiles-config.json",
                                                  R"({"webservice": {"baseURL": 42}})"));
    fs::create_symlink("dotfiles-config.json", linked);

    // Side by side, each under the address space the whole file could never fit in.
    const Start limited{.addressSpaceLimit = rlim_t(3000000) * 1024};
    std::vector<std::unique_ptr<Rizare>> started;
    for (size_t i = 0; i < cases.size(); ++i) {
        Start start = limited;
        start.environment = {{"RIZARE_CONFIG", cases[i].path}};
        const std::string name = "case" + std::to_string(i);
        started.push_back(std::make_unique<Rizare>(
            scratch, name, std::vector<std::string>{"--headless", "--scale=1", "--output", scratch / name},
            start));
    }
    Start start = limited;
    start.environment = {{"RIZARE_CONFIG", linked}};
    Rizare linkedRun(scratch, "linked", {"--headless", "--scale=1", "--output", scratch / "linked-out"},
                     start);

    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        Outcome o = started[i]->wait();
        EXPECT_TRUE(o.exited && o.status == 0) << "exited " << o.exited << " status " << o.status << "\n"
                                               << o.err;
        EXPECT_NE(o.err.find("Config: ignoring " + c.path + ": " + c.reason +
                             "; the services that need a configuration are off\n"),
                  std::string::npos)
            << o.err;
        // No other line on the configuration: none says the file lacks a key it was not read for.
        EXPECT_EQ(linesStartingWith(o.err, "Config: "), 1u) << o.err;
        EXPECT_NE(report(scratch / ("case" + std::to_string(i))).find("steps not run: none"),
                  std::string::npos);
    }
    Outcome o = linkedRun.wait();
    EXPECT_TRUE(o.exited && o.status == 0) << o.err;
    EXPECT_NE(o.err.find("\"webservice.baseURL\" in " + linked + " is a number, expected a text"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(o.err.find("ignoring"), std::string::npos) << o.err;
}

// The kernel's log, as root may name it: stat calls it a regular file of no size, but once the
// messages waiting there are read it has nothing to give until the next one. It is passed over
// with one line, as a FIFO is, and the run goes on; reading it never waits.
TEST(ConfigurationProcess, AFileWithNothingToGiveNowIsPassedOverWithOneLine) {
    if (const auto unreadable = testsupport::kernelLogUnreadable()) GTEST_SKIP() << *unreadable;
    Scratch scratch;
    Outcome o = run(scratch, "kmsg", {"--headless", "--scale=1", "--output", scratch / "out"}, "/proc/kmsg");
    EXPECT_TRUE(o.exited && o.status == 0) << "exited " << o.exited << " status " << o.status << "\n"
                                           << o.err;
    EXPECT_NE(o.err.find("Config: ignoring /proc/kmsg: it has nothing to give now (it is no ordinary file); "
                         "the services that need a configuration are off\n"),
              std::string::npos)
        << o.err;
    EXPECT_EQ(linesStartingWith(o.err, "Config: "), 1u) << o.err;
    EXPECT_NE(report(scratch / "out").find("steps not run: none"), std::string::npos);
}

} // namespace
