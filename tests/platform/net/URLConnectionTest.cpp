#include "net/URLConnection.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "net/Reachability.h"
#include "support/Wait.h"
#include "support/net/FakeHttpServer.h"
#include "support/net/GzipBomb.h"
#include "support/net/ManualRequestLimits.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <thread>

using fakehttp::FakeHttpServer;
using fakehttp::Reply;

namespace {

class URLConnectionTest : public ::testing::Test {
protected:
    FakeHttpServer server;

    net::Result get(const std::string& path, double timeout = 10.0) {
        net::Request request(server.url(path));
        request.timeoutInterval = timeout;
        return net::sendSynchronousRequest(request);
    }
};

TEST_F(URLConnectionTest, AnyStatusComesBackAsAResponseWithItsBody) {
    for (int status : {200, 201, 400, 402, 403, 404, 500, 503}) {
        SCOPED_TRACE(status);
        server.route("GET", "/status", Reply::text(status, "body " + std::to_string(status)));
        net::Result result = get("/status");
        ASSERT_TRUE(result.hasResponse()) << result.error->description;
        EXPECT_EQ(result.response->statusCode, status);
        EXPECT_EQ(result.response->body, "body " + std::to_string(status));
        EXPECT_EQ(result.response->expectedContentLength, static_cast<int64_t>(result.response->body.size()));
        ASSERT_NE(result.response->header("content-type"), nullptr);
        EXPECT_EQ(*result.response->header("content-type"), "text/plain");
    }
}

TEST_F(URLConnectionTest, SendsMethodHeadersAndBodyAsGiven) {
    server.route("PUT", "/items/7", Reply::json(200, "{}"));
    net::Request request(server.url("/items/7?version=1"));
    request.method = "PUT";
    request.setHeader("X-App-Key", "first");
    request.setHeader("x-app-key", "key"); // replaces, whatever the case
    request.setHeader("Content-Type", "application/json");
    request.body = std::string(3000, 'a'); // large enough that a client might wait for 100-continue
    net::Result result = net::sendSynchronousRequest(request);
    ASSERT_TRUE(result.hasResponse());
    EXPECT_EQ(result.response->statusCode, 200);

    auto recorded = server.requests();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].method, "PUT");
    EXPECT_EQ(recorded[0].path, "/items/7");
    EXPECT_EQ(recorded[0].query, "version=1");
    ASSERT_NE(recorded[0].header("X-App-Key"), nullptr);
    EXPECT_EQ(*recorded[0].header("X-App-Key"), "key");
    EXPECT_EQ(recorded[0].body, request.body);
    EXPECT_EQ(recorded[0].header("Expect"), nullptr);
}

TEST_F(URLConnectionTest, GetWithoutBodySendsNoContentType) {
    server.route("GET", "/plain", Reply::text(200, "x"));
    ASSERT_TRUE(get("/plain").hasResponse());
    auto recorded = server.requests();
    ASSERT_EQ(recorded.size(), 1u);
    EXPECT_EQ(recorded[0].header("Content-Type"), nullptr);
    EXPECT_TRUE(recorded[0].rawBody.empty());
}

TEST_F(URLConnectionTest, CompressedAnswersAreDecoded) {
    const std::string json = R"({"userId": 42, "padding": ")" + std::string(2000, 'z') + R"("})";
    for (auto encoding : {Reply::Encoding::Deflate, Reply::Encoding::Gzip, Reply::Encoding::RawDeflate}) {
        SCOPED_TRACE(static_cast<int>(encoding));
        Reply reply = Reply::json(200, json);
        reply.encoding = encoding;
        server.route("POST", "/compressed", reply);
        net::Request request(server.url("/compressed"));
        request.method = "POST";
        request.setHeader("Accept-Encoding", "deflate");
        request.body = "{}";
        net::Result result = net::sendSynchronousRequest(request);
        ASSERT_TRUE(result.hasResponse()) << result.error->description;
        EXPECT_EQ(result.response->body, json);
    }
    // The caller's own Accept-Encoding goes out unchanged.
    for (const auto& r : server.requests()) {
        ASSERT_NE(r.header("Accept-Encoding"), nullptr);
        EXPECT_EQ(*r.header("Accept-Encoding"), "deflate");
    }
}

