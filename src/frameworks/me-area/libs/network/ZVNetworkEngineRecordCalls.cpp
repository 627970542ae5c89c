// The engine's calls around the user's records and content: settings, users/me and apps/me,
// the partner link, profile and avatar, session details, gamification sync, post content and
// heart-rate measurements. Each creates its request, gives it the two callbacks and queues it.
#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkHeartRateMeasurement.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestAppsMe.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestGamificationSync.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestMyFitnessPalConnect.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestMyFitnessPalDisconnect.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestSessionDetails.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestSettings.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestSocialMediaPostContentForHeartRateSummary.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestSocialMediaPostContentForSession.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestSyncHeartRateMeasurements.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestUpdateUserInfo.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestUploadHeartrateMeasurements.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestUploadUserAvatarImage.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestUsersMe.h"
#include "frameworks/me-area/libs/network/responses/ZVNAppsMeSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNFacebookPostContentSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNGooglePlusPostContentSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNLoadSessionSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNMyFitnessPalConnectResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNSettingsSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNSyncHeartRateMeasurementsSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNTwitterPostContentSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNUploadHeartRateMeasurementsSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNUploadUserAvatarImageSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNUsersMeSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNetworkGamificationDataSuccessResponse.h"

#include "core/DispatchQueue.h"

namespace {

// Avatar pictures from this size on are refused.
constexpr size_t kAvatarImageLimit = 2'000'000;

// Shared tail of the calls in this file. Both callbacks are set before the operation is queued,
// because the worker thread may start it at once and would otherwise finish a request that has
// nobody to tell. The success callback comes in the general form; calls with their own response
// class wrap theirs in ZVNTypedSuccessBlock first.
void queue(ZVNetworkEngine& engine, std::shared_ptr<ZVServerOperation> request, ZVNSuccessBlock success,
           ZVNErrorBlock error) {
    request->setSuccessBlock(std::move(success));
    request->setErrorBlock(std::move(error));
    // Has to stay last: the pointer is moved away here, so the request can't be touched through it
    // afterwards.
    engine.addOperation(std::move(request));
}

using Community = ZVServerRequestSocialMediaPostContentBase::CommunityType;

} // namespace

// The pattern the typed calls here follow: the caller's callback takes one response class, and
// ZVNTypedSuccessBlock adapts it to the general callback that queue() accepts. The response class
// in the signature has to belong to the request class created here; the compiler can't check that
// pairing, since both reach queue() as general types.
void ZVNetworkEngine::requestServerSettingsError(
    std::function<void(std::shared_ptr<ZVNSettingsSuccessResponse>)> success, ZVNErrorBlock error) {
    queue(*this, std::make_shared<ZVServerRequestSettings>(), ZVNTypedSuccessBlock(std::move(success)),
          std::move(error));
}

void ZVNetworkEngine::updateUserSuccessError(std::shared_ptr<ZVNetworkUser> user, ZVNSuccessBlock success,
                                             ZVNErrorBlock error) {
    // Stands in for a null user, so that the request still goes out and the caller still gets one
    // of its two callbacks. It is a named object so that both sides of the conditional are lvalues
    // of the same type; with a temporary there, the conditional itself would copy *user.
    ZVNetworkUser empty;
    queue(*this, std::make_shared<ZVServerRequestUpdateUserInfo>(user ? *user : empty), std::move(success),
          std::move(error));
}

void ZVNetworkEngine::uploadUserAvatarImageAsDataWithGlobalUserIdSuccessError(
    std::string imageData, int64_t globalUserId,
    std::function<void(std::shared_ptr<ZVNUploadUserAvatarImageSuccessResponse>)> success,
    ZVNErrorBlock error) {
    // The size counts bytes of the encoded picture, not pixels: 1,999,999 bytes go on to the
    // request, 2,000,000 are refused. The test must come before imageData is moved into the
    // request below.
    if (imageData.size() >= kAvatarImageLimit) {
        // Without an error callback the refusal passes unnoticed; the test also keeps an empty
        // function from being called on the callback queue.
        if (error) {
            // Posted instead of called directly, so the refusal arrives on the same queue as the
            // result of a real request and the caller needs no special case. The lambda takes over
            // the callback, because the parameter is gone by the time the block may run.
            callback_queue()->async([error = std::move(error)] {
                error(ZVNErrorResponse::refusal("User avatar images bigger than 2 MB are not allowed."));
            });
        }
        // No request exists on this path, so the success callback is dropped without being run.
        return;
    }
    // Moving the picture spares a copy of up to 2 MB.
    queue(*this, std::make_shared<ZVServerRequestUploadUserAvatarImage>(std::move(imageData), globalUserId),
          ZVNTypedSuccessBlock(std::move(success)), std::move(error));
}

