/*
 * Parses the leaderboard landing page out of a successful answer, leaving the layout to the
 * parser.
 */
#include "frameworks/me-area/libs/network/responses/ZVNLeaderboardLandingPageSuccessResponse.h"

#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardLandingPage.h"
#include "frameworks/me-area/libs/network/leaderboard/ZVNLeaderboardResponseParser.h"

ZVNLeaderboardLandingPageSuccessResponse::ZVNLeaderboardLandingPageSuccessResponse(
    int httpStatusCode, std::optional<core::Dictionary> responseDictionary)
    : ZVNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
    // Other codes, 204 for example, skip the parsing even if a dictionary came along, and the page
    // keeps its initial value.
    if (httpStatusCode != 200) return;
    const auto& dictionary = this->responseDictionary();
    if (dictionary)
        _landingPage = ZVNLeaderboardResponseParser::parseLeaderboardLandingPage(core::Value(*dictionary));
}
