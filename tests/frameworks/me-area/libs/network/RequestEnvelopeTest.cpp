// What every request carries: URL with the API version, the application's authentication
// headers, the device headers and the body encoding.
#include "frameworks/me-area/libs/network/EngineFixture.h"

#include "frameworks/me-area/libs/network/requests/ZVServerRequestResetPassword.h"

#include "core/Bundle.h"
#include "core/Config.h"
#include "core/Json.h"
#include "core/Log.h"
#include "core/UserDefaults.h"

#include <fstream>
#include <functional>

using namespace network_test;

namespace {

// Sends real calls through the engine to a fake web service and compares what arrived, header by
// header and byte by byte, with what the settings, device profile and stored defaults call for.
// Each test changes one of these inputs, makes a call, waits until its outcome has counted one
// callback and then reads the recorded request. The recorded list grows with each call in a test,
// so a request is found by its position. Two tests build engines of their own, to leave out a
// setting or to read the settings from a configuration.
class RequestEnvelopeTest : public EngineFixture {
protected:
    // Sends one password reset for `email` and answers the request the service received.
    fakews::ReceivedRequest sendReset(const std::string& email) {
        // Usable only for the first call of a test: it expects one recorded request in all and
        // returns entry 0. Tests that send again make the call by hand and read entry 1.
        auto outcome = Outcome::make();
        engine->resetPasswordOfUserWithEmailSuccessError(email, outcome->anySuccess(), outcome->error());
        EXPECT_TRUE(waitFor([&] { return outcome->count() == 1; }));
        EXPECT_EQ(fake.requestCount(), 1u);
        return fake.requests().at(0);
    }

