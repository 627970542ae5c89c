#pragma once
#include "core/Value.h"

#include <cstdint>
#include <string>

namespace core {

// What a failed operation reports: where it comes from (domain), a code within that domain,
// and a message for people. userInfo carries extra values some callers read.
struct Error {
    std::string domain;
    int64_t code = 0;
    std::string message;
    Dictionary userInfo;

    const std::string& localizedDescription() const { return message; }
    // "<domain> <code>: <message>", for log lines.
    std::string description() const;
};

} // namespace core
