/*
 * Publishes a post either from a compose sheet or in the background, and both ways share the same
 * sending path. The sheet's send button stores the edited text in the post and starts a background
 * run, whose status decides whether the sheet stays open. A background run checks the options,
 * logs in twice, then gives the post to the post handler or sends a graph request. Cancelling the
 * sheet sets a flag that the run looks at after each login. When the network asks for a new login,
 * the whole run is repeated once.
 */
#include "frameworks/me-area/libs/social/ZVSFacebookPost.h"

#include "core/RunLoop.h"
#include "frameworks/me-area/libs/social/ZVSAccount.h"
#include "frameworks/me-area/libs/social/ZVSFacebookLogin.h"
#include "frameworks/me-area/libs/social/common/ZVSLog.h"
#include "frameworks/me-area/libs/social/common/ZVSPresentation.h"
#include "frameworks/me-area/libs/social/common/ZVSStrings.h"
#include "sdk/ComposeViewController.h"
#include "sdk/SocialNetworkKit.h"
#include "sdk/SocialNetworkSession.h"
#include "ui/Image.h"
#include "ui/Window.h"

namespace {

// How often a publish starts over after the network asked for a new login before it fails.
constexpr int kMaximumPostRestarts = 1;

// Gives nothing when the options, the key or a text value is missing, so callers need a single
// check for all three. An empty text still counts as present.
std::optional<std::string> textOption(const std::optional<core::Dictionary>& options, const char* key) {
    if (!options) return std::nullopt;
    auto it = options->find(key);
    if (it == options->end() || !it->second.asString()) return std::nullopt;
    return *it->second.asString();
}

// A missing or wrongly typed entry becomes an empty array; optionsAreValid has already reported
// those cases before a run gets here.
core::Array permissionsOption(const std::optional<core::Dictionary>& options) {
    if (!options) return {};
    auto it = options->find(ZVSPostOptionFacebookPermissionsKey);
    return it != options->end() && it->second.asArray() ? *it->second.asArray() : core::Array{};
}

} // namespace

std::shared_ptr<ZVSFacebookPost> ZVSFacebookPost::create() {
    return std::shared_ptr<ZVSFacebookPost>(new ZVSFacebookPost());
}

// A member by member copy: the copy points to the same login and account objects as the original
// and does not get its own.
std::shared_ptr<ZVSPost> ZVSFacebookPost::copy() const {
    return std::shared_ptr<ZVSFacebookPost>(new ZVSFacebookPost(*this));
}

// Translates between two separate sets of option texts, those of posts and those of logins. A
// missing or unknown audience becomes Everyone, as in
// ZVSFacebookLogin::kitAudienceForLoginAudience.
std::string ZVSFacebookPost::loginAudienceForPostAudience(const std::optional<std::string>& audience) {
    if (audience && *audience == ZVSPostOptionFacebookAudienceOnlyMe)
        return ZVSLoginOptionFacebookAudienceOnlyMe;
    if (audience && *audience == ZVSPostOptionFacebookAudienceFriends)
        return ZVSLoginOptionFacebookAudienceFriends;
    return ZVSLoginOptionFacebookAudienceEveryone;
}

// Stops at the first problem, in the order app id, permissions, audience, so one call reports at
// most one error. Both ways of publishing call it first, and the later code relies on it when it
// reads the options.
bool ZVSFacebookPost::optionsAreValid() const {
    const auto& options = optionsDictionary();
    if (!textOption(options, ZVSPostOptionFacebookAppIdKey)) {
        ZVSProgrammerError("Mandatory facebook app id not set in the options dictionary.");
        return false;
    }
    // The empty iterator only fills the other arm of the choice. It is not compared with anything,
    // because the test below stops at !options first.
    auto permissions =
        options ? options->find(ZVSPostOptionFacebookPermissionsKey) : core::Dictionary::const_iterator{};
    if (!options || permissions == options->end()) {
        ZVSProgrammerError("Mandatory facebook permissions not set in the options dictionary.");
        return false;
    }
    // One element that is not a text spoils the whole array. An empty array passes, since there is
    // no element to object to.
    bool texts = permissions->second.asArray() != nullptr;
    if (texts) {
        for (const auto& p : *permissions->second.asArray())
            texts = texts && p.asString();
    }
    if (!texts) {
        ZVSProgrammerError("Facebook permissions options must be an array of permissions strings.");
        return false;
    }
    if (!textOption(options, ZVSPostOptionFacebookAudienceKey)) {
        ZVSProgrammerError("Mandatory facebook audience not set in the options dictionary.");
        return false;
    }
    return true;
}