TEST_F(URLConnectionTest, BrokenCompressedBodyIsADecodeError) {
    Reply reply = Reply::text(200, "this is not deflate data at all");
    reply.headers.emplace_back("Content-Encoding", "gzip");
    server.route("GET", "/broken", reply);
    net::Result result = get("/broken");
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, net::kErrorCannotDecodeContentData);
}

// The most memory the process has held so far, in bytes.
int64_t peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<int64_t>(usage.ru_maxrss) * 1024;
}

// An answer is held whole only up to the request's limit, counted as it unpacks: a few
// megabytes of gzip that would inflate to gigabytes fail at once, without the memory. The log
// says so once, naming the address without its query (which may carry a token).
TEST_F(URLConnectionTest, AnswersLargerThanTheRequestTakesFailWithoutFillingTheMemory) {
    Reply bomb = Reply::text(200, fakehttp::gzipBomb(3ull << 30), "application/json");
    bomb.headers.emplace_back("Content-Encoding", "gzip");
    server.route("GET", "/bomb", bomb);
    server.route("GET", "/page", Reply::text(200, std::string(1000, 'p')));
    Reply moved = Reply::text(302, fakehttp::gzipBomb(1ull << 30));
    moved.headers.emplace_back("Content-Encoding", "gzip");
    moved.headers.emplace_back("Location", "/page");
    server.route("GET", "/moved", moved);
    struct Case {
        const char* path;
        int64_t limit;
        bool succeeds;
    };
    for (const Case& c :
         {Case{"/bomb", net::kMaximumDocumentBytes, false}, Case{"/bomb", net::kMaximumImageBytes, false},
          Case{"/page", 1000, true}, Case{"/page", 999, false},
          // A followed redirect's body is not read at all.
          Case{"/moved", 1000, true}}) {
        SCOPED_TRACE(std::string(c.path) + " at most " + std::to_string(c.limit));
        net::Request request(server.url(std::string(c.path) + "?access_token=s3cret"));
        request.maximumBodyBytes = c.limit;
        core::LogCapture log;
        const int64_t peakBefore = peakResidentBytes();
        const auto start = std::chrono::steady_clock::now();
        net::Result result = net::sendSynchronousRequest(request);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_LT(peakResidentBytes() - peakBefore, 256ll << 20);
        // Far beyond any loaded machine's time for a few megabytes, far below the gigabytes'.
        EXPECT_LT(seconds, 20.0);
        if (c.succeeds) {
            ASSERT_TRUE(result.hasResponse()) << result.error->description;
            EXPECT_EQ(result.response->body, std::string(1000, 'p'));
            EXPECT_TRUE(log.lines().empty());
            continue;
        }
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->code, net::kErrorDataLengthExceedsMaximum);
        const std::string said =
            "The answer is larger than the " + std::to_string(c.limit) + " bytes this request takes.";
        EXPECT_EQ(result.error->description, said);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"net: " + server.url(c.path) + ": " + said});
    }
}

TEST_F(URLConnectionTest, RedirectsAreFollowed) {
    Reply moved;
    moved.status = 302;
    moved.headers.emplace_back("Location", "/final");
    server.route("GET", "/start", moved);
    server.route("GET", "/final", Reply::text(200, "arrived"));
    net::Result result = get("/start");
    ASSERT_TRUE(result.hasResponse());
    EXPECT_EQ(result.response->statusCode, 200);
    EXPECT_EQ(result.response->body, "arrived");
    EXPECT_EQ(result.response->url, server.url("/final"));
    EXPECT_EQ(server.requestCount(), 2u);
}

