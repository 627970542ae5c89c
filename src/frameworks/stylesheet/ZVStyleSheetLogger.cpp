/*
 * Builds the style sheets' log messages and hands them to the core log: the load summary as
 * information, refusals as warnings and ignored keys as debug output.
 */
#include "frameworks/stylesheet/ZVStyleSheetLogger.h"

#include "core/Log.h"

#include <string>

ZVStyleSheetLogger& ZVStyleSheetLogger::defaultLogger() {
    static ZVStyleSheetLogger* logger = new ZVStyleSheetLogger(); // lives as long as the process
    return *logger;
}

void ZVStyleSheetLogger::logLoad(int variables, int styles, double milliseconds) {
    core::Log::write(
        core::LogLevel::Info, "",
        core::format("Style > parsed %d variables and %d styles (%.1f ms)", variables, styles, milliseconds));
}

void ZVStyleSheetLogger::logRefusal(std::string_view message) {
    core::Log::write(core::LogLevel::Warning, "", "Style > " + std::string(message));
}

void ZVStyleSheetLogger::logIgnored(std::string_view message) {
    // With a minimum level above Debug the method returns before the message string is built.
    if (core::Log::minimumLevel() > core::LogLevel::Debug) return;
    core::Log::write(core::LogLevel::Debug, "", "Style > " + std::string(message));
}
