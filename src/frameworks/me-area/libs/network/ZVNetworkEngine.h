#pragma once
#include "frameworks/me-area/libs/network/ZVServerOperation.h"

#include "core/Date.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace core {
class Bundle;
class Config;
class DispatchQueue;
class OperationQueue;
} // namespace core

class ZVNetworkUser;
class ZVNSuccessResponse;
class ZVNErrorResponse;
class ZVNLoginSuccessResponse;
class ZVNRegisterSuccessResponse;
class ZVNCheckUserCredentialsSuccessResponse;
class ZVNLoadUserSuccessResponse;
class ZVNSettingsSuccessResponse;
class ZVNUsersMeSuccessResponse;
class ZVNAppsMeSuccessResponse;
class ZVNMyFitnessPalConnectResponse;
class ZVNUploadUserAvatarImageSuccessResponse;
class ZVNLoadSessionSuccessResponse;
class ZVNetworkGamificationDataSuccessResponse;
class ZVNFacebookPostContentSuccessResponse;
class ZVNTwitterPostContentSuccessResponse;
class ZVNGooglePlusPostContentSuccessResponse;
class ZVNUploadHeartRateMeasurementsSuccessResponse;
class ZVNSyncHeartRateMeasurementsSuccessResponse;
class ZVNetworkFitnessEvent;
class ZVNHeartRateMeasurementSocialMedia;
class ZVNetworkHeartRateMeasurement;
class ZVNLeaderboardRequest;
class ZVNLeaderboardLandingPageRequest;
class ZVNLeaderboardSuccessResponse;
class ZVNLeaderboardLandingPageSuccessResponse;
class ZVNetworkSession;
class ZVNUploadSessionSuccessResponse;
class ZVNSyncSessionSuccessResponse;

// Posted on the default centre when the user was reloaded after a login. Object: the request
// operation that logged in; user info {"user": the loaded ZVNetworkUser}.
inline constexpr char ZVNUserDataChanged[] = "ZVNUserDataChanged";
inline constexpr char ZVNUserDataChangedUserKey[] = "user";

// The one client of the web service. Each call method creates the call's request operation,
// gives it the two callbacks and queues it; the queue runs one request at a time on its
// worker thread, and every result comes back on the callback queue (the main queue unless
// set). Call methods may be used from any thread.
//
// Every request ends with exactly one of its two callbacks, with one exception: requests
// cancelled by cancelAllRequestsOfKind() end silently. When the engine itself gives up on
// its requests (cancelAllRequests(): after a transport failure on every try, a rejected
// login, no credentials for a re-login), each owner gets its error callback with status 0
// and a cancellation error (ZVNErrorResponse::isCancellation()).
class ZVNetworkEngine : public std::enable_shared_from_this<ZVNetworkEngine> {
public:
    // The shared engine, created on first use: one request at a time, compression on.
    static std::shared_ptr<ZVNetworkEngine> defaultEngine();
    // A separate engine with the same defaults (tools, tests).
    static std::shared_ptr<ZVNetworkEngine> create();
    ~ZVNetworkEngine();

    // Sets compression, server domain, application key (the package's bundle identifier),
    // secret and version (its short version) from the configuration. The service is
    // configured with "webservice.host" (HTTPS to that host) or "webservice.baseURL" (the
    // whole base, HTTPS, or plain HTTP to this machine), and "webservice.appSecret". False
    // (and a log line) when something is missing: calls are then refused.
    bool configureFromConfiguration(const core::Config& config, const core::Bundle& bundle);

    std::string serverDomain() const;
    void setServerDomain(std::string serverDomain);
    std::string appKey() const;
    void setAppKey(std::string appKey);
    std::string appSecret() const;
    void setAppSecret(std::string appSecret);
    std::string appVersion() const;
    void setAppVersion(std::string appVersion);
    bool deflateCompressionEnabled() const;
    void setDeflateCompressionEnabled(bool enabled);