Reply redirectTo(int status, const std::string& location) {
    Reply reply = Reply::text(status, "moved");
    reply.headers.emplace_back("Location", location);
    return reply;
}

// A request with credentials, as the web service's requests carry them.
net::Request credentialed(const std::string& url, net::Redirects policy) {
    net::Request request(url);
    request.method = "POST";
    request.setHeader("X-Auth-Token", "t0ken");
    request.setHeader("Content-Type", "application/json");
    request.body = R"({"password":"s3cret"})";
    request.redirects = policy;
    request.timeoutInterval = 10;
    return request;
}

TEST_F(URLConnectionTest, CredentialedRequestsFollowOnlyToTheSameOriginAndRepeatThemselves) {
    FakeHttpServer elsewhere;
    elsewhere.route("*", "/steal", Reply::text(200, "thanks"));
    server.route("POST", "/login", redirectTo(307, elsewhere.url("/steal")));
    server.route("POST", "/moved", redirectTo(308, "/login/v2"));
    server.route("POST", "/login/v2", Reply::json(200, "{}"));

    // Another port of this machine is another origin: the 307 is the answer.
    net::Result result =
        net::sendSynchronousRequest(credentialed(server.url("/login"), net::Redirects::SameOrigin));
    ASSERT_TRUE(result.hasResponse());
    EXPECT_EQ(result.response->statusCode, 307);
    ASSERT_NE(result.response->header("Location"), nullptr);
    EXPECT_EQ(*result.response->header("Location"), elsewhere.url("/steal"));
    result = net::sendSynchronousRequest(credentialed(server.url("/login"), net::Redirects::None));
    ASSERT_TRUE(result.hasResponse());
    EXPECT_EQ(result.response->statusCode, 307);
    EXPECT_EQ(elsewhere.requestCount(), 0u);

    // The same origin: the request is repeated there as it was.
    result = net::sendSynchronousRequest(credentialed(server.url("/moved"), net::Redirects::SameOrigin));
    ASSERT_TRUE(result.hasResponse());
    EXPECT_EQ(result.response->statusCode, 200);
    EXPECT_EQ(result.response->url, server.url("/login/v2"));
    const auto repeated = server.requests().back();
    EXPECT_EQ(repeated.path, "/login/v2");
    EXPECT_EQ(repeated.method, "POST");
    EXPECT_EQ(repeated.body, R"({"password":"s3cret"})");
    ASSERT_NE(repeated.header("X-Auth-Token"), nullptr);
}

TEST_F(URLConnectionTest, PostsRedirectedBy303Or302GoOnAsGetsWithoutTheirBody) {
    for (int status : {302, 303}) {
        SCOPED_TRACE(status);
        server.route("POST", "/form", redirectTo(status, "/done"));
        server.route("GET", "/done", Reply::text(200, "done"));
        net::Request request = credentialed(server.url("/form"), net::Redirects::Follow);
        request.setHeader("Authorization", "Bearer b3arer");
        net::Result result = net::sendSynchronousRequest(request);
        ASSERT_TRUE(result.hasResponse());
        EXPECT_EQ(result.response->body, "done");
        const auto last = server.requests().back();
        EXPECT_EQ(last.method, "GET");
        EXPECT_TRUE(last.rawBody.empty());
        EXPECT_EQ(last.header("Content-Type"), nullptr);
        // Same origin: what authorises the request stays with it.
        EXPECT_NE(last.header("Authorization"), nullptr);
    }
}

