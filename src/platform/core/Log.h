#pragma once
#include "core/Format.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace core {

enum class LogLevel { Debug = 0, Info = 1, Warning = 2, Error = 3 };

// Plain log lines on the console's standard error (Console.h): "<component>: <message>", or
// the message alone without a component. Lines below the minimum level (Info by default) are
// dropped. Never pass a password, token or secret in a message.
class Log {
public:
    static void write(LogLevel level, std::string_view component, std::string_view message);
    static void setMinimumLevel(LogLevel level);
    static LogLevel minimumLevel();

    // Receives each line instead of the console (tests). Returns the sink it replaced; an empty
    // sink restores the console.
    using Sink = std::function<void(LogLevel level, const std::string& line)>;
    static Sink setSink(Sink sink);
};

template <class... Args>
void logDebug(std::string_view component, std::string_view fmt, const Args&... args) {
    if (Log::minimumLevel() <= LogLevel::Debug) Log::write(LogLevel::Debug, component, format(fmt, args...));
}
template <class... Args> void logInfo(std::string_view component, std::string_view fmt, const Args&... args) {
    if (Log::minimumLevel() <= LogLevel::Info) Log::write(LogLevel::Info, component, format(fmt, args...));
}
template <class... Args>
void logWarning(std::string_view component, std::string_view fmt, const Args&... args) {
    Log::write(LogLevel::Warning, component, format(fmt, args...));
}
template <class... Args>
void logError(std::string_view component, std::string_view fmt, const Args&... args) {
    Log::write(LogLevel::Error, component, format(fmt, args...));
}

// Collects the lines logged while it lives (from any thread), instead of printing them.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<std::string> lines() const;
    bool contains(std::string_view text) const;

private:
    struct State;
    std::shared_ptr<State> _state;
    Log::Sink _previous;
};

} // namespace core
