/*
 * Links and unlinks the current account with the partner service and announces each outcome
 * through notifications. A connect request runs in two stages: the partner client obtains an
 * authorization code through its delegate calls, then authorizeWithCode sends that code to the web
 * service. A disconnect goes to the web service directly. _serviceCall bars new requests while a
 * service call is out, and the account captured at the start is compared with the current one
 * before a result is stored, so that an answer does not land on another account.
 */
#include "app/partner/MyFitnessPalHandler.h"

#include "app/database/RizareDatabase.h"
#include "app/framework/FrameworkManager.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/responses/ZVNMyFitnessPalConnectResponse.h"

#include "core/Bundle.h"
#include "core/Json.h"
#include "core/Log.h"
#include "sdk/Analytics.h"

namespace {

constexpr char kLog[] = "partner";

} // namespace

// The handler is owned by a shared pointer before anything else happens, because the client's
// delegate and the observers' weak references are made from it. That is why this work is done here
// and not in the constructor. Without a bundle or the info key the suffix stays empty.
std::shared_ptr<MyFitnessPalHandler> MyFitnessPalHandler::create() {
    std::shared_ptr<MyFitnessPalHandler> handler(new MyFitnessPalHandler());
    std::string suffix;
    if (auto bundle = core::Bundle::main()) suffix = bundle->infoString(kLocalAppIdInfoKey).value_or("");
    handler->_client = sdk::PartnerAuthClient::create(
        kClientId, kResponseType, std::static_pointer_cast<sdk::PartnerAuthClientDelegate>(handler), suffix);
    // The observers hold the handler weakly, so the registrations it stores do not keep it alive.
    std::weak_ptr<MyFitnessPalHandler> weak = handler;
    auto& center = core::NotificationCenter::defaultCenter();
    handler->_observers.push_back(center.addObserver(MyFitnessPalRequestConnectNotification, nullptr,
                                                     [weak](const core::Notification&) {
                                                         if (auto self = weak.lock()) self->requestConnect();
                                                     }));
    handler->_observers.push_back(center.addObserver(MyFitnessPalRequestDisconnectNotification, nullptr,
                                                     [weak](const core::Notification&) {
                                                         if (auto self = weak.lock())
                                                             self->requestDisconnect();
                                                     }));
    return handler;
}

void MyFitnessPalHandler::post(const char* name) {
    core::NotificationCenter::defaultCenter().post(name);
}

// Returns false when there is no client, which tells the caller that the address was not taken.
bool MyFitnessPalHandler::handleOpenURL(const std::string& url) {
    return _client && _client->handleOpenURL(url);
}

// The screen's button pressed again while the service links or unlinks (the screen left and
// opened again, or the person pressing on): a second call would do the same work again, and
// an authorization started now would link the account once more. The answer on its way ends
// the wait of every screen.
bool MyFitnessPalHandler::serviceCallOnItsWay() const {
    if (!_serviceCall.isOnItsWay()) return false;
    core::logInfo(kLog, "the link sent before is still on its way: its answer is awaited");
    return true;
}

void MyFitnessPalHandler::requestConnect() {
    if (serviceCallOnItsWay()) return;
    sdk::Analytics::shared().logEvent("Settings.PartnerAccounts.MFP.Connect");
    // The account is noted now because the code arrives later, possibly after a change of account.
    // authorizeWithCode picks it up from here.
    _linkingUser = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    std::weak_ptr<MyFitnessPalHandler> weak = weak_from_this();
    // The result comes through the client's delegate calls; only an authorization that could
    // not even start ends here, so that the screen does not wait for nothing.
    _client->authorizeWithScope(kScope, nullptr, [weak](const core::Error& error) {
        core::logWarning(kLog, "the partner's authorization did not start: %@", error.message);
        // The handler is not used in the post, but its end means that nobody is told any more.
        if (weak.lock()) post(MyFitnesPalConnectFailedNotification);
    });
}

// Unlinking needs no authorization by the partner, so the service call starts at once. The stored
// state changes only after the service reports success; a failure leaves it as it was.
void MyFitnessPalHandler::requestDisconnect() {
    if (serviceCallOnItsWay()) return;
    sdk::Analytics::shared().logEvent("Settings.PartnerAccounts.MFP.Disconnect");
    std::weak_ptr<MyFitnessPalHandler> weak = weak_from_this();
    UserEntity account = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    // The number from send() travels with both callbacks. Each gives it back through answered()
    // before any other check, so that a change of account in between does not leave the call
    // marked as on its way and block later requests.
    const uint64_t call = _serviceCall.send();
    ZVNetworkEngine::defaultEngine()->myFitnessPalDisconnectSuccessError(
        [weak, account, call](std::shared_ptr<ZVNSuccessResponse>) {
            auto self = weak.lock();
            if (!self) return;
            self->_serviceCall.answered(call);
            if (!isStillCurrent(account, "unlink")) return;
            // The state is stored before the notification, so that a screen reading it in response
            // finds the new value.
            self->setConnectedForUser(false, account);
            post(MyFitnesPalDisconnectSuccessNotification);
        },
        [weak, call](std::shared_ptr<ZVNErrorResponse>) {
            auto self = weak.lock();
            if (!self) return;
            self->_serviceCall.answered(call);
            post(MyFitnesPalDisconnectFailedNotification);
        });
}

