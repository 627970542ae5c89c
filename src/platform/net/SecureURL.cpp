#include "net/SecureURL.h"

#include <cctype>

namespace net {

namespace {

// Case-insensitive: schemes and host names are.
bool startsWith(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

} // namespace

bool isSecureOrLocal(std::string_view url) {
    constexpr std::string_view kHttps = "https://";
    if (startsWith(url, kHttps)) return url.size() > kHttps.size();
    for (std::string_view host : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
        if (!startsWith(url, host)) continue;
        // The host must end here: "http://localhost.example" or "http://127.0.0.1@elsewhere"
        // name another machine.
        return url.size() == host.size() || url[host.size()] == ':' || url[host.size()] == '/';
    }
    return false;
}

} // namespace net
