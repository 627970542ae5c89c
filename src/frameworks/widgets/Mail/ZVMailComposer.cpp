#include "frameworks/widgets/Mail/ZVMailComposer.h"

#include "ui/NavigationBar.h"
#include "ui/NavigationItem.h"
#include "ui/ViewController.h"

void ZVMailComposer::showSendMailDialogWithRecipientSubjectBodyViewControllerDelegate(
    const std::optional<std::string>& recipient, const std::optional<std::string>& subject,
    const std::optional<std::string>& body, const std::shared_ptr<ui::ViewController>& viewController,
    std::weak_ptr<sdk::MailComposeViewControllerDelegate> delegate) {
    showSendMailDialogWithRecipientSubjectBodyViewControllerDelegateAttachments(
        recipient, subject, body, viewController, std::move(delegate), {});
}

std::shared_ptr<sdk::MailComposeViewController>
ZVMailComposer::showSendMailDialogWithRecipientSubjectBodyViewControllerDelegateAttachments(
    const std::optional<std::string>& recipient, const std::optional<std::string>& subject,
    const std::optional<std::string>& body, const std::shared_ptr<ui::ViewController>& viewController,
    std::weak_ptr<sdk::MailComposeViewControllerDelegate> delegate,
    const std::vector<sdk::MailAttachment>& attachments) {
    auto composer = sdk::MailComposeViewController::create();
    composer->setMailComposeDelegate(std::move(delegate));
    if (!sdk::MailComposeViewController::canSendMail() || !viewController) return nullptr;
    if (recipient) composer->setToRecipients({*recipient});
    if (subject) composer->setSubject(*subject);
    if (body) composer->setMessageBodyIsHTML(*body, true);
    for (const auto& attachment : attachments)
        composer->addAttachmentDataMimeTypeFileName(attachment.data, attachment.mimeType,
                                                    attachment.fileName);
    viewController->presentViewController(composer, true);
    composer->navigationBar()->setBarStyle(ui::BarStyle::Black);
    if (auto top = composer->topViewController()) top->navigationItem()->setTitle("");
    return composer;
}