    static std::string header(const fakews::ReceivedRequest& request, const char* name) {
        const std::string* value = request.header(name);
        return value ? *value : "<none>";
    }
};

TEST_F(RequestEnvelopeTest, everyCallCarriesTheVersionTheApplicationTokenAndTheDeviceHeaders) {
    fakews::ReceivedRequest request = sendReset(kEmail);

    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/webapps/services/auth/resetPassword");
    EXPECT_EQ(request.query, "version=1");
    // The streamed message is evaluated only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(request.problems.empty()) << request.problems.front();

    EXPECT_EQ(header(request, "X-App-Key"), fake.options().appKey);
    EXPECT_EQ(header(request, "X-App-Version"), "1.0");
    std::string date = header(request, "X-Date");
    // Stops the test on another length, since fixed positions are read below. In a date shaped
    // like "2013.05.17 09:30:00" the dots are at 4 and 7, the space at 10 and the colons at 13 and
    // 16.
    ASSERT_EQ(date.size(), 19u) << date;
    for (size_t i : {4u, 7u})
        EXPECT_EQ(date[i], '.') << date;
    EXPECT_EQ(date[10], ' ') << date;
    EXPECT_EQ(date.substr(13, 1) + date.substr(16, 1), "::") << date;
    // The token is the lower-case SHA-1 of "--key--secret--date--", with that request's date.
    std::string expected =
        fakews::sha1Hex("--" + fake.options().appKey + "--" + fake.options().appSecret + "--" + date + "--");
    // The hash is computed from the date that came with the request, not from the test's clock, so
    // a second passing between sending and checking cannot break the comparison.
    EXPECT_EQ(header(request, "X-Auth-Token"), expected);
    std::string token = header(request, "X-Auth-Token");
    EXPECT_EQ(token.size(), 40u);
    EXPECT_EQ(token.find_first_not_of("0123456789abcdef"), std::string::npos) << token;

    EXPECT_EQ(header(request, "X-Device-Vendor"), "Apple");
    EXPECT_EQ(header(request, "X-Device-Name"), "Phone5,2");
    EXPECT_EQ(header(request, "X-Device-Firmware"), "Phone OS 6.1.4");
    EXPECT_EQ(header(request, "X-Screen-Pixels"), "640x960");
    EXPECT_EQ(header(request, "X-Locale"), "en-US");
    // Absent because this request does not ask for it; DeviceTokenRequest below does.
    EXPECT_EQ(request.header("X-Device-Token"), nullptr);
    EXPECT_EQ(request.header("X-Customization-Token"), nullptr);
    EXPECT_EQ(request.header("X-Carrier"), nullptr); // no telephony on this platform

    EXPECT_EQ(header(request, "Content-Type"), "application/json");
    // Says what the client can read in an answer, so it is present although this small body goes
    // out uncompressed.
    EXPECT_EQ(header(request, "Accept-Encoding"), "deflate");
    EXPECT_EQ(request.header("Content-Encoding"), nullptr);
    EXPECT_EQ(request.body, R"({"email":"anna@example.com"})");
}

// Content headers describe a body: a call without one (a GET, the logout's empty POST) carries
// none, whatever the compression switch says.
TEST_F(RequestEnvelopeTest, contentHeadersGoWithABodyOnly) {
    loggedIn();
    struct Case {
        const char* what;
        bool compression;
        // One signature for calls with different parameters and success types, so that the loop
        // can treat them alike.
        std::function<void(const std::shared_ptr<Outcome>&)> send;
        const char* method;
        const char* contentType; // nullptr: none
        const char* contentEncoding;
    };
    // The returned function keeps its own copy of the address, because it runs in the loop, long
    // after this call's argument is gone.
    auto reset = [this](std::string email) {
        return [this, email](const std::shared_ptr<Outcome>& outcome) {
            engine->resetPasswordOfUserWithEmailSuccessError(email, outcome->anySuccess(), outcome->error());
        };
    };
    auto logout = [this](const std::shared_ptr<Outcome>& outcome) {
        engine->logoutWithSuccessError(outcome->anySuccess(), outcome->error());
    };
    auto loadUser = [this](const std::shared_ptr<Outcome>& outcome) {
        engine->loadUserWithGlobalIdSuccessError(kUserId, outcome->success<ZVNLoadUserSuccessResponse>(),
                                                 outcome->error());
    };
    // The rows pair a body's size with the switch. Addresses of 600 letters give bodies of 612
    // bytes, above the limit of 512, so the switch alone decides between the last two rows.
    const Case cases[] = {
        {"GET without body", true, loadUser, "GET", nullptr, nullptr},
        {"POST without body", true, logout, "POST", nullptr, nullptr},
        {"POST without body, compression off", false, logout, "POST", nullptr, nullptr},
        {"small JSON body", true, reset(kEmail), "POST", "application/json", nullptr},
        {"large JSON body", true, reset(std::string(600, 'a')), "POST", "application/json", "deflate"},
        {"large JSON body, compression off", false, reset(std::string(600, 'a')), "POST", "application/json",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The setting stays on the engine from row to row, so each row has to set it before its
        // call.
        engine->setDeflateCompressionEnabled(c.compression);
        // The count before the call is also the index of the request it will add. Checking for
        // before + 1 afterwards makes that index valid and shows that the call was sent once,
        // without a repeat.
        const size_t before = fake.requestCount();
        auto outcome = Outcome::make();
        c.send(outcome);
        ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
        ASSERT_EQ(fake.requestCount(), before + 1);
        const fakews::ReceivedRequest request = fake.requests().at(before);
        EXPECT_EQ(request.method, c.method);
        EXPECT_TRUE(request.problems.empty()) << request.problems.front();
        EXPECT_EQ(header(request, "Content-Type"), c.contentType ? c.contentType : "<none>");
        EXPECT_EQ(header(request, "Content-Encoding"), c.contentEncoding ? c.contentEncoding : "<none>");
        // A missing Content-Type alone would not prove that the body is empty, so the bytes
        // received are checked as well.
        if (!c.contentType) {
            EXPECT_EQ(request.bodyBytesOnWire, 0u);
        }
    }
}

TEST_F(RequestEnvelopeTest, screenPixelsFollowTheScreenScale) {
    struct Case {
        double scale;
        const char* pixels;
    };
    // The base size is 320x480 and the expected size doubles at scale 2 only: 1 and 3 both give
    // 320x480.
    for (Case c : {Case{1.0, "320x480"}, Case{2.0, "640x960"}, Case{3.0, "320x480"}}) {
        device::DeviceProfile profile = device::Device::current().profile();
        profile.scale = c.scale;
        // The profile changes while the engine already exists, so the header has to follow the
        // current profile and not one remembered from the engine's creation.
        device::Device::current().setProfile(profile);
        size_t before = fake.requestCount();
        auto outcome = Outcome::make();
        engine->resetPasswordOfUserWithEmailSuccessError(kEmail, outcome->anySuccess(), outcome->error());
        ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
        EXPECT_EQ(header(fake.requests().at(before), "X-Screen-Pixels"), c.pixels) << "scale " << c.scale;
    }
}

TEST_F(RequestEnvelopeTest, bodiesAboveFiveHundredTwelveBytesGoDeflated) {
    // {"email":"..."} is 12 bytes around the address.
    std::string at512(500, 'a');
    // One letter more than at512 moves the body from 512 bytes, which still goes plain, to 513,
    // the first size that is compressed.
    std::string at513(501, 'a');

    fakews::ReceivedRequest plain = sendReset(at512);
    EXPECT_EQ(plain.bodyBytesOnWire, 512u);
    EXPECT_EQ(header(plain, "Accept-Encoding"), "deflate");
    EXPECT_EQ(plain.header("Content-Encoding"), nullptr);

    // Made by hand because sendReset expects a single request in the test, and this is the second.
    auto outcome = Outcome::make();
    engine->resetPasswordOfUserWithEmailSuccessError(at513, outcome->anySuccess(), outcome->error());
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
    fakews::ReceivedRequest packed = fake.requests().at(1);
    EXPECT_TRUE(packed.problems.empty());
    EXPECT_EQ(header(packed, "Content-Encoding"), "deflate");
    EXPECT_EQ(header(packed, "Accept-Encoding"), "deflate");
    // The size on the wire is that of the compressed form, which for a run of equal letters is far
    // below the original 513 bytes.
    EXPECT_LT(packed.bodyBytesOnWire, 513u);
    // The recorded body is the unpacked text, so this proves that the compressed bytes decode to
    // the full JSON.
    EXPECT_EQ(packed.body, R"({"email":")" + at513 + R"("})");
}

TEST_F(RequestEnvelopeTest, withCompressionOffLargeBodiesGoPlain) {
    engine->setDeflateCompressionEnabled(false);
    fakews::ReceivedRequest request = sendReset(std::string(2000, 'b'));
    EXPECT_EQ(request.header("Content-Encoding"), nullptr);
    // 2000 letters and the 12 bytes around them, unchanged on the wire.
    EXPECT_EQ(request.bodyBytesOnWire, 2012u);
    EXPECT_EQ(header(request, "Content-Type"), "application/json");
}

TEST_F(RequestEnvelopeTest, theCustomizationTokenIsSentUnlessItHoldsControlCharacters) {
    // The token comes from the user defaults and not from the engine. It is looked up for each
    // request: the second value below takes effect without any call to the engine.
    core::UserDefaults::standard().setObjectForKey(core::Value("campaign-7"), "X-Customization-Token");
    EXPECT_EQ(header(sendReset(kEmail), "X-Customization-Token"), "campaign-7");

    // The carriage return and line feed would end the header line, and the rest would be read as a
    // second X-App-Key header.
    core::UserDefaults::standard().setObjectForKey(core::Value("x\r\nX-App-Key: other"),
                                                   "X-Customization-Token");
    auto outcome = Outcome::make();
    engine->resetPasswordOfUserWithEmailSuccessError(kEmail, outcome->anySuccess(), outcome->error());
    ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
    fakews::ReceivedRequest request = fake.requests().at(1);
    // The whole header is left out; the value is not shortened or stripped. The request itself
    // still goes out, with the application's own key.
    EXPECT_EQ(request.header("X-Customization-Token"), nullptr);
    EXPECT_EQ(header(request, "X-App-Key"), fake.options().appKey);
    EXPECT_TRUE(request.problems.empty());
}

// A request that asks for the per-install identifier.
class DeviceTokenRequest : public ZVServerRequestResetPassword {
public:
    using ZVServerRequestResetPassword::ZVServerRequestResetPassword;
    // The one difference from a plain password reset, so a device token in the request can only
    // come from this answer.
    bool shouldSendDeviceToken() const override { return true; }
};

TEST_F(RequestEnvelopeTest, theDeviceTokenIsThePerInstallIdentifierWhereARequestAsksForIt) {
    // Two requests, because one could not show that the identifier is kept: a new one made for
    // each request would differ in the second.
    for (int i = 0; i < 2; ++i) {
        auto outcome = Outcome::make();
        // The engine's own reset method offers no way to pass another request class, so the
        // request is built here, given its callbacks and queued directly.
        auto request = std::make_shared<DeviceTokenRequest>(kEmail);
        request->setSuccessBlock(outcome->anySuccess());
        request->setErrorBlock(outcome->error());
        engine->addOperation(request);
        ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; }));
    }
    std::optional<std::string> identifier =
        core::UserDefaults::standard().stringForKey("uniqueIdentifierForThisAppInstall");
    ASSERT_TRUE(identifier);
    EXPECT_EQ(identifier->size(), 36u);
    EXPECT_EQ(header(fake.requests().at(0), "X-Device-Token"), *identifier);
    EXPECT_EQ(header(fake.requests().at(1), "X-Device-Token"), *identifier);
}