void ZVNetworkEngine::requestAppsMeWithSuccessError(
    std::function<void(std::shared_ptr<ZVNAppsMeSuccessResponse>)> success, ZVNErrorBlock error) {
    queue(*this, std::make_shared<ZVServerRequestAppsMe>(), ZVNTypedSuccessBlock(std::move(success)),
          std::move(error));
}

void ZVNetworkEngine::requestUsersMeWithLastRouteSyncCompletedAtSuccessError(
    std::optional<core::Date> lastRouteSyncCompletedAt,
    std::function<void(std::shared_ptr<ZVNUsersMeSuccessResponse>)> success, ZVNErrorBlock error) {
    // Only the presence of the date picks the form, never its value: a date at the very start of
    // 1970 still gives the POST form. Both branches yield the same pointer type, so the rest of
    // the call is shared.
    auto request = lastRouteSyncCompletedAt
                       ? std::make_shared<ZVServerRequestUsersMe>(*lastRouteSyncCompletedAt)
                       : std::make_shared<ZVServerRequestUsersMe>();
    queue(*this, std::move(request), ZVNTypedSuccessBlock(std::move(success)), std::move(error));
}

void ZVNetworkEngine::myFitnessPalConnectWithAuthorizationCodeSuccessError(
    std::string authorizationCode,
    std::function<void(std::shared_ptr<ZVNMyFitnessPalConnectResponse>)> success, ZVNErrorBlock error) {
    queue(*this, std::make_shared<ZVServerRequestMyFitnessPalConnect>(authorizationCode),
          ZVNTypedSuccessBlock(std::move(success)), std::move(error));
}

// The callback already has the general type, so no typed wrapper is needed. It must test the
// response before using it, since a successful call can come without one.
void ZVNetworkEngine::myFitnessPalDisconnectSuccessError(ZVNSuccessBlock success, ZVNErrorBlock error) {
    queue(*this, std::make_shared<ZVServerRequestMyFitnessPalDisconnect>(), std::move(success),
          std::move(error));
}

void ZVNetworkEngine::loadSessionWithGlobalIdOptionsSuccessError(
    int64_t sessionId, uint32_t options,
    std::function<void(std::shared_ptr<ZVNLoadSessionSuccessResponse>)> success, ZVNErrorBlock error) {
    // Tests the option bit with the number n. Options 6 (binary 110) sets bits 1 and 2, so GPS and
    // heart rate are asked for and the other three are not. Bit 0 and the bits above 5 are
    // ignored, so options 1 asks for none of the five.
    auto bit = [options](int n) { return (options & (1u << n)) != 0; };
    // The five flags are plain bools in the order GPS, heart rate, cadence, speed, steps. Swapping
    // two of them would still compile and would load the wrong data.
    queue(*this,
          std::make_shared<ZVServerRequestSessionDetails>(sessionId, bit(1), bit(2), bit(3), bit(4), bit(5)),
          ZVNTypedSuccessBlock(std::move(success)), std::move(error));
}

void ZVNetworkEngine::syncGamificationDataWithLastUpdatedAtSuccessError(
    std::optional<core::Date> lastUpdatedAt,
    std::function<void(std::shared_ptr<ZVNetworkGamificationDataSuccessResponse>)> success,
    ZVNErrorBlock error) {
    // The optional is passed on as it is, so the request itself deals with a missing date; the
    // users/me call, in contrast, chooses between two constructors.
    queue(*this, std::make_shared<ZVServerRequestGamificationSync>(lastUpdatedAt),
          ZVNTypedSuccessBlock(std::move(success)), std::move(error));
}

// One request class serves the three communities for a fitness event, told apart by its first
// argument. The community and the response class in the callback must be changed together. The
// event is shared with the caller, not copied here; const only rules out changes through this
// pointer.
void ZVNetworkEngine::facebookPostContentForFitnessEventUserMessageSuccessError(
    std::shared_ptr<const ZVNetworkFitnessEvent> fitnessEvent, std::optional<std::string> userMessage,
    std::function<void(std::shared_ptr<ZVNFacebookPostContentSuccessResponse>)> success,
    ZVNErrorBlock error) {
    queue(*this,
          std::make_shared<ZVServerRequestSocialMediaPostContentForSession>(Community::Facebook, userMessage,
                                                                            fitnessEvent),
          ZVNTypedSuccessBlock(std::move(success)), std::move(error));
}

