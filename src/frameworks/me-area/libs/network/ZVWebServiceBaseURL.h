#pragma once
#include <string>

namespace core {
class Config;
}

// The web service's base address from the configuration: "webservice.host" gives HTTPS to that
// host's service path, "webservice.baseURL" the whole base without trailing slashes. A whole
// base must use https, or plain http to this machine only (the loopback services of a test
// run). Empty when neither is configured or the base is not acceptable: the web service is
// then off, and the configuration's log says so.
std::string ZVWebServiceBaseURL(const core::Config& config);
