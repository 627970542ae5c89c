#include "frameworks/me-area/libs/network/ZVServerOperation.h"

#include "frameworks/me-area/libs/network/DataGZip.h"
#include "frameworks/me-area/libs/network/NetworkLog.h"
#include "frameworks/me-area/libs/network/NullBehaveLikeNil.h"
#include "frameworks/me-area/libs/network/RequestHeaders.h"
#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestGetUserInfo.h"
#include "frameworks/me-area/libs/network/responses/ZVNLoadUserSuccessResponse.h"

#include "core/Crypto.h"
#include "core/DispatchQueue.h"
#include "core/Format.h"
#include "core/Json.h"
#include "core/Log.h"
#include "core/NotificationCenter.h"
#include "net/Error.h"
#include "net/URLConnection.h"

using zvnetwork_detail::reportProgrammerError;

namespace {

constexpr double kRequestTimeout = 20.0;
constexpr char kFallbackAppVersion[] = "2.9";

bool isSuccessStatus(int status) {
    return status >= 200 && status <= 299;
}

std::optional<core::Dictionary> parseDictionary(const std::string& body) {
    if (body.empty()) return std::nullopt;
    std::optional<core::Value> parsed = core::Json::parse(body);
    if (!parsed) return std::nullopt;
    if (const core::Dictionary* dictionary = parsed->asDictionary()) return *dictionary;
    return std::nullopt;
}

core::Error toCoreError(const net::Error& error) {
    return core::Error{error.domain, error.code, error.description, {}};
}

// What one try brought back when it reached the service.
struct Answer {
    int status = 0;
    std::string body;
};

} // namespace

ZVServerOperation::ZVServerOperation()
    : _cancelToken(net::CancelToken::create()) {}

ZVServerOperation::ZVServerOperation(std::string requestURL, std::string requestHttpMethod,
                                     std::optional<core::Dictionary> requestHttpBody)
    : _requestURL(std::move(requestURL))
    , _requestHttpMethod(std::move(requestHttpMethod))
    , _requestHttpBody(std::move(requestHttpBody))
    , _cancelToken(net::CancelToken::create()) {}

ZVServerOperation::~ZVServerOperation() = default;

std::shared_ptr<ZVNetworkEngine> ZVServerOperation::engine() const {
    std::lock_guard lock(_mutex);
    return _engine.lock();
}

void ZVServerOperation::setEngine(std::weak_ptr<ZVNetworkEngine> engine) {
    std::lock_guard lock(_mutex);
    _engine = std::move(engine);
}

std::shared_ptr<core::DispatchQueue> ZVServerOperation::callback_queue() const {
    std::lock_guard lock(_mutex);
    return _callbackQueue ? _callbackQueue : core::DispatchQueue::main();
}

void ZVServerOperation::setCallback_queue(std::shared_ptr<core::DispatchQueue> queue) {
    std::lock_guard lock(_mutex);
    _callbackQueue = std::move(queue);
}

void ZVServerOperation::setSuccessBlock(ZVNSuccessBlock block) {
    std::lock_guard lock(_mutex);
    _successBlock = std::move(block);
}

void ZVServerOperation::setErrorBlock(ZVNErrorBlock block) {
    std::lock_guard lock(_mutex);
    _errorBlock = std::move(block);
}

ZVNUserDataLoadedBlock ZVServerOperation::userDataLoadedAfterReloginBlock() const {
    std::lock_guard lock(_mutex);
    return _userDataLoadedAfterReloginBlock;
}

void ZVServerOperation::setUserDataLoadedAfterReloginBlock(ZVNUserDataLoadedBlock block) {
    std::lock_guard lock(_mutex);
    _userDataLoadedAfterReloginBlock = std::move(block);
}

ZVNAuthenticationFailedBlock ZVServerOperation::userAuthenticationFailedBlock() const {
    std::lock_guard lock(_mutex);
    return _userAuthenticationFailedBlock;
}

void ZVServerOperation::setUserAuthenticationFailedBlock(ZVNAuthenticationFailedBlock block) {
    std::lock_guard lock(_mutex);
    _userAuthenticationFailedBlock = std::move(block);
}

std::shared_ptr<ZVServerOperation> ZVServerOperation::sharedSelf() {
    return std::static_pointer_cast<ZVServerOperation>(shared_from_this());
}

// ---- Responses ----

std::shared_ptr<ZVNSuccessResponse> ZVServerOperation::successResponseForHTTPStatusCodeResponseDictionary(
    int httpStatusCode, const std::optional<core::Dictionary>& responseDictionary) {
    return std::make_shared<ZVNSuccessResponse>(httpStatusCode, responseDictionary);
}

