// The console's streams: whoever hands a line over never waits for the reader. Lines that do not
// fit while nobody reads are left out, counted, and named where they are missing once the
// reader has taken what came before; an output nobody reads holds no other.
#include "core/ConsoleStream.h"

#include "support/FullPipe.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <unistd.h>

namespace {

using core::ConsoleStream;

// A pipe the test fills before a stream writes into it, and reads as a person's terminal
// would, once it chooses to.
class Pipe {
public:
    Pipe() { EXPECT_EQ(::pipe2(_ends, O_CLOEXEC), 0); }
    ~Pipe() {
        for (int end : _ends)
            if (end >= 0) ::close(end);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;

    int writeEnd() const { return _ends[1]; }
    // The reader goes away.
    void closeReadEnd() {
        ::close(_ends[0]);
        _ends[0] = -1;
    }

    // Full with NUL bytes, which no line holds; the writing end stays a blocking one.
    void fill() { ASSERT_TRUE(testsupport::fillPipe(_ends[1])); }

    // Reads (the filler left out) until what was read ends with `end`; what was read, or a
    // failure after testsupport::kWaitBound.
    ::testing::AssertionResult readUntilItEndsWith(const std::string& end) {
        const auto giveUp =
            std::chrono::steady_clock::now() + std::chrono::duration<double>(testsupport::kWaitBound);
        while (!_read.ends_with(end)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                giveUp - std::chrono::steady_clock::now());
            pollfd p{_ends[0], POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0)
                return ::testing::AssertionFailure()
                       << "the pipe gave \"" << _read << "\", not ending with \"" << end << "\"";
            char buffer[4096];
            const ssize_t n = ::read(_ends[0], buffer, sizeof buffer);
            if (n <= 0) return ::testing::AssertionFailure() << "the pipe ended after \"" << _read << "\"";
            for (ssize_t i = 0; i < n; ++i)
                if (buffer[i] != '\0') _read += buffer[i];
        }
        return ::testing::AssertionSuccess();
    }

