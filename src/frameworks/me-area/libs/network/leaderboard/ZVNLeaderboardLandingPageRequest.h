#pragma once
#include "core/Value.h"

#include <cstdint>
#include <string>

// The query of the landing page: the service composes both short lists for the user.
class ZVNLeaderboardLandingPageRequest {
public:
    // Body {"userId": decimal text}.
    static ZVNLeaderboardLandingPageRequest create(std::string application, uint64_t userId);

    const std::string& application() const { return _application; }
    uint64_t globalUserId() const { return _globalUserId; }
    const core::Dictionary& requestParameters() const { return _requestParameters; }

private:
    ZVNLeaderboardLandingPageRequest() = default;

    std::string _application;
    uint64_t _globalUserId = 0;
    core::Dictionary _requestParameters;
};
