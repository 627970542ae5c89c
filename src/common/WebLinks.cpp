/*
 * Checks the form of an address by its text alone, with no lookup, and passes it to the system
 * only when the check succeeds.
 */
#include "common/WebLinks.h"

#include "core/Log.h"
#include "device/Application.h"

#include <algorithm>
#include <cctype>

bool WebLinks::isWebURL(const std::string& url) {
    const auto colon = url.find("://");
    if (colon == std::string::npos) return false;
    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (scheme != "http" && scheme != "https") return false;
    const std::string rest = url.substr(colon + 3);
    const std::string host = rest.substr(0, rest.find_first_of("/?#"));
    if (host.empty() || host.front() == '@' || host.front() == ':') return false;
    // No blanks or control characters anywhere in the address.
    return std::none_of(url.begin(), url.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7f; });
}

bool WebLinks::openWebURL(const std::string& url) {
    if (!isWebURL(url)) {
        // An empty address is refused silently; other refusals are logged without the address
        // itself.
        if (!url.empty()) core::logWarning("Links", "not a web address, not opened");
        return false;
    }
    return device::Application::shared().openURL(url);
}
