#pragma once
#include <string>
#include <string_view>

namespace sdk::internal {

// Random bytes from the system's generator, as unpadded Base64url (RFC 4648 §5).
std::string randomToken(size_t bytes);
// SHA-256 of the text as unpadded Base64url.
std::string sha256Base64Url(std::string_view text);
// HMAC-SHA1 of the text with the key, the raw 20 bytes.
std::string hmacSha1(std::string_view key, std::string_view text);
// Compares without stopping at the first difference, so the time taken tells nothing of
// where a guessed secret (a login state, a token) goes wrong.
bool sameSecret(std::string_view a, std::string_view b);

} // namespace sdk::internal
