/*
 * Queues web service calls one at a time and has their outcomes delivered on a callback queue. An
 * account call builds a request, attaches the two callbacks and passes it to addOperation, which
 * hands it the engine's callback settings; these must therefore be set before the call is queued.
 * One mutex guards the settings, the user and the queue pointer. Cancelling everything first swaps
 * in a fresh queue and then ends the requests of the old one. Paged downloads chain themselves:
 * the arrival of one page queues the request for the next.
 */
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"

#include "frameworks/me-area/libs/network/NetworkLog.h"
#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"
#include "frameworks/me-area/libs/network/ZVWebServiceBaseURL.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestCheckUserExist.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestGetUserInfo.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestLogin.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestLogout.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestRegisterUser.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestResetPassword.h"
#include "frameworks/me-area/libs/network/responses/ZVNCheckUserCredentialsSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNLoadUserSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNLoginSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNRegisterSuccessResponse.h"

#include "core/Bundle.h"
#include "core/Config.h"
#include "core/DispatchQueue.h"
#include "core/Log.h"
#include "core/OperationQueue.h"

#include <utility>

namespace {

constexpr char kOff[] = "The web service is off";

// One download of pages; each page's request carries the same success callback.
struct PagedState : std::enable_shared_from_this<PagedState> {
    ZVNetworkEngine::PagedDownload download;
    // Weak, so that an unfinished download does not keep the engine alive. Once the engine is gone
    // the chain stops, and neither finished nor error is called from here.
    std::weak_ptr<ZVNetworkEngine> engine;

    // Queues the request for one page. Its success callback holds this state through
    // shared_from_this, which requires that a shared_ptr already owns the state, as downloadPages
    // arranges. Nothing else has to keep the state alive between pages.
    void requestPage(int page) {
        auto engine = this->engine.lock();
        if (!engine) return;
        std::shared_ptr<ZVServerOperation> request =
            download.requestForPage ? download.requestForPage(page) : nullptr;
        // A download without a requestForPage function ends up here too, just like one whose
        // function returned none.
        if (!request) {
            zvnetwork_detail::reportProgrammerError("No request for a page of the download.");
            if (download.error) {
                // Copied so that the queued block holds the callback alone and not the whole
                // state. Going through the queue also means that the caller hears of the refusal
                // in the same place as of other failures.
                auto error = download.error;
                engine->callback_queue()->async(
                    [error] { error(ZVNErrorResponse::refusal("No request for a page of the download.")); });
            }
            return;
        }
        request->setSuccessBlock([self = shared_from_this(),
                                  page](std::shared_ptr<ZVNSuccessResponse> response) {
            // The engine is looked up again, because it may have gone away while the request was
            // under way.
            auto engine = self->engine.lock();
            if (!engine) return;
            // The page is handled after the delivery that carried it.
            engine->callback_queue()->async([self, page, response] { self->pageArrived(page, response); });
        });
        // A failed page goes straight to the caller's callback. It bypasses pageArrived, the one
        // place that asks for a further page or calls finished, so a failure ends the chain.
        request->setErrorBlock(download.error);
        engine->addOperation(request);
    }

    // Hands a page to the caller and decides whether to go on. Runs as its own block on the
    // callback queue, so handlePage and finished are called there.
    void pageArrived(int page, const std::shared_ptr<ZVNSuccessResponse>& response) {
        // A full page suggests that more follow: with resultsPerPage 20, a count of 20 requests
        // the next page and 19 finishes. When the total is an exact multiple, one last empty page
        // ends the download. A page size of 0 or less is taken as 0, which leaves count > 0 as the
        // only size test. Without a handlePage function the count is 0 and the download finishes
        // after its first page.
        auto [count, stop] =
            download.handlePage ? download.handlePage(response) : std::pair<size_t, bool>{0, false};
        // The next page number is ours to count: an answer need not say which page it was.
        if (count > 0 && count >= static_cast<size_t>(std::max(download.resultsPerPage, 0)) && !stop) {
            requestPage(page + 1);
        } else if (download.finished) {
            download.finished();
        }
    }
};

} // namespace

