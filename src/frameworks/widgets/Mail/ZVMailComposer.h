#pragma once
#include "sdk/MailComposeViewController.h"
#include "sdk/MailMessage.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class ViewController;
}

// Opens the mail composer filled with a recipient, a subject, an HTML body and attachments,
// presented (animated) from a screen. The delegate hears how it ended and dismisses it. When
// the device has no mail account nothing is shown and nothing is reported.
//
// The application's mail texts are HTML written on lines: their line breaks ("\n") become
// HTML breaks, and a link without an address (no web portal configured) keeps its words but
// is no link (see htmlBody).
class ZVMailComposer {
public:
    // The body as the composer gets it.
    static std::string htmlBody(const std::string& text);

    static void showSendMailDialogWithRecipientSubjectBodyViewControllerDelegate(
        const std::optional<std::string>& recipient, const std::optional<std::string>& subject,
        const std::optional<std::string>& body, const std::shared_ptr<ui::ViewController>& viewController,
        std::weak_ptr<sdk::MailComposeViewControllerDelegate> delegate);
    // Attachments in list order. Returns the presented composer (null when none was shown).
    static std::shared_ptr<sdk::MailComposeViewController>
    showSendMailDialogWithRecipientSubjectBodyViewControllerDelegateAttachments(
        const std::optional<std::string>& recipient, const std::optional<std::string>& subject,
        const std::optional<std::string>& body, const std::shared_ptr<ui::ViewController>& viewController,
        std::weak_ptr<sdk::MailComposeViewControllerDelegate> delegate,
        const std::vector<sdk::MailAttachment>& attachments);
};
