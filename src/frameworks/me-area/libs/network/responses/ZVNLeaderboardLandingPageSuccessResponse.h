#pragma once
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"

#include <memory>

class ZVNLeaderboardLandingPage;

// The answer of a landing-page call.
class ZVNLeaderboardLandingPageSuccessResponse : public ZVNSuccessResponse {
public:
    ZVNLeaderboardLandingPageSuccessResponse(int httpStatusCode,
                                             std::optional<core::Dictionary> responseDictionary);

    // Read only from an answer with status 200 whose body is an object; none otherwise.
    std::shared_ptr<ZVNLeaderboardLandingPage> landingPage() const { return _landingPage; }

private:
    std::shared_ptr<ZVNLeaderboardLandingPage> _landingPage;
};
