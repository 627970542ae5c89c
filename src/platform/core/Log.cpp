#include "core/Log.h"

#include "core/Console.h"
#include "core/Shown.h"

#include <atomic>
#include <mutex>

namespace core {
namespace {

std::atomic<int> gMinimum{static_cast<int>(LogLevel::Info)};
std::mutex gSinkMutex;
std::shared_ptr<const Log::Sink> gSink;

} // namespace

void Log::write(LogLevel level, std::string_view component, std::string_view message) {
    if (static_cast<int>(level) < gMinimum.load()) return;
    // A line often quotes a name or text from outside (a path below the data folder as it was
    // given, a file's name or lines, an answer): it is shown escaped, so that nothing in it acts
    // on the terminal or breaks the line in two.
    std::string line;
    line.reserve(component.size() + message.size() + 3);
    if (!component.empty()) {
        appendShown(line, component, component.size());
        line += ": ";
    }
    appendShown(line, message, message.size());

    std::shared_ptr<const Sink> sink;
    {
        std::lock_guard lock(gSinkMutex);
        sink = gSink;
    }
    // Called outside the lock, so that a sink may log itself.
    if (sink && *sink) {
        (*sink)(level, line);
        return;
    }
    Console::error(line);
}

void Log::setMinimumLevel(LogLevel level) {
    gMinimum = static_cast<int>(level);
}

LogLevel Log::minimumLevel() {
    return static_cast<LogLevel>(gMinimum.load());
}

Log::Sink Log::setSink(Sink sink) {
    std::lock_guard lock(gSinkMutex);
    Sink previous = gSink ? *gSink : Sink();
    gSink = sink ? std::make_shared<const Sink>(std::move(sink)) : nullptr;
    return previous;
}

struct LogCapture::State {
    mutable std::mutex mutex;
    std::vector<std::string> lines;
};

LogCapture::LogCapture()
    : _state(std::make_shared<State>()) {
    _previous = Log::setSink([state = _state](LogLevel, const std::string& line) {
        std::lock_guard lock(state->mutex);
        state->lines.push_back(line);
    });
}

LogCapture::~LogCapture() {
    Log::setSink(std::move(_previous));
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard lock(_state->mutex);
    return _state->lines;
}

bool LogCapture::contains(std::string_view text) const {
    std::lock_guard lock(_state->mutex);
    for (const auto& line : _state->lines) {
        if (line.find(text) != std::string::npos) return true;
    }
    return false;
}

} // namespace core
