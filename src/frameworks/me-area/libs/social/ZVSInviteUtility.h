#pragma once
#include <string>

struct ZVSInviteUtility {
    // Percent-encodes the UTF-8 text for a query value: letters, digits and "-._~" stay.
    static std::string stringByURLEncodingString(const std::string& text);
};
