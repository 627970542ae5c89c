// The signed request service: OAuth 1.0a HMAC-SHA1 against the RFC 5849 examples and a
// loopback microblog that checks every signature on its own, bearer tokens for Sina Weibo,
// form and multipart bodies, and token-free log lines.
#include "sdk/SocialRequest.h"
#include "sdk/AccountStore.h"

#include "fakes/social/FakeMicroblog.h"
#include "platform/core/TempDataRoot.h"

#include "core/Config.h"
#include "core/SecretStore.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>

namespace {

using sdk::OAuth1;

// The three arguments of a request's handler, kept together. A refusal by the peer, such as a 401,
// still fills `response`, so tests check the status code and not just whether an error is there.
struct Answer {
    std::string body;
    std::optional<sdk::SocialResponse> response;
    std::optional<core::Error> error;
};

// Runs the request and waits (on a worker's answer, not a clock) for its handler.
Answer perform(const std::shared_ptr<sdk::SocialRequest>& request) {
    // A promise cannot be copied, while a lambda holding a shared pointer to one can. The sharing
    // also keeps the promise alive until the handler is done with it.
    auto promise = std::make_shared<std::promise<Answer>>();
    auto future = promise->get_future();
    request->performRequestWithHandler([promise](std::string body,
                                                 std::optional<sdk::SocialResponse> response,
                                                 std::optional<core::Error> error) {
        promise->set_value({std::move(body), std::move(response), std::move(error)});
    });
    // Blocks the calling thread, so a handler delivered through this thread's own loop would never
    // run.
    return future.get();
}

// Supplies accounts whose tokens lie in the secret store, as the request service expects them. The
// consumer keys are left to each test, because some services need none.
class SignedRequestTest : public ::testing::Test {
protected:
    // The configuration is shared by the process; it is emptied on both sides of a test so that
    // consumer keys do not pass from one to the next.
    void SetUp() override { core::Config::shared().setValues({}); }
    void TearDown() override { core::Config::shared().setValues({}); }

    std::shared_ptr<sdk::Account> account(const std::string& type, const std::string& id,
                                          const std::string& token, const std::string& secret = {}) {
        // The secrets are stored under keys made from the account's id, so the `Account` itself is
        // built without them. Without a token secret nothing is stored for it, which suits bearer
        // tokens.
        core::SecretStore::shared().set(sdk::Account::tokenSecretKey(id), token);
        if (!secret.empty()) core::SecretStore::shared().set(sdk::Account::tokenSecretSecretKey(id), secret);
        return std::make_shared<sdk::Account>(type, id, "ann");
    }

    TempDataRoot root;
};

} // namespace

TEST(OAuth1Test, theSignatureBaseStringOfTheRfcExample) {
    // RFC 5849, 3.4.1.1: the query, the form body and the protocol parameters, normalized.
    const sdk::SocialParameters parameters = {{"c2", ""},
                                              {"a3", "2 q"},
                                              {"oauth_consumer_key", "9djdj82h48djs9d2"},
                                              {"oauth_token", "kkg2d1bg8f75shh5"},
                                              {"oauth_signature_method", "HMAC-SHA1"},
                                              {"oauth_timestamp", "137131201"},
                                              {"oauth_nonce", "7d8f3e4a"}};
    // The pairs are sorted after encoding, by name and then by value: `a3=2%20q` stands before
    // `a3=a`, and `c%40` before `c2` because the percent sign sorts below digits. The joined list
    // is then encoded once more. So `b5=%3D%253D` in the address decodes to `=%3D`, is encoded to
    // `%3D%253D`, and appears here as `%253D%25253D`.
    const std::string expected = "POST&http%3A%2F%2Fexample.com%2Frequest&a2%3Dr%2520b%26a3%3D2%2520q%26a3%"
                                 "3Da%26b5%3D%253D%25253D%26c%2540%3D%26"
                                 "c2%3D%26oauth_consumer_key%3D9djdj82h48djs9d2%26oauth_nonce%3D7d8f3e4a%"
                                 "26oauth_signature_method%3DHMAC-SHA1%26"
                                 "oauth_timestamp%3D137131201%26oauth_token%3Dkkg2d1bg8f75shh5";
    // The address brings its own four pairs, which are not in `parameters`; the function has to
    // merge both sources.
    EXPECT_EQ(OAuth1::signatureBaseString(
                  "POST", "http://example.com/request?b5=%3D%253D&a3=a&c%40=&a2=r%20b", parameters),
              expected);
    // The form body as it stands in the example reads to the same pairs.
    EXPECT_EQ(OAuth1::parseQuery("c2&a3=2+q"), (sdk::SocialParameters{{"c2", ""}, {"a3", "2 q"}}));

    // Scheme and host become lower case while the path keeps its case and its escapes. Port 80 for
    // http and 443 for https are dropped, other ports stay, the query goes, and an empty path
    // becomes a slash.
    const std::pair<const char*, const char*> uris[] = {
        {"HTTP://EXAMPLE.COM:80/r%20v/X?id=123", "http://example.com/r%20v/X"},
        {"https://www.example.net:8080/?q=1", "https://www.example.net:8080/"},
        {"https://api.example.com:443/1.1/statuses/update.json",
         "https://api.example.com/1.1/statuses/update.json"},
        {"http://127.0.0.1:4711", "http://127.0.0.1:4711/"},
    };
    for (const auto& [url, uri] : uris)
        EXPECT_EQ(OAuth1::baseStringURI(url), uri) << url;
}