void ZVSFacebookPost::publishWithUI() {
    if (!optionsAreValid()) {
        finishPosting(ZVSPostStatus::NoComposeSheet);
        return;
    }
    auto self = std::static_pointer_cast<ZVSFacebookPost>(shared_from_this());
    // The sheet only refers to the post: the post keeps itself alive until the sheet has ended,
    // and a sheet holding it would keep both alive through the screen that presents it.
    std::weak_ptr<ZVSFacebookPost> weakSelf = self;
    // Shared by the two sheet callbacks: the send handler writes the outcome of the latest try,
    // and the completion handler reads it when the sheet ends. It starts as Failed, so Sent is
    // reported only after a run that really published.
    auto lastStatus = std::make_shared<ZVSPostBackgroundStatus>(ZVSPostBackgroundStatus::Failed);
    auto sheet = sdk::ComposeViewController::createWithSendHandler(
        "Facebook", [weakSelf, lastStatus](const std::string& text,
                                           std::function<void(std::optional<std::string>)> done) {
            auto self = weakSelf.lock();
            if (!self) return;
            // The background run reads the message from the post, so the text edited in the sheet
            // has to be stored before the run starts.
            self->setMessage(text);
            self->publishInBackgroundWithCompletionHandler(
                [lastStatus, done](ZVSPostBackgroundStatus status, std::optional<core::Error>) {
                    *lastStatus = status;
                    // A failed post keeps the sheet open: the user may try again or cancel.
                    if (status == ZVSPostBackgroundStatus::Failed)
                        done(ZVSStrings::localized("The post could not be published. Please try again."));
                    else
                        done(std::nullopt);
                });
        });
    sheet->setInitialText(message().value_or(std::string()));
    for (const auto& url : urlStrings())
        sheet->addURL(url);
    for (const auto& image : images())
        sheet->addImage(image);
    std::weak_ptr<sdk::ComposeViewController> weakSheet = sheet;
    sheet->setCompletionHandler([weakSelf, lastStatus, weakSheet](sdk::ComposeViewControllerResult result) {
        auto self = weakSelf.lock();
        if (!self) return;
        auto shown = weakSheet.lock();
        // Set before the post is finished, so that a run still waiting for a login ends at its
        // next check and sends nothing.
        if (result == sdk::ComposeViewControllerResult::Cancelled) self->_cancelledInSheet = true;
        // Cancelling wins over the outcome of the run: a sheet that is cancelled with Published in
        // lastStatus still gives Cancelled. Otherwise Published becomes Sent, and any other
        // outcome becomes HandedToPostHandler.
        const ZVSPostStatus status =
            result == sdk::ComposeViewControllerResult::Cancelled ? ZVSPostStatus::Cancelled
            : *lastStatus == ZVSPostBackgroundStatus::Published   ? ZVSPostStatus::Sent
                                                                  : ZVSPostStatus::HandedToPostHandler;
        // Without a sheet there is nothing to dismiss, so the post is finished directly instead of
        // from the end of the dismissal.
        if (!shown) {
            self->finishPosting(status);
            return;
        }
        // From its presenter: a login page that is still closing over the sheet would otherwise
        // be what the sheet's own dismissal dismisses, and the sheet would stay.
        auto presenter = shown->presentingViewController();
        (presenter ? presenter : shown)->dismissViewControllerAnimated(true, [self, status] {
            self->finishPosting(status);
        });
    });
    // Presenting is left to the main queue, as user interface work must be. This block holds the
    // post and the sheet strongly, which keeps both alive until the sheet is presented; the
    // sheet's own callbacks hold only weak pointers.
    core::RunLoop::main().async([self, sheet] {
        auto presenter = self->presenter();
        auto window = ui::Window::keyWindow();
        auto root = window ? window->rootViewController() : nullptr;
        const auto remembered =
            presenter ? presenter->modalPresentationStyle() : ui::ModalPresentationStyle::FullScreen;
        // The presentation style is changed just for this one presentation; the presenter gets its
        // remembered style back as soon as ZVSPresentSheet returns.
        if (presenter) presenter->setModalPresentationStyle(ui::ModalPresentationStyle::CurrentContext);
        if (root) root->setModalPresentationStyle(ui::ModalPresentationStyle::CurrentContext);
        sheet->setModalTransitionStyle(ui::ModalTransitionStyle::CoverVertical);
        const bool shown = ZVSPresentSheet(presenter, sheet);
        if (presenter) presenter->setModalPresentationStyle(remembered);
        if (root) root->setModalPresentationStyle(remembered);
        // A sheet that was not shown cannot be sent or cancelled by the user, so the post has to
        // be finished here.
        if (!shown) self->finishPosting(ZVSPostStatus::NoComposeSheet);
    });
}

