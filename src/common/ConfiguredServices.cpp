/*
 * Decides whether a service can be used here by running a list of small checks, and tells the user
 * and the log when it cannot. A service value selects its list of requirements;
 * missingConfiguration runs them and gathers the labels of those that fail, and both the yes-or-no
 * answer and the alert depend on whether that list is empty. No result is kept between calls, so
 * each question runs the checks again. A new service needs a case in each of the three switches:
 * its requirements, its log name and its alert text.
 */
#include "common/ConfiguredServices.h"

#include "common/FitnessApps.h"
#include "common/WebLinks.h"
#include "common/ZVLocalization.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"

#include "core/Config.h"
#include "core/Log.h"
#include "sdk/AccountStore.h"
#include "sdk/MailTransport.h"
#include "sdk/SocialNetworkKit.h"
#include "sdk/SocialRequest.h"
#include "ui/AlertView.h"

namespace {

using Service = ConfiguredServices::Service;

// One thing a service needs: what to call it in the log, and whether it is there.
struct Requirement {
    // Ends up word for word in the log line, so it names a key or setting and must not hold a
    // value.
    const char* what;
    // A plain function without arguments, so the constant lists below can be built at start-up
    // without reading the configuration; that happens when the check runs.
    bool (*holds)();
};

bool webServiceAddress() {
    return !ZVNetworkEngine::defaultEngine()->serverDomain().empty();
}
bool webServiceSecret() {
    return !ZVNetworkEngine::defaultEngine()->appSecret().empty();
}
bool webServiceKey() {
    return !ZVNetworkEngine::defaultEngine()->appKey().empty();
}
bool socialNetworkAppId() {
    return !core::Config::shared().string(ConfiguredServices::kFacebookAppIdConfigKey).empty();
}
bool socialNetworkGraph() {
    return sdk::SocialNetworkKit::graphURL().has_value();
}
bool socialNetworkDialog() {
    return sdk::SocialNetworkKit::dialogURL().has_value();
}
bool microblogAPI() {
    return sdk::microblogAPIURL(sdk::SocialServiceType::Twitter).has_value();
}
bool microblogAccount() {
    return !sdk::AccountStore::create()->accountsWithAccountType(sdk::kAccountTypeTwitter).empty();
}
bool mailSender() {
    return sdk::MailTransport::canSendMail();
}
// rateUrl adds a path and a query to the portal base, so it is empty only when that base is not
// set.
bool rateAddress() {
    return !FitnessApps::rateUrl().empty();
}
bool shopAddress() {
    return WebLinks::isWebURL(FitnessApps::shopUrlForCampaign(std::nullopt));
}
// The edition passed here changes only the last word of the path; the check is about the portal
// base.
bool downloadAddress() {
    return WebLinks::isWebURL(FitnessApps::downloadUrlCampaign(true, std::nullopt));
}

// The web service writes the text of every post and answers every account call, under the
// application's key and secret.
const std::vector<Requirement> kWebService = {
    {"\"webservice.baseURL\" or \"webservice.host\"", webServiceAddress},
    {"\"webservice.appSecret\"", webServiceSecret},
    {"the bundle identifier (CFBundleIdentifier)", webServiceKey}};
const std::vector<Requirement> kSocialNetwork = {{"\"facebook.appId\"", socialNetworkAppId},
                                                 {"\"facebook.graphURL\"", socialNetworkGraph},
                                                 {"\"facebook.dialogURL\"", socialNetworkDialog}};

std::vector<Requirement> requirements(Service service) {
    // Takes the first list by value, so the append works on a copy and the shared constants stay
    // as they are. FacebookPost gets 3 + 3 = 6 requirements this way, TwitterPost 2 + 3 = 5.
    auto with = [](std::vector<Requirement> first, const std::vector<Requirement>& then) {
        first.insert(first.end(), then.begin(), then.end());
        return first;
    };
    switch (service) {
    case Service::Mail:
        return {{"\"mail.from\"", mailSender}};
    case Service::Facebook:
        return kSocialNetwork;
    case Service::FacebookPost:
        return with(kSocialNetwork, kWebService);
    case Service::TwitterPost:
        return with(
            {{"\"twitter.apiURL\"", microblogAPI}, {"an account in \"accounts.twitter\"", microblogAccount}},
            kWebService);
    case Service::StoreRating:
        return {{"\"webPortalBaseUrl\"", rateAddress}};
    case Service::Shop:
        return {{"\"webShopBaseUrl\"", shopAddress}};
    case Service::AppDownload:
        return {{"\"webPortalBaseUrl\"", downloadAddress}};
    case Service::AccountService:
        return kWebService;
    }
    // Only a number cast to Service that matches no case gets here. Without requirements nothing
    // can be missing, so such a service counts as configured.
    return {};
}

// The service as the log names it.
const char* logName(Service service) {
    switch (service) {
    case Service::Mail:
        return "Mail";
    case Service::Facebook:
        return "The social network";
    case Service::FacebookPost:
        return "Posting to the social network";
    case Service::TwitterPost:
        return "Posting to the microblog";
    case Service::StoreRating:
        return "Rating";
    case Service::Shop:
        return "The shop";
    case Service::AppDownload:
        return "Downloading the maker's applications";
    case Service::AccountService:
        return "The account service";
    }
    return "A service";
}

} // namespace

std::vector<std::string> ConfiguredServices::missingConfiguration(Service service) {
    // Every requirement is tried, with no stop at the first failure, so one log line can name all
    // the gaps, in the order of the list.
    std::vector<std::string> missing;
    for (const Requirement& requirement : requirements(service))
        if (!requirement.holds()) missing.emplace_back(requirement.what);
    return missing;
}

bool ConfiguredServices::isConfigured(Service service) {
    return missingConfiguration(service).empty();
}

std::string ConfiguredServices::notConfiguredMessage(Service service) {
    // Facebook and FacebookPost share one text; only the log tells them apart.
    switch (service) {
    case Service::Mail:
        return localized("Mail is not configured on this device.", "alert: sharing by mail is not set up");
    case Service::Facebook:
    case Service::FacebookPost:
        return localized("Facebook is not configured on this device.",
                         "alert: the social network is not set up");
    case Service::TwitterPost:
        return localized("Twitter is not configured on this device.", "alert: the microblog is not set up");
    case Service::StoreRating:
        return localized("Rating is not configured on this device.",
                         "alert: there is no address to rate the app");
    case Service::Shop:
        return localized("The shop is not configured on this device.",
                         "alert: there is no address of the shop");
    case Service::AppDownload:
        return localized("Downloads are not configured on this device.",
                         "alert: there is no address to download the apps");
    case Service::AccountService:
        return localized("The account service is not configured on this device.",
                         "alert: the web service of the accounts is not set up");
    }
    return {};
}

bool ConfiguredServices::alertUnlessConfigured(Service service) {
    // Taken once, so the decision and the log line rest on the same run of the checks.
    const std::vector<std::string> missing = missingConfiguration(service);
    if (missing.empty()) return true;
    // For FacebookPost without the application id and the secret this becomes "facebook.appId",
    // "webservice.appSecret", quotes included; the comma is put before each name but the first.
    std::string names;
    for (const std::string& name : missing)
        names += (names.empty() ? "" : ", ") + name;
    // The keys by name only: their values may be secrets.
    core::logWarning("Services", "%@ is not set up on this device: no usable %@", logName(service), names);
    ui::AlertView::create(std::string(), notConfiguredMessage(service), {}, localized("OK", "OK"))->show();
    return false;
}
