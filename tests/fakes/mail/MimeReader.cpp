/*
 * Turns the raw text of a mail into a tree of MimePart values and undoes the encodings on the way.
 * readMessage passes the text to readPart, which unfolds the header, reads type and disposition,
 * and then either calls itself for the children of a multipart body or decodes the body of a leaf.
 * A failure in a nested part makes the entire read return none. Encoded words in header values are
 * decoded last and only for the outermost part, so the header values of children stay raw.
 */
#include "fakes/mail/MimeReader.h"

#include <algorithm>
#include <cctype>

namespace fakemail {

namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 have where char is signed.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

// Strips blanks and tabs only, so line breaks at the ends stay. Text made up of nothing else gives
// an empty string.
std::string trim(std::string_view text) {
    const size_t a = text.find_first_not_of(" \t");
    if (a == std::string_view::npos) return {};
    const size_t b = text.find_last_not_of(" \t");
    return std::string(text.substr(a, b - a + 1));
}

int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Decodes "=XX" escapes and drops soft line breaks: "a=3D=\r\nb" gives "a=b", as 3D is 3 * 16 + 13
// = 61, the code of "=". underscoreIsBlank selects the variant used inside encoded words.
std::string quotedPrintable(std::string_view text, bool underscoreIsBlank) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '=' && i + 1 < text.size() && (text[i + 1] == '\r' || text[i + 1] == '\n')) {
            // Lands on the last character of the line break, and the loop's own ++i then steps
            // past it.
            i += (text[i + 1] == '\r' && i + 2 < text.size() && text[i + 2] == '\n') ? 2 : 1;
            continue;
        }
        if (c == '=' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
            continue;
        }
        // An "=" without two hex digits after it is kept as it stands. An underscore written as
        // "=5F" was handled above and so never turns into a blank.
        out += (underscoreIsBlank && c == '_') ? ' ' : c;
    }
    return out;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && hex(text[i + 1]) >= 0 && hex(text[i + 2]) >= 0) {
            out += static_cast<char>(hex(text[i + 1]) * 16 + hex(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// "type/sub; a=b; c="d"" -> value and parameters (names in lower case).
std::pair<std::string, std::map<std::string, std::string>> splitParameters(std::string_view field) {
    std::map<std::string, std::string> parameters;
    size_t semi = field.find(';');
    std::string value = lower(trim(field.substr(0, semi)));
    while (semi != std::string_view::npos) {
        size_t start = semi + 1;
        // Without a further "=" there is no parameter left, so a trailing ";" ends the loop
        // harmlessly.
        size_t eq = field.find('=', start);
        if (eq == std::string_view::npos) break;
        std::string name = lower(trim(field.substr(start, eq - start)));
        size_t pos = eq + 1;
        while (pos < field.size() && field[pos] == ' ')
            ++pos;
        std::string v;
        // A quoted value may hold semicolons, so the search for the next one starts at the closing
        // quote: boundary="a;b" gives a;b.
        if (pos < field.size() && field[pos] == '"') {
            ++pos;
            while (pos < field.size() && field[pos] != '"') {
                // Drops the backslash and takes the next character literally, so an escaped quote
                // does not end the value.
                if (field[pos] == '\\' && pos + 1 < field.size()) ++pos;
                v += field[pos++];
            }
            semi = field.find(';', pos);
        } else {
            semi = field.find(';', pos);
            v = trim(field.substr(pos, semi == std::string_view::npos ? std::string_view::npos : semi - pos));
        }
        parameters[name] = v;
    }
    return {value, parameters};
}

// Reads one header and body, and calls itself for each child of a multipart. Besides a bad child,
// it returns none for a header line without a colon, a multipart without boundary or closing
// delimiter, and invalid Base64.
std::optional<MimePart> readPart(std::string_view text) {
    MimePart part;
    // The header ends at the first empty line.
    size_t headerEnd = text.find("\r\n\r\n");
    size_t bodyStart = headerEnd == std::string_view::npos ? std::string_view::npos : headerEnd + 4;
    if (headerEnd == std::string_view::npos) {
        // A part without header fields may consist of one line break and its body, so "\r\nHi" has
        // the body "Hi".
        if (text.rfind("\r\n", 0) == 0) {
            headerEnd = 0;
            bodyStart = 2;
        } else {
            return std::nullopt;
        }
    }
    std::vector<std::string> lines;
    size_t start = 0;
    const std::string_view header = text.substr(0, headerEnd);
    while (start < header.size()) {
        size_t end = header.find("\r\n", start);
        if (end == std::string_view::npos) end = header.size();
        std::string line(header.substr(start, end - start));
        // A folded line joins the one before it and keeps its leading white space, which separates
        // the words.
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !lines.empty())
            lines.back() += line;
        else
            lines.push_back(line);
        start = end + 2;
    }
    for (const auto& line : lines) {
        const size_t colon = line.find(':');
        if (colon == std::string::npos) return std::nullopt;
        part.headers.emplace(lower(trim(std::string_view(line).substr(0, colon))),
                             trim(std::string_view(line).substr(colon + 1)));
    }
    std::string_view body = text.substr(bodyStart);

    std::string type = "text/plain";
    if (const std::string* field = part.header("content-type")) {
        auto [value, parameters] = splitParameters(*field);
        type = value;
        part.contentTypeParameters = parameters;
    }
    part.contentType = type;
    if (const std::string* field = part.header("content-disposition")) {
        auto [value, parameters] = splitParameters(*field);
        part.disposition = value;
        // The extended form wins when both are present. UTF-8''a%20b.txt gives "a b.txt": the text
        // up to the two quotes is dropped and no charset conversion takes place.
        if (parameters.count("filename*")) {
            const std::string& encoded = parameters["filename*"];
            const size_t quote = encoded.find("''");
            part.fileName = percentDecode(quote == std::string::npos ? encoded : encoded.substr(quote + 2));
        } else if (parameters.count("filename")) {
            part.fileName = decodeEncodedWords(parameters["filename"]);
        }
    }

    if (type.rfind("multipart/", 0) == 0) {
        const auto it = part.contentTypeParameters.find("boundary");
        if (it == part.contentTypeParameters.end() || it->second.empty()) return std::nullopt;
        const std::string delimiter = "--" + it->second;
        // The first delimiter may open the body, so it is searched without a line break before it;
        // text ahead of it is ignored.
        size_t pos = body.find(delimiter);
        if (pos == std::string_view::npos) return std::nullopt;
        bool closed = false;
        while (true) {
            // On each turn pos stands at the start of a delimiter. With boundary "b" and body
            // "--b\r\n\r\nHi\r\n--b--", pos goes from 0 to 3, then 5; next is 9, the child is
            // "\r\nHi", and pos moves to 11 for the closing delimiter.
            pos += delimiter.size();
            if (body.substr(pos, 2) == "--") {
                closed = true;
                break;
            }
            pos = body.find("\r\n", pos);
            if (pos == std::string_view::npos) break;
            pos += 2;
            // The line break before a delimiter belongs to the delimiter, so it is not part of the
            // child's body.
            const size_t next = body.find("\r\n" + delimiter, pos);
            if (next == std::string_view::npos) break;
            auto child = readPart(body.substr(pos, next - pos));
            if (!child) return std::nullopt;
            part.parts.push_back(std::move(*child));
            pos = next + 2;
        }
        // A body cut off before its closing delimiter is refused even if some children were read.
        if (!closed) return std::nullopt;
        return part;
    }

    std::string encoding = "7bit";
    if (const std::string* field = part.header("content-transfer-encoding")) encoding = lower(trim(*field));
    if (encoding == "base64") {
        auto decoded = base64Decode(body);
        if (!decoded) return std::nullopt;
        part.body = *decoded;
    } else if (encoding == "quoted-printable") {
        part.body = quotedPrintable(body, false);
    } else {
        part.body = std::string(body);
    }
    return part;
}

} // namespace

// Collects six bits per character and writes a byte once eight are there. "TWE=" has the values
// 19, 22 and 4 and gives "Ma"; the two bits left over are dropped.
std::optional<std::string> base64Decode(std::string_view text) {
    auto value = [](char c) -> int {
        if (c >= 'A' && c <= 'Z') return c - 'A';
        if (c >= 'a' && c <= 'z') return c - 'a' + 26;
        if (c >= '0' && c <= '9') return c - '0' + 52;
        if (c == '+') return 62;
        if (c == '/') return 63;
        return -1;
    };
    std::string out;
    int buffer = 0, bits = 0;
    for (char c : text) {
        if (c == '\r' || c == '\n' || c == ' ') continue;
        if (c == '=') break;
        const int v = value(c);
        if (v < 0) return std::nullopt;
        buffer = (buffer << 6) | v;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xFF);
        }
    }
    return out;
}

