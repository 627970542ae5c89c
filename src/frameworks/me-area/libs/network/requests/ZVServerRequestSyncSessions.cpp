/*
 * Builds the request for one page of changed sessions and ties the answer to it. The option bits
 * become one body key for each wanted trace, while time and paging are sent as texts. The
 * arguments are also kept as constants, and the response receives this request along with the
 * answer.
 */
#include "frameworks/me-area/libs/network/requests/ZVServerRequestSyncSessions.h"

#include "frameworks/me-area/libs/network/responses/ZVNSyncSessionSuccessResponse.h"

#include "core/Format.h"

namespace {

core::Dictionary syncBody(int64_t lastSyncTimestamp, uint32_t options, int page, int resultsPerPage) {
    using Request = ZVServerRequestSyncSessions;
    core::Dictionary body{{"lastUpdatedAt", core::format("%lld", static_cast<long long>(lastSyncTimestamp))},
                          {"page", core::format("%d", page)},
                          {"perPage", core::format("%d", resultsPerPage)}};
    const core::Value include(core::Dictionary{{"include", "true"}});
    // Pairs each option bit with its body key, so a new trace needs an enum value and a row here;
    // the order of the rows has no effect on which keys are chosen.
    const std::pair<uint32_t, const char*> traces[] = {
        {Request::IncludeGpsTrace, "includeGpsTrace"},
        {Request::IncludeHeartRateTrace, "includeHeartRateTrace"},
        {Request::IncludeStepTrace, "includeStepTrace"},
        {Request::IncludeCadenceTrace, "includeCadenceTrace"},
        {Request::IncludeSpeedTrace, "includeSpeedTrace"},
        {Request::IncludeElevationTrace, "includeElevationTrace"},
    };
    for (const auto& [bit, key] : traces) {
        // Options of 6, binary 110, contain bits 2 and 4 and so add the GPS and heart-rate keys;
        // bits without a row are ignored.
        if (options & bit) body[key] = include;
    }
    return body;
}

} // namespace

ZVServerRequestSyncSessions::ZVServerRequestSyncSessions(int64_t lastSyncTimestamp, uint32_t options,
                                                         int page, int resultsPerPage)
    : ZVServerOperation("/runsessions/v2/sync", "POST",
                        syncBody(lastSyncTimestamp, options, page, resultsPerPage))
    , _lastSyncTimestamp(lastSyncTimestamp)
    , _options(options)
    , _page(page)
    , _resultsPerPage(resultsPerPage) {}

std::shared_ptr<ZVNSuccessResponse>
ZVServerRequestSyncSessions::successResponseForHTTPStatusCodeResponseDictionary(
    int httpStatusCode, const std::optional<core::Dictionary>& dictionary) {
    // shared_from_this needs this request to be owned by a shared_ptr already; one created on the
    // stack could not build its response.
    return std::make_shared<ZVNSyncSessionSuccessResponse>(
        httpStatusCode, dictionary,
        std::static_pointer_cast<ZVServerRequestSyncSessions>(shared_from_this()));
}
