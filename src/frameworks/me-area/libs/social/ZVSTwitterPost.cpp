/*
 * Publishes a post to Twitter, either through the shared system compose sheet or in the
 * background. The background path runs in a fixed order: log in, keep the account, offer the post
 * to a post handler, check that there is content, then send the status request with that account.
 * Each way out of it, early or late, reports through finishBackground, so whoever waits for the
 * post hears of failures too.
 */
#include "frameworks/me-area/libs/social/ZVSTwitterPost.h"

#include "frameworks/me-area/libs/social/ZVSAccount.h"
#include "frameworks/me-area/libs/social/ZVSTwitterLogin.h"
#include "frameworks/me-area/libs/social/common/ZVSComposeSheet.h"
#include "frameworks/me-area/libs/social/common/ZVSLog.h"
#include "frameworks/me-area/libs/social/common/ZVSValues.h"
#include "sdk/ComposeViewController.h"
#include "sdk/SocialRequest.h"
#include "ui/Image.h"

#include <map>

std::shared_ptr<ZVSTwitterPost> ZVSTwitterPost::create() {
    return std::shared_ptr<ZVSTwitterPost>(new ZVSTwitterPost());
}

// The copy shares the login, account and sheet objects with this post, as just the pointers to
// them are copied.
std::shared_ptr<ZVSPost> ZVSTwitterPost::copy() const {
    return std::shared_ptr<ZVSTwitterPost>(new ZVSTwitterPost(*this));
}

// With the message "Hi" and the links "a" and "b" the text is "Hi a b". Nothing is shortened here,
// so the length is up to the caller.
std::string ZVSTwitterPost::statusText() const {
    std::string text = message().value_or(std::string());
    for (const auto& url : urlStrings())
        text += " " + url;
    return text;
}

void ZVSTwitterPost::publishWithUI() {
    auto self = std::static_pointer_cast<ZVSTwitterPost>(shared_from_this());
    // The post holds its sheet and keeps itself alive until the sheet has ended: the sheet
    // only refers to it.
    std::weak_ptr<ZVSTwitterPost> weakSelf = self;
    _composeViewController = ZVSPublishWithSystemComposeSheet(self, sdk::SocialServiceType::Twitter,
                                                              [weakSelf](ZVSPostStatus status) {
                                                                  auto self = weakSelf.lock();
                                                                  if (!self) return;
                                                                  // Dropped before finishPosting, so that the post no
                                                                  // longer refers to a sheet that has ended by the
                                                                  // time its status is reported.
                                                                  self->_composeViewController = nullptr;
                                                                  self->finishPosting(status);
                                                              });
}

void ZVSTwitterPost::publishInBackground() {
    auto self = std::static_pointer_cast<ZVSTwitterPost>(shared_from_this());
    _twitterLogin = ZVSTwitterLogin::create();
    // The strong reference in the handler keeps the post alive across the asynchronous login.
    _twitterLogin->loginWithCompletionHandler(
        [self](ZVSLoginStatus status, std::shared_ptr<ZVSAccount> account, std::optional<core::Error> error) {
            if (status != ZVSLoginStatus::LoggedIn) {
                // The login's own error is passed on unchanged, so the caller can tell a missing
                // account from refused access.
                self->finishBackground(ZVSPostBackgroundStatus::Failed, error);
                return;
            }
            // Has to be set before both ways on: a post handler can read it through
            // twitterAccount(), and sendStatusUpdate signs the request with it.
            self->_twitterAccount = account;
            // A post handler takes over completely. It is asked before the check for content, so
            // it also receives empty posts, and no status request is sent after it.
            if (auto handler = self->postHandler()) {
                handler(self);
                self->finishBackground(ZVSPostBackgroundStatus::HandedToPostHandler, std::nullopt);
                return;
            }
            // An empty text is a text: only a post without any text, link or image is empty.
            if (!self->message() && self->urlStrings().empty() && self->images().empty()) {
                self->finishBackground(
                    ZVSPostBackgroundStatus::Failed,
                    ZVSMakeError(ZVSErrorCodeEmptyPost, "The post doesn't contain any content."));
                return;
            }
            self->sendStatusUpdate();
        });
}

void ZVSTwitterPost::sendStatusUpdate() {
    // Missing, or not https (the request carries the account's token): the configuration's
    // log line names the key.
    const std::string api = sdk::microblogAPIURL(sdk::SocialServiceType::Twitter).value_or(std::string());
    // A missing address and an empty one end up the same here, and the post fails before any
    // request is built.
    if (api.empty()) {
        ZVSLog("no usable \"%@\"; nothing is posted", sdk::kTwitterAPIURLConfigKey);
        finishBackground(ZVSPostBackgroundStatus::Failed,
                         ZVSMakeError(ZVSErrorCodeRequestFailed, "The microblog service is not configured."));
        return;
    }
    // The post's own parameters are merged over the status text, so a parameter named "status"
    // replaces the text and any other name is added beside it.
    std::map<std::string, std::string> merged{{"status", statusText()}};
    if (requestParameters()) {
        for (const auto& [key, value] : *requestParameters())
            merged[key] = ZVSParameterText(value);
    }
    sdk::SocialParameters parameters(merged.begin(), merged.end());
    // The images decide the address: one or more go to the media variant, none to the plain status
    // update.
    const bool media = !images().empty();
    auto request = sdk::SocialRequest::create(
        sdk::SocialServiceType::Twitter, sdk::SocialRequestMethod::POST,
        api + (media ? "/1.1/statuses/update_with_media.json" : "/1.1/statuses/update.json"), parameters);
    // Numbered from 1, so two images are sent as "image1.jpg" and "image2.jpg", both under the
    // part name "media".
    int index = 1;
    for (const auto& image : images())
        request->addMultipartData(image->jpegData(1.0), "media", "image/jpeg",
                                  "image" + std::to_string(index++) + ".jpg");
    request->setAccount(_twitterAccount ? _twitterAccount->account() : nullptr);
    auto self = std::static_pointer_cast<ZVSTwitterPost>(shared_from_this());
    request->performRequestWithHandler([self](std::string, std::optional<sdk::SocialResponse> response,
                                              std::optional<core::Error> error) {
        // Without a response the status is 0, which lies outside 200 to 299 and so counts as a
        // failure even if no error was given.
        const int status = response ? response->statusCode : 0;
        if (!error && status >= 200 && status <= 299) {
            self->finishBackground(ZVSPostBackgroundStatus::Published, std::nullopt);
            return;
        }
        // An answer such as 403 arrives without an error, so one is made here. It carries the
        // number in its text and under "statusCode", and the lines below can then rely on an error
        // being there.
        if (!error) {
            error =
                ZVSMakeError(ZVSErrorCodeRequestFailed, "The microblog service refused the post (status " +
                                                            std::to_string(status) + ").");
            error->userInfo["statusCode"] = status;
        }
        ZVSLog("posting failed: %@", error->description());
        self->finishBackground(ZVSPostBackgroundStatus::Failed, error);
    });
}
