#include "frameworks/me-area/libs/network/ZVWebServiceBaseURL.h"

#include "core/Config.h"
#include "net/SecureURL.h"

namespace {

constexpr char kServicePath[] = "/webapps/services";
constexpr char kServiceOff[] = "The web service is off";

} // namespace

std::string ZVWebServiceBaseURL(const core::Config& config) {
    auto found = config.requiredOneOf({"webservice.baseURL", "webservice.host"}, kServiceOff);
    if (!found) return std::string();
    // Logins and re-logins send the e-mail and password there: the base must pass the same
    // host rule as every address that carries secrets, the host form too ("x@y" is user info).
    std::string base =
        found->key == "webservice.host" ? "https://" + found->value + kServicePath : found->value;
    if (!net::isSecureOrLocal(base)) {
        config.reportRefused(
            found->key, kServiceOff,
            found->key == "webservice.host"
                ? "must be a host name without a user name or password"
                : "must use https (or http to this machine) without a user name or password");
        return std::string();
    }
    while (!base.empty() && base.back() == '/')
        base.pop_back();
    return base;
}