ZVNetworkEngine::ZVNetworkEngine()
    : _queue(makeQueue()) {}

ZVNetworkEngine::~ZVNetworkEngine() = default;

std::shared_ptr<core::OperationQueue> ZVNetworkEngine::makeQueue() {
    // One request at a time, also for the queue that replaces a cancelled one: re-logins,
    // pages and uploads follow one another in the order they were queued.
    auto queue = core::OperationQueue::create("ZVNetworkEngine");
    queue->setMaxConcurrentOperationCount(1);
    return queue;
}

std::shared_ptr<ZVNetworkEngine> ZVNetworkEngine::defaultEngine() {
    // Initialised once, even when several threads ask at the same time, and shared by all callers.
    static const std::shared_ptr<ZVNetworkEngine> engine = create();
    return engine;
}

// An engine has to be owned by a shared_ptr: addOperation and downloadPages call weak_from_this,
// which would give an empty pointer otherwise, and downloads would stop before their first page.
std::shared_ptr<ZVNetworkEngine> ZVNetworkEngine::create() {
    return std::shared_ptr<ZVNetworkEngine>(new ZVNetworkEngine());
}

// Applies every setting even when one is missing, so a false result leaves the engine partly
// configured. The result is true only when domain, secret, app key and version are all there.
bool ZVNetworkEngine::configureFromConfiguration(const core::Config& config, const core::Bundle& bundle) {
    setDeflateCompressionEnabled(true);

    std::string domain = ZVWebServiceBaseURL(config);
    setServerDomain(domain);

    std::string appKey = bundle.bundleIdentifier();
    setAppKey(appKey);
    std::optional<std::string> secret = config.required("webservice.appSecret", kOff);
    // A missing secret is stored as an empty text, replacing a secret from an earlier
    // configuration. The result below still tells the two cases apart, because it tests the
    // optional and not the stored text.
    setAppSecret(secret.value_or(std::string()));
    std::string version = bundle.infoString("CFBundleShortVersionString").value_or(std::string());
    setAppVersion(version);
    if (appKey.empty()) core::logWarning("Config", "%@: the package has no bundle identifier", kOff);
    return !domain.empty() && secret && !appKey.empty() && !version.empty();
}

// ---- Properties ----

std::string ZVNetworkEngine::serverDomain() const {
    // The value is copied while the lock is held, so the caller's copy stays intact when another
    // thread sets a new one. The other getters work the same way.
    std::lock_guard lock(_mutex);
    return _serverDomain;
}

void ZVNetworkEngine::setServerDomain(std::string serverDomain) {
    std::lock_guard lock(_mutex);
    _serverDomain = std::move(serverDomain);
}

std::string ZVNetworkEngine::appKey() const {
    std::lock_guard lock(_mutex);
    return _appKey;
}

void ZVNetworkEngine::setAppKey(std::string appKey) {
    std::lock_guard lock(_mutex);
    _appKey = std::move(appKey);
}

std::string ZVNetworkEngine::appSecret() const {
    std::lock_guard lock(_mutex);
    return _appSecret;
}

void ZVNetworkEngine::setAppSecret(std::string appSecret) {
    std::lock_guard lock(_mutex);
    _appSecret = std::move(appSecret);
}

std::string ZVNetworkEngine::appVersion() const {
    std::lock_guard lock(_mutex);
    return _appVersion;
}

void ZVNetworkEngine::setAppVersion(std::string appVersion) {
    std::lock_guard lock(_mutex);
    _appVersion = std::move(appVersion);
}

bool ZVNetworkEngine::deflateCompressionEnabled() const {
    std::lock_guard lock(_mutex);
    return _deflateCompressionEnabled;
}