void MyFitnessPalHandler::authorizeWithCode(const std::string& code) {
    // The link belongs to the account that asked for it. When another one has become current
    // meanwhile, the code is not handed on: the service would link the new account.
    UserEntity account =
        _linkingUser ? _linkingUser : FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    // Cleared as soon as it is read, so the account serves one code only. A code that arrives with
    // none noted is taken for the current account.
    _linkingUser = UserEntity();
    if (!isStillCurrent(account, "authorization")) {
        post(MyFitnesPalConnectFailedNotification);
        return;
    }
    std::weak_ptr<MyFitnessPalHandler> weak = weak_from_this();
    // From here on the link counts as on its way, and both request methods turn away further
    // presses until one of the callbacks answers.
    const uint64_t call = _serviceCall.send();
    ZVNetworkEngine::defaultEngine()->myFitnessPalConnectWithAuthorizationCodeSuccessError(
        code,
        [weak, account, call](std::shared_ptr<ZVNMyFitnessPalConnectResponse> response) {
            auto self = weak.lock();
            if (!self) return;
            self->_serviceCall.answered(call);
            // The current account has not been linked either way: its screen stops waiting.
            if (!isStillCurrent(account, "link")) {
                post(MyFitnesPalConnectFailedNotification);
                return;
            }
            // An answer from the service is not yet a link: a null response or one without
            // connectSuccess is stored as not connected and announced as a failure.
            const bool connected = response && response->connectSuccess();
            self->setConnectedForUser(connected, account);
            post(connected ? MyFitnesPalConnectSuccessNotification : MyFitnesPalConnectFailedNotification);
        },
        [weak, call](std::shared_ptr<ZVNErrorResponse>) {
            auto self = weak.lock();
            if (!self) return;
            self->_serviceCall.answered(call);
            post(MyFitnesPalConnectFailedNotification);
        });
}

// Uses whichever account is current at the time of the call, whereas the service callbacks pass
// the account they captured.
void MyFitnessPalHandler::setConnected(bool connected) {
    setConnectedForUser(connected, FrameworkManager::sharedFrameworkManager()->currentUserEntity());
}

// The event is logged even without a user, but then nothing is stored. A failed save is only
// logged: the entity keeps the new value and the caller still posts its notification.
void MyFitnessPalHandler::setConnectedForUser(bool connected, UserEntity user) {
    sdk::Analytics::shared().logEvent("Settings.PartnerAccounts.MFP.Connected",
                                      core::Dictionary{{"Connected", connected ? "yes" : "no"}});
    if (!user) return;
    user.setIsConnectedToMyFitnessPal(connected);
    auto database = FrameworkManager::sharedFrameworkManager()->database();
    if (!database || !database->save())
        core::logError(kLog, "the link with the fitness diary could not be saved");
}

// Compares the captured account with the current one at the time of the answer. The word passed in
// only names the step in the log, such as "unlink".
bool MyFitnessPalHandler::isStillCurrent(const UserEntity& account, const char* what) {
    if (FrameworkManager::sharedFrameworkManager()->currentUserEntity() == account) return true;
    core::logWarning(kLog, "the partner's %s answer came after the account changed; it is dropped", what);
    return false;
}

void MyFitnessPalHandler::partnerAuthClientDidOpenFromPartnerApplication(sdk::PartnerAuthClient&) {
    _applicationActivatedFromMyFitnessPal = true;
}

// Posts the same notification as a failed connect, so a waiting screen needs to handle one case
// only.
void MyFitnessPalHandler::partnerAuthClientAccessRevoked(sdk::PartnerAuthClient&) {
    post(MyFitnesPalConnectFailedNotification);
}

// The second stage of connecting starts here. Parameters with "code" set to "abc" lead to
// authorizeWithCode("abc"), while a missing, non-string or empty code falls through to the failure
// below.
void MyFitnessPalHandler::partnerAuthClientDidAuthorize(sdk::PartnerAuthClient&,
                                                        const core::Dictionary& parameters) {
    auto code = parameters.find("code");
    if (code != parameters.end() && code->second.asString() && !code->second.asString()->empty()) {
        authorizeWithCode(*code->second.asString());
        return;
    }
    // An answer without a code links nothing: the screen stops waiting and stays as it was.
    core::logWarning(kLog, "the partner's authorization came back without a code");
    post(MyFitnesPalConnectFailedNotification);
}

// No service call has been sent at this stage, so there is none to mark as answered.
void MyFitnessPalHandler::partnerAuthClientDidFailAuthorization(sdk::PartnerAuthClient&, const core::Error&) {
    post(MyFitnesPalConnectFailedNotification);
}

// The client leaves its JSON work to the delegate; this method and the next are the two
// directions.
std::string MyFitnessPalHandler::partnerAuthClientJSONFromDictionary(sdk::PartnerAuthClient&,
                                                                     const core::Dictionary& dictionary) {
    return core::Json::serialize(core::Value(dictionary));
}

// Text that cannot be parsed gives a default-constructed value, so the client gets no separate
// error.
core::Value MyFitnessPalHandler::partnerAuthClientObjectFromJSON(sdk::PartnerAuthClient&,
                                                                 const std::string& json) {
    return core::Json::parse(json).value_or(core::Value());
}
