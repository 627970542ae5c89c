/*
 * Builds an error's log line, dropping the colon when message is empty.
 */
#include "core/Error.h"

namespace core {

std::string Error::description() const {
    std::string out = domain + " " + std::to_string(code);
    if (!message.empty()) out += ": " + message;
    return out;
}

} // namespace core