void ZVNetworkEngine::setDeflateCompressionEnabled(bool enabled) {
    std::lock_guard lock(_mutex);
    _deflateCompressionEnabled = enabled;
}

std::shared_ptr<ZVNetworkUser> ZVNetworkEngine::user() const {
    std::lock_guard lock(_mutex);
    return _user;
}

// Replaces the user and forgets a refused automatic login in one step, since the refusal belonged
// to the previous user. Setting the same user again clears it as well.
void ZVNetworkEngine::setUser(std::shared_ptr<ZVNetworkUser> user) {
    std::lock_guard lock(_mutex);
    _user = std::move(user);
    _automaticLoginRefused = false;
}

bool ZVNetworkEngine::automaticLoginRefused() const {
    std::lock_guard lock(_mutex);
    return _automaticLoginRefused;
}

// Sets the flag and returns true only to the call that changed it: exchange returns the old value,
// so the first call gets true and later ones false until setUser resets the flag. Of several
// threads arriving together, exactly one gets true.
bool ZVNetworkEngine::noteAutomaticLoginRefused() {
    std::lock_guard lock(_mutex);
    return !std::exchange(_automaticLoginRefused, true);
}

// Falls back to the main queue while none is set; setting a null queue brings that fallback back.
std::shared_ptr<core::DispatchQueue> ZVNetworkEngine::callback_queue() const {
    std::lock_guard lock(_mutex);
    return _callbackQueue ? _callbackQueue : core::DispatchQueue::main();
}

void ZVNetworkEngine::setCallback_queue(std::shared_ptr<core::DispatchQueue> queue) {
    std::lock_guard lock(_mutex);
    _callbackQueue = std::move(queue);
}

ZVNUserDataLoadedBlock ZVNetworkEngine::userDataLoadedAfterReloginBlock() const {
    std::lock_guard lock(_mutex);
    return _userDataLoadedAfterReloginBlock;
}

void ZVNetworkEngine::setUserDataLoadedAfterReloginBlock(ZVNUserDataLoadedBlock block) {
    std::lock_guard lock(_mutex);
    _userDataLoadedAfterReloginBlock = std::move(block);
}

ZVNAuthenticationFailedBlock ZVNetworkEngine::userAuthenticationFailedBlock() const {
    std::lock_guard lock(_mutex);
    return _userAuthenticationFailedBlock;
}

void ZVNetworkEngine::setUserAuthenticationFailedBlock(ZVNAuthenticationFailedBlock block) {
    std::lock_guard lock(_mutex);
    _userAuthenticationFailedBlock = std::move(block);
}

// ---- Queue ----

void ZVNetworkEngine::addOperation(std::shared_ptr<ZVServerOperation> operation) {
    // Nothing is queued for a null operation, and no callback hears of it.
    if (!operation) return;
    // The lock covers both the settings and the queueing, so an operation cannot land on a queue
    // that cancelAllRequests has already swapped out. callback_queue() takes this lock itself,
    // which is why its fallback is written out here.
    std::lock_guard lock(_mutex);
    // The operation gets the settings as they are now. The engine's setters change only its own
    // fields and do not pass a later change on to operations already queued.
    operation->setEngine(weak_from_this());
    operation->setCallback_queue(_callbackQueue ? _callbackQueue : core::DispatchQueue::main());
    operation->setUserAuthenticationFailedBlock(_userAuthenticationFailedBlock);
    operation->setUserDataLoadedAfterReloginBlock(_userDataLoadedAfterReloginBlock);
    _queue->addOperation(std::move(operation));
}

