/*
 * Turns HTML written on separate lines into a mail body and presents the mail composer with it.
 * The body passes through two steps: line ends become break tags, then anchors with a blank
 * address are taken out while their words stay. The composer's fields are filled before it is
 * presented, and its navigation bar is adjusted afterwards. The variant without attachments
 * forwards to the full one with an empty list.
 */
#include "frameworks/widgets/Mail/ZVMailComposer.h"

#include "ui/NavigationBar.h"
#include "ui/NavigationItem.h"
#include "ui/ViewController.h"

#include <cctype>

namespace {

// The word must be given in lower case, since only the text's side is lowered. A text that ends
// before the word does is no match.
bool startsWithNoCase(const std::string& text, size_t at, const char* word) {
    for (size_t i = 0; word[i]; ++i)
        if (at + i >= text.size() ||
            std::tolower(static_cast<unsigned char>(text[at + i])) != static_cast<unsigned char>(word[i]))
            return false;
    return true;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f';
}

// The value of the href attribute of an opening tag's text ("<a href='x'>"); nullopt when the
// tag has none.
std::optional<std::string> hrefOf(const std::string& tag) {
    for (size_t at = 2; at < tag.size(); ++at) {
        // The character before must be blank, so that the end of a name like data-href is not
        // taken for the attribute.
        if (!isBlank(tag[at - 1]) || !startsWithNoCase(tag, at, "href")) continue;
        size_t i = at + 4;
        while (i < tag.size() && isBlank(tag[i]))
            ++i;
        // A longer name such as hreflang has no equals sign after its first four letters, so the
        // search goes on behind it.
        if (i >= tag.size() || tag[i] != '=') continue;
        ++i;
        while (i < tag.size() && isBlank(tag[i]))
            ++i;
        // Nothing after the equals sign counts as an empty address, not as a missing attribute;
        // the caller drops the link only in the first case.
        if (i >= tag.size()) return std::string();
        if (tag[i] == '\'' || tag[i] == '"') {
            // The value ends at the same kind of quote that opened it, so the other kind may occur
            // inside. Without a closing quote the rest of the tag is taken.
            size_t end = tag.find(tag[i], i + 1);
            return tag.substr(i + 1, end == std::string::npos ? std::string::npos : end - i - 1);
        }
        size_t end = i;
        while (end < tag.size() && !isBlank(tag[end]) && tag[end] != '>')
            ++end;
        return tag.substr(i, end - i);
    }
    return std::nullopt;
}

bool blankOnly(const std::string& text) {
    for (char c : text)
        if (!isBlank(c)) return false;
    return true;
}

// A link that leads nowhere ("<a href=''>the app</a>") leaves its words as plain text.
std::string withoutEmptyLinks(std::string html) {
    size_t at = 0;
    while ((at = html.find('<', at)) != std::string::npos) {
        // The blank after the letter keeps tags such as abbr or article from passing as anchors.
        const bool anchor = startsWithNoCase(html, at, "<a") && at + 2 < html.size() && isBlank(html[at + 2]);
        const size_t close = anchor ? html.find('>', at) : std::string::npos;
        // Reached for any other tag and for an anchor that is never closed; both stay in the text
        // and the search moves on by one character.
        if (close == std::string::npos) {
            ++at;
            continue;
        }
        const auto href = hrefOf(html.substr(at, close - at));
        if (!href || !blankOnly(*href)) {
            at = close + 1;
            continue;
        }
        // The position stays put, so the search continues with the link's own words, which have
        // moved up to it. Only the first closing anchor tag after it is removed.
        html.erase(at, close + 1 - at);
        for (size_t end = html.find('<', at); end != std::string::npos; end = html.find('<', end + 1)) {
            if (startsWithNoCase(html, end, "</a>")) {
                html.erase(end, 4);
                break;
            }
        }
    }
    return html;
}

} // namespace

std::string ZVMailComposer::htmlBody(const std::string& text) {
    std::string html;
    html.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Skips the carriage return of a CR LF pair, as the line feed behind it already makes the
        // break. A carriage return on its own is kept.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n')
            html += "<br>";
        else
            html += text[i];
    }
    return withoutEmptyLinks(std::move(html));
}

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
    // With no way to send mail or no screen to present from, the composer just made is dropped
    // unfilled.
    if (!sdk::MailComposeViewController::canSendMail() || !viewController) return nullptr;
    // An absent value leaves the composer's field untouched, while an empty one is still set.
    if (recipient) composer->setToRecipients({*recipient});
    if (subject) composer->setSubject(*subject);
    if (body) composer->setMessageBodyIsHTML(htmlBody(*body), true);
    for (const auto& attachment : attachments)
        composer->addAttachmentDataMimeTypeFileName(attachment.data, attachment.mimeType,
                                                    attachment.fileName);
    viewController->presentViewController(composer, true);
    composer->navigationBar()->setBarStyle(ui::BarStyle::Black);
    if (auto top = composer->topViewController()) top->navigationItem()->setTitle("");
    return composer;
}
