#pragma once
#include <string>
#include <vector>

// Whether the outside service behind a button is set up on this installation, and the one
// alert that says so when it is not. A button whose service is missing would otherwise do
// nothing visible, or open a composer or a login whose end can never succeed: every such
// button asks here first, on whatever layer it lives, so that all of them say the same in
// the user's language. Call on the main thread.
class ConfiguredServices {
public:
    enum class Service : int {
        // Sending mail: a sender address.
        Mail,
        // The social network itself: its login and the friend invitations.
        Facebook,
        // A post on the social network, whose text the web service writes.
        FacebookPost,
        // A post on the microblog, whose text the web service writes.
        TwitterPost,
        // The address where the application is rated.
        StoreRating,
        // The maker's shop.
        Shop,
        // The download pages of the maker's applications.
        AppDownload,
        // The web service of the accounts: login, registration, sync.
        AccountService,
    };

    static bool isConfigured(Service service);
    // What the service still lacks, as configuration keys (or, for the application's own key,
    // the information value); never a value. Empty when it is configured.
    static std::vector<std::string> missingConfiguration(Service service);
    // True when the service is configured. Otherwise one log line names what is missing, one
    // alert tells the user that the service is not set up on this device, and the caller
    // offers nothing.
    static bool alertUnlessConfigured(Service service);
    // The alert's text for the service, in the user's language.
    static std::string notConfiguredMessage(Service service);

    // The configuration key of the application's social-network application id.
    static constexpr char kFacebookAppIdConfigKey[] = "facebook.appId";
};