TEST(OAuth1Test, theAuthorizationOfTheRfcExampleCarriesItsSignature) {
    // RFC 5849, 1.2: the photo request signed with HMAC-SHA1. The signature printed there is
    // wrong from its 16th character on; the published erratum to the example gives this one,
    // and the fake's independent computation below agrees.
    const OAuth1::Credentials credentials{"dpx95u4j0o4d8s18", "kd24iq12o263ja94", "nnpp935s01sl7vtp",
                                          "pfkkdhi9sl3r4s00"};
    // Nonce and timestamp are passed in, since fresh ones would give another signature on every
    // run. The list of extra parameters is empty because this request has them all in its query.
    const std::string header =
        OAuth1::authorizationHeader("GET", "http://photos.example.net/photos?file=vacation.jpg&size=original",
                                    {}, credentials, "chapoH", "137131202", "Photos");
    // Inside the header the Base64 signature is percent-encoded: its slash reads `%2F` and the
    // closing equals sign `%3D`. The fake's value further down is the same signature before that
    // step.
    EXPECT_NE(header.find("oauth_signature=\"MdpQcU8iPSUjWoN%2FUDMsK2sui9I%3D\""), std::string::npos)
        << header;
    // The realm stands in the header but is no part of what gets signed, so the fake's computation
    // below is not given it.
    EXPECT_EQ(header.rfind("OAuth realm=\"Photos\", ", 0), 0u);
    for (const char* part :
         {"oauth_consumer_key=\"dpx95u4j0o4d8s18\"", "oauth_token=\"nnpp935s01sl7vtp\"",
          "oauth_signature_method=\"HMAC-SHA1\"", "oauth_timestamp=\"137131202\"", "oauth_nonce=\"chapoH\""})
        EXPECT_NE(header.find(part), std::string::npos) << part;
    // The fake's own computation agrees.
    EXPECT_EQ(fakesocial::FakeMicroblog::signature("GET", "http://photos.example.net/photos",
                                                   {{"file", "vacation.jpg"},
                                                    {"size", "original"},
                                                    {"oauth_consumer_key", "dpx95u4j0o4d8s18"},
                                                    {"oauth_token", "nnpp935s01sl7vtp"},
                                                    {"oauth_signature_method", "HMAC-SHA1"},
                                                    {"oauth_timestamp", "137131202"},
                                                    {"oauth_nonce", "chapoH"}},
                                                   "kd24iq12o263ja94", "pfkkdhi9sl3r4s00"),
              "MdpQcU8iPSUjWoN/UDMsK2sui9I=");
}

// Signer and peer must encode alike to the last character, or their signatures differ. A space
// therefore becomes `%20` and not a plus sign, hex digits are upper case, and text outside ASCII
// is encoded byte by byte: the three UTF-8 bytes of the snowman give `%E2%98%83`.
TEST(OAuth1Test, percentEncodingKeepsOnlyUnreservedCharacters) {
    EXPECT_EQ(OAuth1::percentEncode("Ladies + Gentlemen"), "Ladies%20%2B%20Gentlemen");
    EXPECT_EQ(OAuth1::percentEncode("An encoded string!"), "An%20encoded%20string%21");
    EXPECT_EQ(OAuth1::percentEncode("Dogs, Cats & Mice"), "Dogs%2C%20Cats%20%26%20Mice");
    EXPECT_EQ(OAuth1::percentEncode("\xE2\x98\x83"), "%E2%98%83");
    EXPECT_EQ(OAuth1::percentEncode("-._~"), "-._~");
}

