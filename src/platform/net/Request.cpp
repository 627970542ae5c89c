/*
 * Looks up and replaces request headers by name without regard to case.
 */
#include "net/Request.h"

#include <strings.h>

namespace net {

const std::string* findHeader(const HeaderList& headers, const std::string& name) {
    for (const auto& [key, value] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) return &value;
    }
    return nullptr;
}

void Request::setHeader(const std::string& name, std::string value) {
    for (auto& [key, v] : headers) {
        if (strcasecmp(key.c_str(), name.c_str()) == 0) {
            // Only the first match changes; it keeps its place and the spelling of its name.
            v = std::move(value);
            return;
        }
    }
    headers.emplace_back(name, std::move(value));
}

} // namespace net