TEST_F(RequestEnvelopeTest, withoutAVersionTheFallbackVersionIsSent) {
    // Has to exist before the version is emptied and the call is made, or the message could be
    // logged before anything listens.
    core::LogCapture log;
    engine->setAppVersion("");
    EXPECT_EQ(header(sendReset(kEmail), "X-App-Version"), "2.9");
    EXPECT_TRUE(log.contains("No app version set."));
}

TEST_F(RequestEnvelopeTest, withoutKeySecretOrAddressCallsAreRefusedUnsent) {
    struct Case {
        const char* what;
        std::function<void(ZVNetworkEngine&)> unset;
    };
    for (const Case& c : {Case{"key", [](ZVNetworkEngine& e) { e.setAppKey(""); }},
                          Case{"secret", [](ZVNetworkEngine& e) { e.setAppSecret(""); }},
                          Case{"address", [](ZVNetworkEngine& e) { e.setServerDomain(""); }}}) {
        // A fresh engine for each row gets all four settings and then loses one, so the refusal
        // can only come from that one.
        auto configured = ZVNetworkEngine::create();
        configured->setServerDomain(fake.serverDomain());
        configured->setAppKey("key");
        configured->setAppSecret("secret");
        configured->setAppVersion("1.0");
        c.unset(*configured);
        auto outcome = Outcome::make();
        configured->resetPasswordOfUserWithEmailSuccessError(kEmail, outcome->anySuccess(), outcome->error());
        // A refused call still reports through its error callback, so the caller waits for it as
        // for any other result.
        ASSERT_TRUE(waitFor([&] { return outcome->count() == 1; })) << c.what;
        ASSERT_EQ(outcome->errors.size(), 1u) << c.what;
        // Status 0 means that no HTTP answer came. The engine's own error domain tells this
        // refusal apart from a transport failure, which carries the network layer's domain.
        EXPECT_EQ(outcome->errors[0]->httpStatusCode(), 0);
        ASSERT_TRUE(outcome->errors[0]->error());
        EXPECT_EQ(outcome->errors[0]->error()->domain, ZVNetworkErrorDomain);
        EXPECT_EQ(outcome->errors[0]->error()->code, 0);
    }
    // Checked after the loop, so it covers all three rows.
    EXPECT_EQ(fake.requestCount(), 0u);
}

