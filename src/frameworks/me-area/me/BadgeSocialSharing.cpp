#include "frameworks/me-area/me/BadgeSocialSharing.h"

#include "core/Log.h"

#include <mutex>

namespace {

// Until the application gives the social library's side, shares are refused.
class UnavailableSharing : public BadgeSocialSharing {
public:
    std::shared_ptr<BadgeSocialPost> postForSocialCommunityWithType(int type) override {
        core::logInfo("Social", "sharing on community %d is not available", type);
        return nullptr;
    }
    bool showSendMailDialogWithRecipientSubjectBody(const std::optional<std::string>&, const std::string&,
                                                    const std::string&,
                                                    const std::shared_ptr<ui::ViewController>&,
                                                    MailFinished) override {
        core::logInfo("Social", "mail is not available");
        return false;
    }
};

std::mutex gMutex;
std::shared_ptr<BadgeSocialSharing> gShared;

} // namespace

std::shared_ptr<BadgeSocialSharing> BadgeSocialSharing::shared() {
    std::lock_guard lock(gMutex);
    if (!gShared) gShared = std::make_shared<UnavailableSharing>();
    return gShared;
}

void BadgeSocialSharing::setShared(std::shared_ptr<BadgeSocialSharing> sharing) {
    std::lock_guard lock(gMutex);
    gShared = std::move(sharing);
}
