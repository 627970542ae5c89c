#include "frameworks/me-area/libs/social/ZVSInviteUtility.h"

#include "sdk/SocialRequest.h"

// Beyond the characters a URL query must escape, the network's dialog wants these escaped too
// (":!*();@/&?#[]+$,='%" and both kinds of quotation mark): escaping everything but the
// unreserved characters covers them all.
std::string ZVSInviteUtility::stringByURLEncodingString(const std::string& text) {
    return sdk::OAuth1::percentEncode(text);
}
