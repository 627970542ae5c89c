#pragma once
#include "frameworks/me-area/libs/social/ZVSConstants.h"

#include "sdk/SocialRequest.h"

#include <functional>
#include <memory>

class ZVSPost;
namespace sdk {
class ComposeViewController;
}

// The interactive publish of the microblogs: the system compose sheet of the service with the
// post's text, links and images, presented on the main queue; when it finishes it is
// dismissed and `finished` hears 3 (done), 1 (cancelled) or 2 (anything else). Without a
// sheet `finished` hears 8 at once. Returns the sheet (none without one).
std::shared_ptr<sdk::ComposeViewController>
ZVSPublishWithSystemComposeSheet(const std::shared_ptr<ZVSPost>& post, sdk::SocialServiceType service,
                                 std::function<void(ZVSPostStatus)> finished);
