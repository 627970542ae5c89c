#pragma once
#include "core/Format.h"
#include "core/Log.h"

#include <string>

// The library's log lines, "Social > <text>". Texts that may hold URLs pass through
// ZVSLogSafe first, which blanks the values of token parameters.
std::string ZVSLogSafe(const std::string& text);

template <class... Args> void ZVSLog(std::string_view fmt, const Args&... args) {
    core::logInfo({}, "Social > %@", ZVSLogSafe(core::format(fmt, args...)));
}

// A programmer error: logged with its fixed text; the caller returns early.
void ZVSProgrammerError(std::string_view text);
