/*
 * Turns a mail into the text of a MIME message and reduces recipient entries to bare addresses.
 * mimeText() writes the headers, then the HTML body in base64, either alone or as the first part
 * of a multipart message followed by the attachments. Subject, addresses, file names and MIME
 * types each pass through a helper that keeps line breaks out of their header. Date and unique
 * text come from the caller, so equal input gives equal output.
 */
#include "sdk/MailMessage.h"

#include "core/Crypto.h"

#include <cctype>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace sdk {

namespace {

constexpr size_t kBase64LineLength = 76;
// Bytes of text per encoded word, so that "=?UTF-8?B?...?=" stays within 75 characters.
constexpr size_t kEncodedWordBytes = 45;
constexpr size_t kPlainHeaderLength = 70;

// A line break inside a value would start a new header line. A run of breaks becomes one space,
// and breaks at the start vanish: CR LF between "a" and "b" gives "a b".
std::string withoutLineBreaks(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    return out;
}

// Control characters, tabs included, count as not plain; an empty text counts as plain.
bool isPlainAscii(std::string_view text) {
    for (unsigned char c : text) {
        if (c < 0x20 || c > 0x7e) return false;
    }
    return true;
}

// Base64 in lines of 76 characters, each ended by CRLF.
std::string base64Lines(std::string_view bytes) {
    const std::string encoded = core::base64Encode(bytes);
    std::string out;
    // Two extra bytes per full line and two for the last: 100 characters need two lines, 104 bytes
    // in all.
    out.reserve(encoded.size() + encoded.size() / kBase64LineLength * 2 + 2);
    for (size_t i = 0; i < encoded.size(); i += kBase64LineLength) {
        out += encoded.substr(i, kBase64LineLength);
        out += "\r\n";
    }
    return out;
}

// One UTF-8 character never splits across two encoded words.
size_t utf8Cut(std::string_view text, size_t limit) {
    if (limit >= text.size()) return text.size();
    // Bytes of the form 10xxxxxx continue a character, so the cut moves back to the byte that
    // starts it. With two ASCII letters, then a three-byte character, a limit of 3 gives 2.
    size_t cut = limit;
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
        --cut;
    // If only continuation bytes precede the limit, it cuts there anyway; a result of 0 would keep
    // headerText() looping forever.
    return cut == 0 ? limit : cut;
}

// A header value as it stands when it is short plain ASCII, else as RFC 2047 encoded words
// on folded lines.
std::string headerText(std::string_view raw) {
    const std::string text = withoutLineBreaks(raw);
    if (isPlainAscii(text) && text.size() <= kPlainHeaderLength) return text;
    std::string out;
    std::string_view rest = text;
    while (!rest.empty()) {
        const size_t n = utf8Cut(rest, kEncodedWordBytes);
        if (!out.empty()) out += "\r\n ";
        // 45 bytes give 60 base64 characters, 72 with the markers around them. Decoders drop the
        // fold between adjacent encoded words, so the text joins up again.
        out += "=?UTF-8?B?" + core::base64Encode(rest.substr(0, n)) + "?=";
        rest.remove_prefix(n);
    }
    return out;
}

// filename="name" for plain names, else the RFC 2231 form filename*=UTF-8''percent-encoded.
std::string fileNameParameter(std::string_view raw) {
    const std::string name = withoutLineBreaks(raw);
    bool plain = isPlainAscii(name);
    // A quote would end the quoted form early and a backslash would escape the next character, so
    // either one selects the encoded form.
    for (char c : name) {
        if (c == '"' || c == '\\') plain = false;
    }
    if (plain) return "filename=\"" + name + "\"";
    static const char* hex = "0123456789ABCDEF";
    std::string out = "filename*=UTF-8''";
    // Encodes bytes, not characters: a two-byte letter C3 A9 becomes "%C3%A9". The unsigned type
    // keeps the index c >> 4 within 0 to 15.
    for (unsigned char c : name) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
            c == '-' || c == '_') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// A MIME type of the form "type/subtype" made of token characters, else a neutral one.
std::string mimeTypeText(const std::string& type) {
    // Both sides of the slash must be non-empty. A type with parameters falls back too, since
    // semicolons, spaces and equals signs are not accepted.
    const size_t slash = type.find('/');
    bool ok = !type.empty() && slash != std::string::npos && slash > 0 && slash + 1 < type.size();
    for (unsigned char c : type) {
        if (!(std::isalnum(c) || c == '/' || c == '.' || c == '+' || c == '-' || c == '_')) ok = false;
    }
    return ok ? type : "application/octet-stream";
}

// Uses UTC to match the fixed +0000, and own name tables so that the locale has no influence. Zero
// gives "Thu, 01 Jan 1970 00:00:00 +0000".
std::string rfc5322Date(double seconds) {
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    gmtime_r(&t, &tm);
    static const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%s, %02d %s %04d %02d:%02d:%02d +0000", days[tm.tm_wday],
                  tm.tm_mday, months[tm.tm_mon], tm.tm_year + 1900, tm.tm_hour, tm.tm_min, tm.tm_sec);
    return buffer;
}

