/*
 * Encodes bytes as Base64 text, three bytes to four characters, with "=" padding and optional line
 * breaks.
 */
#include "frameworks/me-area/libs/network/trace/DataBase64.h"

#include <cstdint>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

} // namespace

std::string DataBase64::base64EncodingWithLineLength(std::string_view data, unsigned lineLength) {
    std::string text;
    // Rounds up: 4 bytes make 2 groups, so 8 characters.
    const size_t groups = (data.size() + 2) / 3;
    text.reserve(groups * 4 + (lineLength ? groups * 4 / lineLength + 1 : 0));
    size_t lineCount = 0;
    for (size_t i = 0; i < data.size(); i += 3) {
        const size_t left = data.size() - i;
        const uint32_t b0 = static_cast<uint8_t>(data[i]);
        const uint32_t b1 = left > 1 ? static_cast<uint8_t>(data[i + 1]) : 0;
        const uint32_t b2 = left > 2 ? static_cast<uint8_t>(data[i + 2]) : 0;
        // Missing bytes count as 0: the single byte 0x4D gives 0x4D0000, which encodes as "TQ==".
        const uint32_t triple = (b0 << 16) | (b1 << 8) | b2;
        text += kAlphabet[(triple >> 18) & 0x3F];
        text += kAlphabet[(triple >> 12) & 0x3F];
        text += left > 1 ? kAlphabet[(triple >> 6) & 0x3F] : '=';
        text += left > 2 ? kAlphabet[triple & 0x3F] : '=';
        lineCount += 4;
        // Breaks fall between groups, so a length of 10 breaks after 12 characters. A last group
        // that fills the line is also followed by a break.
        if (lineLength > 0 && lineCount >= lineLength) {
            text += '\n';
            lineCount = 0;
        }
    }
    return text;
}
