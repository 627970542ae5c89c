#pragma once
#include "core/Value.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// Receives the usage events of the in-house libraries.
class ZVEventLogger {
public:
    virtual ~ZVEventLogger() = default;
    virtual void logEvent(const std::string& event) = 0;
    virtual void logEventWithParameters(const std::string& event,
                                        const std::optional<core::Dictionary>& parameters) = 0;
};

// The one place where screens and modules report usage events ("Login.NormalLogin",
// "Register.Step.Done"); each event goes to every registered logger, in registration order.
// No logger is registered in this application, so the events go nowhere.
class ZVEventLog {
public:
    // Made once per process (safe against concurrent first calls) and kept until it ends.
    static std::shared_ptr<ZVEventLog> sharedLog();

    void logEvent(const std::string& event);
    void logEventWithParameters(const std::string& event, const std::optional<core::Dictionary>& parameters);

private:
    ZVEventLog() = default;
    std::vector<std::shared_ptr<ZVEventLogger>> _loggers;
};
