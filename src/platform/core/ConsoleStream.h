#pragma once
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace core {

// One stream of the console (see Console.h): lines queued up to a bound and written to a
// descriptor by a thread of its own, with ordinary blocking writes. Whoever hands a line over
// never waits for the reader; a writer that waits on a pipe nobody reads holds only itself.
//
// A line that does not fit is left out and counted, and so is every line after it until the
// writer has emptied the queue: it then writes one line in their place, naming how many there
// were ("rizare: 12 lines were left out here: nobody read the output in time"), and takes
// lines again. So the lines that are written are always whole and in their order, and a gap
// is said where it is.
//
// An output that can never take a line again (a pipe or socket whose reader has gone, a
// terminal that hung up, a descriptor that is not open for writing) is one nobody reads, for
// good: what it holds and every line after it is dropped without a try, and nothing waits for
// it. An output that refuses for now (a disk that is full) is tried again with the next line.
class ConsoleStream {
public:
    using Clock = std::chrono::steady_clock;
    // Lines waiting for a reader: far more than a run writes while a terminal or a log
    // collector keeps up, little memory when none ever reads.
    static constexpr size_t kCapacity = 256 * 1024;

    // `descriptor` stays open and is not owned. `program` begins the line that tells of lines
    // left out.
    ConsoleStream(int descriptor, std::string program, size_t capacity = kCapacity);
    // Ends the writer once everything handed over is written: only for a descriptor that takes
    // it (a stream of the process's own standard output or error is never destroyed, since
    // its writer may wait on a reader for ever).
    ~ConsoleStream();
    ConsoleStream(const ConsoleStream&) = delete;
    ConsoleStream& operator=(const ConsoleStream&) = delete;

    // Queues `line` (whole, its line feed included) and returns at once: false when it is left
    // out (or dropped: the output is closed).
    bool write(std::string_view line);

    // Waits until everything handed over is written or dropped (true), or until the descriptor
    // took nothing for `stall` (counted from `since` at the earliest), or until `deadline`
    // (false).
    bool waitUntilWritten(Clock::duration stall, Clock::time_point deadline = Clock::time_point::max(),
                          Clock::time_point since = Clock::now());

private:
    void writeQueued();
    // Writes `bytes` in pieces that end at a line's end; false, with the reason and the lines
    // that were not written counted as left out, when the descriptor refuses them.
    bool writeOut(std::string_view bytes);
    // False, with the reason, when the descriptor refuses the piece; `closed` tells whether it
    // will refuse every piece from now on.
    bool writePiece(std::string_view piece, std::string* reason, bool* closed);
    std::string leftOutLine(size_t lines) const;

    const int _descriptor;
    const std::string _program;
    const size_t _capacity;

    std::mutex _mutex;
    std::condition_variable _queued;
    std::condition_variable _progressed;
    std::string _queue;
    // Bytes handed over and not yet written: the queue and what the writer has in hand.
    size_t _held = 0;
    // Lines left out since the queue was last empty: no line is taken while it is not zero.
    size_t _leftOut = 0;
    // Why the last write failed; empty: the lines were left out for want of room.
    std::string _failure;
    bool _writing = false;
    // The output takes no line ever again: nothing is queued or written any more.
    bool _closed = false;
    bool _stopping = false;
    Clock::time_point _lastProgress;
    std::thread _writer;
};

} // namespace core