    // The account user; its credentials serve for the automatic re-login. Setting it (a login,
    // a logout, the user restored at launch) lets challenged calls log in again.
    std::shared_ptr<ZVNetworkUser> user() const;
    void setUser(std::shared_ptr<ZVNetworkUser> user);
    // True once a call was refused again right after logging in anew: the service takes the
    // stored login but lets it reach nothing, so logging in again would only repeat that.
    // Challenged calls then end with their 401 until the user is set again.
    bool automaticLoginRefused() const;

    // The set queue, or the main queue when none is set.
    std::shared_ptr<core::DispatchQueue> callback_queue() const;
    void setCallback_queue(std::shared_ptr<core::DispatchQueue> queue);

    ZVNUserDataLoadedBlock userDataLoadedAfterReloginBlock() const;
    void setUserDataLoadedAfterReloginBlock(ZVNUserDataLoadedBlock block);
    // Run after the error callback of a call answered with 402 (a rejected stored login).
    ZVNAuthenticationFailedBlock userAuthenticationFailedBlock() const;
    void setUserAuthenticationFailedBlock(ZVNAuthenticationFailedBlock block);

    // Hands the engine, callback queue and the two engine blocks to the operation and
    // queues it. Every call method ends here.
    void addOperation(std::shared_ptr<ZVServerOperation> operation);

    // Ends every queued or running request (see the class comment) and puts a fresh queue
    // in place.
    void cancelAllRequests();
    // Ends the requests of one request class (or its subclasses) silently; the queue stays.
    template <class Request> void cancelAllRequestsOfKind() {
        cancelAllRequestsMatching([](const ZVServerOperation& operation) {
            return dynamic_cast<const Request*>(&operation) != nullptr;
        });
    }
    void cancelAllRequestsMatching(const std::function<bool(const ZVServerOperation&)>& isOfKind);

    // ---- Account calls ----

    // Makes `user` the engine's user and logs in with its e-mail and password.
    void loginUserSuccessError(std::shared_ptr<ZVNetworkUser> user,
                               std::function<void(std::shared_ptr<ZVNLoginSuccessResponse>)> success,
                               ZVNErrorBlock error);
    // Makes `user` the engine's user and logs in with its social-network access token.
    void loginUserWithFacebookAccessTokenSuccessError(
        std::shared_ptr<ZVNetworkUser> user,
        std::function<void(std::shared_ptr<ZVNLoginSuccessResponse>)> success, ZVNErrorBlock error);
    void registerUserSuccessError(std::shared_ptr<ZVNetworkUser> user,
                                  std::function<void(std::shared_ptr<ZVNRegisterSuccessResponse>)> success,
                                  ZVNErrorBlock error);
    void checkIfEmailExistsSuccessError(
        std::string email,
        std::function<void(std::shared_ptr<ZVNCheckUserCredentialsSuccessResponse>)> success,
        ZVNErrorBlock error);
    void checkIfFacebookUserIdExistsSuccessError(
        std::string facebookUserId,
        std::function<void(std::shared_ptr<ZVNCheckUserCredentialsSuccessResponse>)> success,
        ZVNErrorBlock error);
    void logoutWithSuccessError(ZVNSuccessBlock success, ZVNErrorBlock error);
    void resetPasswordOfUserWithEmailSuccessError(std::string email, ZVNSuccessBlock success,
                                                  ZVNErrorBlock error);
    void
    loadUserWithGlobalIdSuccessError(uint64_t globalId,
                                     std::function<void(std::shared_ptr<ZVNLoadUserSuccessResponse>)> success,
                                     ZVNErrorBlock error);

    // ---- The user's records and content (ZVNetworkEngineRecordCalls.cpp) ----

