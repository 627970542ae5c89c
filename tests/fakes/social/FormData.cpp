/*
 * Decodes what clients send to the fakes: percent-encoded text, form pairs and multipart bodies.
 * Form text is split at its separators first and percent-decoded afterwards, piece by piece.
 * Multipart bodies are walked from one boundary to the next, with the part headers read by a small
 * parameter finder and the data copied byte for byte. The functions keep no state, so they can run
 * on several threads at once.
 */
#include "fakes/social/FormData.h"

#include <cctype>

namespace fakesocial {

namespace {
// The value of a hex digit in either case, or -1, which percentDecode uses to tell a real escape
// from a stray '%'.
int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Finds name=value in a header value, quoted or bare; none when it is absent or its quote is not
// closed.
std::optional<std::string> parameterOf(std::string_view header, const std::string& name) {
    const std::string key = name + "=";
    size_t pos = 0;
    while ((pos = header.find(key, pos)) != std::string_view::npos) {
        // The name must start the text or follow a blank or ';'. Otherwise a search for "name="
        // would stop inside "filename=".
        if (pos == 0 || header[pos - 1] == ' ' || header[pos - 1] == ';') {
            pos += key.size();
            if (pos < header.size() && header[pos] == '"') {
                const size_t end = header.find('"', pos + 1);
                if (end == std::string_view::npos) return std::nullopt;
                return std::string(header.substr(pos + 1, end - pos - 1));
            }
            const size_t end = header.find(';', pos);
            return std::string(
                header.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos));
        }
        pos += key.size();
    }
    return std::nullopt;
}
} // namespace

// An incomplete or invalid escape is kept as it stands: "100%" stays "100%". With plusIsBlank "+"
// becomes a blank, but "%2B" still gives a plus, as decoded characters are not looked at again.
std::string percentDecode(std::string_view text, bool plusIsBlank) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += plusIsBlank && text[i] == '+' ? ' ' : text[i];
        }
    }
    return out;
}

std::string percentEncode(std::string_view text) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    // Unsigned, so that bytes above 127 shift to a valid index: 0xC3 gives digits 12 and 3, "%C3".
    // A blank becomes "%20", not "+".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// Keeps order and duplicates. "a=1&&b" gives (a, 1) and (b, empty), and "a=b=c" gives (a, "b=c"),
// since the first '=' splits.
Pairs parseForm(std::string_view text) {
    Pairs out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('&', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view pair = text.substr(start, end - start);
        if (!pair.empty()) {
            const size_t eq = pair.find('=');
            if (eq == std::string_view::npos)
                out.emplace_back(percentDecode(pair, true), std::string());
            else
                out.emplace_back(percentDecode(pair.substr(0, eq), true),
                                 percentDecode(pair.substr(eq + 1), true));
        }
        start = end + 1;
    }
    return out;
}

// The first match wins. The pointer leads into pairs, so it is valid as long as that vector lives
// unchanged; null means absent, unlike an empty value.
const std::string* find(const Pairs& pairs, const std::string& name) {
    for (const auto& [key, value] : pairs) {
        if (key == name) return &value;
    }
    return nullptr;
}

std::optional<std::vector<FormPart>> parseMultipart(const std::string& contentType, std::string_view body) {
    if (contentType.rfind("multipart/form-data", 0) != 0) return std::nullopt;
    const auto boundary = parameterOf(contentType, "boundary");
    if (!boundary || boundary->empty()) return std::nullopt;
    const std::string delimiter = "--" + *boundary;
    std::vector<FormPart> parts;
    size_t pos = body.find(delimiter);
    // The body must open with the delimiter; text ahead of it is refused.
    if (pos != 0) return std::nullopt;
    while (true) {
        pos += delimiter.size();
        // After a delimiter, "--" closes the body and CRLF opens another part. Running out of text
        // before the closing mark gives none, not the parts read so far.
        if (body.substr(pos, 2) == "--") return parts;
        if (body.substr(pos, 2) != "\r\n") return std::nullopt;
        pos += 2;
        const size_t headEnd = body.find("\r\n\r\n", pos);
        if (headEnd == std::string_view::npos) return std::nullopt;
        // The CRLF before a delimiter belongs to the delimiter, not the data: "hi", CRLF, "--b"
        // gives the data "hi".
        const size_t next = body.find("\r\n" + delimiter, headEnd + 4);
        if (next == std::string_view::npos) return std::nullopt;
        FormPart part;
        std::string_view head = body.substr(pos, headEnd - pos);
        size_t lineStart = 0;
        while (lineStart <= head.size()) {
            size_t lineEnd = head.find("\r\n", lineStart);
            if (lineEnd == std::string_view::npos) lineEnd = head.size();
            std::string_view line = head.substr(lineStart, lineEnd - lineStart);
            const size_t colon = line.find(':');
            if (colon != std::string_view::npos) {
                std::string name(line.substr(0, colon));
                // Header names are matched in lower case; the cast to unsigned char is needed
                // because tolower is undefined for negative values.
                for (auto& c : name)
                    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
                std::string_view value = line.substr(colon + 1);
                while (!value.empty() && value.front() == ' ')
                    value.remove_prefix(1);
                if (name == "content-disposition") {
                    part.name = parameterOf(value, "name").value_or(std::string());
                    part.fileName = parameterOf(value, "filename");
                } else if (name == "content-type") {
                    part.contentType = std::string(value);
                }
            }
            lineStart = lineEnd + 2;
        }
        part.data = std::string(body.substr(headEnd + 4, next - headEnd - 4));
        parts.push_back(std::move(part));
        // Steps over the CRLF to the delimiter itself, where the top of the loop expects to be.
        pos = next + 2;
    }
}

} // namespace fakesocial