// Ends the requests of the current queue and notifies their owners. The order matters: the queue
// is swapped first, then callbacks are collected and notices sent, and only then is the old queue
// emptied.
void ZVNetworkEngine::cancelAllRequests() {
    std::shared_ptr<core::OperationQueue> old;
    {
        // New requests go to the fresh queue from here on.
        std::lock_guard lock(_mutex);
        // From here the old queue is reached only through this local pointer. The loop below runs
        // without the lock, so other threads can go on queueing requests, which this call does not
        // cancel.
        old = std::move(_queue);
        _queue = makeQueue();
    }
    for (const auto& operation : old->operations()) {
        auto request = std::dynamic_pointer_cast<ZVServerOperation>(operation);
        // Other kinds of operation have no error callback to collect, so a plain cancel is enough.
        if (!request) {
            operation->cancel();
            continue;
        }
        // A returned callback is run here with the cancellation record, on the request's own
        // callback queue and not inside this loop. An empty one is skipped.
        if (ZVNErrorBlock notice = request->cancelFromEngine(true)) {
            request->callback_queue()->async(
                [notice = std::move(notice)] { notice(ZVNErrorResponse::cancellation()); });
        }
    }
    // Drops the waiting ones at once; one in the middle of a send ends after it.
    old->cancelAllOperations();
}

// Cancels the requests that isOfKind picks and leaves the queue and the other requests in place.
// Unlike cancelAllRequests it ignores what cancelFromEngine returns, so no cancellation notice is
// sent from here. isOfKind runs with the lock held and should not call back into the engine, whose
// methods take the same lock.
void ZVNetworkEngine::cancelAllRequestsMatching(
    const std::function<bool(const ZVServerOperation&)>& isOfKind) {
    std::lock_guard lock(_mutex);
    for (const auto& operation : _queue->operations()) {
        auto request = std::dynamic_pointer_cast<ZVServerOperation>(operation);
        // The cast gives null for operations that are not web service requests; these are passed
        // over, so isOfKind sees requests only.
        if (request && isOfKind(*request)) request->cancelFromEngine(false);
    }
}

// ---- Account calls ----

void ZVNetworkEngine::loginUserSuccessError(
    std::shared_ptr<ZVNetworkUser> user,
    std::function<void(std::shared_ptr<ZVNLoginSuccessResponse>)> success, ZVNErrorBlock error) {
    // Comes before the request is queued, so the engine already holds this user when the request
    // starts. It also clears an earlier refusal. A null user leaves the engine without one, and
    // the login is still sent, with empty texts.
    setUser(user);
    std::string email = user ? user->email() : std::string();
    std::string password = user ? user->password() : std::string();
    auto request = ZVServerRequestLogin::createWithEmailAndPassword(email, password);
    // The request takes the general success callback, so the typed one is wrapped first. Logout
    // and password reset are given a general one and need no wrapper.
    request->setSuccessBlock(ZVNTypedSuccessBlock(std::move(success)));
    request->setErrorBlock(std::move(error));
    addOperation(request);
}

void ZVNetworkEngine::loginUserWithFacebookAccessTokenSuccessError(
    std::shared_ptr<ZVNetworkUser> user,
    std::function<void(std::shared_ptr<ZVNLoginSuccessResponse>)> success, ZVNErrorBlock error) {
    // Same order as in the email login: the user goes in first, then the request that depends on
    // it. Here only the access token is read from the user.
    setUser(user);
    auto request =
        ZVServerRequestLogin::createWithFacebookAccessToken(user ? user->facebookAccessToken() : "");
    request->setSuccessBlock(ZVNTypedSuccessBlock(std::move(success)));
    request->setErrorBlock(std::move(error));
    addOperation(request);
}

// Builds the registration from the user's fields. Unlike the login calls it leaves the engine's
// user as it was, so user() does not return the new account until setUser or a login call puts it
// there.
void ZVNetworkEngine::registerUserSuccessError(
    std::shared_ptr<ZVNetworkUser> user,
    std::function<void(std::shared_ptr<ZVNRegisterSuccessResponse>)> success, ZVNErrorBlock error) {
    // Stands in for a missing user, so that the reads below need no null checks. It lives to the
    // end of the method, which keeps the reference valid.
    ZVNetworkUser empty;
    const ZVNetworkUser& u = user ? *user : empty;
    // The request takes metres: 180 cm becomes 1.8. A height that was not given becomes 0, as does
    // a missing weight below.
    float heightInM = u.heightInCm().value_or(0.0f) / 100.0f;
    auto request = std::make_shared<ZVServerRequestRegisterUser>(
        u.email(), u.password(), u.firstname(), u.lastname(), heightInM, u.weightInKg().value_or(0.0f),
        u.usesMetricSystem(), u.genderIsMale(), u.birthday(), u.facebookAccessToken());
    request->setSuccessBlock(ZVNTypedSuccessBlock(std::move(success)));
    request->setErrorBlock(std::move(error));
    addOperation(request);
}

