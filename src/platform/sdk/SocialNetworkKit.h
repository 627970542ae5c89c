#pragma once
#include "core/Error.h"
#include "core/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace sdk {

class SocialNetworkSession;

// The social network's kit: its settings (application id, URL scheme suffix, hosts from the
// configuration), the install report and the graph API requests.
//
// Configuration: "facebook.graphURL" (the graph API, e.g. https://graph.example), "facebook.dialogURL"
// (the mobile web pages: login and request dialogs), "facebook.loginInBrowser" (true: the
// login opens in the system browser and comes back through handleOpenURL; else in the kit's
// web-view login screen). Without the two hosts, or with one that is not https (nor on this
// machine), the kit is off (with a log line naming the key).
class SocialNetworkKit {
public:
    static constexpr char kGraphURLConfigKey[] = "facebook.graphURL";
    static constexpr char kDialogURLConfigKey[] = "facebook.dialogURL";
    static constexpr char kLoginInBrowserConfigKey[] = "facebook.loginInBrowser";
    // Where the session's token is kept in the secret store.
    static constexpr char kSessionSecretKey[] = "socialnetwork.session";

    static void setDefaultAppID(const std::string& appID);
    static std::string defaultAppID();
    static void setDefaultURLSchemeSuffix(const std::string& suffix);
    static std::string defaultURLSchemeSuffix();
    // "fb<app id><suffix>": the scheme of the login's redirect.
    static std::string urlScheme();
    static std::string redirectURI();

    // The configured hosts, none when not configured.
    static std::optional<std::string> graphURL();
    static std::optional<std::string> dialogURL();
    static bool logsInInBrowser();

    // Reports the install for the application id (a POST to "<graph>/<app id>/activities").
    // Runs on a worker queue; the handler (optional) hears whether the network took it.
    static void publishInstall(const std::string& appID,
                               std::function<void(bool published)> handler = nullptr);

    // A graph API request with the session's token (a bearer header): GET parameters go in the
    // query; POST parameters go as a form, or as multipart/form-data when one is an image
    // (a ui::Image object value, sent as PNG under its key). The handler runs on the main
    // queue with the JSON of a 2xx answer, or with a kit error: the network's error object keeps
    // its code and gets its category (190 and 102: reopen the session; 10 and 200-299:
    // permissions; 4, 17, 341: throttling); any other answer (a redirect to another origin,
    // which is not followed) fails with its status as the code.
    using GraphHandler =
        std::function<void(const core::Value& result, const std::optional<core::Error>& error)>;
    static void startGraphRequest(const std::shared_ptr<SocialNetworkSession>& session,
                                  const std::string& graphPath, const core::Dictionary& parameters,
                                  const std::string& httpMethod, GraphHandler handler);

    // Tests: forget the settings and the active session.
    static void resetForTesting();
};

} // namespace sdk
