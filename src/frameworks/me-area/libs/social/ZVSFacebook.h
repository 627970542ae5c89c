#pragma once
#include <string>

// The social network's install report.
class ZVSFacebook {
public:
    // Tells the social network that the application was installed, at most once per process.
    static void reportInstallWithFacebookAppId(const std::string& appId);
};
