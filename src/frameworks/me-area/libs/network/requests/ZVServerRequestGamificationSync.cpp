/*
 * Posts the time of the last sync and wraps the answer in a gamification response. The date is
 * turned into text during construction and not kept, so each new sync needs a new request with its
 * own date.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestGamificationSync.h"

#include "frameworks/me-area/libs/network/DateServerTimestamp.h"
#include "frameworks/me-area/libs/network/responses/ZVNetworkGamificationDataSuccessResponse.h"

// Without a date the text "0" is sent, so the key is present in either case.
ZVServerRequestGamificationSync::ZVServerRequestGamificationSync(std::optional<core::Date> lastUpdatedAt)
    : ZVServerOperation(
          "/users/gamification/sync", "POST",
          core::Dictionary{{"lastUpdatedAt", lastUpdatedAt
                                                 ? DateServerTimestamp::serverTimestampString(*lastUpdatedAt)
                                                 : std::string("0")}}) {}

std::shared_ptr<ZVNSuccessResponse>
ZVServerRequestGamificationSync::successResponseForHTTPStatusCodeResponseDictionary(
    int httpStatusCode, const std::optional<core::Dictionary>& dictionary) {
    return std::make_shared<ZVNetworkGamificationDataSuccessResponse>(httpStatusCode, dictionary);
}
