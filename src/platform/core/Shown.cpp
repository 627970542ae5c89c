#include "core/Shown.h"

#include "core/Utf8.h"

namespace core {

namespace {

// Characters that would change what a terminal or a log reader shows around them: the C1
// controls (U+0080 to U+009F), the bidirectional marks (U+061C, U+200E, U+200F), embeddings,
// overrides and isolates (U+202A to U+202E, U+2066 to U+2069), and the line and paragraph
// separators (U+2028, U+2029).
bool isHiddenControl(std::string_view sequence) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(sequence[i]); };
    if (sequence.size() == 2)
        return (byte(0) == 0xc2 && byte(1) <= 0x9f) || (byte(0) == 0xd8 && byte(1) == 0x9c);
    if (sequence.size() != 3 || byte(0) != 0xe2) return false;
    return (byte(1) == 0x80 && (byte(2) == 0x8e || byte(2) == 0x8f || byte(2) == 0xa8 || byte(2) == 0xa9 ||
                                (byte(2) >= 0xaa && byte(2) <= 0xae))) ||
           (byte(1) == 0x81 && byte(2) >= 0xa6 && byte(2) <= 0xa9);
}

} // namespace

size_t appendShown(std::string& out, std::string_view text, size_t limit) {
    static constexpr char kHex[] = "0123456789abcdef";
    auto escape = [&out](unsigned char byte) {
        out += "\\x";
        out += kHex[byte >> 4];
        out += kHex[byte & 0xf];
    };
    size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        const size_t length = utf8SequenceLength(text, i);
        const size_t taken = length == 0 ? 1 : length;
        if (i + taken > limit) break;
        if (length == 0 || byte < 0x20 || byte == 0x7f) {
            escape(byte);
        } else if (isHiddenControl(text.substr(i, length))) {
            for (size_t k = 0; k < length; ++k)
                escape(static_cast<unsigned char>(text[i + k]));
        } else {
            out.append(text.substr(i, length));
        }
        i += taken;
    }
    return i;
}

std::string quotedShown(std::string_view text, size_t limit) {
    std::string out = "\"";
    const size_t taken = appendShown(out, text, limit);
    out += "\"";
    if (taken < text.size()) out += "... (" + std::to_string(text.size()) + " bytes)";
    return out;
}

std::string shown(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    appendShown(out, text, text.size());
    return out;
}

} // namespace core