TEST_F(RequestEnvelopeTest, configurationGivesTheServiceAddressKeySecretAndVersion) {
    // The process id keeps test runs at the same time from sharing, and deleting, one directory.
    std::string package =
        std::filesystem::temp_directory_path() / ("network-package-" + std::to_string(getpid()));
    std::filesystem::create_directories(package);
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before the bundle is made from the directory.
    std::ofstream(package + "/Info.json")
        << R"({"CFBundleIdentifier": "com.example.situps", "CFBundleShortVersionString": "2.4"})";
    core::Bundle bundle(package);

    struct Case {
        core::Dictionary values;
        // The expected return value. It is separate from the address, because a configuration
        // without the secret is incomplete and yet sets its address, as the last row shows.
        bool complete;
        std::string serverDomain;
    };
    const Case cases[] = {
        {{{"webservice", core::Dictionary{{"host", "api.example.com"}, {"appSecret", "s3cret"}}}},
         true,
         "https://api.example.com/webapps/services"},
        {{{"webservice", core::Dictionary{{"baseURL", "http://127.0.0.1:8086/webapps/services/"},
                                          {"appSecret", "s3cret"}}}},
         true,
         "http://127.0.0.1:8086/webapps/services"},
        // Plain HTTP to another machine would carry passwords in clear.
        {{{"webservice", core::Dictionary{{"baseURL", "http://api.example.com/webapps/services"},
                                          {"appSecret", "s3cret"}}}},
         false,
         ""},
        {{{"webservice", core::Dictionary{{"host", "api.example.com"}}}},
         false,
         "https://api.example.com/webapps/services"},
    };
    for (const Case& c : cases) {
        core::Config config;
        config.setValues(c.values);
        auto configured = ZVNetworkEngine::create();
        // Switched off first, so that finding it on below proves that configuring turned it on; no
        // row holds a value for it.
        configured->setDeflateCompressionEnabled(false);
        EXPECT_EQ(configured->configureFromConfiguration(config, bundle), c.complete)
            << core::Json::serialize(core::Value(c.values));
        EXPECT_EQ(configured->serverDomain(), c.serverDomain);
        // Key and version come from the bundle's Info.json, and they are set even in the rows
        // where the configuration is incomplete.
        EXPECT_EQ(configured->appKey(), "com.example.situps");
        EXPECT_EQ(configured->appVersion(), "2.4");
        EXPECT_TRUE(configured->deflateCompressionEnabled());
    }
    std::filesystem::remove_all(package);
}

} // namespace
