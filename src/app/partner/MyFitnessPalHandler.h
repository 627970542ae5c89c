#pragma once
#include "app/database/UserEntity.h"
#include "common/RequestOnItsWay.h"
#include "sdk/PartnerAuthClient.h"

#include "core/NotificationCenter.h"

#include <memory>
#include <string>
#include <vector>

// Requests of the partner screen and results of the handler; none carries an object.
inline constexpr char MyFitnessPalRequestConnectNotification[] = "MyFitnessPalRequestConnectNotification";
inline constexpr char MyFitnessPalRequestDisconnectNotification[] =
    "MyFitnessPalRequestDisconnectNotification";
inline constexpr char MyFitnesPalConnectSuccessNotification[] = "MyFitnesPalConnectSuccessNotification";
inline constexpr char MyFitnesPalConnectFailedNotification[] = "MyFitnesPalConnectFailedNotification";
inline constexpr char MyFitnesPalDisconnectSuccessNotification[] = "MyFitnesPalDisconnectSuccessNotification";
inline constexpr char MyFitnesPalDisconnectFailedNotification[] = "MyFitnesPalDisconnectFailedNotification";

// The link between the account on the web service and the user's fitness diary at the
// partner: on the screen's request it has the partner authorize the application (OAuth 2,
// authorization code), hands the code to the web service, which links the two, and keeps the
// connected flag on the current local user; it unlinks through the web service too. The
// screen and the handler talk only through the notifications above. While the web service has
// a link or an unlink on its way, the screen's requests send nothing: its answer ends the
// screen's wait. Main thread only.
class MyFitnessPalHandler : public sdk::PartnerAuthClientDelegate,
                            public std::enable_shared_from_this<MyFitnessPalHandler> {
public:
    static constexpr char kClientId[] = "zelvor";
    static constexpr char kResponseType[] = "code";
    static constexpr char kScope[] = "diary";
    // The information-file key of the partner's URL scheme suffix.
    static constexpr char kLocalAppIdInfoKey[] = "mfpLocalAppId";

    // Makes the partner client and observes the screen's two requests.
    static std::shared_ptr<MyFitnessPalHandler> create();

    // The partner client's handling of an incoming URL: true when it was the partner's.
    bool handleOpenURL(const std::string& url);
    // The partner's application opened this one; the application shell reads the flag when it
    // becomes active and clears it, so the partner screen comes once per such opening.
    bool applicationActivatedFromMyFitnessPal() const { return _applicationActivatedFromMyFitnessPal; }
    void setApplicationActivatedFromMyFitnessPal(bool activated) {
        _applicationActivatedFromMyFitnessPal = activated;
    }

    // Hands the partner's code to the web service for the account that asked to link (the
    // current one when none asked); the answer is stored on that account only while it is
    // still current, and dropped (logged) otherwise. So is the answer to an unlink.
    void authorizeWithCode(const std::string& code);
    // Stores the flag on the current user and saves the store.
    void setConnected(bool connected);

    const std::shared_ptr<sdk::PartnerAuthClient>& client() const { return _client; }

    // --- sdk::PartnerAuthClientDelegate ---
    void partnerAuthClientDidOpenFromPartnerApplication(sdk::PartnerAuthClient&) override;
    void partnerAuthClientAccessRevoked(sdk::PartnerAuthClient&) override;
    void partnerAuthClientDidAuthorize(sdk::PartnerAuthClient&, const core::Dictionary& parameters) override;
    void partnerAuthClientDidFailAuthorization(sdk::PartnerAuthClient&, const core::Error& error) override;
    void partnerAuthClientDidRefreshAccessToken(sdk::PartnerAuthClient&) override {}
    std::string partnerAuthClientJSONFromDictionary(sdk::PartnerAuthClient&,
                                                    const core::Dictionary& dictionary) override;
    core::Value partnerAuthClientObjectFromJSON(sdk::PartnerAuthClient&, const std::string& json) override;

private:
    MyFitnessPalHandler() = default;
    void requestConnect();
    void requestDisconnect();
    // Whether the web service has a link or an unlink on its way (logged when it has).
    bool serviceCallOnItsWay() const;
    static void post(const char* name);
    void setConnectedForUser(bool connected, UserEntity user);
    // Whether the account is still the current user; logs the dropped answer when not.
    static bool isStillCurrent(const UserEntity& account, const char* what);

    std::shared_ptr<sdk::PartnerAuthClient> _client;
    bool _applicationActivatedFromMyFitnessPal = false;
    // The account that asked for the link under way.
    UserEntity _linkingUser;
    // The link (the partner's code handed on) or the unlink that the web service has on its way.
    RequestOnItsWay _serviceCall;
    std::vector<core::Observation> _observers;
};
