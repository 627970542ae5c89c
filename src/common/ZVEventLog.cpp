/*
 * Passes an event to each logger in turn, within the caller's own call.
 */
#include "common/ZVEventLog.h"

std::shared_ptr<ZVEventLog> ZVEventLog::sharedLog() {
    // Uses new because the constructor is private and std::make_shared could not call it.
    static const std::shared_ptr<ZVEventLog> log(new ZVEventLog());
    return log;
}

void ZVEventLog::logEvent(const std::string& event) {
    for (const auto& logger : _loggers)
        logger->logEvent(event);
}

void ZVEventLog::logEventWithParameters(const std::string& event,
                                        const std::optional<core::Dictionary>& parameters) {
    for (const auto& logger : _loggers)
        logger->logEventWithParameters(event, parameters);
}