// Only a request that allows other origins follows there, and it arrives bare: a GET with
// none of the request's own headers and no body, whatever the status (307 and 308 too).
TEST_F(URLConnectionTest, ARedirectToAnotherOriginGoesOnWithoutTheRequestsHeadersAndBody) {
    FakeHttpServer elsewhere;
    elsewhere.route("*", "/done", Reply::text(200, "done"));
    for (int status : {301, 302, 303, 307, 308}) {
        SCOPED_TRACE(status);
        server.route("POST", "/away", redirectTo(status, elsewhere.url("/done")));
        net::Request request = credentialed(server.url("/away"), net::Redirects::Follow);
        for (const char* name : {"Authorization", "Cookie", "X-Analytics-Key", "Proxy-Authorization"})
            request.setHeader(name, "s3cret");
        const size_t before = elsewhere.requestCount();
        net::Result result = net::sendSynchronousRequest(request);
        ASSERT_TRUE(result.hasResponse());
        EXPECT_EQ(result.response->body, "done");
        ASSERT_EQ(elsewhere.requestCount(), before + 1);
        const auto arrived = elsewhere.requests().back();
        EXPECT_EQ(arrived.method, "GET");
        EXPECT_TRUE(arrived.rawBody.empty());
        for (const auto& [name, value] : arrived.headers)
            EXPECT_EQ(value.find("s3cret"), std::string::npos) << name;
        for (const char* name : {"X-Auth-Token", "Content-Type", "Content-Length"})
            EXPECT_EQ(arrived.header(name), nullptr) << name;
    }
    // Without asking for it, a request stays with its origin: the redirect is the answer.
    server.route("GET", "/away", redirectTo(302, elsewhere.url("/done")));
    const size_t before = elsewhere.requestCount();
    net::Result result = get("/away");
    ASSERT_TRUE(result.hasResponse());
    EXPECT_EQ(result.response->statusCode, 302);
    EXPECT_EQ(elsewhere.requestCount(), before);
}

TEST_F(URLConnectionTest, NothingFollowsFromHttpsDownToHttp) {
    FakeHttpServer secure{FakeHttpServer::Tls{}};
    FakeHttpServer otherSecure{FakeHttpServer::Tls{}};
    net::setTrustedCertificateAuthorityForTesting(secure.certificatePem() + otherSecure.certificatePem());
    server.route("*", "/plain", Reply::text(200, "in clear"));
    secure.route("POST", "/login", redirectTo(307, server.url("/plain")));
    secure.route("GET", "/page", redirectTo(301, server.url("/plain")));
    secure.route("GET", "/elsewhere", redirectTo(302, otherSecure.url("/page")));
    otherSecure.route("GET", "/page", Reply::text(200, "secure"));

    for (auto policy : {net::Redirects::Follow, net::Redirects::SameOrigin}) {
        SCOPED_TRACE(static_cast<int>(policy));
        net::Result result = net::sendSynchronousRequest(credentialed(secure.url("/login"), policy));
        ASSERT_TRUE(result.hasResponse()) << result.error->description;
        EXPECT_EQ(result.response->statusCode, 307);
    }
    net::Request anywhere(secure.url("/page"));
    anywhere.redirects = net::Redirects::Follow;
    net::Result page = net::sendSynchronousRequest(anywhere);
    ASSERT_TRUE(page.hasResponse());
    EXPECT_EQ(page.response->statusCode, 301);
    EXPECT_EQ(server.requestCount(), 0u);

    // From https to https elsewhere is followed when the request allows other origins.
    anywhere.url = secure.url("/elsewhere");
    page = net::sendSynchronousRequest(anywhere);
    ASSERT_TRUE(page.hasResponse());
    EXPECT_EQ(page.response->body, "secure");
    net::Request credentials(secure.url("/elsewhere"));
    credentials.redirects = net::Redirects::SameOrigin;
    page = net::sendSynchronousRequest(credentials);
    ASSERT_TRUE(page.hasResponse());
    EXPECT_EQ(page.response->statusCode, 302);
    EXPECT_EQ(otherSecure.requestCount(), 1u);
    net::setTrustedCertificateAuthorityForTesting({});
}

