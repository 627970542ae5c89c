// A trace given with --trace that is no trace: a folder, a FIFO, a device, a file too large or
// full of garbage is refused with a short message and status 2, never by running out of memory,
// waiting for a writer or echoing megabytes.
#include "RizareProcess.h"

#include "support/NothingToGive.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using namespace rizaretest;

// Status 2 with `said` on standard error, and a short standard error.
void expectRefused(const Outcome& o, const std::string& said) {
    EXPECT_TRUE(o.exited && o.status == 2) << (o.exited ? "status " : "signal ") << o.status << "\n" << o.err;
    EXPECT_NE(o.err.find(said), std::string::npos) << o.err;
    EXPECT_LT(o.err.size(), 4096u) << "a bad trace is told in a few lines";
}

TEST(TraceProcess, WhatIsNoTraceFileIsToldWithoutReadingItWhole) {
    Scratch scratch;
    const std::string folder = scratch / "a-folder.trace";
    ASSERT_TRUE(core::FileSystem::createDirectories(folder));
    const std::string fifo = scratch / "a-fifo.trace";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // Sparse: larger than the limit without taking the disk.
    const std::string large = scratch / "large.trace";
    ASSERT_TRUE(core::FileSystem::writeAtomically(large, "version 1\n"));
    fs::resize_file(large, 17 * 1024 * 1024);
    struct Case {
        const char* name;
        std::string path;
        std::string said;
    } cases[] = {
        {"folder", folder, "rizare: --trace: " + folder + " is a directory"},
        {"FIFO without a writer", fifo,
         "rizare: --trace: " + fifo + " cannot be read: it is not a regular file"},
        {"endless device", "/dev/zero",
         "rizare: --trace: /dev/zero cannot be read: it is not a regular file"},
        {"too large", large,
         "rizare: --trace: the trace file is too large (17825792 bytes, at most 16777216)"},
        {"missing", scratch / "missing.trace",
         "rizare: --trace: " + scratch / "missing.trace" + " cannot be read: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = run(scratch, "refused", {"--headless", "--trace=" + c.path, "--output", scratch / "out"});
        expectRefused(o, c.said);
        EXPECT_EQ(o.err.find("missing \"version\" line"), std::string::npos) << o.err;
    }
}

// The kernel's log, as root may name it: stat calls it a regular file of no size, but once the
// messages waiting there are read it has nothing to give until the next one. It is refused with
// the reason, and reading it never waits.
TEST(TraceProcess, AFileWithNothingToGiveNowIsRefused) {
    if (const auto unreadable = testsupport::kernelLogUnreadable()) GTEST_SKIP() << *unreadable;
    Scratch scratch;
    Outcome o = run(scratch, "kmsg", {"--headless", "--trace", "/proc/kmsg", "--output", scratch / "out"});
    expectRefused(o, "rizare: --trace: /proc/kmsg cannot be read: it has nothing to give now (it is no "
                     "ordinary file)\n");
}

TEST(TraceProcess, BadLinesAreToldShortAndFew) {
    Scratch scratch;
    // One field of 10 MB: shown as its first bytes and its length.
    const std::string garbage = scratch / "garbage.trace";
    ASSERT_TRUE(
        core::FileSystem::writeAtomically(garbage, "version 1\n" + std::string(10'000'000, 'z') + "\n"));
    Outcome o = run(scratch, "garbage", {"--headless", "--trace", garbage});
    expectRefused(o, garbage + ":2: unknown line \"" + std::string(32, 'z') + "\"... (10000000 bytes)");

    // Sixty bad lines of 200 kB each: the first ten, then how many more.
    const std::string many = scratch / "many.trace";
    std::string text = "version 1\n";
    for (int i = 0; i < 60; ++i)
        text += "A " + std::to_string(i) + " 0 0 " + std::string(200'000, '9') + "x\n";
    ASSERT_TRUE(core::FileSystem::writeAtomically(many, text));
    o = run(scratch, "many", {"--headless", "--trace", many});
    expectRefused(o, many + ":11: not a number: \"" + std::string(32, '9') + "\"... (200001 bytes)");
    EXPECT_EQ(o.err.find(many + ":12:"), std::string::npos) << o.err;
    EXPECT_NE(o.err.find("rizare: " + many + ": ... and 50 more bad lines"), std::string::npos) << o.err;

    // C1 controls and bidirectional overrides and isolates come out escaped, as other control
    // bytes do; other characters as they are.
    // The bidirectional marks and the line and paragraph separators are such controls too.
    const std::string hidden = scratch / "hidden.trace";
    ASSERT_TRUE(core::FileSystem::writeAtomically(
        hidden, "version 1\n\xc2\x9b"
                "31m\n\xe2\x80\xaemood\xe2\x81\xa6\n\xc3\xa9t\xc3\xa9\xc2\xa0\n"
                "\xe2\x80\x8eleft\xe2\x80\x8f\xd8\x9c\xe2\x80\xa8\xe2\x80\xa9\n"));
    o = run(scratch, "hidden", {"--headless", "--trace", hidden});
    expectRefused(o, hidden + ":2: unknown line \"\\xc2\\x9b31m\"");
    EXPECT_NE(o.err.find(hidden + ":3: unknown line \"\\xe2\\x80\\xaemood\\xe2\\x81\\xa6\""),
              std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find(hidden + ":4: unknown line \"\xc3\xa9t\xc3\xa9\xc2\xa0\""), std::string::npos)
        << o.err;
    EXPECT_NE(o.err.find(hidden + ":5: unknown line \"\\xe2\\x80\\x8eleft\\xe2\\x80\\x8f\\xd8\\x9c"
                                  "\\xe2\\x80\\xa8\\xe2\\x80\\xa9\""),
              std::string::npos)
        << o.err;
    for (const char* raw : {"\xc2\x9b", "\xe2\x80\xae", "\xe2\x81\xa6", "\xe2\x80\x8e", "\xe2\x80\x8f",
                            "\xd8\x9c", "\xe2\x80\xa8", "\xe2\x80\xa9"})
        EXPECT_EQ(o.err.find(raw), std::string::npos) << "a hidden control reached the output";
}

// The trace file's name is shown escaped as the fields are: a name may hold a terminal's
// controls (here one that would retitle the window), C1 controls, a bidirectional override and
// mark, and bytes that are no UTF-8, and none of them reaches the terminal.
TEST(TraceProcess, TheFileNameIsShownEscaped) {
    Scratch scratch;
    const std::string name = "t\x1b]0;owned\x07\xc2\x9b\xe2\x80\xae\xe2\x80\x8f\xff.trace";
    const std::string shown = "t\\x1b]0;owned\\x07\\xc2\\x9b\\xe2\\x80\\xae\\xe2\\x80\\x8f\\xff.trace";
    const std::string folder = scratch / ("folder-" + name);
    ASSERT_TRUE(core::FileSystem::createDirectories(folder));
    // Eleven bad lines: ten are shown with the name, and the name tells of one more (in the
    // singular; "50 more bad lines" above is the plural).
    const std::string bad = scratch / ("bad-" + name);
    std::string text = "version 1\n";
    for (int i = 0; i < 11; ++i)
        text += "hello\n";
    ASSERT_TRUE(core::FileSystem::writeAtomically(bad, text));
    struct Case {
        const char* name;
        std::string path;
        std::vector<std::string> said;
    } cases[] = {
        {"bad lines",
         bad,
         {"rizare: " + scratch / ("bad-" + shown) + ":2: unknown line \"hello\"\n",
          "rizare: " + scratch / ("bad-" + shown) + ": ... and 1 more bad line\n"}},
        {"folder", folder, {"rizare: --trace: " + scratch / ("folder-" + shown) + " is a directory\n"}},
        {"missing",
         scratch / ("missing-" + name),
         {"rizare: --trace: " + scratch / ("missing-" + shown) +
          " cannot be read: No such file or directory\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = run(scratch, "named", {"--headless", "--trace", c.path, "--output", scratch / "out"});
        expectRefused(o, c.said.front());
        for (const std::string& line : c.said)
            EXPECT_NE(o.err.find(line), std::string::npos) << o.err;
        for (const char* raw : {"\x1b", "\x07", "\xc2\x9b", "\xe2\x80\xae", "\xe2\x80\x8f", "\xff"})
            EXPECT_EQ(o.err.find(raw), std::string::npos) << "a control of the name reached the output";
    }
}

// The day's trace that a demonstration writes trains again as that day: given back with --trace
// on a new folder, and on the folder it was trained on, whose plan has moved on to the next day
// (the demonstration makes the trace's day the next training on the training plan first). Every
// repetition it expects is counted, and the run reads as the success it is.
TEST(TraceProcess, TheDemonstrationsDayTraceReplaysAsThatDay) {
    Scratch scratch;
    const std::string data = scratch / "data";
    Outcome first = run(scratch, "first", {"--headless", "--data-dir", data, "--output", scratch / "first"});
    ASSERT_TRUE(first.exited && first.status == 0) << first.out << first.err;
    const std::string day = scratch / "first/day.trace";
    const std::string trace = core::FileSystem::readFile(day).value_or("");
    EXPECT_NE(trace.find("# plan level 1 day 1\n"), std::string::npos) << trace.substr(0, 400);
    const size_t at = trace.find("# expect ");
    ASSERT_NE(at, std::string::npos);
    const std::string expected = std::to_string(std::atoi(trace.c_str() + at + 9));

    Rizare anew(scratch, "anew", {"--headless", "--trace=" + day, "--output", scratch / "anew"});
    Rizare again(scratch, "again",
                 {"--headless", "--trace=" + day, "--data-dir", data, "--output", scratch / "again"});
    struct Replay {
        const char* name;
        Rizare& process;
        bool planMoved;
    } replays[] = {{"anew", anew, false}, {"again", again, true}};
    for (Replay& r : replays) {
        SCOPED_TRACE(r.name);
        const Outcome o = r.process.wait();
        const std::string text = report(scratch / r.name);
        EXPECT_TRUE(o.exited && o.status == 0) << o.out << o.err << text;
        EXPECT_NE(text.find("level 1, day 1: "), std::string::npos) << text;
        EXPECT_EQ(text.find("free training"), std::string::npos) << text;
        EXPECT_EQ(text.find("the plan's next day is level 1, day 2; the trace is of level 1, day 1") !=
                      std::string::npos,
                  r.planMoved)
            << text;
        EXPECT_NE(text.find("repetitions counted and stored: " + expected + " (as expected)"),
                  std::string::npos)
            << text;
        EXPECT_NE(text.find("steps not run: none"), std::string::npos) << text;
        EXPECT_NE(o.out.find("the demonstration ran through;"), std::string::npos) << o.out;
        EXPECT_EQ((o.out + o.err).find("did not run through"), std::string::npos) << o.out << o.err;
    }
}

// A trace as large as one may be, of the shortest lines there are, reads and plays in a few
// times its size: an event line of 6 bytes took 176 and a comment line of 2 bytes 32 (and
// twice that while their list grew), so that 16 MiB of them took more than a gigabyte.
TEST(TraceProcess, ATraceOfShortLinesTakesAFewTimesItsSize) {
    Scratch scratch;
    // Exactly the largest size: `head`, `line` over and over, then `tail`, blank lines making
    // up the rest.
    auto write = [&](const std::string& file, const std::string& head, const std::string& line,
                     const std::string& tail) {
        constexpr size_t kLargest = 16 * 1024 * 1024;
        std::string text = head;
        text.reserve(kLargest);
        while (text.size() + line.size() + tail.size() <= kLargest)
            text += line;
        text += tail;
        text.append(kLargest - text.size(), '\n');
        EXPECT_TRUE(core::FileSystem::writeAtomically(scratch / file, text));
        return scratch / file;
    };
    // What a run takes with a trace of a few lines.
    const std::string tiny = scratch / "tiny.trace";
    ASSERT_TRUE(core::FileSystem::writeAtomically(tiny, "version 1\nA 0 0 0 -1\n"));
    const Outcome base =
        run(scratch, "tiny", {"--headless", "--trace", tiny, "--output", scratch / "tiny-out"});
    ASSERT_TRUE(base.exited && base.status != 2) << base.err;
    struct Case {
        const char* name;
        std::string path;
    } cases[] = {
        {"events of every kind",
         write("events.trace", "version 1\n", "A 0 0 0 0\nN 0 A\nP 0 1\nO 0 3\nM 0 0 0 0\n", "")},
        {"comments before the version line", write("comments.trace", "", "#\n", "version 1\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o =
            run(scratch, "large", {"--headless", "--trace", c.path, "--output", scratch / "out"});
        EXPECT_TRUE(o.exited && o.status != 2) << o.err;
        const long moreKiB = o.peakResidentKiB - base.peakResidentKiB;
        EXPECT_LT(moreKiB, 8 * 16 * 1024) << "KiB more than with a tiny trace, for 16 MiB";
    }
}

} // namespace
