#pragma once
#include "core/OperationQueue.h"
#include "core/Value.h"
#include "net/Request.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace core {
class DispatchQueue;
struct Error;
} // namespace core
namespace net {
class CancelToken;
}

class ZVNetworkEngine;
class ZVNSuccessResponse;
class ZVNErrorResponse;
class ZVNLoadUserSuccessResponse;

using ZVNSuccessBlock = std::function<void(std::shared_ptr<ZVNSuccessResponse>)>;
using ZVNErrorBlock = std::function<void(std::shared_ptr<ZVNErrorResponse>)>;
using ZVNUserDataLoadedBlock = std::function<void(std::shared_ptr<ZVNLoadUserSuccessResponse>)>;
using ZVNAuthenticationFailedBlock = std::function<void()>;

// The success block of a call whose answer is an R (the request builds that type).
template <class R> ZVNSuccessBlock ZVNTypedSuccessBlock(std::function<void(std::shared_ptr<R>)> success) {
    if (!success) return nullptr;
    return [success = std::move(success)](std::shared_ptr<ZVNSuccessResponse> response) {
        success(std::dynamic_pointer_cast<R>(std::move(response)));
    };
}

// One call of the web service, run by the engine's queue. The base class carries the whole
// road: URL, JSON body (deflated above 512 bytes), authentication and device headers, three
// tries (a call that is not safe to repeat is not tried again once it went out), re-login when
// the service challenges the call, and exactly one result delivered on the callback queue. A
// request class supplies its path, method and body, its typed answer and a few switches.
//
// A call logs in again at most once: refused again after its new login, it fails as
// unauthorized (401). The first such refusal of a call that carries the authentication-failed
// block is the stored login's rejection: it is logged, the block runs after the error block,
// and until the engine's user is set again no challenged call logs in anew (see
// ZVNetworkEngine::automaticLoginRefused). The user reload that follows a login never logs in
// itself.
class ZVServerOperation : public core::Operation {
public:
    // The API version sent with every call ("?version=1").
    static constexpr int kAPIVersion = 1;
    // Bodies longer than this are sent compressed.
    static constexpr size_t kCompressionThreshold = 512;

    ZVServerOperation();
    // path relative to the service base ("/auth/login"), "GET" or "POST", the JSON body.
    ZVServerOperation(std::string requestURL, std::string requestHttpMethod,
                      std::optional<core::Dictionary> requestHttpBody);
    ~ZVServerOperation() override;

    const std::string& requestURL() const { return _requestURL; }
    const std::string& requestHttpMethod() const { return _requestHttpMethod; }
    const std::optional<core::Dictionary>& requestHttpBody() const { return _requestHttpBody; }

    // Set by the engine when it queues the operation.
    std::shared_ptr<ZVNetworkEngine> engine() const;
    void setEngine(std::weak_ptr<ZVNetworkEngine> engine);
    // The queue results are delivered on (the main queue unless set).
    std::shared_ptr<core::DispatchQueue> callback_queue() const;
    void setCallback_queue(std::shared_ptr<core::DispatchQueue> queue);

    void setSuccessBlock(ZVNSuccessBlock block);
    void setErrorBlock(ZVNErrorBlock block);
    ZVNUserDataLoadedBlock userDataLoadedAfterReloginBlock() const;
    void setUserDataLoadedAfterReloginBlock(ZVNUserDataLoadedBlock block);
    ZVNAuthenticationFailedBlock userAuthenticationFailedBlock() const;
    void setUserAuthenticationFailedBlock(ZVNAuthenticationFailedBlock block);

    int maxRetryCount() const { return _maxRetryCount; }
    // Tries used by the current run; a successful re-login does not count.
    int currentTryCount() const { return _currentTryCount; }
    bool alwaysPerformLoginFirst() const { return _alwaysPerformLoginFirst; }
    bool performLogin() const { return _performLogin; }

    // ---- What a request class may override ----

