#include "core/Crypto.h"

#include <gtest/gtest.h>
#include <regex>
#include <set>

namespace {

TEST(Sha1, Fips180Vectors) {
    EXPECT_EQ(core::sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
    EXPECT_EQ(core::sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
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
    for (size_t i = 0; i < encoded.size(); i += 76)
        wrapped += encoded.substr(i, 76) + "\r\n";
    EXPECT_EQ(core::base64Decode(wrapped), bytes);
}

TEST(Base64, InvalidTextIsNone) {
    for (const char* bad : {"Zg=", "Zm9", "Zm9v!A==", "Z===", "Zg==Zg==", "Zm 9v", "=Zm9"}) {
        EXPECT_EQ(core::base64Decode(bad), std::nullopt) << bad;
    }
}

TEST(Uuid, RandomVersion4Texts) {
    const std::regex shape("[0-9A-F]{8}-[0-9A-F]{4}-4[0-9A-F]{3}-[89AB][0-9A-F]{3}-[0-9A-F]{12}");
    std::set<std::string> seen;
    for (int i = 0; i < 100; ++i) {
        std::string id = core::uuidString();
        EXPECT_TRUE(std::regex_match(id, shape)) << id;
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 100u);
}

} // namespace