// Null when the field is absent. For a repeated field the multimap does not specify which
// occurrence is found. The pointer refers into headers and lasts as long as that entry.
const std::string* MimePart::header(const std::string& name) const {
    auto it = headers.find(lower(name));
    return it == headers.end() ? nullptr : &it->second;
}

size_t MimePart::headerCount(const std::string& name) const {
    return headers.count(lower(name));
}

std::string decodeEncodedWords(std::string_view value) {
    std::string out;
    size_t pos = 0;
    bool lastWasWord = false;
    while (pos < value.size()) {
        const size_t start = value.find("=?", pos);
        if (start == std::string_view::npos) {
            out += value.substr(pos);
            break;
        }
        const size_t q1 = value.find('?', start + 2);
        const size_t q2 = q1 == std::string_view::npos ? q1 : value.find('?', q1 + 1);
        // Starting after q2 keeps a text that begins with "=" from being taken for the end mark.
        const size_t end = q2 == std::string_view::npos ? q2 : value.find("?=", q2 + 1);
        // An unfinished word is copied unchanged, together with the rest of the value.
        if (end == std::string_view::npos) {
            out += value.substr(pos);
            break;
        }
        std::string between(value.substr(pos, start - pos));
        // White space between two encoded words is not part of the text.
        if (!(lastWasWord && between.find_first_not_of(" \t\r\n") == std::string::npos)) out += between;
        const char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(value[q1 + 1])));
        const std::string_view encoded = value.substr(q2 + 1, end - q2 - 1);
        // Invalid Base64 adds nothing to the result, and a kind other than B is read as Q. The
        // charset name is skipped.
        if (kind == 'B')
            out += base64Decode(encoded).value_or(std::string());
        else
            out += quotedPrintable(encoded, true);
        pos = end + 2;
        lastWasWord = true;
    }
    return out;
}

std::optional<MimePart> readMessage(std::string_view text) {
    // readPart takes type, parameters and file name from the raw values, so the decoding below
    // cannot affect how the message was split.
    auto message = readPart(text);
    if (!message) return std::nullopt;
    // Header values of the message itself may hold encoded words.
    for (auto& [name, value] : message->headers)
        value = decodeEncodedWords(value);
    return message;
}

} // namespace fakemail