void ZVNetworkEngine::twitterPostContentForFitnessEventSuccessError(
    std::shared_ptr<const ZVNetworkFitnessEvent> fitnessEvent,
    std::function<void(std::shared_ptr<ZVNTwitterPostContentSuccessResponse>)> success, ZVNErrorBlock error) {
    // This call takes no user message, so the request is given none explicitly; only the Facebook
    // calls pass one on.
    queue(*this,
          std::make_shared<ZVServerRequestSocialMediaPostContentForSession>(Community::Twitter, std::nullopt,
                                                                            fitnessEvent),
          ZVNTypedSuccessBlock(std::move(success)), std::move(error));
}

void ZVNetworkEngine::googlePlusPostContentForFitnessEventSuccessError(
    std::shared_ptr<const ZVNetworkFitnessEvent> fitnessEvent,
    std::function<void(std::shared_ptr<ZVNGooglePlusPostContentSuccessResponse>)> success,
    ZVNErrorBlock error) {
    // Differs from the Twitter call only in the community and the response class.
    queue(*this,
          std::make_shared<ZVServerRequestSocialMediaPostContentForSession>(Community::GooglePlus,
                                                                            std::nullopt, fitnessEvent),
          ZVNTypedSuccessBlock(std::move(success)), std::move(error));
}

void ZVNetworkEngine::facebookPostContentForHeartRateSummaryUserMessageSuccessError(
    const ZVNHeartRateMeasurementSocialMedia& hrSummary, std::optional<std::string> userMessage,
    std::function<void(std::shared_ptr<ZVNFacebookPostContentSuccessResponse>)> success,
    ZVNErrorBlock error) {
    // The summary comes by reference and is handed to the request's constructor before this method
    // returns. The argument order matches the fitness event request: community, message, content.
    queue(*this,
          std::make_shared<ZVServerRequestSocialMediaPostContentForHeartRateSummary>(Community::Facebook,
                                                                                     userMessage, hrSummary),
          ZVNTypedSuccessBlock(std::move(success)), std::move(error));
}

void ZVNetworkEngine::twitterPostContentForHeartRateSummarySuccessError(
    const ZVNHeartRateMeasurementSocialMedia& hrSummary,
    std::function<void(std::shared_ptr<ZVNTwitterPostContentSuccessResponse>)> success, ZVNErrorBlock error) {
    // As with fitness events, the Twitter form carries no user message.
    queue(*this,
          std::make_shared<ZVServerRequestSocialMediaPostContentForHeartRateSummary>(Community::Twitter,
                                                                                     std::nullopt, hrSummary),
          ZVNTypedSuccessBlock(std::move(success)), std::move(error));
}

void ZVNetworkEngine::uploadHeartRateMeasurementsForUserWithGlobalIdSuccessError(
    const std::vector<ZVNetworkHeartRateMeasurement>& measurements, int64_t globalUserId,
    std::function<void(std::shared_ptr<ZVNUploadHeartRateMeasurementsSuccessResponse>)> success,
    ZVNErrorBlock error) {
    // An empty list isn't filtered out: it is queued like any other, so the caller gets a callback
    // in that case too.
    queue(*this, std::make_shared<ZVServerRequestUploadHeartrateMeasurements>(measurements, globalUserId),
          ZVNTypedSuccessBlock(std::move(success)), std::move(error));
}

void ZVNetworkEngine::syncHeartRateMeasurementsWithLastUpdatedAtMeasurementsServerIdsToBeDeletedSuccessError(
    std::optional<core::Date> lastUpdatedAt, const std::vector<int64_t>& measurementsServerIdsToBeDeleted,
    std::function<void(std::shared_ptr<ZVNSyncHeartRateMeasurementsSuccessResponse>)> success,
    ZVNErrorBlock error) {
    // Changes since the date and the ids to delete travel in one request, so a single pair of
    // callbacks covers both. A missing date and an empty id list are both passed on unchanged.
    queue(*this,
          std::make_shared<ZVServerRequestSyncHeartRateMeasurements>(lastUpdatedAt,
                                                                     measurementsServerIdsToBeDeleted),
          ZVNTypedSuccessBlock(std::move(success)), std::move(error));
}
