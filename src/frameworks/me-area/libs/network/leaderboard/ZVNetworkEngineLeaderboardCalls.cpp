// The engine's leaderboard calls.
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestLeaderboard.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestLeaderboardLandingPage.h"
#include "frameworks/me-area/libs/network/responses/ZVNLeaderboardLandingPageSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNLeaderboardSuccessResponse.h"

// Wraps the request in an operation and hands it to addOperation last, so that both callbacks are
// in place before it can run.
void ZVNetworkEngine::leaderboardForRequestSuccessError(
    const ZVNLeaderboardRequest& request,
    std::function<void(std::shared_ptr<ZVNLeaderboardSuccessResponse>)> success, ZVNErrorBlock error) {
    auto operation = std::make_shared<ZVServerRequestLeaderboard>(request);
    // ZVNTypedSuccessBlock turns a callback for this one response type into the form
    // setSuccessBlock takes.
    operation->setSuccessBlock(ZVNTypedSuccessBlock(std::move(success)));
    operation->setErrorBlock(std::move(error));
    addOperation(operation);
}

// Follows the same order as the ranked list call, with the landing page's own operation and
// response type; the outcome arrives through the callbacks, as nothing is returned.
void ZVNetworkEngine::leaderboardLandingPageForRequestSuccessError(
    const ZVNLeaderboardLandingPageRequest& request,
    std::function<void(std::shared_ptr<ZVNLeaderboardLandingPageSuccessResponse>)> success,
    ZVNErrorBlock error) {
    auto operation = std::make_shared<ZVServerRequestLeaderboardLandingPage>(request);
    operation->setSuccessBlock(ZVNTypedSuccessBlock(std::move(success)));
    operation->setErrorBlock(std::move(error));
    addOperation(operation);
}
