#pragma once
#include "core/Error.h"
#include "sdk/MailMessage.h"
#include "ui/NavigationController.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class BarButtonItem;
class Label;
class TextField;
class WebView;
} // namespace ui

namespace sdk {

// How the composer ended (the platform's numbers; callers compare with 2 for "sent").
enum MailComposeResult : int {
    MailComposeResultCancelled = 0,
    MailComposeResultSaved = 1,
    MailComposeResultSent = 2,
    MailComposeResultFailed = 3,
};

// Hears how the composer ended; dismissing the composer is its task.
class MailComposeViewControllerDelegate {
public:
    virtual ~MailComposeViewControllerDelegate() = default;
    virtual void
    mailComposeControllerDidFinishWithResultError(const std::shared_ptr<ui::ViewController>& controller,
                                                  int result, const core::Error* error) = 0;
};

// The mail composer: a screen with the recipients, the subject, the body and the names of the
// attachments, and Cancel and Send in its bar. Send hands the mail to the MailTransport on a
// worker thread (the configured SMTP server, or an .eml file in the data folder) and tells the
// delegate on the main thread "sent", "saved" (no server is set up: the mail was only written
// to the outbox, which an alert tells the user, with where) or "failed"; Cancel tells it
// "cancelled". Main thread.
class MailComposeViewController : public ui::NavigationController {
    UI_OBJECT(MailComposeViewController, ui::NavigationController)

public:
    // The alert that a mail was saved, not sent, takes its texts from the application's
    // localization, which lives above this library: the application hands its lookup over at
    // start. Until then a key stands for itself. The composer's other words (its bar, its rows,
    // the alert that a mail could not be sent) are the platform's (ui::SystemText).
    using TextLookup = std::function<std::string(const std::string& key, const std::string& comment)>;
    static void setTextLookup(TextLookup lookup);

    // Whether a mail account exists (MailTransport::canSendMail).
    static bool canSendMail();
    static std::shared_ptr<MailComposeViewController> create();
    MailComposeViewController();

    void setMailComposeDelegate(std::weak_ptr<MailComposeViewControllerDelegate> delegate) {
        _mailDelegate = std::move(delegate);
    }
    std::shared_ptr<MailComposeViewControllerDelegate> mailComposeDelegate() const {
        return _mailDelegate.lock();
    }

    void setToRecipients(const std::vector<std::string>& recipients);
    void setSubject(const std::string& subject);
    void setMessageBodyIsHTML(const std::string& body, bool isHTML);
    void addAttachmentDataMimeTypeFileName(const std::vector<uint8_t>& data, const std::string& mimeType,
                                           const std::string& fileName);

    // The mail as it stands (with the user's edits of recipients and subject).
    std::vector<std::string> toRecipients() const;
    std::string subject() const;
    const std::string& messageBody() const { return _body; }
    bool isBodyHTML() const { return _bodyIsHTML; }
    const std::vector<MailAttachment>& attachments() const { return _attachments; }
    bool isSending() const { return _sending; }

    // The bar's buttons.
    void send();
    void cancel();

    const std::shared_ptr<ui::BarButtonItem>& sendButton() const { return _sendButton; }
    const std::shared_ptr<ui::BarButtonItem>& cancelButton() const { return _cancelButton; }

private:
    void build();
    void finish(int result, const core::Error* error);
    void showBody();

    std::weak_ptr<MailComposeViewControllerDelegate> _mailDelegate;
    std::shared_ptr<ui::ViewController> _content;
    std::shared_ptr<ui::TextField> _toField;
    std::shared_ptr<ui::TextField> _subjectField;
    std::shared_ptr<ui::WebView> _bodyView;
    std::shared_ptr<ui::Label> _attachmentsLabel;
    std::shared_ptr<ui::BarButtonItem> _sendButton;
    std::shared_ptr<ui::BarButtonItem> _cancelButton;
    std::string _body;
    bool _bodyIsHTML = false;
    std::vector<MailAttachment> _attachments;
    bool _sending = false;
};

} // namespace sdk
