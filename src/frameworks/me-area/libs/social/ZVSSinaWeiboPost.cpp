/*
 * Publishes a post to Sina Weibo along two separate paths. With a user interface it hands the post
 * to the shared system compose sheet and waits for its final status. In the background it logs in
 * first, keeps the account, and then leaves the sending to the post handler if one is set.
 */
#include "frameworks/me-area/libs/social/ZVSSinaWeiboPost.h"

#include "frameworks/me-area/libs/social/ZVSAccount.h"
#include "frameworks/me-area/libs/social/ZVSSinaWeiboLogin.h"
#include "frameworks/me-area/libs/social/common/ZVSComposeSheet.h"
#include "sdk/ComposeViewController.h"

std::shared_ptr<ZVSSinaWeiboPost> ZVSSinaWeiboPost::create() {
    return std::shared_ptr<ZVSSinaWeiboPost>(new ZVSSinaWeiboPost());
}

// The copy constructor copies the shared pointers, so the copy starts out with the same login,
// account and sheet objects as this post.
std::shared_ptr<ZVSPost> ZVSSinaWeiboPost::copy() const {
    return std::shared_ptr<ZVSSinaWeiboPost>(new ZVSSinaWeiboPost(*this));
}

void ZVSSinaWeiboPost::publishWithUI() {
    auto self = std::static_pointer_cast<ZVSSinaWeiboPost>(shared_from_this());
    // The post holds its sheet and keeps itself alive until the sheet has ended: the sheet
    // only refers to it.
    std::weak_ptr<ZVSSinaWeiboPost> weakSelf = self;
    _composeViewController = ZVSPublishWithSystemComposeSheet(self, sdk::SocialServiceType::SinaWeibo,
                                                              [weakSelf](ZVSPostStatus status) {
                                                                  auto self = weakSelf.lock();
                                                                  if (!self) return;
                                                                  // Cleared before finishPosting, so that
                                                                  // composeViewController() is already null when the
                                                                  // end is reported. If no sheet could be made, this
                                                                  // runs before the outer assignment, which then
                                                                  // stores null as well.
                                                                  self->_composeViewController = nullptr;
                                                                  self->finishPosting(status);
                                                              });
}

void ZVSSinaWeiboPost::publishInBackground() {
    auto self = std::static_pointer_cast<ZVSSinaWeiboPost>(shared_from_this());
    _sinaWeiboLogin = ZVSSinaWeiboLogin::create();
    // The handler holds the post strongly, so the caller may drop its own reference while the
    // login is under way.
    _sinaWeiboLogin->loginWithCompletionHandler(
        [self](ZVSLoginStatus status, std::shared_ptr<ZVSAccount> account, std::optional<core::Error> error) {
            if (status != ZVSLoginStatus::LoggedIn) {
                self->finishBackground(ZVSPostBackgroundStatus::Failed, error);
                return;
            }
            // Stored before the post handler runs, since the handler gets just the post and reads
            // the account from sinaWeiboAccount().
            self->_sinaWeiboAccount = account;
            if (auto handler = self->postHandler()) {
                handler(self);
                self->finishBackground(ZVSPostBackgroundStatus::HandedToPostHandler, std::nullopt);
                return;
            }
            self->finishBackground(ZVSPostBackgroundStatus::Failed,
                                   ZVSMakeError(ZVSErrorCodeNotImplemented,
                                                "Background posting to Sina Weibo is not implemented yet."));
        });
}
