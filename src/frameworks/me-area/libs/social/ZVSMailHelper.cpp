/*
 * Forwards mail requests to ZVMailComposer, converting the social library's attachments to the
 * SDK's type on the way.
 */
#include "frameworks/me-area/libs/social/ZVSMailHelper.h"

#include "frameworks/widgets/Mail/ZVMailComposer.h"

void ZVSMailHelper::showSendMailDialogWithRecipientSubjectBodyViewControllerDelegate(
    const std::optional<std::string>& recipient, const std::optional<std::string>& subject,
    const std::optional<std::string>& body, const std::shared_ptr<ui::ViewController>& viewController,
    std::weak_ptr<sdk::MailComposeViewControllerDelegate> delegate) {
    // The empty list means no attachments, so both entry points share one path to the composer.
    showSendMailDialogWithRecipientSubjectBodyViewControllerDelegateAttachments(
        recipient, subject, body, viewController, std::move(delegate), {});
}

void ZVSMailHelper::showSendMailDialogWithRecipientSubjectBodyViewControllerDelegateAttachments(
    const std::optional<std::string>& recipient, const std::optional<std::string>& subject,
    const std::optional<std::string>& body, const std::shared_ptr<ui::ViewController>& viewController,
    std::weak_ptr<sdk::MailComposeViewControllerDelegate> delegate,
    const std::vector<std::shared_ptr<ZVSMailAttachment>>& attachments) {
    std::vector<sdk::MailAttachment> files;
    for (const auto& attachment : attachments) {
        // Null entries are left out, so the composer may get fewer files than were passed in: of
        // three entries with one null, two remain, in their order.
        if (attachment) files.push_back({attachment->data(), attachment->fileName(), attachment->mimeType()});
    }
    // The texts, the screen and the delegate go on unchanged; a missing recipient, subject or body
    // stays nullopt.
    ZVMailComposer::showSendMailDialogWithRecipientSubjectBodyViewControllerDelegateAttachments(
        recipient, subject, body, viewController, std::move(delegate), files);
}