    // The application settings (GET "/settings/apps").
    void requestServerSettingsError(std::function<void(std::shared_ptr<ZVNSettingsSuccessResponse>)> success,
                                    ZVNErrorBlock error);
    void updateUserSuccessError(std::shared_ptr<ZVNetworkUser> user, ZVNSuccessBlock success, ZVNErrorBlock error);
    // Pictures of 2,000,000 bytes or more are refused before any request: the error callback
    // gets status 0 and code 0 of ZVNetworkErrorDomain.
    void uploadUserAvatarImageAsDataWithGlobalUserIdSuccessError(
        std::string imageData, int64_t globalUserId,
        std::function<void(std::shared_ptr<ZVNUploadUserAvatarImageSuccessResponse>)> success, ZVNErrorBlock error);
    void requestAppsMeWithSuccessError(std::function<void(std::shared_ptr<ZVNAppsMeSuccessResponse>)> success,
                                       ZVNErrorBlock error);
    // Without a date the GET form, with one the POST form.
    void requestUsersMeWithLastRouteSyncCompletedAtSuccessError(
        std::optional<core::Date> lastRouteSyncCompletedAt,
        std::function<void(std::shared_ptr<ZVNUsersMeSuccessResponse>)> success, ZVNErrorBlock error);
    void myFitnessPalConnectWithAuthorizationCodeSuccessError(
        std::string authorizationCode, std::function<void(std::shared_ptr<ZVNMyFitnessPalConnectResponse>)> success,
        ZVNErrorBlock error);
    // The success callback gets none for a success status other than 200.
    void myFitnessPalDisconnectSuccessError(ZVNSuccessBlock success, ZVNErrorBlock error);
    // Option bits: 1 << 1 GPS, 1 << 2 heart rate, 1 << 3 cadence, 1 << 4 speed, 1 << 5 steps.
    void loadSessionWithGlobalIdOptionsSuccessError(
        int64_t sessionId, uint32_t options,
        std::function<void(std::shared_ptr<ZVNLoadSessionSuccessResponse>)> success, ZVNErrorBlock error);
    void syncGamificationDataWithLastUpdatedAtSuccessError(
        std::optional<core::Date> lastUpdatedAt,
        std::function<void(std::shared_ptr<ZVNetworkGamificationDataSuccessResponse>)> success, ZVNErrorBlock error);
    void facebookPostContentForFitnessEventUserMessageSuccessError(
        std::shared_ptr<const ZVNetworkFitnessEvent> fitnessEvent, std::optional<std::string> userMessage,
        std::function<void(std::shared_ptr<ZVNFacebookPostContentSuccessResponse>)> success, ZVNErrorBlock error);
    void twitterPostContentForFitnessEventSuccessError(
        std::shared_ptr<const ZVNetworkFitnessEvent> fitnessEvent,
        std::function<void(std::shared_ptr<ZVNTwitterPostContentSuccessResponse>)> success, ZVNErrorBlock error);
    void googlePlusPostContentForFitnessEventSuccessError(
        std::shared_ptr<const ZVNetworkFitnessEvent> fitnessEvent,
        std::function<void(std::shared_ptr<ZVNGooglePlusPostContentSuccessResponse>)> success, ZVNErrorBlock error);
    void facebookPostContentForHeartRateSummaryUserMessageSuccessError(
        const ZVNHeartRateMeasurementSocialMedia& hrSummary, std::optional<std::string> userMessage,
        std::function<void(std::shared_ptr<ZVNFacebookPostContentSuccessResponse>)> success, ZVNErrorBlock error);
    void twitterPostContentForHeartRateSummarySuccessError(
        const ZVNHeartRateMeasurementSocialMedia& hrSummary,
        std::function<void(std::shared_ptr<ZVNTwitterPostContentSuccessResponse>)> success, ZVNErrorBlock error);
    void uploadHeartRateMeasurementsForUserWithGlobalIdSuccessError(
        const std::vector<ZVNetworkHeartRateMeasurement>& measurements, int64_t globalUserId,
        std::function<void(std::shared_ptr<ZVNUploadHeartRateMeasurementsSuccessResponse>)> success,
        ZVNErrorBlock error);
    void syncHeartRateMeasurementsWithLastUpdatedAtMeasurementsServerIdsToBeDeletedSuccessError(
        std::optional<core::Date> lastUpdatedAt, const std::vector<int64_t>& measurementsServerIdsToBeDeleted,
        std::function<void(std::shared_ptr<ZVNSyncHeartRateMeasurementsSuccessResponse>)> success,
        ZVNErrorBlock error);