TEST_F(SignedRequestTest, theMicroblogTakesSignedUpdatesWithFormAndMultipartBodies) {
    fakesocial::FakeMicroblog twitter(fakesocial::FakeMicroblog::Kind::Twitter);
    // The token and its secret must equal those given to `account` below, because the fake
    // computes the signature again from its own copy.
    twitter.addCredential("tw-token-1", "tw-token-secret");
    core::Config::shared().setValue(sdk::SocialRequest::kTwitterConsumerKeyConfigKey, "ck-rizare");
    core::Config::shared().setValue(sdk::SocialRequest::kTwitterConsumerSecretConfigKey, "cs-rizare-secret");
    auto ann = account(sdk::kAccountTypeTwitter, "tw-1", "tw-token-1", "tw-token-secret");

    // A form body is part of the signature; characters that need encoding included.
    auto update = sdk::SocialRequest::create(sdk::SocialServiceType::Twitter, sdk::SocialRequestMethod::POST,
                                             twitter.baseURL() + "/1.1/statuses/update.json?trim_user=1",
                                             {{"status", "35 Sit-Ups! Gr\xC3\xBC\xC3\x9F"
                                                         "e & more: 100%"}});
    // This request has parameters in two places, `trim_user` in the address and `status` in the
    // form body, and the signature has to cover both.
    update->setAccount(ann);
    Answer answer = perform(update);
    // Without a response there is no status to read, so the test stops here and shows the error's
    // message.
    ASSERT_TRUE(answer.response) << (answer.error ? answer.error->message : "");
    EXPECT_EQ(answer.response->statusCode, 200)
        << (twitter.refusals().empty() ? "" : twitter.refusals().back());

    // A multipart body is not; the parts arrive as sent.
    auto media = sdk::SocialRequest::create(sdk::SocialServiceType::Twitter, sdk::SocialRequestMethod::POST,
                                            twitter.baseURL() + "/1.1/statuses/update_with_media.json",
                                            {{"status", "with a picture"}});
    // The bytes include a zero and values above 0x7F, which would be lost if the body were handled
    // as a C string or as text.
    media->addMultipartData({0xFF, 0xD8, 0x00, 0x01, 0xFF, 0xD9}, "media", "image/jpeg", "image1.jpg");
    media->setAccount(ann);
    answer = perform(media);
    ASSERT_TRUE(answer.response);
    EXPECT_EQ(answer.response->statusCode, 200)
        << (twitter.refusals().empty() ? "" : twitter.refusals().back());

    // GET parameters go in the query, and are signed there.
    auto check = sdk::SocialRequest::create(sdk::SocialServiceType::Twitter, sdk::SocialRequestMethod::GET,
                                            twitter.baseURL() + "/1.1/account/verify_credentials.json",
                                            {{"include_entities", "false"}});
    check->setAccount(ann);
    EXPECT_EQ(perform(check).response->statusCode, 200);

    // The credentials check was a GET and posts nothing, so three requests leave two updates.
    const auto updates = twitter.updates();
    ASSERT_EQ(updates.size(), 2u);
    // The literal is split after `\x9F` because a hex escape takes in every hex digit that
    // follows, and the `e` of the next word is one.
    EXPECT_EQ(*fakesocial::find(updates[0].fields, "status"), "35 Sit-Ups! Gr\xC3\xBC\xC3\x9F"
                                                              "e & more: 100%");
    EXPECT_EQ(*fakesocial::find(updates[1].fields, "status"), "with a picture");
    ASSERT_EQ(updates[1].media.size(), 1u);
    EXPECT_EQ(updates[1].media[0].name, "media");
    EXPECT_EQ(updates[1].media[0].fileName, "image1.jpg");
    EXPECT_EQ(updates[1].media[0].contentType, "image/jpeg");
    // The length is given because a string built from the literal alone would end at the zero
    // byte.
    EXPECT_EQ(updates[1].media[0].data, std::string("\xFF\xD8\x00\x01\xFF\xD9", 6));
    // The fake verifies every signature, so an empty list means that all three body forms were
    // signed the way it expects.
    EXPECT_TRUE(twitter.refusals().empty());
}

