#include "frameworks/me-area/libs/network/ZVWebServiceBaseURL.h"

#include "core/Config.h"
#include "core/Log.h"

#include <string_view>

namespace {

constexpr char kServicePath[] = "/webapps/services";
constexpr char kOff[] = "The web service is off";

bool isAcceptableBaseURL(std::string_view url) {
    if (url.starts_with("https://")) return url.size() > 8;
    for (std::string_view host : {"http://127.0.0.1", "http://localhost", "http://[::1]"}) {
        if (!url.starts_with(host)) continue;
        return url.size() == host.size() || url[host.size()] == ':' || url[host.size()] == '/';
    }
    return false;
}

} // namespace

std::string ZVWebServiceBaseURL(const core::Config& config) {
    auto found = config.requiredOneOf({"webservice.baseURL", "webservice.host"}, kOff);
    if (!found) return std::string();
    if (found->key == "webservice.host") return "https://" + found->value + kServicePath;
    if (!isAcceptableBaseURL(found->value)) {
        core::logWarning("Config", "%@: \"webservice.baseURL\" must use https (or http to this machine)",
                         kOff);
        return std::string();
    }
    std::string base = found->value;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}
