// Sharing the centred badge on Facebook, on Twitter and by mail.
#include "frameworks/me-area/libs/database/ZVDatabaseGamificationData.h"
#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkBadgeAward.h"
#include "frameworks/me-area/libs/network/responses/ZVNFacebookPostContentSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNTwitterPostContentSuccessResponse.h"
#include "frameworks/me-area/me/BadgeDetailViewController.h"
#include "frameworks/me-area/me/BadgeImageView.h"
#include "frameworks/me-area/me/BadgeSocialSharing.h"

#include "common/ConfiguredServices.h"
#include "common/FitnessApps.h"
#include "common/RequestOnItsWay.h"
#include "common/ZVLocalization.h"
#include "core/Config.h"
#include "core/DispatchQueue.h"
#include "core/Log.h"
#include "core/TextCase.h"

namespace {

constexpr char kSharingLog[] = "BadgeSharing";
constexpr float kFacebookPictureMargin = 20;
// The four placeholders are filled in this order: badge title, app name, link, name of the free
// edition. The arguments in mailBodyForBadgeTitle must keep that order, and so must a translation.
// The text is HTML, so whatever goes in as plain text has to be escaped first.
constexpr char kMailBodyKey[] =
    "I was awarded the %@ badge in %@ app!\n\n<a href='%@'>Get the free %@ app</a> for Android and iOS and "
    "earn badges!";
constexpr char kMailBodyComment[] =
    "I was awarded the <Badgename> badge in <App name> app!\n\nGet the free <App "
    "lite name> app for Android and iOS and earn badges!";

std::shared_ptr<ZVNetworkBadgeAward> badgeAward(const ZVDatabaseGamificationData& item) {
    auto award = std::make_shared<ZVNetworkBadgeAward>();
    award->setBadgeName(item.title());
    award->setContentName(item.contentName());
    award->setPictureBaseUrl(item.imageBaseUrlAwarded());
    return award;
}

// Text from the web service put into the mail's HTML as text, never as markup.
std::string escapeHTML(const std::string& text) {
    // One pass over the input, writing to a second string, so the ampersand of an entity just
    // written is not escaped again: "A & <B>" becomes "A &amp; &lt;B&gt;". Working byte by byte is
    // fine for UTF-8, since the bytes of a multi-byte character never equal one of these ASCII
    // characters.
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&#39;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Every " PRO" taken out: the name of the free edition.
std::string freeEditionName(std::string name) {
    const std::string pro = " PRO";
    // After a cut the search goes on at the same index, because the text that moved up may start
    // with the next match: "Run PRO PRO" is cut at 3 to "Run PRO" and at 3 again to "Run". The
    // match is case-sensitive, and each round shortens the name, so the loop ends.
    for (size_t at = name.find(pro); at != std::string::npos; at = name.find(pro, at))
        name.erase(at, pro.size());
    return name;
}

// The format needs exactly one %@, which takes the text built here: "unknown error" without a
// response, "status 500" for a response without an error, and "status 500: " followed by the
// message when there is one.
void logError(const char* format, const std::shared_ptr<ZVNErrorResponse>& response) {
    std::string text = "unknown error";
    if (response) {
        text = core::format("status %d", response->httpStatusCode());
        if (response->error()) text += ": " + response->error()->message;
    }
    core::logError(kSharingLog, format, text);
}

// The post's content that the web service writes for a badge, on its way, per network: a share
// button pressed again meanwhile (on this badge screen or on one opened again) sends nothing, or
// the person would get a second sheet and the network a second post.
RequestOnItsWay& contentOnItsWay(int community) {
    // Function-local statics outlive any one screen, which is what lets a screen opened again see
    // a request sent by the one before. There is one per network, so that a waiting Facebook
    // request does not hold up Twitter. Any value other than Twitter's gets the Facebook one.
    static RequestOnItsWay facebook;
    static RequestOnItsWay twitter;
    return community == BadgeSocialSharing::kCommunityTwitter ? twitter : facebook;
}

bool contentStillOnItsWay(int community) {
    if (!contentOnItsWay(community).isOnItsWay()) return false;
    core::logInfo(kSharingLog,
                  "the post's content asked for before is still on its way: nothing more is sent");
    return true;
}

} // namespace

std::string BadgeDetailViewController::mailBodyForBadgeTitle(const std::string& title,
                                                             const std::string& displayName) {
    // The free name serves twice, in lower case in the link and as written in the text. For the
    // display name "Fit PRO" it is "Fit", and the link ends in "/apps/fit/lite". The locale is
    // fixed for the lower case because the device's own could change the address: Turkish rules
    // turn "I" into a dotless letter.
    std::string freeName = freeEditionName(displayName);
    std::string portal = core::Config::shared().string(FitnessApps::kWebPortalBaseUrlKey);
    // Without the portal there is no address to give: the mail composer leaves such a link out
    // rather than send a path of no site.
    std::string link =
        portal.empty()
            ? std::string()
            : portal + core::format("/apps/%@/%@", core::TextCase::lower(freeName, "en_US"), "lite");
    return ZVLocalization::sharedLocalization()->localizedFormatWithKeyComment(
        kMailBodyKey, kMailBodyComment, escapeHTML(title), escapeHTML(displayName), link,
        escapeHTML(freeName));
}

// The compose sheet comes first here, and the web service is asked only when the post handler
// runs, because the request carries the message the person wrote. Its answer supplies the
// parameters with which the post is then published in the background. The Twitter handler works
// the other way round.
void BadgeDetailViewController::badgeShareViewDidFacebookButtonClicked(BadgeShareView&) {
    if (!_currentData) return;
    // Without the social network and the web service that writes the post, the compose sheet
    // could only be sent into nothing.
    if (!ConfiguredServices::alertUnlessConfigured(ConfiguredServices::Service::FacebookPost)) return;
    if (contentStillOnItsWay(BadgeSocialSharing::kCommunityFacebook)) return;
    auto event = badgeAward(*_currentData);
    auto post =
        BadgeSocialSharing::shared()->postForSocialCommunityWithType(BadgeSocialSharing::kCommunityFacebook);
    if (!post) return;
    // The cast gives null when there is no carousel or when its current item is not a badge view;
    // the post then goes out without a picture. The margin of 20 is split, 10 on each side.
    if (auto badge = std::dynamic_pointer_cast<BadgeImageView>(
            _badgeCarousel ? _badgeCarousel->currentItemView() : nullptr))
        post->addImage(badge->viewAsImageWithOffset(kFacebookPictureMargin));
    std::weak_ptr<BadgeDetailViewController> weak = sharedAs<BadgeDetailViewController>();
    // The handler below captures the post that stores it, a cycle that lasts until the handler is
    // cleared. The sheet's completion therefore takes only a weak pointer, so that it does not
    // become one more owner.
    std::weak_ptr<BadgeSocialPost> weakPost = post;
    // Nothing else holds this side of the post: its handler does until the compose sheet has
    // ended (which lets go of the handler, whatever the end), and the request for the post's
    // content holds it until the web service has answered.
    post->setPostHandler([weak, post, event](BadgeSocialPost& sent) {
        // The success closure needs its own reference, since clearing the handler destroys the
        // captured one. The argument "sent" cannot serve for this: the library's wrapper lives
        // only as long as this call, so nothing but its message is read, and at once.
        auto target = post;
        // Taken before the request is made, so that both the success and the error closure can
        // capture the ticket and hand it back.
        const uint64_t ticket = contentOnItsWay(BadgeSocialSharing::kCommunityFacebook).send();
        ZVNetworkEngine::defaultEngine()->facebookPostContentForFitnessEventUserMessageSuccessError(
            event, sent.message(),
            [weak, target, ticket](std::shared_ptr<ZVNFacebookPostContentSuccessResponse> response) {
                contentOnItsWay(BadgeSocialSharing::kCommunityFacebook).answered(ticket);
                if (response && response->parametersDictionary())
                    target->setRequestParameters(*response->parametersDictionary());
                // Clearing the handler ends the cycle between post and handler. The captured
                // target keeps the post alive through the remaining steps, even if the sheet's
                // completion has already cleared the handler.
                target->setPostHandler(nullptr);
                target->removeAllImages();
                target->publishInBackgroundWithCompletionHandler(
                    [weak](int status, const std::optional<core::Error>&) {
                        // Only a published post marks the button. The change is moved to the main
                        // queue because it touches a view, and the weak pointer is locked there,
                        // as the screen may have gone before the block runs.
                        if (status != BadgeSocialPost::kBackgroundStatusPublished) return;
                        core::DispatchQueue::main()->async([weak] {
                            auto self = weak.lock();
                            if (self && self->_badgeShareView)
                                self->_badgeShareView->setSharedStateOnButtonWithIndex(
                                    ZVMBadgeShareViewIndexFacebookButton);
                        });
                    });
            },
            [ticket](std::shared_ptr<ZVNErrorResponse> error) {
                contentOnItsWay(BadgeSocialSharing::kCommunityFacebook).answered(ticket);
                logError("Cant post on Facebook because of:%@", error);
            });
    });
    post->publishWithViewControllerAndCompletionHandler(
        sharedAs<BadgeDetailViewController>(), [weakPost](int, const std::optional<core::Error>& error) {
            // This runs for a cancelled sheet too, where the success closure never gets to clear
            // the handler; without it, post and handler would keep each other alive. The lock
            // fails if the post has already gone.
            if (auto ended = weakPost.lock()) ended->setPostHandler(nullptr);
            if (error) core::logError(kSharingLog, "Cant post on Facebook because of:%@", error->message);
        });
}

// The text comes from the web service before any sheet is shown, so the ticket is taken right at
// the click. If the request fails, the error is logged and no sheet appears.
void BadgeDetailViewController::badgeShareViewDidTwitterButtonClicked(BadgeShareView&) {
    if (!_currentData) return;
    if (!ConfiguredServices::alertUnlessConfigured(ConfiguredServices::Service::TwitterPost)) return;
    if (contentStillOnItsWay(BadgeSocialSharing::kCommunityTwitter)) return;
    std::weak_ptr<BadgeDetailViewController> weak = sharedAs<BadgeDetailViewController>();
    const uint64_t ticket = contentOnItsWay(BadgeSocialSharing::kCommunityTwitter).send();
    ZVNetworkEngine::defaultEngine()->twitterPostContentForFitnessEventSuccessError(
        badgeAward(*_currentData),
        [weak, ticket](std::shared_ptr<ZVNTwitterPostContentSuccessResponse> response) {
            // Handed back before the screen is checked, so that the answer is counted even when
            // the screen has been closed meanwhile.
            contentOnItsWay(BadgeSocialSharing::kCommunityTwitter).answered(ticket);
            auto self = weak.lock();
            if (!self) return;
            auto post = BadgeSocialSharing::shared()->postForSocialCommunityWithType(
                BadgeSocialSharing::kCommunityTwitter);
            if (!post) return;
            // An answer without a message still opens the sheet, with an empty text.
            post->setMessage(response && response->message() ? *response->message() : std::string());
            post->setPostHandler(nullptr);
            post->publishWithViewControllerAndCompletionHandler(
                self, [weak](int status, const std::optional<core::Error>&) {
                    // The sheet reports interactive statuses, a different set from the background
                    // ones compared in the Facebook handler, so the two constants are not
                    // interchangeable.
                    if (status != BadgeSocialPost::kInteractiveStatusSent) return;
                    core::DispatchQueue::main()->async([weak] {
                        auto s = weak.lock();
                        if (s && s->_badgeShareView)
                            s->_badgeShareView->setSharedStateOnButtonWithIndex(
                                ZVMBadgeShareViewIndexTwitterButton);
                    });
                });
        },
        [ticket](std::shared_ptr<ZVNErrorResponse> error) {
            contentOnItsWay(BadgeSocialSharing::kCommunityTwitter).answered(ticket);
            logError("%@", error);
        });
}

void BadgeDetailViewController::badgeShareViewDidMailButtonClicked(BadgeShareView&) {
    if (!_currentData) return;
    if (!ConfiguredServices::alertUnlessConfigured(ConfiguredServices::Service::Mail)) return;
    // A badge without a title gives a mail with an empty name in that place. Recipient and subject
    // are left open too, for the person to fill in.
    std::string body = mailBodyForBadgeTitle(_currentData->title().value_or(""), FitnessApps::displayName());
    std::weak_ptr<BadgeDetailViewController> weak = sharedAs<BadgeDetailViewController>();
    BadgeSocialSharing::shared()->showSendMailDialogWithRecipientSubjectBody(
        std::nullopt, "", body, sharedAs<BadgeDetailViewController>(), [weak](int result) {
            auto self = weak.lock();
            if (!self) return;
            // The composer is dismissed whatever the result, but only a mail reported as sent
            // marks the button; a cancelled or saved one leaves it as it was.
            self->dismissViewControllerAnimated(true);
            if (result == BadgeSocialSharing::kMailResultSent && self->_badgeShareView)
                self->_badgeShareView->setSharedStateOnButtonWithIndex(ZVMBadgeShareViewIndexMailButton);
        });
}
