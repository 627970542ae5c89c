/*
 * Checks formatting, escaping, level filtering and sink handling of the log by collecting its
 * lines in a LogCapture. A capture takes the lines while it lives and hands them back to the
 * former sink when it ends, so its scope decides where a line goes.
 */
#include "core/Log.h"

#include <gtest/gtest.h>
#include <thread>

namespace {

using core::Log;
using core::LogLevel;

TEST(Log, PlainLinesWithAnOptionalComponent) {
    core::LogCapture log;
    // 4.25 is exact in binary and lies halfway, so rounding to even prints 4.2.
    core::logInfo("Style", "parsed %d variables and %d styles (%.1f ms)", 3, 12, 4.25);
    core::logWarning("", "no prefix");
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"Style: parsed 3 variables and 12 styles (4.2 ms)", "no prefix"}));
}

// A message that quotes a name from outside stays one line that acts on no terminal.
TEST(Log, WhatALineQuotesIsShownEscaped) {
    core::LogCapture log;
    // The escape byte becomes \x1b, the newline \x0a, and the three bytes of U+202E, which
    // reverses text direction, are escaped one by one.
    core::logWarning("crash reporter", "the report %@ is not read",
                     std::string("/data/crash-\x1b[2J\nforged: line\xe2\x80\xae.crash"));
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{"crash reporter: the report /data/crash-\\x1b[2J\\x0aforged: "
                                       "line\\xe2\\x80\\xae.crash is not read"});
}

TEST(Log, LinesBelowTheMinimumLevelAreDropped) {
    core::LogCapture log;
    core::logDebug("Net", "hidden by default");
    Log::setMinimumLevel(LogLevel::Error);
    core::logWarning("Net", "hidden");
    core::logError("Net", "shown");
    Log::setMinimumLevel(LogLevel::Debug);
    core::logDebug("Net", "debug shown");
    // The level outlives the capture, so it is put back for later tests.
    Log::setMinimumLevel(LogLevel::Info);
    EXPECT_EQ(log.lines(), (std::vector<std::string>{"Net: shown", "Net: debug shown"}));
}

TEST(Log, CaptureCollectsFromOtherThreadsAndRestoresTheSink) {
    std::vector<std::string> outer;
    auto previous = Log::setSink([&outer](LogLevel, const std::string& line) { outer.push_back(line); });
    {
        core::LogCapture log;
        std::thread a([] {
            for (int i = 0; i < 50; ++i)
                core::logInfo("A", "%d", i);
        });
        std::thread b([] {
            for (int i = 0; i < 50; ++i)
                core::logInfo("B", "%d", i);
        });
        a.join();
        b.join();
        // The threads interleave freely, so only the count is fixed: 2 * 50.
        EXPECT_EQ(log.lines().size(), 100u);
    }
    core::logInfo("", "after");
    // The sink holds a reference to outer, so it must be replaced before outer is destroyed.
    Log::setSink(previous);
    EXPECT_EQ(outer, std::vector<std::string>{"after"});
}

} // namespace
