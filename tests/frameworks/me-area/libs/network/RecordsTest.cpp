// Records and helpers of the network library, without the network: lenient JSON reading,
// the user record, zlib streams, text forms and the request token.
#include "frameworks/me-area/libs/network/DataGZip.h"
#include "frameworks/me-area/libs/network/NullBehaveLikeNil.h"
#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/ZVNSuccessResponse.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"
#include "frameworks/me-area/libs/network/ZVServerTools.h"
#include "frameworks/me-area/libs/network/requests/ZVServerRequestResetPassword.h"

#include "core/Json.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// EXPECT is used because ASSERT cannot stop a function that returns a value. On bad JSON the
// failure is recorded and an empty value returned, so the caller goes on without touching an empty
// optional.
core::Value json(const std::string& text) {
    std::optional<core::Value> value = core::Json::parse(text);
    EXPECT_TRUE(value) << text;
    if (!value) return core::Value();
    return *value;
}

TEST(NullBehaveLikeNil, readsNullAsEmptyAndTextsAndNumbersAlike) {
    struct Case {
        const char* json;
        std::string text;
        int64_t integer;
        double number;
        bool flag;
    };
    // Texts are read by their leading number: " 42abc" gives 42, "abc" gives 0. Fractions are cut
    // towards zero, -7.5 to -7, and integers too large stop at INT64_MAX while the double keeps
    // 1e20. The flag has a rule of its own for texts: "yes" and "true" are true although their
    // number is 0. Dictionaries and arrays read as empty, 0 and false.
    const Case cases[] = {
        {"null", "", 0, 0.0, false},
        {"12", "12", 12, 12.0, true},
        {"\"12\"", "12", 12, 12.0, true},
        {"1.8", "1.8", 1, 1.8, true},
        {"\" 42abc\"", " 42abc", 42, 42.0, true},
        {"\"-7.5\"", "-7.5", -7, -7.5, true},
        {"\"abc\"", "abc", 0, 0.0, false},
        {"\"yes\"", "yes", 0, 0.0, true},
        {"\"true\"", "true", 0, 0.0, true},
        {"\"0\"", "0", 0, 0.0, false},
        {"true", "1", 1, 1.0, true},
        {"false", "0", 0, 0.0, false},
        {"{\"a\":1}", "", 0, 0.0, false},
        {"[1]", "", 0, 0.0, false},
        {"1e300", "1e+300", INT64_MAX, 1e300, true},
        {"\"99999999999999999999\"", "99999999999999999999", INT64_MAX, 1e20, true},
    };
    for (const Case& c : cases) {
        core::Value v = json(c.json);
        EXPECT_EQ(NullBehaveLikeNil::stringValue(v), c.text) << c.json;
        EXPECT_EQ(NullBehaveLikeNil::longLongValue(v), c.integer) << c.json;
        EXPECT_DOUBLE_EQ(NullBehaveLikeNil::doubleValue(v), c.number) << c.json;
        EXPECT_EQ(NullBehaveLikeNil::boolValue(v), c.flag) << c.json;
    }
    // An empty dictionary is still found, as kind and not content decides; the text "[]" is not
    // parsed into an array.
    EXPECT_TRUE(NullBehaveLikeNil::dictionary(json("{}")));
    EXPECT_FALSE(NullBehaveLikeNil::dictionary(json("[]")));
    EXPECT_FALSE(NullBehaveLikeNil::array(json("\"[]\"")));
    // A float ends near 3.4e38, so 1e300 becomes infinity here instead of stopping at a limit as
    // the integer does.
    EXPECT_TRUE(std::isinf(NullBehaveLikeNil::floatValue(json("1e300"))));
}

// The birthday comes in milliseconds, 631152000000, and is kept as 631152000 seconds; the height
// comes in metres, 1.8, and is read as 180 cm. The weight is accepted as text, and a null last
// name reads as empty. Unit 0 means metric, 1 does not.
TEST(ZVNetworkUser, readsTheProfileOfAnAnswer) {
    core::Value answer =
        json(R"({"firstName": "Ann", "lastName": null, "gender": "M", "birthday": 631152000000,
        "height": 1.8, "weight": "72.5", "unit": 1, "locale": "de_AT", "avatarUrl": "https://a/b.png",
        "countryCode": "AT", "roles": ["coach"]})");
    ZVNetworkUser user(*answer.asDictionary());
    EXPECT_EQ(user.firstname(), "Ann");
    EXPECT_EQ(user.lastname(), "");
    EXPECT_TRUE(user.genderIsMale());
    EXPECT_EQ(user.birthday(), core::Date(631152000.0));
    EXPECT_FLOAT_EQ(user.heightInCm().value_or(0), 180.0f);
    EXPECT_FLOAT_EQ(user.weightInKg().value_or(0), 72.5f);
    EXPECT_FALSE(user.usesMetricSystem());
    EXPECT_EQ(user.locale(), "de_AT");
    EXPECT_EQ(user.imageURLString(), "https://a/b.png");
    EXPECT_EQ(user.countryCode(), "AT");
    EXPECT_EQ(user.roles().size(), 1u);

    ZVNetworkUser sparse(*json(R"({"gender": "F", "unit": 0, "roles": []})").asDictionary());
    EXPECT_FALSE(sparse.genderIsMale());
    EXPECT_FALSE(sparse.birthday());
    EXPECT_FALSE(sparse.heightInCm());
    EXPECT_FALSE(sparse.weightInKg());
    EXPECT_TRUE(sparse.usesMetricSystem());
    EXPECT_TRUE(sparse.roles().empty());
    EXPECT_FALSE(ZVNetworkUser(*json("{}").asDictionary()).genderIsMale());

    ZVNetworkUser social;
    EXPECT_FALSE(social.isFacebookUser());
    social.setFacebookAccessToken("token");
    EXPECT_TRUE(social.isFacebookUser());
}