void ZVNetworkEngine::checkIfEmailExistsSuccessError(
    std::string email, std::function<void(std::shared_ptr<ZVNCheckUserCredentialsSuccessResponse>)> success,
    ZVNErrorBlock error) {
    // The identifier that is not being checked goes along as an empty text, so both single checks
    // can share one request.
    checkIfEmailOrFacebookUserIdAlreadyExistsWithSuccessError(std::move(email), {}, std::move(success),
                                                              std::move(error));
}

void ZVNetworkEngine::checkIfFacebookUserIdExistsSuccessError(
    std::string facebookUserId,
    std::function<void(std::shared_ptr<ZVNCheckUserCredentialsSuccessResponse>)> success,
    ZVNErrorBlock error) {
    checkIfEmailOrFacebookUserIdAlreadyExistsWithSuccessError({}, std::move(facebookUserId),
                                                              std::move(success), std::move(error));
}

void ZVNetworkEngine::checkIfEmailOrFacebookUserIdAlreadyExistsWithSuccessError(
    std::string email, std::string facebookUserId,
    std::function<void(std::shared_ptr<ZVNCheckUserCredentialsSuccessResponse>)> success,
    ZVNErrorBlock error) {
    auto request = std::make_shared<ZVServerRequestCheckUserExist>(email, facebookUserId);
    request->setSuccessBlock(ZVNTypedSuccessBlock(std::move(success)));
    request->setErrorBlock(std::move(error));
    addOperation(request);
}

// Queues the request and leaves the engine's user set; this method does not clear it.
void ZVNetworkEngine::logoutWithSuccessError(ZVNSuccessBlock success, ZVNErrorBlock error) {
    auto request = std::make_shared<ZVServerRequestLogout>();
    request->setSuccessBlock(std::move(success));
    request->setErrorBlock(std::move(error));
    addOperation(request);
}

void ZVNetworkEngine::resetPasswordOfUserWithEmailSuccessError(std::string email, ZVNSuccessBlock success,
                                                               ZVNErrorBlock error) {
    // The address comes from the caller and not from the engine's user, so this works while no
    // user is set.
    auto request = std::make_shared<ZVServerRequestResetPassword>(email);
    request->setSuccessBlock(std::move(success));
    request->setErrorBlock(std::move(error));
    addOperation(request);
}

void ZVNetworkEngine::loadUserWithGlobalIdSuccessError(
    uint64_t globalId, std::function<void(std::shared_ptr<ZVNLoadUserSuccessResponse>)> success,
    ZVNErrorBlock error) {
    auto request = std::make_shared<ZVServerRequestGetUserInfo>(globalId);
    request->setSuccessBlock(ZVNTypedSuccessBlock(std::move(success)));
    request->setErrorBlock(std::move(error));
    addOperation(request);
}

// ---- Paged downloads ----

void ZVNetworkEngine::downloadPages(PagedDownload download) {
    // This local pointer is gone after the return; from then on the page request's success
    // callback keeps the state alive. The engine has to be filled in before requestPage, which
    // returns at once without it.
    auto state = std::make_shared<PagedState>();
    state->download = std::move(download);
    state->engine = weak_from_this();
    // Pages count from 1. The first request is queued before this method returns, later ones
    // follow from pageArrived.
    state->requestPage(1);
}
