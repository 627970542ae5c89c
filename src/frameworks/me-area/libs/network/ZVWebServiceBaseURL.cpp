#include "frameworks/me-area/libs/network/ZVWebServiceBaseURL.h"

#include "core/Config.h"
#include "core/Log.h"
#include "net/SecureURL.h"

namespace {

constexpr char kServicePath[] = "/webapps/services";
constexpr char kServiceOff[] = "The web service is off";

} // namespace

std::string ZVWebServiceBaseURL(const core::Config& config) {
    auto found = config.requiredOneOf({"webservice.baseURL", "webservice.host"}, kServiceOff);
    if (!found) return std::string();
    if (found->key == "webservice.host") return "https://" + found->value + kServicePath;
    if (!net::isSecureOrLocal(found->value)) {
        core::logWarning("Config", "%@: \"webservice.baseURL\" must use https (or http to this machine)",
                         kServiceOff);
        return std::string();
    }
    std::string base = found->value;
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}