// Also the entry for a repeated run: sendGraphRequest calls it again after forgetting a refused
// token, so everything here must work a second time on the same post.
void ZVSFacebookPost::publishInBackground() {
    if (!optionsAreValid()) {
        finishBackground(
            ZVSPostBackgroundStatus::Failed,
            ZVSMakeError(ZVSErrorCodeInvalidFacebookLoginOptions, "The post options are incomplete."));
        return;
    }
    auto self = std::static_pointer_cast<ZVSFacebookPost>(shared_from_this());
    // optionsAreValid has just found this text, so the optional holds a value.
    const std::string appId = *textOption(optionsDictionary(), ZVSPostOptionFacebookAppIdKey);
    // The first login uses the app's default options when there are some. Otherwise it takes the
    // post's app id and asks for "email" alone, with no audience given.
    auto defaults = ZVSLogin::defaultOptionsForSocialCommunityWithType(ZVSSocialCommunityTypeFacebook);
    if (!defaults)
        defaults = core::Dictionary{{ZVSLoginOptionFacebookAppIdKey, appId},
                                    {ZVSLoginOptionFacebookPermissionsKey, core::Array{"email"}}};
    auto first = ZVSLogin::loginToSocialCommunityWithTypeOptions(ZVSSocialCommunityTypeFacebook, defaults);
    first->loginWithCompletionHandler(
        [self, appId](ZVSLoginStatus status, std::shared_ptr<ZVSAccount>, std::optional<core::Error> error) {
            // A cancelled login is not told apart from a failed one: both end the run as Failed,
            // with whatever error the login gave.
            if (status != ZVSLoginStatus::LoggedIn) {
                self->finishBackground(ZVSPostBackgroundStatus::Failed, error);
                return;
            }
            // Checked between the logins, so that a user who has already left the sheet is not
            // asked for publish permissions.
            if (self->endIfCancelledInSheet()) return;
            core::Dictionary publishing{
                {ZVSLoginOptionFacebookAppIdKey, appId},
                {ZVSLoginOptionFacebookPermissionsKey, permissionsOption(self->optionsDictionary())},
                {ZVSLoginOptionFacebookAudienceKey,
                 loginAudienceForPostAudience(
                     textOption(self->optionsDictionary(), ZVSPostOptionFacebookAudienceKey))}};
            // The cast relies on the community type passed here, which asks for a Facebook login.
            // Keeping the login in the post lets facebookLogin() give it out.
            self->_facebookLogin = std::static_pointer_cast<ZVSFacebookLogin>(
                ZVSLogin::loginToSocialCommunityWithTypeOptions(ZVSSocialCommunityTypeFacebook, publishing));
            self->_facebookLogin->loginWithCompletionHandler([self](ZVSLoginStatus status,
                                                                    std::shared_ptr<ZVSAccount> account,
                                                                    std::optional<core::Error> error) {
                if (status != ZVSLoginStatus::LoggedIn) {
                    self->finishBackground(ZVSPostBackgroundStatus::Failed, error);
                    return;
                }
                // Stored before going on, because a post handler called from publishAfterLogins
                // may ask the post for its account.
                self->_facebookAccount = account;
                self->publishAfterLogins();
            });
        });
}

