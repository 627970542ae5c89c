#pragma once
// A small reader of Internet messages (RFC 5322) with MIME parts (RFC 2045-2047, 2231), so
// that tests can check a written mail by reading it back: header fields (unfolded, encoded
// words decoded), content types with their parameters, bodies with their transfer encoding
// undone, multipart bodies split into their parts.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fakemail {

struct MimePart {
    // Field names in lower case; values unfolded and with encoded words decoded. A field that
    // occurs more than once keeps every occurrence in order.
    std::multimap<std::string, std::string> headers;
    std::string contentType; // "text/html", lower case; "text/plain" when absent
    std::map<std::string, std::string> contentTypeParameters;
    std::string disposition; // "attachment", "inline" or empty
    std::string fileName;    // from the disposition (filename or filename*)
    std::string body;        // decoded
    std::vector<MimePart> parts;

    const std::string* header(const std::string& name) const;
    size_t headerCount(const std::string& name) const;
};

// None when the text is not a message (no blank line after the header, a multipart body
// without its boundary, a bad transfer encoding).
std::optional<MimePart> readMessage(std::string_view text);

// Standard Base64 (line breaks and blanks skipped, decoding stops at "="); none for any other
// character outside the alphabet. Kept apart from the application's own decoder, which the
// fakes check rather than share.
std::optional<std::string> base64Decode(std::string_view text);

// Undoes "=?charset?B|Q?text?=" words (UTF-8 and ASCII only).
std::string decodeEncodedWords(std::string_view value);

} // namespace fakemail
