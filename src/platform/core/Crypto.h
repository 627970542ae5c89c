#pragma once
#include <optional>
#include <string>
#include <string_view>

namespace core {

// SHA-1 of the bytes as 40 lower-case hex digits.
std::string sha1Hex(std::string_view bytes);

// Standard Base64 (RFC 4648, "+/" alphabet, "=" padding), on one line.
std::string base64Encode(std::string_view bytes);
// Decodes standard Base64. Line breaks (CR, LF) are skipped; any other character outside the
// alphabet, a wrong length or misplaced padding gives none.
std::optional<std::string> base64Decode(std::string_view text);

// A new random (version 4) UUID in upper-case text: "E621E1F8-C36C-4A5A-93FC-0C247A3E6E5F".
std::string uuidString();

} // namespace core
