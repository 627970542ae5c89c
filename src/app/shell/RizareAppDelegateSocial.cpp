// The launch steps of the social library: the install report and the login and posting
// defaults of the social network.
#include "app/shell/RizareAppDelegate.h"

#include "common/ZVLocalization.h"
#include "core/Config.h"
#include "frameworks/me-area/libs/social/ZVSFacebook.h"
#include "frameworks/me-area/libs/social/ZVSLogin.h"
#include "frameworks/me-area/libs/social/ZVSPost.h"
#include "frameworks/me-area/libs/social/common/ZVSStrings.h"

namespace {

// The configured application id of the social network; empty (with one log line) when the
// configuration has none, which switches the social network off.
std::string facebookAppId() {
    return core::Config::shared()
        .required("facebook.appId", "The social network is off")
        .value_or(std::string());
}

} // namespace

void RizareAppDelegate::reportSocialInstall() {
    const std::string appId = facebookAppId();
    if (!appId.empty()) ZVSFacebook::reportInstallWithFacebookAppId(appId);
}

void RizareAppDelegate::setupSocialDefaults() {
    ZVSStrings::setLookup([](const std::string& key, const std::string& comment, const std::string& table,
                             const std::string& bundle) {
        return ZVLocalization::sharedLocalization()->localizedStringWithKeyCommentTableBundle(
            key, comment, table.empty() ? std::nullopt : std::optional<std::string>(table),
            bundle.empty() ? std::nullopt : std::optional<std::string>(bundle));
    });
    const std::string appId = facebookAppId();
    ZVSLogin::setDefaultOptionsForSocialCommunityWithType(
        {{ZVSLoginOptionFacebookAppIdKey, appId},
         {ZVSLoginOptionFacebookPermissionsKey, core::Array{"email", "user_birthday"}},
         {ZVSLoginOptionFacebookAudienceKey, ZVSLoginOptionFacebookAudienceOnlyMe},
         {ZVSLoginOptionFacebookURLSchemeSuffixKey, "pro"}},
        ZVSSocialCommunityTypeFacebook);
    ZVSPost::setDefaultOptionsForSocialCommunityWithType(
        {{ZVSPostOptionFacebookAppIdKey, appId},
         {ZVSPostOptionFacebookPermissionsKey, core::Array{"publish_actions"}},
         {ZVSPostOptionFacebookAudienceKey, ZVSPostOptionFacebookAudienceFriends}},
        ZVSSocialCommunityTypeFacebook);
}