// True means that the run has been ended here. The caller must then return at once, or the same
// run would be finished twice.
bool ZVSFacebookPost::endIfCancelledInSheet() {
    if (!_cancelledInSheet) return false;
    finishBackground(ZVSPostBackgroundStatus::Failed,
                     ZVSMakeError(ZVSErrorCodeRequestFailed, "The user cancelled the post."));
    return true;
}

void ZVSFacebookPost::publishAfterLogins() {
    if (endIfCancelledInSheet()) return;
    // Any one kind of content is enough: a post with no text, links or images but with one request
    // parameter is still sent. The check comes after the logins, so an empty post fails only once
    // both have succeeded.
    const bool noParameters = !requestParameters() || requestParameters()->empty();
    if (message().value_or(std::string()).empty() && noParameters && urlStrings().empty() &&
        images().empty()) {
        finishBackground(ZVSPostBackgroundStatus::Failed,
                         ZVSMakeError(ZVSErrorCodeEmptyPost, "The post doesn't contain any content."));
        return;
    }
    // A post handler takes the place of the graph request. The status says only that the post was
    // handed over, not that it was published.
    if (auto handler = postHandler()) {
        handler(shared_from_this());
        finishBackground(ZVSPostBackgroundStatus::HandedToPostHandler, std::nullopt);
        return;
    }
    sendGraphRequest();
}

// The order of filling decides which value wins. The caller's parameters come after message and
// link and replace them: with the URL "a" and a parameter "link" of "b", "b" is sent. The picture
// is set last and so replaces a "picture" parameter. Of several URLs or images, only the last one
// goes into the request.
void ZVSFacebookPost::sendGraphRequest() {
    core::Dictionary parameters{{"message", message().value_or(std::string())}};
    if (!urlStrings().empty()) parameters["link"] = urlStrings().back();
    if (requestParameters()) {
        for (const auto& [key, value] : *requestParameters())
            parameters[key] = value;
    }
    if (!images().empty()) parameters["picture"] = core::Value::fromObject(images().back());
    const std::string path = images().empty() ? "me/feed" : "me/photos";
    auto self = std::static_pointer_cast<ZVSFacebookPost>(shared_from_this());
    // The request runs on the kit's active session, the one the logins have just opened or reused,
    // and not on the token stored in the account.
    sdk::SocialNetworkKit::startGraphRequest(
        sdk::SocialNetworkSession::activeSession(), path, parameters, "POST",
        [self](const core::Value&, const std::optional<core::Error>& error) {
            if (!error) {
                self->finishBackground(ZVSPostBackgroundStatus::Published, std::nullopt);
                return;
            }
            const auto category = sdk::SocialNetworkErrors::category(error);
            const bool relogin = category == sdk::SocialNetworkErrorCategory::AuthenticationReopenSession ||
                                 category == sdk::SocialNetworkErrorCategory::Permissions;
            // The counter moves only when a new login is asked for, because && stops before it on
            // other errors. With a limit of 1, the first such answer compares 0 < 1 and publishes
            // again; the next compares 1 < 1 and falls through to Failed.
            if (relogin && self->_restarts++ < kMaximumPostRestarts) {
                ZVSLog("the network asked for a new login; publishing again");
                // As every request renews: the refused token is forgotten, so that the logins
                // of the new try ask the network's page for a new one.
                ZVSFacebookLogin::forgetRejectedToken();
                self->publishInBackground();
                return;
            }
            self->finishBackground(ZVSPostBackgroundStatus::Failed, error);
        });
}
