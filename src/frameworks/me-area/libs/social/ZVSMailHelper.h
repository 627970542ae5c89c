#pragma once
#include "frameworks/me-area/libs/social/ZVSMailAttachment.h"

#include "sdk/MailComposeViewController.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The social library's twin of ZVMailComposer: opens the mail composer filled with a
// recipient, a subject, an HTML body and attachments, presented (animated) from a screen; the
// delegate hears how it ended and dismisses it. Without a mail account nothing happens.
class ZVSMailHelper {
public:
    static void showSendMailDialogWithRecipientSubjectBodyViewControllerDelegate(
        const std::optional<std::string>& recipient, const std::optional<std::string>& subject,
        const std::optional<std::string>& body, const std::shared_ptr<ui::ViewController>& viewController,
        std::weak_ptr<sdk::MailComposeViewControllerDelegate> delegate);
    static void showSendMailDialogWithRecipientSubjectBodyViewControllerDelegateAttachments(
        const std::optional<std::string>& recipient, const std::optional<std::string>& subject,
        const std::optional<std::string>& body, const std::shared_ptr<ui::ViewController>& viewController,
        std::weak_ptr<sdk::MailComposeViewControllerDelegate> delegate,
        const std::vector<std::shared_ptr<ZVSMailAttachment>>& attachments);
};
