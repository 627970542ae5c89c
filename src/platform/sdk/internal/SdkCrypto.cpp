/*
 * Makes random tokens, digests and keyed digests with OpenSSL, and compares secrets. Raw bytes
 * leave randomToken and sha256Base64Url through base64Url, so both give text that can stand in a
 * URL unescaped, while hmacSha1 hands back plain bytes.
 */
#include "sdk/internal/SdkCrypto.h"

#include "core/Abort.h"
#include "core/Crypto.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <vector>

namespace sdk::internal {

namespace {
std::string base64Url(std::string_view bytes) {
    std::string text = core::base64Encode(bytes);
    for (char& c : text) {
        if (c == '+') c = '-';
        if (c == '/') c = '_';
    }
    // The padding depends on the length: 32 bytes encode to 44 characters with one '=', which
    // leaves 43.
    while (!text.empty() && text.back() == '=')
        text.pop_back();
    return text;
}
} // namespace

std::string randomToken(size_t bytes) {
    std::vector<unsigned char> buffer(bytes);
    // A login state or verifier that could be guessed is worse than no login at all.
    if (RAND_bytes(buffer.data(), static_cast<int>(buffer.size())) != 1)
        core::abortWithBacktrace("Social: the system gave no random bytes");
    return base64Url(std::string_view(reinterpret_cast<const char*>(buffer.data()), buffer.size()));
}

std::string sha256Base64Url(std::string_view text) {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest);
    return base64Url(std::string_view(reinterpret_cast<const char*>(digest), sizeof digest));
}

std::string hmacSha1(std::string_view key, std::string_view text) {
    // Room for the largest digest OpenSSL makes. HMAC writes the real size, 20 for SHA-1, into
    // length, and just that many bytes are returned.
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()),
         reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

bool sameSecret(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    unsigned char diff = 0;
    // Differing bits gather in diff: 'c' against 'd' adds 0x07, and no later byte can clear it.
    for (size_t i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

} // namespace sdk::internal
