/*
 * Reads one session out of the answer during construction and keeps it as a shared record.
 */
#include "frameworks/me-area/libs/network/responses/ZVNLoadSessionSuccessResponse.h"

#include "frameworks/me-area/libs/network/records/RecordReading.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkSession.h"

using namespace zvnetwork_detail;

ZVNLoadSessionSuccessResponse::ZVNLoadSessionSuccessResponse(
    int httpStatusCode, std::optional<core::Dictionary> responseDictionary)
    : ZVNSuccessResponse(httpStatusCode, std::move(responseDictionary)) {
    // The body was moved into the base class, so it is read back through the accessor; "this->" is
    // needed because the parameter hides the method's name.
    _session = ZVNetworkSession::networkSessionFromResponseDictionary(
        at(answer(this->responseDictionary()), "runSessions"));
}
