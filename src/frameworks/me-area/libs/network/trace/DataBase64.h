#pragma once
#include <string>
#include <string_view>

// Base64 text of bytes, in lines.
struct DataBase64 {
    // Standard alphabet and "=" padding. With a line length above 0, a "\n" follows each group
    // of four characters after which the line holds at least that many characters (so every
    // line of a length that is a multiple of 4 is full, and a text that fills its last line
    // ends with "\n"). 0: one line.
    static std::string base64EncodingWithLineLength(std::string_view data, unsigned lineLength);
};
