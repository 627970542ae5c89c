/*
 * Backs the library's log lines: one function redacts URLs in a text, the other writes errors
 * directly.
 */
#include "frameworks/me-area/libs/social/common/ZVSLog.h"

#include "sdk/SocialRequest.h"

std::string ZVSLogSafe(const std::string& text) {
    return sdk::redactedURL(text);
}

void ZVSProgrammerError(std::string_view text) {
    core::Log::write(core::LogLevel::Error, "Social", text);
}
