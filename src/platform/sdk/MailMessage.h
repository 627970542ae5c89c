#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace sdk {

// A file sent with a mail.
struct MailAttachment {
    std::vector<uint8_t> data;
    std::string fileName;
    std::string mimeType;
};

// A mail as the composer sends it: an HTML body and attachments, written out as an
// Internet message (RFC 5322) with MIME parts. Header values are taken from the user and
// from the application's texts, so line breaks in them are dropped (no header can be added
// through a subject or a file name) and texts that are not plain ASCII are encoded.
struct MailMessage {
    std::string from;
    std::vector<std::string> to;
    std::string subject;
    std::string htmlBody;
    std::vector<MailAttachment> attachments;

    // The whole message with CRLF line ends. `date` is seconds since 1970 (the Date header, in
    // UTC); `uniqueText` makes the part boundary and the Message-ID (a UUID, say).
    std::string mimeText(double date, const std::string& uniqueText) const;

    // The bare address of a "Name <a@b>" or "a@b" text; empty when it holds none or holds
    // characters that cannot stand in an address (blanks, line breaks, angle brackets).
    static std::string addressOf(const std::string& text);
};

} // namespace sdk