    // ---- Leaderboard calls (leaderboard/ZVNetworkEngineLeaderboardCalls.cpp) ----

    void leaderboardForRequestSuccessError(
        const ZVNLeaderboardRequest& request,
        std::function<void(std::shared_ptr<ZVNLeaderboardSuccessResponse>)> success, ZVNErrorBlock error);
    void leaderboardLandingPageForRequestSuccessError(
        const ZVNLeaderboardLandingPageRequest& request,
        std::function<void(std::shared_ptr<ZVNLeaderboardLandingPageSuccessResponse>)> success,
        ZVNErrorBlock error);

    // ---- Sessions (ZVNetworkEngineSessionCalls.cpp) ----

    // A session entered by hand goes to "/runsessions/uploadManual" with the time of the
    // user's last gamification update (none: no "gamification" part); any other session to
    // "/runsessions/v2/upload" with its traces.
    void uploadSessionAndLastGamificationUpdatedAtSuccessError(
        std::shared_ptr<ZVNetworkSession> session, std::optional<core::Date> lastGamificationUpdatedAt,
        std::function<void(std::shared_ptr<ZVNUploadSessionSuccessResponse>)> success, ZVNErrorBlock error);
    // The user's sessions changed since the timestamp (milliseconds since 1970, 0 for all),
    // page by page (see downloadPages). Each page goes to syncPageSuccess, which may set
    // cancelSync on it to stop after it; syncFinished follows the last page, error the first
    // page that fails. Option bits: ZVServerRequestSyncSessions::Option.
    void syncSessionsWithLastSyncTimestampOptionsResultsPerPageSyncPageSuccessSyncFinishedError(
        int64_t lastSyncTimestamp, uint32_t options, int resultsPerPage,
        std::function<void(std::shared_ptr<ZVNSyncSessionSuccessResponse>)> syncPageSuccess,
        std::function<void()> syncFinished, ZVNErrorBlock error);

    // ---- Paged downloads ----

    // One download of several pages, one request per page, each queued after the page before
    // was handled on the callback queue.
    struct PagedDownload {
        int resultsPerPage = 20;
        // The request for a page (pages count from 1), with no callbacks set.
        std::function<std::shared_ptr<ZVServerOperation>(int page)> requestForPage;
        // Hands one page's answer to the caller; answers the number of items on the page
        // and whether the caller asked to stop after it.
        std::function<std::pair<size_t, bool>(std::shared_ptr<ZVNSuccessResponse>)> handlePage;
        // After the last page (not after an error).
        std::function<void()> finished;
        // Once, for the first page that fails; no page follows.
        ZVNErrorBlock error;
    };
    // Pages are asked for as 1, 2, 3...: the next one follows a full page (as many items as
    // resultsPerPage) unless the caller stopped; a shorter or empty page is the last.
    void downloadPages(PagedDownload download);

private:
    friend class ZVServerOperation;

    ZVNetworkEngine();
    static std::shared_ptr<core::OperationQueue> makeQueue();
    // Marks the stored login as refused; true for the first mark since the user was set.
    bool noteAutomaticLoginRefused();
    void checkIfEmailOrFacebookUserIdAlreadyExistsWithSuccessError(
        std::string email, std::string facebookUserId,
        std::function<void(std::shared_ptr<ZVNCheckUserCredentialsSuccessResponse>)> success,
        ZVNErrorBlock error);

    // Guards everything below: the main thread, the leaderboard queue and the worker all
    // reach the engine.
    mutable std::mutex _mutex;
    std::shared_ptr<core::OperationQueue> _queue;
    std::string _serverDomain;
    std::string _appKey;
    std::string _appSecret;
    std::string _appVersion;
    bool _deflateCompressionEnabled = true;
    std::shared_ptr<ZVNetworkUser> _user;
    bool _automaticLoginRefused = false;
    std::shared_ptr<core::DispatchQueue> _callbackQueue;
    ZVNUserDataLoadedBlock _userDataLoadedAfterReloginBlock;
    ZVNAuthenticationFailedBlock _userAuthenticationFailedBlock;
};
