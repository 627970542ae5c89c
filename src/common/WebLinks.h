#pragma once
#include <string>

// Web addresses handed to the system. Links built from outside values (the configuration, the
// web service) are opened only when they are http or https addresses with a host, so that no
// other scheme (a file, another application) is started from them.
struct WebLinks {
    static bool isWebURL(const std::string& url);
    // Opens the address with the system when it is a web address; false otherwise.
    static bool openWebURL(const std::string& url);
};
