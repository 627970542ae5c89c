/*
 * Holds the hash, Base64 and identifier helpers to published vectors where these exist, and to
 * round trips and format rules elsewhere. The tests share no state, and the one helper function
 * checks the shape of an identifier, not its randomness.
 */
#include "core/Crypto.h"

#include <cctype>
#include <gtest/gtest.h>
#include <set>

namespace {

TEST(Sha1, Fips180Vectors) {
    EXPECT_EQ(core::sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(core::sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
    // With 56 bytes, the padding byte and the 8-byte length no longer fit the first 64-byte block
    // (56 + 1 + 8 = 65), so a second one is hashed.
    EXPECT_EQ(core::sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(core::sha1Hex(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(Base64, Rfc4648VectorsBothWays) {
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (auto [plain, encoded] : vectors) {
        EXPECT_EQ(core::base64Encode(plain), encoded);
        EXPECT_EQ(core::base64Decode(encoded), std::optional<std::string>(plain)) << encoded;
    }
}

TEST(Base64, BinaryRoundTripAndLineBreaks) {
    std::string bytes;
    for (int i = 0; i < 256; ++i)
        bytes += static_cast<char>(i);
    std::string encoded = core::base64Encode(bytes);
    EXPECT_EQ(encoded.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(core::base64Decode(encoded), bytes);

    std::string wrapped;
    // 256 bytes encode to 344 characters, giving four lines of 76 and one of 40; decoding has to
    // skip each break, the last included.
    for (size_t i = 0; i < encoded.size(); i += 76)
        wrapped += encoded.substr(i, 76) + "\r\n";
    EXPECT_EQ(core::base64Decode(wrapped), bytes);
}

TEST(Base64, InvalidTextIsNone) {
    // A blank inside the text is refused, unlike line breaks, as are incomplete groups and text
    // after the padding.
    for (const char* bad : {"Zg=", "Zm9", "Zm9v!A==", "Z===", "Zg==Zg==", "Zm 9v", "=Zm9"}) {
        EXPECT_EQ(core::base64Decode(bad), std::nullopt) << bad;
    }
}

// 8-4-4-4-12 upper-case hex digits, version 4, RFC 4122 variant.
bool isVersion4Uuid(const std::string& id) {
    if (id.size() != 36) return false;
    for (size_t i = 0; i < id.size(); ++i) {
        bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash != (id[i] == '-')) return false;
        if (!dash && !std::isdigit(static_cast<unsigned char>(id[i])) && (id[i] < 'A' || id[i] > 'F'))
            return false;
    }
    // The variant sets the top bits of this digit to binary 10, which leaves 8 to B.
    return id[14] == '4' && std::string_view("89AB").find(id[19]) != std::string_view::npos;
}

TEST(Uuid, RandomVersion4Texts) {
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string id = core::uuidString();
        EXPECT_TRUE(isVersion4Uuid(id)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

} // namespace