    // The typed answer, built on the worker thread. Base: a plain ZVNSuccessResponse.
    virtual std::shared_ptr<ZVNSuccessResponse> successResponseForHTTPStatusCodeResponseDictionary(
        int httpStatusCode, const std::optional<core::Dictionary>& responseDictionary);
    // Built on the callback queue. Base: the status and an error of ZVNetworkErrorDomain
    // whose code is the status.
    virtual std::shared_ptr<ZVNErrorResponse> errorResponseForHTTPStatusCode(int httpStatusCode);
    // Body encoding: compact JSON, deflated above 512 bytes when the engine compresses.
    virtual void setRequestHTTPBodyHttpBody(net::Request& request,
                                            const std::optional<core::Dictionary>& httpBody);
    // Adds "X-Device-Token" (the per-install identifier).
    virtual bool shouldSendDeviceToken() const { return false; }
    virtual bool shouldRetryConnectionAttempt() const { return true; }
    // False for a call that the service carries out each time it receives it (a workout
    // upload stores one session more): after a transport failure that came once the request
    // was on its way (a time-out, a connection closed before the answer) it is not tried
    // again. A failure before anything was sent (no connection) is tried again all the same.
    virtual bool isSafeToRepeat() const { return true; }
    // Called with the final status before the outcome is delivered.
    virtual void logStatusCodeToConsole(int /*statusCode*/) {}
    // Hooks the road itself does not call.
    virtual std::optional<core::Value> handleResponseStatusCode2xxResponseData(int /*statusCode*/,
                                                                               const std::string& /*data*/) {
        return std::nullopt;
    }
    virtual bool handleResponseStatusCodeOthersResponseData(int /*statusCode*/, const std::string& /*data*/) {
        return false;
    }
    // False for the account requests (login, register, check, reset password): their 402
    // means wrong credentials or an unknown address, not a rejected stored login.
    virtual bool runsUserAuthenticationFailedBlock() const { return true; }
    // False for the login requests: a 401 to a login is its answer, not a challenge.
    virtual bool logsInAgainWhenChallenged() const { return true; }

    // ---- Pieces of the road ----

    // A request for the full URL: no cache, 20 s time-out.
    net::Request getURLRequestWithString(const std::string& urlString) const;
    // "<serverDomain><requestURL>?version=1" with method and body; none without an engine.
    std::optional<net::Request> getNormalURLRequest();
    // The login with the engine user's credentials; none when they do not allow one.
    std::optional<net::Request> getLoginURLRequest();
    void setupApplicationAuthentication(net::Request& request);
    // SHA-1 of "--<key>--<secret>--<date>--" as 40 lower-case hex digits.
    std::string getAppAuthTokenDateString(const std::string& appKey, const std::string& dateString) const;
    void setDeviceInfosInHTTPHeader(net::Request& request);
    // Queues the reload of the user after a login; its answer posts "ZVNUserDataChanged". A
    // challenge to the reload is its answer: it does not log in again.
    void loadUserDataForUserWithGlobalUserId(uint64_t globalUserId);

protected:
    void main() override;
    void setMaxRetryCount(int count) { _maxRetryCount = count; }
    void setAlwaysPerformLoginFirst(bool always) { _alwaysPerformLoginFirst = always; }

private:
    friend class ZVNetworkEngine;

    std::shared_ptr<ZVServerOperation> sharedSelf();
    // The engine cancels: clears the callbacks and stops the road. With a notice, the error
    // block is handed back (unless an error delivery is already on its way) so that the
    // engine can tell the owner that its request ended.
    ZVNErrorBlock cancelFromEngine(bool withNotice);
    void deliverSuccess(std::shared_ptr<ZVNSuccessResponse> response);
    // The error response is built from the status on the callback queue, or is `response`.
    // The authentication-failed block follows a 402, or any status when `loginRejected`.
    void deliverError(int httpStatusCode, std::shared_ptr<ZVNErrorResponse> response,
                      bool loginRejected = false);
    void didLogIn(ZVNetworkEngine& engine, const std::string& body);

    const std::string _requestURL;
    const std::string _requestHttpMethod;
    const std::optional<core::Dictionary> _requestHttpBody;

    std::atomic<int> _maxRetryCount{3};
    std::atomic<int> _currentTryCount{0};
    std::atomic<bool> _alwaysPerformLoginFirst{false};
    std::atomic<bool> _performLogin{false};
    // The reload of the user queued by a login: never logs in itself.
    std::atomic<bool> _reloadsUserAfterLogin{false};
    const std::shared_ptr<net::CancelToken> _cancelToken;

    // Guards the engine link, the queue and the callbacks: the worker, the callback queue and
    // cancelling threads all touch them.
    mutable std::mutex _mutex;
    std::weak_ptr<ZVNetworkEngine> _engine;
    std::shared_ptr<core::DispatchQueue> _callbackQueue;
    ZVNSuccessBlock _successBlock;
    ZVNErrorBlock _errorBlock;
    ZVNUserDataLoadedBlock _userDataLoadedAfterReloginBlock;
    ZVNAuthenticationFailedBlock _userAuthenticationFailedBlock;
    bool _callbacksCleared = false;
    bool _errorDeliveryScheduled = false;
};