TEST_F(URLConnectionTest, ChallengeIsAnAuthenticationErrorButABare401IsAnAnswer) {
    Reply challenge = Reply::text(401, "log in");
    challenge.headers.emplace_back("WWW-Authenticate", "Basic realm=\"service\"");
    server.route("GET", "/challenge", challenge);
    server.route("GET", "/bare", Reply::text(401, "no"));

    net::Result challenged = get("/challenge");
    ASSERT_TRUE(challenged.error);
    EXPECT_EQ(challenged.error->code, net::kErrorUserCancelledAuthentication);

    net::Result bare = get("/bare");
    ASSERT_TRUE(bare.hasResponse());
    EXPECT_EQ(bare.response->statusCode, 401);
}

// The time-out counts idle time: a server that says nothing for longer fails, a body that keeps
// trickling in goes on although the whole transfer takes longer than the time-out. But only up
// to three time-outs: an answer that drips for longer fails then, however steadily it comes.
// Either limit says so in one log line, with the address but not its query. The limits are
// measured on the test's manual clock and the server sends each piece only when the test lets
// it, so the test alone decides how long the client waits between bytes.
TEST_F(URLConnectionTest, TimeOutCountsIdleTimeAndTheWholeAnswerHasADeadline) {
    auto clock = std::make_shared<core::ManualClock>();
    testsupport::ManualRequestLimits limits(clock);

    Reply silent = Reply::text(200, "late");
    silent.gate = std::make_shared<fakehttp::Gate>(); // never opened: no answer at all
    server.route("GET", "/silent", silent);
    // Just past the time-out (0.3 itself may land a rounding error short), or past the 0.9 s the
    // request may take as well, as a worker that wakes late on a busy machine finds it: the time-out
    // ran out first and is said.
    for (const double step : {0.31, 1.5}) {
        SCOPED_TRACE(step);
        net::Result timedOut;
        core::LogCapture log;
        const size_t before = server.requestCount();
        std::thread waiting([&] { timedOut = get("/silent?token=s3cret", 0.3); });
        EXPECT_TRUE(server.waitForRequests(before + 1));
        clock->advance(step);
        waiting.join();
        ASSERT_TRUE(timedOut.error);
        EXPECT_EQ(timedOut.error->code, net::kErrorTimedOut);
        const std::string said = "No answer came within the 0.3 seconds this request waits for one.";
        EXPECT_EQ(timedOut.error->description, said);
        // The server has the request: whether it acted on it is unknown.
        EXPECT_TRUE(timedOut.error->afterSending);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"net: " + server.url("/silent") + ": " + said});
    }

    // The head, then pieces of two bytes, 0.1 s apart. The client may read a piece one step
    // late, so it sees at most 0.2 s without a byte: never 0.3 s. Five pieces take 0.6 s, longer
    // than the time-out, and arrive whole. Forty would take 4.1 s: the clock stops at 1 s, past
    // the 0.9 s the request may take, and the request fails.
    struct Trickle {
        size_t pieces;
        bool arrives;
    };
    for (const Trickle& c : {Trickle{5, true}, Trickle{40, false}}) {
        SCOPED_TRACE(c.pieces);
        Reply trickle = Reply::text(200, std::string(2 * c.pieces, 't'));
        trickle.chunkSize = 2;
        trickle.gate = std::make_shared<fakehttp::Gate>();
        server.route("GET", "/trickle", trickle);
        core::LogCapture log;
        net::Result slow;
        std::atomic<bool> done{false};
        std::thread reading([&] {
            slow = get("/trickle?token=s3cret", 0.3);
            done = true;
        });
        for (size_t step = 1; step <= c.pieces + 1 && step <= 10; ++step) {
            trickle.gate->open();
            // A client that gave up may leave the piece unwritten.
            if (!testsupport::waitUntil([&] { return trickle.gate->sent() >= step || done; },
                                        "piece " + std::to_string(step) + " to be sent")) {
                server.stop(); // ends the request
                break;
            }
            clock->advance(0.1);
        }
        if (!testsupport::waitUntil([&] { return done.load(); }, "the request to end")) server.stop();
        reading.join();
        if (c.arrives) {
            ASSERT_TRUE(slow.hasResponse()) << slow.error->description;
            EXPECT_EQ(slow.response->body, std::string(2 * c.pieces, 't'));
            EXPECT_TRUE(log.lines().empty());
            continue;
        }
        ASSERT_TRUE(slow.error);
        EXPECT_EQ(slow.error->code, net::kErrorTimedOut);
        const std::string said = "The answer did not come within the 0.9 seconds this request may take.";
        EXPECT_EQ(slow.error->description, said);
        EXPECT_TRUE(slow.error->afterSending);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"net: " + server.url("/trickle") + ": " + said});
        EXPECT_LT(trickle.gate->sent(), c.pieces + 1);
    }
}

