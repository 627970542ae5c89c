// Whether the outside service behind a share, invite or rate button is configured on this
// installation, and the one alert that says so when it is not: such a button otherwise does
// nothing visible, or opens a composer whose post can never go out.
#include "app/social/RizareSocial.h"

#include "common/FitnessApps.h"
#include "common/ZVLocalization.h"
#include "core/Config.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "sdk/ComposeViewController.h"
#include "sdk/MailComposeViewController.h"
#include "sdk/SocialNetworkKit.h"
#include "ui/AlertView.h"

namespace {

// The web service writes the text of every post.
bool webServiceConfigured() {
    auto engine = ZVNetworkEngine::defaultEngine();
    return !engine->serverDomain().empty() && !engine->appSecret().empty();
}

bool socialNetworkConfigured() {
    return !core::Config::shared().string(RizareSocial::kFacebookAppIdConfigKey).empty() &&
           sdk::SocialNetworkKit::graphURL() && sdk::SocialNetworkKit::dialogURL();
}

std::string notConfiguredMessage(RizareSocial::Service service) {
    switch (service) {
    case RizareSocial::Service::Mail:
        return localized("Mail is not configured on this device.", "alert: sharing by mail is not set up");
    case RizareSocial::Service::FacebookPost:
    case RizareSocial::Service::FacebookInvitation:
        return localized("Facebook is not configured on this device.",
                         "alert: the social network is not set up");
    case RizareSocial::Service::TwitterPost:
        return localized("Twitter is not configured on this device.", "alert: the microblog is not set up");
    case RizareSocial::Service::StoreRating:
        return localized("Rating is not configured on this device.",
                         "alert: there is no address to rate the app");
    }
    return {};
}

} // namespace

bool RizareSocial::isServiceConfigured(Service service) {
    switch (service) {
    case Service::Mail:
        return sdk::MailComposeViewController::canSendMail();
    case Service::FacebookPost:
        return socialNetworkConfigured() && webServiceConfigured();
    case Service::FacebookInvitation:
        return socialNetworkConfigured();
    case Service::TwitterPost:
        return sdk::ComposeViewController::isAvailableForServiceType(sdk::SocialServiceType::Twitter) &&
               webServiceConfigured();
    case Service::StoreRating:
        return !FitnessApps::rateUrl().empty();
    }
    return false;
}

bool RizareSocial::alertUnlessServiceConfigured(Service service) {
    if (isServiceConfigured(service)) return true;
    ui::AlertView::create(std::string(), notConfiguredMessage(service), {}, localized("OK", "OK"))->show();
    return false;
}