std::shared_ptr<ZVNErrorResponse> ZVServerOperation::errorResponseForHTTPStatusCode(int httpStatusCode) {
    return std::make_shared<ZVNErrorResponse>(httpStatusCode,
                                              core::Error{ZVNetworkErrorDomain, httpStatusCode, {}, {}});
}

// ---- Building the request ----

net::Request ZVServerOperation::getURLRequestWithString(const std::string& urlString) const {
    net::Request request(urlString);
    // Nothing is cached on the way, so every try reaches the service.
    request.timeoutInterval = kRequestTimeout;
    // The service answers JSON: an answer larger than any it sends fails the call.
    request.maximumBodyBytes = net::kMaximumDocumentBytes;
    return request;
}

std::optional<net::Request> ZVServerOperation::getNormalURLRequest() {
    auto engine = this->engine();
    if (!engine) return std::nullopt;
    net::Request request = getURLRequestWithString(
        core::format("%@%@?version=%d", engine->serverDomain(), _requestURL, kAPIVersion));
    request.method = _requestHttpMethod;
    setRequestHTTPBodyHttpBody(request, _requestHttpBody);
    return request;
}

std::optional<net::Request> ZVServerOperation::getLoginURLRequest() {
    auto engine = this->engine();
    if (!engine) return std::nullopt;
    std::shared_ptr<ZVNetworkUser> user = engine->user();
    if (!user) {
        reportProgrammerError(
            "User in network engine must not be nil to supported auto relogin. Please login first.");
        return std::nullopt;
    }
    std::string path;
    core::Dictionary body;
    if (user->isFacebookUser()) {
        path = "/auth/loginFb";
        body = {{"accessToken", user->facebookAccessToken()}, {"tokenType", "OAuth2.0"}};
    } else {
        std::string email = user->email();
        std::string password = user->password();
        if (email.empty() || password.empty()) return std::nullopt;
        path = "/auth/login";
        body = {{"email", std::move(email)}, {"password", std::move(password)}};
    }
    net::Request request =
        getURLRequestWithString(core::format("%@%@?version=%d", engine->serverDomain(), path, kAPIVersion));
    request.method = "POST";
    setRequestHTTPBodyHttpBody(request, body);
    return request;
}

void ZVServerOperation::setRequestHTTPBodyHttpBody(net::Request& request,
                                                   const std::optional<core::Dictionary>& httpBody) {
    if (!httpBody) return;
    std::string json = core::Json::serialize(core::Value(*httpBody));
    auto engine = this->engine();
    bool compress = engine ? engine->deflateCompressionEnabled() : false;
    request.body = json;
    if (compress) {
        request.setHeader("Accept-Encoding", "deflate");
        if (json.size() > kCompressionThreshold) {
            // When compression fails the plain JSON goes out, announced as such.
            if (std::optional<std::string> packed = DataGZip::compressedDataWithData(json)) {
                request.body = std::move(*packed);
                request.setHeader("Content-Encoding", "deflate");
            }
        }
    }
    request.setHeader("Content-Type", "application/json");
}

void ZVServerOperation::setupApplicationAuthentication(net::Request& request) {
    auto engine = this->engine();
    if (!engine) return;
    std::string dateString = zvnetwork_detail::requestDateString();
    std::string appKey = engine->appKey();
    std::string appVersion = engine->appVersion();
    if (appVersion.empty()) {
        reportProgrammerError("No app version set.");
        appVersion = kFallbackAppVersion;
    }
    request.setHeader("X-App-Key", appKey);
    request.setHeader("X-App-Version", appVersion);
    request.setHeader("X-Date", dateString);
    request.setHeader("X-Auth-Token", getAppAuthTokenDateString(appKey, dateString));
}

std::string ZVServerOperation::getAppAuthTokenDateString(const std::string& appKey,
                                                         const std::string& dateString) const {
    auto engine = this->engine();
    std::string secret = engine ? engine->appSecret() : std::string();
    if (secret.empty()) reportProgrammerError("No app secret set.");
    return core::sha1Hex(core::format("--%@--%@--%@--", appKey, secret, dateString));
}

void ZVServerOperation::setDeviceInfosInHTTPHeader(net::Request& request) {
    zvnetwork_detail::setDeviceHeaders(request, shouldSendDeviceToken());
}

// ---- After a login ----