std::string htmlPart(const std::string& html) {
    return "Content-Type: text/html; charset=UTF-8\r\n"
           "Content-Transfer-Encoding: base64\r\n\r\n" +
           base64Lines(html);
}

} // namespace

// Takes what stands between the last "<" and the next ">", or the whole text without a "<". An
// empty result means that the entry is unusable.
std::string MailMessage::addressOf(const std::string& text) {
    std::string address = text;
    const size_t open = text.rfind('<');
    if (open != std::string::npos) {
        const size_t close = text.find('>', open);
        if (close == std::string::npos) return {};
        address = text.substr(open + 1, close - open - 1);
    }
    const size_t start = address.find_first_not_of(' ');
    const size_t end = address.find_last_not_of(' ');
    if (start == std::string::npos) return {};
    address = address.substr(start, end - start + 1);
    // Inner spaces, control characters and list separators are refused, as they could break up the
    // header the address is written into.
    for (unsigned char c : address) {
        if (c <= 0x20 || c == 0x7f || c == '<' || c == '>' || c == ',' || c == ';') return {};
    }
    return address.find('@') == std::string::npos ? std::string() : address;
}

std::string MailMessage::mimeText(double date, const std::string& uniqueText) const {
    std::string recipients;
    // The current line is measured from its last line break. Before the first fold rfind() gives
    // npos and the unsigned subtraction wraps to size + 1, so folding starts at 60 characters.
    for (const auto& address : to) {
        const std::string bare = addressOf(address);
        if (bare.empty()) continue;
        // Long lists go on folded lines.
        if (!recipients.empty())
            recipients += recipients.size() - recipients.rfind('\n') > 60 ? ",\r\n " : ", ";
        recipients += bare;
    }
    const std::string sender = addressOf(from);
    const size_t at = sender.find('@');
    const std::string domain = at == std::string::npos ? std::string("localhost") : sender.substr(at + 1);
    // Base64 has no underscore, so no encoded line can look like this boundary.
    const std::string boundary = "=_rizare_" + uniqueText;

    std::string out;
    out += "From: " + sender + "\r\n";
    if (!recipients.empty()) out += "To: " + recipients + "\r\n";
    out += "Subject: " + headerText(subject) + "\r\n";
    out += "Date: " + rfc5322Date(date) + "\r\n";
    out += "Message-ID: <" + uniqueText + "@" + domain + ">\r\n";
    out += "MIME-Version: 1.0\r\n";
    // Here the headers of htmlPart() continue the message's own, and its blank line ends them.
    if (attachments.empty()) {
        out += htmlPart(htmlBody);
        return out;
    }
    out += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    out += "This is a multi-part message in MIME format.\r\n";
    // Encoded parts end in CRLF, so the next boundary starts on its own line, as MIME requires.
    out += "--" + boundary + "\r\n" + htmlPart(htmlBody);
    for (const auto& attachment : attachments) {
        out += "--" + boundary + "\r\n";
        out += "Content-Type: " + mimeTypeText(attachment.mimeType) + "\r\n";
        out += "Content-Transfer-Encoding: base64\r\n";
        out += "Content-Disposition: attachment;\r\n " + fileNameParameter(attachment.fileName) + "\r\n\r\n";
        out += base64Lines(
            std::string_view(reinterpret_cast<const char*>(attachment.data.data()), attachment.data.size()));
    }
    // The two trailing dashes mark the end of the last part.
    out += "--" + boundary + "--\r\n";
    return out;
}

} // namespace sdk
