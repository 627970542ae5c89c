/*
 * Appends fixed paths to hosts looked up on each call, so a host "h" gives "h/me/friends".
 */
#include "frameworks/me-area/libs/social/ZVSFacebookConstants.h"

#include "sdk/SocialNetworkKit.h"

std::string ZVSFacebookGraphFriendsUrl() {
    const auto graph = sdk::SocialNetworkKit::graphURL();
    return graph ? *graph + "/me/friends" : std::string();
}

std::string ZVSFacebookDialogInviteUrl() {
    const auto dialog = sdk::SocialNetworkKit::dialogURL();
    return dialog ? *dialog + "/dialog/apprequests" : std::string();
}