    const std::string& read() const { return _read; }

private:
    int _ends[2] = {-1, -1};
    std::string _read;
};

std::string numbered(int i) {
    return "line " + std::string(i < 10 ? "0" : "") + std::to_string(i) + "\n";
}

TEST(ConsoleStream, LinesThatDoNotFitAreLeftOutAndNamedWhereTheyAreMissing) {
    Pipe pipe;
    pipe.fill();
    // Room for eight lines of 8 bytes, the one in the writer's hands included.
    ConsoleStream stream(pipe.writeEnd(), "rizare", 64);
    std::string fitted;
    for (int i = 1; i <= 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(stream.write(numbered(i)));
        fitted += numbered(i);
    }
    // The ninth does not fit; the short ones after it would, but the gap comes first.
    EXPECT_FALSE(stream.write(numbered(9)));
    EXPECT_FALSE(stream.write("x\n"));
    EXPECT_FALSE(stream.write(numbered(11)));

    ASSERT_TRUE(
        pipe.readUntilItEndsWith("rizare: 3 lines were left out here: nobody read the output in time\n"));
    EXPECT_EQ(pipe.read(), fitted + "rizare: 3 lines were left out here: nobody read the output in time\n");
    // With the queue emptied, lines are taken again; a line larger than all the room is left
    // out whole, never cut.
    EXPECT_TRUE(stream.write(numbered(12)));
    EXPECT_FALSE(stream.write(std::string(70, 'y') + "\n"));
    EXPECT_TRUE(
        pipe.readUntilItEndsWith("rizare: 1 line was left out here: nobody read the output in time\n"));
    EXPECT_EQ(pipe.read(), fitted + "rizare: 3 lines were left out here: nobody read the output in time\n" +
                               numbered(12) +
                               "rizare: 1 line was left out here: nobody read the output in time\n");
    EXPECT_TRUE(stream.waitUntilWritten(std::chrono::seconds(60)));
}

// A writer with nothing in hand says a gap at once, whatever comes after it.
TEST(ConsoleStream, ALineLargerThanAllTheRoomIsSaidAtOnceWhenNothingElseWaits) {
    Pipe pipe;
    ConsoleStream stream(pipe.writeEnd(), "rizare", 64);
    EXPECT_FALSE(stream.write(std::string(100, 'y') + "\n"));
    EXPECT_TRUE(
        pipe.readUntilItEndsWith("rizare: 1 line was left out here: nobody read the output in time\n"));
    EXPECT_TRUE(stream.write("after it\n"));
    EXPECT_TRUE(pipe.readUntilItEndsWith("after it\n"));
    EXPECT_EQ(pipe.read(), "rizare: 1 line was left out here: nobody read the output in time\nafter it\n");
}

// However the writer cuts what it holds into writes, each line arrives whole and in its order,
// a line longer than one write too.
TEST(ConsoleStream, ManyLinesAndLongOnesArriveWholeAndInOrder) {
    Pipe pipe;
    pipe.fill();
    ConsoleStream stream(pipe.writeEnd(), "rizare");
    std::string all;
    for (int i = 0; i < 2000; ++i) {
        const std::string line =
            i == 700 ? std::string(20000, 'L') + "\n" : std::string(i % 97, 'a' + i % 26) + "\n";
        ASSERT_TRUE(stream.write(line)) << i;
        all += line;
    }
    ASSERT_TRUE(pipe.readUntilItEndsWith(all));
    EXPECT_EQ(pipe.read(), all);
}

TEST(ConsoleStream, AnOutputNobodyReadsHoldsNotTheOther) {
    Pipe unread, read;
    unread.fill();
    ConsoleStream held(unread.writeEnd(), "rizare");
    ConsoleStream free(read.writeEnd(), "rizare");
    EXPECT_TRUE(held.write("step: launch\n"));
    EXPECT_TRUE(free.write("Config: no configuration file\n"));
    EXPECT_TRUE(read.readUntilItEndsWith("Config: no configuration file\n"));
    EXPECT_TRUE(free.waitUntilWritten(std::chrono::seconds(60)));
    // The wait for the held one ends when it took nothing for the time given.
    EXPECT_FALSE(held.waitUntilWritten(std::chrono::milliseconds(20)));
    EXPECT_TRUE(unread.readUntilItEndsWith("step: launch\n"));
    EXPECT_TRUE(held.waitUntilWritten(std::chrono::seconds(60)));
}

// A reader that keeps taking, however slowly, is waited for; the deadline ends the wait all
// the same.
TEST(ConsoleStream, TheWaitForTheOutputEndsAtItsDeadline) {
    Pipe pipe;
    pipe.fill();
    ConsoleStream stream(pipe.writeEnd(), "rizare");
    EXPECT_TRUE(stream.write("the last line\n"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(20);
    EXPECT_FALSE(stream.waitUntilWritten(ConsoleStream::Clock::duration::max(), deadline));
    EXPECT_TRUE(pipe.readUntilItEndsWith("the last line\n"));
    EXPECT_TRUE(stream.waitUntilWritten(std::chrono::seconds(60)));
}

// A write to a reader that went away fails with EPIPE instead of ending the process, as the
// application has it.
class PipeSignalIgnored {
public:
    PipeSignalIgnored()
        : _before(std::signal(SIGPIPE, SIG_IGN)) {}
    ~PipeSignalIgnored() { std::signal(SIGPIPE, _before); }
    PipeSignalIgnored(const PipeSignalIgnored&) = delete;
    PipeSignalIgnored& operator=(const PipeSignalIgnored&) = delete;

private:
    void (*_before)(int);
};

// An output whose reader went away is one nobody will ever read: what the stream holds and
// every line after it is dropped, nothing waits for it, and no line counts what went; whether
// the reader left before the first line or while the stream waited on a full pipe.
TEST(ConsoleStream, AnOutputWhoseReaderWentAwayTakesNoMoreLinesAndHoldsNothing) {
    PipeSignalIgnored ignored;
    for (const bool whileFull : {false, true}) {
        SCOPED_TRACE(whileFull ? "gone while the pipe was full" : "gone before the first line");
        Pipe pipe;
        if (whileFull) pipe.fill();
        ConsoleStream stream(pipe.writeEnd(), "rizare");
        if (!whileFull) pipe.closeReadEnd();
        EXPECT_TRUE(stream.write("step: launch\n"));
        EXPECT_TRUE(stream.write("step: choose a level\n"));
        if (whileFull) {
            // The writer waits on the reader; nothing is written, and the wait says so.
            EXPECT_FALSE(stream.waitUntilWritten(std::chrono::milliseconds(20)));
            pipe.closeReadEnd();
        }
        // However long the wait would be, it ends as soon as the writer has found out.
        EXPECT_TRUE(stream.waitUntilWritten(ConsoleStream::Clock::duration::max()));
        EXPECT_FALSE(stream.write("step: start the day\n"));
        EXPECT_TRUE(stream.waitUntilWritten(ConsoleStream::Clock::duration::max()));
    }
}

// A disk that is full may take lines again once room is made: its lines are still taken, tried
// and counted where they are missing.
TEST(ConsoleStream, AFullDiskIsTriedAgainWithTheNextLine) {
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    if (full < 0) GTEST_SKIP() << "no /dev/full";
    {
        ConsoleStream stream(full, "rizare");
        EXPECT_TRUE(stream.write("step: launch\n"));
        EXPECT_TRUE(stream.waitUntilWritten(std::chrono::seconds(60)));
        EXPECT_TRUE(stream.write("step: choose a level\n"));
        EXPECT_TRUE(stream.waitUntilWritten(std::chrono::seconds(60)));
    }
    ::close(full);
}

} // namespace