void ZVServerOperation::didLogIn(ZVNetworkEngine& engine, const std::string& body) {
    std::shared_ptr<ZVNetworkUser> user = engine.user();
    uint64_t globalUserId = user ? user->globalId() : 0;
    // An answer without "userId" leaves the id the user had.
    if (std::optional<core::Dictionary> answer = parseDictionary(body);
        answer && NullBehaveLikeNil::has(*answer, "userId")) {
        globalUserId = static_cast<uint64_t>(NullBehaveLikeNil::longLongValue(answer->at("userId")));
        if (user) user->setGlobalId(globalUserId);
    }
    loadUserDataForUserWithGlobalUserId(globalUserId);
}

void ZVServerOperation::loadUserDataForUserWithGlobalUserId(uint64_t globalUserId) {
    auto engine = this->engine();
    if (!engine) return;
    if (!engine->user()) {
        reportProgrammerError(
            "User in network engine must not be nil to supported auto user info loading after login.");
        return;
    }
    std::shared_ptr<ZVServerOperation> self = sharedSelf();
    std::function<void(std::shared_ptr<ZVNLoadUserSuccessResponse>)> reloaded =
        [self](std::shared_ptr<ZVNLoadUserSuccessResponse> response) {
            if (!response) return;
            if (ZVNUserDataLoadedBlock loaded = self->userDataLoadedAfterReloginBlock()) {
                self->callback_queue()->async([loaded, response] { loaded(response); });
            }
            core::Dictionary userInfo{{ZVNUserDataChangedUserKey, core::Value::fromObject(response->user())}};
            core::NotificationCenter::defaultCenter().post(ZVNUserDataChanged, self.get(),
                                                           std::move(userInfo));
        };
    auto reload = std::make_shared<ZVServerRequestGetUserInfo>(globalUserId);
    // A reload refused right after the login would otherwise log in again, and that login
    // would queue another reload: without end when the service refuses every session.
    reload->_reloadsUserAfterLogin = true;
    reload->setSuccessBlock(ZVNTypedSuccessBlock(std::move(reloaded)));
    reload->setErrorBlock([](std::shared_ptr<ZVNErrorResponse>) {});
    engine->addOperation(std::move(reload));
}

// ---- Delivering ----

void ZVServerOperation::deliverSuccess(std::shared_ptr<ZVNSuccessResponse> response) {
    // The delivery keeps the operation alive: the queue lets go of it as soon as main() ends.
    callback_queue()->async([self = sharedSelf(), response = std::move(response)] {
        ZVNSuccessBlock block;
        {
            std::lock_guard lock(self->_mutex);
            if (self->isCancelled()) return;
            block = std::move(self->_successBlock);
            self->_successBlock = nullptr;
            self->_errorBlock = nullptr;
        }
        if (!block) {
            reportProgrammerError("Success block not set.");
            return;
        }
        block(response);
    });
}

void ZVServerOperation::deliverError(int httpStatusCode, std::shared_ptr<ZVNErrorResponse> response,
                                     bool loginRejected) {
    {
        std::lock_guard lock(_mutex);
        // Cancelled: the engine has told the owner already, or the owner asked for silence.
        if (isCancelled()) return;
        _errorDeliveryScheduled = true;
    }
    callback_queue()->async(
        [self = sharedSelf(), httpStatusCode, response = std::move(response), loginRejected]() mutable {
            if (!response) response = self->errorResponseForHTTPStatusCode(httpStatusCode);
            ZVNErrorBlock block;
            ZVNAuthenticationFailedBlock rejectedLogin;
            bool cleared = false;
            {
                std::lock_guard lock(self->_mutex);
                block = std::move(self->_errorBlock);
                self->_errorBlock = nullptr;
                self->_successBlock = nullptr;
                cleared = self->_callbacksCleared;
                if ((httpStatusCode == 402 || loginRejected) && self->runsUserAuthenticationFailedBlock())
                    rejectedLogin = self->_userAuthenticationFailedBlock;
            }
            if (!block) {
                // Callbacks cleared by a cancellation in the meantime: nothing to tell.
                if (!cleared) reportProgrammerError("Error block not set.");
                return;
            }
            block(response);
            if (rejectedLogin) rejectedLogin();
        });
}

ZVNErrorBlock ZVServerOperation::cancelFromEngine(bool withNotice) {
    ZVNErrorBlock notice;
    {
        std::lock_guard lock(_mutex);
        if (withNotice && _errorDeliveryScheduled) {
            // The error on its way is the owner's notice; keep its block for it.
        } else {
            if (withNotice) notice = std::move(_errorBlock);
            _errorBlock = nullptr;
        }
        _successBlock = nullptr;
        _userDataLoadedAfterReloginBlock = nullptr;
        _userAuthenticationFailedBlock = nullptr;
        _callbacksCleared = true;
        core::Operation::cancel();
    }
    // Ends a send in flight at once instead of waiting for its answer.
    _cancelToken->cancel();
    return notice;
}

