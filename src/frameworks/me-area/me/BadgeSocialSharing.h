#pragma once
#include "core/Error.h"
#include "core/Value.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace ui {
class Image;
class ViewController;
} // namespace ui

// What badge sharing uses of the social library and the mail composer: a post to a social
// network (built, shown in its compose sheet, published) and the share mail. The badge screen
// talks to this seam only; by default it is the social library (ZVSPost, ZVSMailHelper), and
// tests put a side of their own in its place (setShared).
class BadgeSocialPost {
public:
    // Background publishing: 1 failed, 2 published, 3 handed to the post handler.
    static constexpr int kBackgroundStatusFailed = 1;
    static constexpr int kBackgroundStatusPublished = 2;
    // Interactive publishing: 1 cancelled, 2 other end, 3 sent, 4 handed to the post handler,
    // 8 no compose sheet.
    static constexpr int kInteractiveStatusCancelled = 1;
    static constexpr int kInteractiveStatusSent = 3;
    static constexpr int kInteractiveStatusNoComposeSheet = 8;

    using PostHandler = std::function<void(BadgeSocialPost&)>;
    using Completion = std::function<void(int status, const std::optional<core::Error>& error)>;

    virtual ~BadgeSocialPost() = default;
    // The text the user typed in the compose sheet (or the text set before).
    virtual std::string message() const = 0;
    virtual void setMessage(const std::string& message) = 0;
    virtual void setRequestParameters(const core::Dictionary& parameters) = 0;
    virtual void addImage(const std::shared_ptr<ui::Image>& image) = 0;
    virtual void removeAllImages() = 0;
    // Called once the user sent the compose sheet, instead of publishing; none: publish.
    virtual void setPostHandler(PostHandler handler) = 0;
    // Shows the compose sheet over the presenter. The completion may come on any thread.
    virtual void
    publishWithViewControllerAndCompletionHandler(const std::shared_ptr<ui::ViewController>& presenter,
                                                  Completion completion) = 0;
    virtual void publishInBackgroundWithCompletionHandler(Completion completion) = 0;
};

class BadgeSocialSharing {
public:
    // Community types of a post.
    static constexpr int kCommunityFacebook = 0;
    static constexpr int kCommunityTwitter = 1;
    // The mail composer's result that means sent.
    static constexpr int kMailResultSent = 2;

    // The result of the composer; the receiver dismisses the composer.
    using MailFinished = std::function<void(int result)>;

    virtual ~BadgeSocialSharing() = default;
    // None when the community is not available.
    virtual std::shared_ptr<BadgeSocialPost> postForSocialCommunityWithType(int type) = 0;
    // Presents the mail composer over the presenter (an HTML body); false (nothing shown) when
    // the device has no mail account.
    virtual bool showSendMailDialogWithRecipientSubjectBody(
        const std::optional<std::string>& recipient, const std::string& subject, const std::string& body,
        const std::shared_ptr<ui::ViewController>& presenter, MailFinished finished) = 0;

    // The social library's side unless another was set; none: back to it.
    static std::shared_ptr<BadgeSocialSharing> shared();
    static void setShared(std::shared_ptr<BadgeSocialSharing> sharing);
};
