/*
 * Puts the social library and the mail composer behind the abstract classes that the badge screens
 * use. shared() creates the library-backed sharing on first use unless setShared has installed
 * another; from it come posts wrapped as LibraryPost, and mails whose end is reported through a
 * MailDelegate. Library statuses travel on as plain integers.
 */
#include "frameworks/me-area/me/BadgeSocialSharing.h"

#include "frameworks/me-area/libs/social/ZVSMailHelper.h"
#include "frameworks/me-area/libs/social/ZVSPost.h"

#include "sdk/MailComposeViewController.h"
#include "ui/MainThreadCheck.h"

namespace {

// A post of the social library behind the seam's post.
class LibraryPost : public BadgeSocialPost {
public:
    // The post must not be null, as the methods use it unchecked; both places that create a
    // wrapper test for that first.
    explicit LibraryPost(std::shared_ptr<ZVSPost> post)
        : _post(std::move(post)) {}

    std::string message() const override { return _post->message().value_or(""); }
    void setMessage(const std::string& message) override { _post->setMessage(message); }
    void setRequestParameters(const core::Dictionary& parameters) override {
        _post->setRequestParameters(parameters);
    }
    void addImage(const std::shared_ptr<ui::Image>& image) override { _post->addImage(image); }
    void removeAllImages() override { _post->removeAllImages(); }
    void setPostHandler(PostHandler handler) override {
        // An empty handler is passed on as null, not wrapped: a wrapper would look like a real
        // handler to the library and then call an empty one. Callers also rely on this to release
        // what the old handler captured, which can include the post itself.
        if (!handler) {
            _post->setPostHandler(nullptr);
            return;
        }
        // The library hands over its own post; the handler sees it through the seam.
        _post->setPostHandler([handler](std::shared_ptr<ZVSPost> post) {
            if (!post) return;
            // The wrapper lives on the stack for this one call, so a handler must not keep a
            // reference to it.
            LibraryPost wrapped(post);
            handler(wrapped);
        });
    }
    void publishWithViewControllerAndCompletionHandler(const std::shared_ptr<ui::ViewController>& presenter,
                                                       Completion completion) override {
        _post->publishWithViewControllerAndCompletionHandler(
            presenter, [completion](ZVSPostStatus status, std::optional<core::Error> error) {
                // The number is the library's enum value, and callers compare it with the
                // constants of BadgeSocialPost, so the two must agree.
                if (completion) completion(static_cast<int>(status), error);
            });
    }
    void publishInBackgroundWithCompletionHandler(Completion completion) override {
        _post->publishInBackgroundWithCompletionHandler(
            [completion](ZVSPostBackgroundStatus status, std::optional<core::Error> error) {
                if (completion) completion(static_cast<int>(status), error);
            });
    }

private:
    std::shared_ptr<ZVSPost> _post;
};

// Hears the mail composer's end for one mail.
class MailDelegate : public sdk::MailComposeViewControllerDelegate {
public:
    explicit MailDelegate(BadgeSocialSharing::MailFinished finished)
        : _finished(std::move(finished)) {}
    void mailComposeControllerDidFinishWithResultError(const std::shared_ptr<ui::ViewController>&, int result,
                                                       const core::Error*) override {
        // Moved out before the call, so that it runs at most once. It also lets the callback start
        // another mail: that replaces the stored delegate and may destroy this object, while the
        // local copy lives on.
        auto finished = std::move(_finished);
        _finished = nullptr;
        if (finished) finished(result);
    }

private:
    BadgeSocialSharing::MailFinished _finished;
};

// The social library and its mail helper.
class LibrarySharing : public BadgeSocialSharing {
public:
    std::shared_ptr<BadgeSocialPost> postForSocialCommunityWithType(int type) override {
        auto post = ZVSPost::postForSocialCommunityWithType(type);
        if (!post) return nullptr;
        return std::make_shared<LibraryPost>(std::move(post));
    }
    bool showSendMailDialogWithRecipientSubjectBody(const std::optional<std::string>& recipient,
                                                    const std::string& subject, const std::string& body,
                                                    const std::shared_ptr<ui::ViewController>& presenter,
                                                    MailFinished finished) override {
        // On a device that cannot send mail, the callback is never called and the delegate of an
        // earlier mail stays in place.
        if (!sdk::MailComposeViewController::canSendMail()) return false;
        // The composer holds its delegate weakly: the last mail's delegate is kept here.
        _mailDelegate = std::make_shared<MailDelegate>(std::move(finished));
        ZVSMailHelper::showSendMailDialogWithRecipientSubjectBodyViewControllerDelegate(
            recipient, subject, body, presenter, _mailDelegate);
        return true;
    }

private:
    std::shared_ptr<MailDelegate> _mailDelegate;
};

// Asked for by the badge screens and replaced by tests, on the main thread.
std::shared_ptr<BadgeSocialSharing> gShared;

} // namespace

std::shared_ptr<BadgeSocialSharing> BadgeSocialSharing::shared() {
    // The shared pointer has no lock, so reading, creating and replacing it are tied to the main
    // thread.
    ui::checkMainThread("the badge screens' sharing");
    if (!gShared) gShared = std::make_shared<LibrarySharing>();
    return gShared;
}

void BadgeSocialSharing::setShared(std::shared_ptr<BadgeSocialSharing> sharing) {
    ui::checkMainThread("the badge screens' sharing");
    // Setting null brings the library back: the next shared() creates a new one. Posts handed out
    // before hold their own library post and are not affected.
    gShared = std::move(sharing);
}
