#include "core/ConsoleStream.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>
#include <system_error>
#include <unistd.h>

namespace core {

namespace {

// The largest piece written at once: a pipe takes it whole or not at all, so another writer
// of the descriptor (a library, a sanitizer) never cuts into one of our lines, and progress is
// seen piece by piece however slowly the reader goes.
constexpr size_t kPiece = PIPE_BUF;

size_t linesIn(std::string_view bytes) {
    return static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n'));
}

// Write errors after which the descriptor never takes anything again: the reader of a pipe or
// socket is gone (no new one can come), a terminal hung up or its device went away, the
// descriptor is closed or was never one to write to. A full disk (ENOSPC, EDQUOT, EFBIG) may
// take lines again once room is made.
bool closesForGood(int error) {
    switch (error) {
    case EPIPE:
    case ECONNRESET:
    case ENOTCONN:
    case EIO:
    case ENXIO:
    case EBADF:
    case EINVAL:
        return true;
    default:
        return false;
    }
}

} // namespace

ConsoleStream::ConsoleStream(int descriptor, std::string program, size_t capacity)
    : _descriptor(descriptor)
    , _program(std::move(program))
    , _capacity(capacity)
    , _lastProgress(Clock::now())
    , _writer([this] { writeQueued(); }) {}

ConsoleStream::~ConsoleStream() {
    {
        std::lock_guard lock(_mutex);
        _stopping = true;
    }
    _queued.notify_all();
    _writer.join();
}

bool ConsoleStream::write(std::string_view line) {
    bool taken;
    {
        std::lock_guard lock(_mutex);
        // Nobody will ever read it: not even counted, since no line can say so.
        if (_closed) return false;
        taken = _leftOut == 0 && _held + line.size() <= _capacity;
        if (taken) {
            _queue.append(line);
            _held += line.size();
        } else {
            ++_leftOut;
        }
    }
    // A writer with nothing in hand says the gap at once.
    _queued.notify_one();
    return taken;
}

bool ConsoleStream::waitUntilWritten(Clock::duration stall, Clock::time_point deadline,
                                     Clock::time_point since) {
    std::unique_lock lock(_mutex);
    for (;;) {
        if ((_held == 0 && _leftOut == 0 && !_writing) || _closed) return true;
        const Clock::time_point progress = std::max(since, _lastProgress);
        const Clock::time_point until = deadline - progress < stall ? deadline : progress + stall;
        if (until == Clock::time_point::max())
            _progressed.wait(lock);
        else if (Clock::now() >= until)
            return false;
        else
            _progressed.wait_until(lock, until);
    }
}

void ConsoleStream::writeQueued() {
    std::unique_lock lock(_mutex);
    for (;;) {
        _queued.wait(lock, [this] { return !_queue.empty() || _leftOut > 0 || _stopping; });
        if (_closed) {
            // Only what writeOut() dropped while it had them in hand can be here.
            _held -= _queue.size();
            _queue.clear();
            _leftOut = 0;
            if (_stopping) return;
            continue;
        }
        if (!_queue.empty()) {
            std::string batch;
            batch.swap(_queue);
            _writing = true;
            lock.unlock();
            writeOut(batch);
            lock.lock();
        } else if (_leftOut > 0) {
            // The queue is empty: the gap is said where it is, and lines are taken again.
            const std::string line = leftOutLine(_leftOut);
            _leftOut = 0;
            _failure.clear();
            _writing = true;
            lock.unlock();
            std::string ignored;
            bool closed = false;
            // A notice that cannot be written either is not counted again.
            (void)writePiece(line, &ignored, &closed);
            lock.lock();
            if (closed) _closed = true;
        } else {
            return;
        }
        _writing = false;
        _lastProgress = Clock::now();
        _progressed.notify_all();
    }
}

bool ConsoleStream::writeOut(std::string_view bytes) {
    while (!bytes.empty()) {
        // Up to kPiece bytes ending at a line's end; a longer line goes whole.
        size_t lastLineFeed = bytes.size() <= kPiece ? bytes.size() - 1 : bytes.rfind('\n', kPiece - 1);
        if (lastLineFeed == std::string_view::npos) lastLineFeed = bytes.find('\n');
        const std::string_view piece =
            bytes.substr(0, lastLineFeed == std::string_view::npos ? bytes.size() : lastLineFeed + 1);
        std::string reason;
        bool closed = false;
        const bool written = writePiece(piece, &reason, &closed);
        std::lock_guard lock(_mutex);
        if (!written && closed) {
            // Dropped, with everything queued meanwhile: nobody reads them, and nobody ever
            // will (and so no line tells of them).
            _closed = true;
            _held -= bytes.size() + _queue.size();
            _queue.clear();
            _leftOut = 0;
            _lastProgress = Clock::now();
            _progressed.notify_all();
            return false;
        }
        if (!written) {
            // Nowhere to say it but here, once the descriptor takes lines again.
            _leftOut += linesIn(bytes);
            _held -= bytes.size();
            _failure = reason;
            _lastProgress = Clock::now();
            _progressed.notify_all();
            return false;
        }
        _held -= piece.size();
        _lastProgress = Clock::now();
        _progressed.notify_all();
        bytes.remove_prefix(piece.size());
    }
    return true;
}

bool ConsoleStream::writePiece(std::string_view piece, std::string* reason, bool* closed) {
    while (!piece.empty()) {
        const ssize_t n = ::write(_descriptor, piece.data(), piece.size());
        if (n > 0) {
            piece.remove_prefix(static_cast<size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A descriptor someone made non-blocking: wait for room as a blocking write would.
            pollfd room{_descriptor, POLLOUT, 0};
            if (::poll(&room, 1, -1) >= 0 || errno == EINTR) continue;
        }
        *closed = n < 0 && closesForGood(errno);
        *reason = n < 0 ? std::generic_category().message(errno) : "nothing was written";
        return false;
    }
    return true;
}

std::string ConsoleStream::leftOutLine(size_t lines) const {
    std::string line = _program + ": " + std::to_string(lines) + (lines == 1 ? " line was" : " lines were") +
                       " left out here: ";
    line +=
        _failure.empty() ? "nobody read the output in time" : "the output could not be written: " + _failure;
    return line + "\n";
}

} // namespace core
