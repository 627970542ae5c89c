/*
 * Builds the compose screen in code and carries one mail from its fields to MailTransport and the
 * outcome back to the delegate. The text fields hold the current recipients and subject, while
 * body and attachments stay in members the user cannot edit. send() snapshots all of it on the
 * main thread, delivers on a global queue and returns to the main run loop, where alerts, buttons
 * and the delegate are handled. The sending flag spans that round trip and blocks a second send as
 * well as a cancel. Both ways out pass through finish(), which reports a result but leaves
 * dismissal to the delegate.
 */
#include "sdk/MailComposeViewController.h"

#include "core/DispatchQueue.h"
#include "core/Format.h"
#include "core/RunLoop.h"
#include "sdk/MailTransport.h"
#include "ui/AlertView.h"
#include "ui/BarButtonItem.h"
#include "ui/Label.h"
#include "ui/NavigationItem.h"
#include "ui/Reflection.h"
#include "ui/SystemText.h"
#include "ui/TextField.h"
#include "ui/WebView.h"

UI_DEFINE_CLASS(sdk::MailComposeViewController, "MailComposeViewController")

namespace sdk {

namespace {

// The static is made on first use, so a lookup can be handed over at any point of start-up. An
// empty function means that none is set.
MailComposeViewController::TextLookup& textLookup() {
    static MailComposeViewController::TextLookup lookup;
    return lookup;
}

std::string localized(const std::string& key, const std::string& comment) {
    const auto& lookup = textLookup();
    return lookup ? lookup(key, comment) : key;
}

// Tells the user that the mail went nowhere yet, and which file holds it.
void showSavedNotSent(const std::string& path) {
    // This sentence is both the key for the lookup and the format to fall back on; its %@ takes
    // the path.
    static constexpr char kMessage[] =
        "No mail server is set up, so the mail was not sent. It was saved as %@.";
    const std::string translated =
        localized(kMessage, "mail composer: the mail was only written to a file: where it is");
    // A translation that formatChecked does not accept against kMessage yields no value. The
    // untranslated sentence is then formatted instead, so the user still learns the path.
    ui::AlertView::create(
        localized("Mail Not Sent", "mail composer: the mail was saved, not sent (title)"),
        core::formatChecked(translated, kMessage, path).value_or(core::format(kMessage, path)), {},
        localized("OK", "OK"))
        ->show();
}

// The layout is stacked from this height: recipients from 0 to 44, subject from 44 to 88, and the
// body or the attachment names from 88 on.
constexpr double kRowHeight = 44;
constexpr double kMargin = 10;

// Works byte by byte, and bytes of multi-byte UTF-8 characters pass through unchanged. Line feeds
// become break elements because HTML would otherwise fold them into spaces.
std::string escapeHTML(const std::string& text) {
    std::string out;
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
        case '\n':
            out += "<br>";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Cuts at commas and semicolons, trims spaces and drops entries with nothing left. "a@x, ;b@x"
// gives "a@x" and "b@x"; the lone space between the separators disappears.
std::vector<std::string> splitRecipients(const std::string& text) {
    std::vector<std::string> out;
    size_t start = 0;
    // The equal case lets an empty text or one ending in a separator make a last pass with an
    // empty part, which is dropped. Then start becomes size + 1 and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find_first_of(",;", start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        const size_t a = part.find_first_not_of(' ');
        const size_t b = part.find_last_not_of(' ');
        if (a != std::string::npos) out.push_back(part.substr(a, b - a + 1));
        start = end + 1;
    }
    return out;
}

// The title is 70 wide, which is why the fields in build() start at kMargin + 70.
std::shared_ptr<ui::Label> rowTitle(const std::string& text, double y) {
    auto label = ui::Label::create({kMargin, y, 70, kRowHeight});
    label->setText(text);
    label->setFont(ui::Font::systemFont(15));
    label->setTextColor(ui::Color::grayColor());
    return label;
}

} // namespace

void MailComposeViewController::registerMembers(ui::ClassBuilder<MailComposeViewController>&) {}

// Replaces the lookup for every composer; an empty function makes keys stand for themselves again.
void MailComposeViewController::setTextLookup(TextLookup lookup) {
    textLookup() = std::move(lookup);
}

bool MailComposeViewController::canSendMail() {
    return MailTransport::canSendMail();
}

// build() runs after the shared_ptr exists, because it takes a weak reference to the composer for
// the button actions.
std::shared_ptr<MailComposeViewController> MailComposeViewController::create() {
    auto composer = std::make_shared<MailComposeViewController>();
    composer->build();
    return composer;
}

MailComposeViewController::MailComposeViewController() = default;

// Creates the views that the setters, getters and send() use without checking, so it must run
// before any of them. Use create() rather than the bare constructor.
void MailComposeViewController::build() {
    _content = ui::ViewController::create();
    // The fields start below the bar.
    _content->setEdgesForExtendedLayout(ui::RectEdge::None);
    auto view = _content->view();
    const double width = view->bounds().width();
    view->setBackgroundColor(ui::Color::whiteColor());

    view->addSubview(rowTitle(ui::SystemText::localized("To:"), 0));
    // With a view 320 wide the field starts at 80 and is 230 wide, ending at 310, one margin from
    // the edge.
    _toField = ui::TextField::create({kMargin + 70, 0, width - 2 * kMargin - 70, kRowHeight});
    _toField->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    _toField->setFont(ui::Font::systemFont(15));
    _toField->setAccessibilityLabel("To");
    view->addSubview(_toField);

    view->addSubview(rowTitle(ui::SystemText::localized("Subject:"), kRowHeight));
    _subjectField = ui::TextField::create({kMargin + 70, kRowHeight, width - 2 * kMargin - 70, kRowHeight});
    _subjectField->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    _subjectField->setFont(ui::Font::systemFont(15));
    _subjectField->setAccessibilityLabel("Subject");
    view->addSubview(_subjectField);

    // Without attachments the label is hidden and has no height, and the body starts right under
    // the subject row. addAttachmentDataMimeTypeFileName() makes room for it.
    _attachmentsLabel = ui::Label::create({kMargin, 2 * kRowHeight, width - 2 * kMargin, 0});
    _attachmentsLabel->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    _attachmentsLabel->setFont(ui::Font::systemFont(13));
    _attachmentsLabel->setTextColor(ui::Color::darkGrayColor());
    _attachmentsLabel->setHidden(true);
    view->addSubview(_attachmentsLabel);

    _bodyView = ui::WebView::create({0, 2 * kRowHeight, width, view->bounds().height() - 2 * kRowHeight});
    _bodyView->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    _bodyView->setBackgroundColor(ui::Color::whiteColor());
    view->addSubview(_bodyView);

    // The composer owns the buttons and the buttons own their actions; a strong reference here
    // would close a cycle and keep the composer alive.
    auto weak = weakAs<MailComposeViewController>();
    _cancelButton = ui::BarButtonItem::createWithSystemItem(ui::BarButtonSystemItem::Cancel);
    _cancelButton->setAction([weak](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->cancel();
    });
    _sendButton = ui::BarButtonItem::create(ui::SystemText::localized("Send"), ui::BarButtonItemStyle::Done);
    _sendButton->setAction([weak](ui::BarButtonItem&) {
        if (auto self = weak.lock()) self->send();
    });
    _content->navigationItem()->setLeftBarButtonItem(_cancelButton);
    _content->navigationItem()->setRightBarButtonItem(_sendButton);
    _content->setTitle(ui::SystemText::localized("New Message"));
    setViewControllers({_content});
}

// Replaces whatever the field holds. The separator is one that splitRecipients() cuts at when
// toRecipients() reads the field back.
void MailComposeViewController::setToRecipients(const std::vector<std::string>& recipients) {
    std::string text;
    for (const auto& recipient : recipients) {
        if (!text.empty()) text += ", ";
        text += recipient;
    }
    _toField->setText(text);
}

// The bar's title follows the subject given here, and an empty subject brings back the default
// title.
void MailComposeViewController::setSubject(const std::string& subject) {
    _subjectField->setText(subject);
    _content->setTitle(subject.empty() ? ui::SystemText::localized("New Message") : subject);
}

void MailComposeViewController::setMessageBodyIsHTML(const std::string& body, bool isHTML) {
    // The body is kept as given and escaped only when shown or sent, so messageBody() returns the
    // caller's own text.
    _body = body;
    _bodyIsHTML = isHTML;
    showBody();
}

void MailComposeViewController::addAttachmentDataMimeTypeFileName(const std::vector<uint8_t>& data,
                                                                  const std::string& mimeType,
                                                                  const std::string& fileName) {
    _attachments.push_back({data, fileName, mimeType});
    // The names are rebuilt from all attachments on each call, so the label lists them in the
    // order they were added.
    std::string names;
    for (const auto& attachment : _attachments) {
        if (!names.empty()) names += ", ";
        names += attachment.fileName;
    }
    _attachmentsLabel->setText(names);
    _attachmentsLabel->setHidden(false);
    // In a view 480 high the label takes 88 to 112 and the body the remaining 368. The frames come
    // from the view's size, not from the old frames, so further attachments do not shrink the body
    // again.
    const double width = _content->view()->bounds().width();
    const double height = _content->view()->bounds().height();
    _attachmentsLabel->setFrame({kMargin, 2 * kRowHeight, width - 2 * kMargin, 24});
    _bodyView->setFrame({0, 2 * kRowHeight + 24, width, height - 2 * kRowHeight - 24});
}

void MailComposeViewController::showBody() {
    // The body is shown, never run: the web view runs no scripts, and a plain body is escaped.
    _bodyView->loadHTMLString(_bodyIsHTML ? _body : "<p>" + escapeHTML(_body) + "</p>");
}

std::vector<std::string> MailComposeViewController::toRecipients() const {
    return splitRecipients(_toField->text());
}

std::string MailComposeViewController::subject() const {
    return _subjectField->text();
}

void MailComposeViewController::send() {
    // Set before the work is queued and cleared on the main thread, the flag keeps one mail from
    // being handed over twice.
    if (_sending) return;
    _sending = true;
    _sendButton->setEnabled(false);
    MailMessage message;
    message.to = toRecipients();
    message.subject = subject();
    // Must stay the same expression as in showBody(), so that the mail sent matches the one shown.
    message.htmlBody = _bodyIsHTML ? _body : "<p>" + escapeHTML(_body) + "</p>";
    message.attachments = _attachments;
    auto weak = weakAs<MailComposeViewController>();
    // The worker gets its own message and touches no view. It holds the composer weakly: if that
    // goes meanwhile, delivery still runs, but no alert appears and no delegate is called.
    core::DispatchQueue::global()->async([weak, message = std::move(message)] {
        // Shared ownership keeps the result, and the error inside it, alive until the main-thread
        // block is done.
        auto delivery = std::make_shared<MailTransport::Delivery>(MailTransport::deliver(message));
        core::RunLoop::main().async([weak, delivery] {
            auto self = weak.lock();
            if (!self) return;
            // Cleared before finish(), so the delegate finds a composer that can send again or be
            // cancelled, as after a failure.
            self->_sending = false;
            self->_sendButton->setEnabled(true);
            if (delivery->delivered) {
                self->finish(MailComposeResultSent, nullptr);
                return;
            }
            // No server: written to the outbox, and nobody has received it.
            if (!delivery->error && delivery->savedPath) {
                showSavedNotSent(*delivery->savedPath);
                self->finish(MailComposeResultSaved, nullptr);
                return;
            }
            // The user learns that the mail did not go (and where it was kept), whatever the
            // delegate does with the composer.
            ui::AlertView::create(ui::SystemText::localized("Cannot Send Mail"),
                                  delivery->error ? delivery->error->message
                                                  : ui::SystemText::localized("The mail could not be sent."),
                                  {}, ui::SystemText::localized("OK"))
                ->show();
            // The error pointer leads into the delivery held by this block, so a delegate that
            // needs it later must copy it.
            self->finish(MailComposeResultFailed, delivery->error ? &*delivery->error : nullptr);
        });
    });
}

void MailComposeViewController::cancel() {
    // Once the mail is with the worker it cannot be called back, so Cancel does nothing until the
    // result is in.
    if (_sending) return;
    finish(MailComposeResultCancelled, nullptr);
}

void MailComposeViewController::finish(int result, const core::Error* error) {
    // Holds a strong reference during the call, since the delegate may drop the last other one
    // while dismissing the composer. With no delegate left nothing happens and the screen stays.
    auto self = sharedAs<MailComposeViewController>();
    if (auto delegate = _mailDelegate.lock())
        delegate->mailComposeControllerDidFinishWithResultError(self, result, error);
}

} // namespace sdk