TEST_F(URLConnectionTest, CutConnectionsAreLostConnections) {
    Reply midBody = Reply::text(200, std::string(1000, 'b'));
    midBody.cutAfterBodyBytes = 100;
    server.route("GET", "/cut-body", midBody);
    Reply noAnswer;
    noAnswer.cutBeforeHead = true;
    server.route("GET", "/cut-head", noAnswer);

    for (const char* path : {"/cut-body", "/cut-head"}) {
        SCOPED_TRACE(path);
        net::Result result = get(path);
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->code, net::kErrorNetworkConnectionLost);
        EXPECT_TRUE(result.error->afterSending);
    }
}

TEST_F(URLConnectionTest, CancelFromAnotherThreadEndsTheWait) {
    Reply slow = Reply::text(200, "too late");
    slow.delayBeforeHead = 30.0;
    server.route("GET", "/slow", slow);
    auto token = net::CancelToken::create();
    net::Result result;
    std::thread worker([&] {
        net::Request request(server.url("/slow"));
        result = net::sendSynchronousRequest(request, token);
    });
    ASSERT_TRUE(server.waitForRequests(1));
    token->cancel();
    worker.join();
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, net::kErrorCancelled);
}

TEST_F(URLConnectionTest, CancelledBeforeStartSendsNothing) {
    auto token = net::CancelToken::create();
    token->cancel();
    net::Result result = net::sendSynchronousRequest(net::Request(server.url("/any")), token);
    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, net::kErrorCancelled);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(URLConnectionTest, TransportFailuresMapToTheirCodes) {
    // A port that nobody listens on: take one from a server and close it.
    std::string closedUrl;
    {
        FakeHttpServer gone;
        closedUrl = gone.url("/x");
    }
    // A server whose certificate nobody vouches for: the handshake fails.
    FakeHttpServer untrusted{FakeHttpServer::Tls{}};
    struct Case {
        std::string url;
        int code;
    } cases[] = {
        {closedUrl, net::kErrorCannotConnectToHost},
        {"file:///etc/hostname", net::kErrorUnsupportedURL},
        {"ftp://127.0.0.1/file", net::kErrorUnsupportedURL},
        {"http://[::1", net::kErrorBadURL},
        {untrusted.url("/x"), net::kErrorServerCertificateUntrusted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        net::Result result = net::sendSynchronousRequest(net::Request(c.url));
        ASSERT_TRUE(result.error);
        EXPECT_EQ(result.error->code, c.code);
        // Nothing went out: the request may be tried again without being done twice.
        EXPECT_FALSE(result.error->afterSending);
    }
    EXPECT_EQ(untrusted.requestCount(), 0u);
}

TEST_F(URLConnectionTest, OfflineFailsAtOnceWithNotConnected) {
    server.route("GET", "/online", Reply::text(200, "ok"));
    net::Reachability::setSimulatedStatus(net::NetworkStatus::NotReachable);
    net::Result offline = get("/online");
    net::Reachability::setSimulatedStatus(std::nullopt);
    ASSERT_TRUE(offline.error);
    EXPECT_EQ(offline.error->code, net::kErrorNotConnectedToInternet);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_TRUE(get("/online").hasResponse());
}

} // namespace