// ---- The road ----

void ZVServerOperation::main() {
    std::shared_ptr<ZVNetworkEngine> engine = this->engine();
    if (!engine) {
        reportProgrammerError("Weak reference to engine is nil.");
        deliverError(0, ZVNErrorResponse::cancellation());
        return;
    }
    // Without a service address, key or secret nothing can be sent: the call is refused
    // rather than sent to nowhere or under a borrowed identity.
    if (engine->appKey().empty()) reportProgrammerError("No app key set.");
    if (engine->appSecret().empty()) reportProgrammerError("No app secret set.");
    if (engine->appKey().empty() || engine->appSecret().empty() || engine->serverDomain().empty()) {
        deliverError(0, ZVNErrorResponse::refusal("The web service is not configured."));
        return;
    }

    _currentTryCount = 0;
    _performLogin = _alwaysPerformLoginFirst.load();
    std::optional<Answer> answer;
    std::optional<net::Error> transportError;
    // A login of this run succeeded: a challenge after it is a refusal, not a reason to log in.
    bool loggedInAgain = false;
    bool refusedAfterLogin = false;

    while (_currentTryCount < _maxRetryCount) {
        if (isCancelled()) return;
        ++_currentTryCount;
        answer.reset();
        transportError.reset();

        const bool loginTry = _performLogin;
        std::optional<net::Request> request = loginTry ? getLoginURLRequest() : getNormalURLRequest();
        if (!request) {
            // No usable credentials: nothing more can succeed; everybody waiting hears so.
            engine->cancelAllRequests();
            return;
        }
        setupApplicationAuthentication(*request);
        setDeviceInfosInHTTPHeader(*request);
        // The request carries the token, and a login the e-mail and password: a redirect
        // elsewhere is the answer, never a second place to send them.
        request->redirects = net::Redirects::SameOrigin;
        net::Result result = net::sendSynchronousRequest(*request, _cancelToken);
        if (isCancelled()) return;

        if (result.response) {
            answer = Answer{result.response->statusCode, std::move(result.response->body)};
        } else if (result.error && result.error->code == net::kErrorUserCancelledAuthentication) {
            // The service's 401 challenge reaches us as a cancelled authentication.
            answer = Answer{401, {}};
        } else {
            transportError = result.error;
            if (!shouldRetryConnectionAttempt()) break;
            // A call the service acts on each time it arrives (a workout upload) is not sent
            // again once it may have arrived: the owner learns it ended without an answer.
            if (!loginTry && !isSafeToRepeat() && result.error && result.error->afterSending) break;
            continue;
        }

        if (loginTry) {
            if (isSuccessStatus(answer->status)) {
                // Logged in again: the call itself follows, and the login used no try.
                didLogIn(*engine, answer->body);
                _performLogin = false;
                --_currentTryCount;
                loggedInAgain = true;
                answer.reset();
                continue;
            }
            break; // a failed login ends the road with its status
        }
        if (answer->status == 401 && logsInAgainWhenChallenged() && !_reloadsUserAfterLogin) {
            // Refused again right after a new login: the service takes the credentials but not
            // the session, and another login would only be refused the same way.
            if (loggedInAgain) {
                refusedAfterLogin = true;
                break;
            }
            if (engine->automaticLoginRefused()) break;
            // Log in and repeat the call; when no try is left, the 401 is the outcome.
            _performLogin = true;
            continue;
        }
        break;
    }

    if (isCancelled()) return;
    if (!answer) {
        logStatusCodeToConsole(0);
        net::Error error = transportError.value_or(net::makeError(net::kErrorUnknown));
        deliverError(0, std::make_shared<ZVNErrorResponse>(0, toCoreError(error)));
        engine->cancelAllRequests();
        return;
    }
    logStatusCodeToConsole(answer->status);
    if (isSuccessStatus(answer->status)) {
        auto response =
            successResponseForHTTPStatusCodeResponseDictionary(answer->status, parseDictionary(answer->body));
        if (isCancelled()) return;
        deliverSuccess(std::move(response));
    } else if (refusedAfterLogin && runsUserAuthenticationFailedBlock() && userAuthenticationFailedBlock() &&
               engine->noteAutomaticLoginRefused()) {
        // Taken by a call that can tell the owner of the login; one queued without the block
        // (before the application listened) only fails, and the next call takes it.
        core::logWarning("Network",
                         "%@ %@ was refused again right after logging in anew: the stored login is not "
                         "accepted, and no call logs in again until the next login.",
                         _requestHttpMethod, _requestURL);
        deliverError(answer->status, nullptr, true);
    } else {
        deliverError(answer->status, nullptr);
    }
}
