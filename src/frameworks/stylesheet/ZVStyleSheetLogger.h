#pragma once
#include <cstdint>
#include <string_view>

// The style sheets' shared logger. The level is kept for callers that set it; the load line is
// written at every level.
class ZVStyleSheetLogger {
public:
    static ZVStyleSheetLogger& defaultLogger();
    int32_t currentLogLevel() const { return _currentLogLevel; }
    void setCurrentLogLevel(int32_t level) { _currentLogLevel = level; }

    // "Style > parsed %d variables and %d styles (%.1f ms)".
    void logLoad(int variables, int styles, double milliseconds);
    // A style that could not be applied as written (wrong argument type, bad frame, ...).
    void logRefusal(std::string_view message);
    // Keys an element does not have: the style names them for another kind of element.
    void logIgnored(std::string_view message);

private:
    ZVStyleSheetLogger() = default;
    int32_t _currentLogLevel = 0;
};