TEST(DataGZip, roundTripsAnyBytesAsAZlibStream) {
    std::mt19937 random(7);
    // 131071 to 131073 lie around 2 to the 17th, so sizes just below, at and above it are tried. 0
    // checks that no bytes still give a stream. Odd sizes draw from 256 byte values, even ones
    // from only 4, which compress well.
    for (size_t size : {size_t(0), size_t(1), size_t(513), size_t(131071), size_t(131072), size_t(131073),
                        size_t(400000)}) {
        std::string bytes(size, '\0');
        for (auto& b : bytes)
            b = static_cast<char>(random() % (size % 2 ? 256 : 4)); // some compressible, some not
        auto packed = DataGZip::compressedDataWithData(bytes);
        ASSERT_TRUE(packed) << size;
        ASSERT_GE(packed->size(), 2u);
        // A gzip stream would begin with 0x1f, so this holds the format to zlib whatever the class
        // is called.
        EXPECT_EQ(static_cast<unsigned char>((*packed)[0]), 0x78) << "zlib header";
        auto unpacked = DataGZip::dataWithCompressedData(*packed);
        ASSERT_TRUE(unpacked) << size;
        EXPECT_EQ(*unpacked, bytes) << size;
    }
    auto packed = *DataGZip::compressedDataWithData(std::string(5000, 'x'));
    // Half a stream has no end, and the result is empty rather than the part unpacked so far.
    EXPECT_FALSE(DataGZip::dataWithCompressedData(packed.substr(0, packed.size() / 2))) << "truncated";
    EXPECT_FALSE(DataGZip::dataWithCompressedData("not zlib at all"));
}

TEST(ZVServerTools, writesFlagsAndMillisecondTimestamps) {
    EXPECT_EQ(ZVServerTools::stringForBOOL(true), "true");
    EXPECT_EQ(ZVServerTools::stringForBOOL(false), "false");
    // Seconds times 1000, rounded to whole milliseconds: 1372961109.5 gives 1372961109500, while
    // 0.0004 is 0.4 milliseconds and gives 0.
    EXPECT_EQ(ZVServerTools::stringForTimestamp(core::Date(1372961109.5)), "1372961109500");
    EXPECT_EQ(ZVServerTools::stringForTimestamp(core::Date(0.0004)), "0");
    // Halves go to the even neighbour, as printf rounds.
    EXPECT_EQ(ZVServerTools::stringForTimestamp(core::Date(0.0025)), "2");
    EXPECT_EQ(ZVServerTools::stringForTimestamp(core::Date(0.0035)), "4");
}

TEST(ZVServerOperation, theTokenIsTheLowerCaseSha1OfKeySecretAndDate) {
    auto engine = ZVNetworkEngine::create();
    engine->setAppSecret("s3cret");
    auto request = std::make_shared<ZVServerRequestResetPassword>("a@b.c");
    // The secret is held by the engine, so the request needs its engine before the token is asked
    // for; key and date come as arguments.
    request->setEngine(engine);
    // SHA-1 of "--com.example.app--s3cret--2013.07.04 18:05:09--", computed elsewhere.
    EXPECT_EQ(request->getAppAuthTokenDateString("com.example.app", "2013.07.04 18:05:09"),
              "417fbdb3c60523420f83f90a6542299a7ab55315");
}

TEST(ZVNResponses, describeThemselves) {
    ZVNSuccessResponse success(200, core::Dictionary{{"a", 1}});
    EXPECT_EQ(success.description(), "http status code { 200 } | dictionary { {\"a\":1} }");
    EXPECT_EQ(ZVNSuccessResponse(204, std::nullopt).description(),
              "http status code { 204 } | dictionary { (null) }");
    ZVNErrorResponse error(402, std::nullopt);
    EXPECT_EQ(error.description(), "http status code { 402 } | error { (null) }");
    // A cancellation is an error response too, so receivers tell it from a refusal by
    // isCancellation().
    EXPECT_TRUE(ZVNErrorResponse::cancellation()->isCancellation());
    EXPECT_FALSE(ZVNErrorResponse::refusal("no")->isCancellation());
}

} // namespace