TEST_F(SignedRequestTest, aWrongSecretOrAReplayedNonceIsRefusedByThePeer) {
    fakesocial::FakeMicroblog twitter(fakesocial::FakeMicroblog::Kind::Twitter);
    twitter.addCredential("tw-token-1", "tw-token-secret");
    core::Config::shared().setValue(sdk::SocialRequest::kTwitterConsumerKeyConfigKey, "ck-rizare");
    // Only the consumer secret is wrong; the token and its secret match the fake's, so the refusal
    // can be put down to the signature.
    core::Config::shared().setValue(sdk::SocialRequest::kTwitterConsumerSecretConfigKey, "not-the-secret");
    auto update =
        sdk::SocialRequest::create(sdk::SocialServiceType::Twitter, sdk::SocialRequestMethod::POST,
                                   twitter.baseURL() + "/1.1/statuses/update.json", {{"status", "hi"}});
    update->setAccount(account(sdk::kAccountTypeTwitter, "tw-1", "tw-token-1", "tw-token-secret"));
    EXPECT_EQ(perform(update).response->statusCode, 401);
    ASSERT_EQ(twitter.refusals().size(), 1u);
    EXPECT_NE(twitter.refusals()[0].find("signature does not match"), std::string::npos);

    // The same request object is sent again and succeeds, so the secret is looked up when the
    // request is signed and not when it is created.
    core::Config::shared().setValue(sdk::SocialRequest::kTwitterConsumerSecretConfigKey, "cs-rizare-secret");
    // With nonce and timestamp fixed, the two sends below are the same signed request. The first
    // is accepted and the second refused although its signature is right.
    update->setNonceAndTimestampForTesting("fixed-nonce", "1700000000");
    EXPECT_EQ(perform(update).response->statusCode, 200);
    EXPECT_EQ(perform(update).response->statusCode, 401) << "a nonce is good once";
    // One update from three sends: neither the wrongly signed request nor the replay was posted.
    EXPECT_EQ(twitter.updates().size(), 1u);
}

TEST_F(SignedRequestTest, sinaWeiboRequestsCarryTheAccountsBearerToken) {
    fakesocial::FakeMicroblog weibo(fakesocial::FakeMicroblog::Kind::SinaWeibo);
    // A bearer token stands alone, so the fake gets no secret and no consumer keys are configured.
    weibo.addCredential("wb-token-1");
    auto update =
        sdk::SocialRequest::create(sdk::SocialServiceType::SinaWeibo, sdk::SocialRequestMethod::POST,
                                   weibo.baseURL() + "/2/statuses/update.json", {{"status", "hi"}});
    update->setAccount(account(sdk::kAccountTypeSinaWeibo, "wb-1", "wb-token-1"));
    // The prepared request shows the header without anything being sent.
    EXPECT_EQ(*update->preparedURLRequest().header("Authorization"), "Bearer wb-token-1");
    EXPECT_EQ(perform(update).response->statusCode, 200);
    ASSERT_EQ(weibo.updates().size(), 1u);
    EXPECT_EQ(weibo.updates()[0].token, "wb-token-1");

    auto anonymous =
        sdk::SocialRequest::create(sdk::SocialServiceType::SinaWeibo, sdk::SocialRequestMethod::POST,
                                   weibo.baseURL() + "/2/statuses/update.json", {{"status", "hi"}});
    // Without an account the header is left out altogether, not sent with an empty token, and the
    // decision is the peer's, which answers 401.
    EXPECT_FALSE(anonymous->preparedURLRequest().header("Authorization"));
    EXPECT_EQ(perform(anonymous).response->statusCode, 401);
}

TEST(RedactedURLTest, tokenValuesAreBlankedWhereverTheyStand) {
    // A value is blanked after `?`, `&` or `#` and at the very start of the text, and it ends at
    // the next `&`, at a space or at the end. Names are compared whole: `barcode` and `mycode` end
    // in `code` but keep their values. The text need not be an address, since error messages carry
    // addresses too.
    const std::pair<const char*, const char*> cases[] = {
        {"https://graph.example/me/friends?access_token=EAAB123&fields=id,name",
         "https://graph.example/me/friends?access_token=<redacted>&fields=id,name"},
        {"fbconnect://success#access_token=abc&expires_in=3600",
         "fbconnect://success#access_token=<redacted>&expires_in=3600"},
        {"fb1pro://authorize?code=XYZ&state=S1", "fb1pro://authorize?code=<redacted>&state=<redacted>"},
        {"request failed: https://x/?oauth_token=t1 (timeout)",
         "request failed: https://x/?oauth_token=<redacted> (timeout)"},
        {"access_token=a1", "access_token=<redacted>"},
        {"https://x/?barcode=1&mycode=2", "https://x/?barcode=1&mycode=2"},
        {"no url at all", "no url at all"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(sdk::redactedURL(text), expected) << text;
}
