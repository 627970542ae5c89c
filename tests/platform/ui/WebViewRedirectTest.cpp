// The web view over HTTP(S) against loopback servers: it follows redirects itself, asking its
// delegate about each target, and never from https down to plain http or to a local file; an
// error answer ends the load when the view is told so.
#include "UiTestSupport.h"
#include "ui/WebView.h"

#include "net/URLConnection.h"
#include "support/Wait.h"
#include "support/net/FakeHttpServer.h"

using fakehttp::FakeHttpServer;
using fakehttp::Reply;

namespace {

// Writes the delegate calls down as short lines, a word followed by the navigation type and
// address, the title or the error code, and raises a flag when a load is over.
class Navigations : public ui::WebViewDelegate {
public:
    std::vector<std::string> log;
    // A prefix with its colon, such as "fb123pro:". While it is empty, no request is refused.
    std::string refusedScheme;
    // Set on finish, on failure and on a refusal, so that a waiting test wakes up in each of these
    // cases.
    bool ended = false;
    // The last error, kept whole because the log holds just its code. The load helper does not
    // clear it, so a test that reads it resets it first.
    std::optional<core::Error> error;
    bool webViewShouldStartLoadWithRequest(ui::WebView&, const net::Request& r,
                                           ui::WebViewNavigationType t) override {
        log.push_back("should " + std::to_string(static_cast<int>(t)) + " " + r.url);
        // Searching backwards from position 0 can match only at the start of the address, so the
        // scheme is not found inside a query.
        if (!refusedScheme.empty() && r.url.rfind(refusedScheme, 0) == 0) {
            // After a refusal the log gets no finish or fail line, so the end has to be noted
            // here.
            ended = true;
            return false;
        }
        return true;
    }
    void webViewDidFinishLoad(ui::WebView& w) override {
        log.push_back("finish " + w.title());
        ended = true;
    }
    void webViewDidFailLoadWithError(ui::WebView&, const core::Error& e) override {
        log.push_back("fail " + std::to_string(e.code));
        error = e;
        ended = true;
    }
};

// The location is passed on as given and may be a path on the same server or a full address.
Reply redirectTo(int status, const std::string& location) {
    Reply reply = Reply::text(status, "moved");
    reply.headers.emplace_back("Location", location);
    return reply;
}

class WebViewRedirectTest : public ui_test::UiTest {
protected:
    void SetUp() override {
        // The base class goes first, so the manual clock is in place before the view is created.
        UiTest::SetUp();
        web = ui::WebView::create({0, 0, 320, 480});
        web->setDelegate(navigations);
        // The TLS server's own certificate is made the trusted authority, so that https loads from
        // it can pass verification.
        net::setTrustedCertificateAuthorityForTesting(secure.certificatePem());
    }
    void TearDown() override {
        // This setting does not belong to the fixture's objects, so it is replaced here and does
        // not carry over to the tests that follow.
        net::setTrustedCertificateAuthorityForTesting({});
        UiTest::TearDown();
    }
    // Starts a load and waits for its end. A failed wait leaves just this helper, and the calling
    // test goes on with its next statement.
    void load(const std::string& url) {
        navigations->log.clear();
        // Lowered before the load begins. Left raised by the load before, it would end the wait at
        // once.
        navigations->ended = false;
        web->loadURL(url);
        ASSERT_TRUE(testsupport::waitUntil([&] { return navigations->ended; }, "the load's end"));
    }

    // The servers are declared before the view and so are destroyed after it. Going from one
    // server to another crosses an origin.
    FakeHttpServer plain;
    FakeHttpServer other;
    FakeHttpServer secure{FakeHttpServer::Tls{}};
    std::shared_ptr<ui::WebView> web;
    std::shared_ptr<Navigations> navigations = std::make_shared<Navigations>();
};

} // namespace

TEST_F(WebViewRedirectTest, eachRedirectTargetIsAskedForAndTheLastPageShown) {
    other.route("GET", "/page",
                Reply::text(200, "<html><head><title>There</title></head></html>", "text/html"));
    // The first location is a bare path and resolves against the server that sent it. The second
    // is a full address on another server.
    plain.route("GET", "/start", redirectTo(302, "/hop"));
    plain.route("GET", "/hop", redirectTo(301, other.url("/page")));
    load(plain.url("/start"));
    // One question for the start and one for each hop, but a single finish: the pages in between
    // are not reported as loaded.
    EXPECT_EQ(navigations->log,
              (std::vector<std::string>{"should 5 " + plain.url("/start"), "should 5 " + plain.url("/hop"),
                                        "should 5 " + other.url("/page"), "finish There"}));
    EXPECT_EQ(web->currentURL(), other.url("/page"));

    // The application's own address: the delegate takes it, the view never loads it.
    navigations->refusedScheme = "fb123pro:";
    plain.route("GET", "/consent", redirectTo(302, "fb123pro://authorize?code=c&state=s"));
    load(plain.url("/consent"));
    // The question is the last entry, so the refusal is followed by neither a finish nor a
    // failure.
    EXPECT_EQ(navigations->log.back(), "should 5 fb123pro://authorize?code=c&state=s");
    EXPECT_FALSE(web->isLoading());
    // The address is still that of the page shown before, because the refused target did not
    // replace it.
    EXPECT_EQ(web->currentURL(), other.url("/page"));
}

TEST_F(WebViewRedirectTest, noRedirectLeavesHttpsForPlainHttpOrALocalFile) {
    // The target exists and would load, so a redirect wrongly followed would show as a finish.
    plain.route("GET", "/clear", Reply::text(200, "<html></html>", "text/html"));
    secure.route("GET", "/down", redirectTo(302, plain.url("/clear")));
    secure.route("GET", "/file", redirectTo(302, "file:///etc/passwd"));
    load(secure.url("/down"));
    EXPECT_EQ(navigations->log.back(), "fail " + std::to_string(net::kErrorRequiresSecureConnection));
    load(secure.url("/file"));
    EXPECT_EQ(navigations->log.back(), "fail " + std::to_string(net::kErrorUnsupportedURL));
    // The plain server was not even contacted: the redirect is turned down before a request goes
    // out.
    EXPECT_EQ(plain.requestCount(), 0u);
}

TEST_F(WebViewRedirectTest, aRedirectToAnotherOriginLoadsThereWithoutTheRequestsHeadersAndBody) {
    // The route takes any method, so the test can see which one arrives.
    other.route("*", "/page",
                Reply::text(200, "<html><head><title>There</title></head></html>", "text/html"));
    plain.route("*", "/form/v2",
                Reply::text(200, "<html><head><title>Here</title></head></html>", "text/html"));
    plain.route("POST", "/form", redirectTo(307, "/form/v2"));
    plain.route("POST", "/away", redirectTo(307, other.url("/page")));
    auto send = [&](const std::string& path) {
        net::Request request(plain.url(path));
        request.method = "POST";
        request.setHeader("Content-Type", "application/x-www-form-urlencoded");
        request.setHeader("Authorization", "Bearer s3cret");
        request.body = "password=s3cret";
        // The log is not cleared, because this test reads the title and the servers' records
        // instead.
        navigations->ended = false;
        web->loadRequest(request);
        ASSERT_TRUE(testsupport::waitUntil([&] { return navigations->ended; }, "the load's end"));
    };

    // Within the origin a 307 repeats the request as it was.
    send("/form");
    EXPECT_EQ(web->title(), "Here");
    // The server saw two requests, and the last is the one repeated at the new path.
    const auto repeated = plain.requests().back();
    EXPECT_EQ(repeated.method, "POST");
    EXPECT_EQ(repeated.body, "password=s3cret");
    EXPECT_NE(repeated.header("Authorization"), nullptr);

    // Elsewhere it arrives bare.
    send("/away");
    EXPECT_EQ(web->title(), "There");
    // Asserted before the last request is read, since taking the back of an empty list is
    // undefined.
    ASSERT_EQ(other.requestCount(), 1u);
    const auto arrived = other.requests().back();
    // The POST has become a GET, and with the body gone its content type goes too.
    EXPECT_EQ(arrived.method, "GET");
    EXPECT_TRUE(arrived.rawBody.empty());
    EXPECT_EQ(arrived.header("Authorization"), nullptr);
    EXPECT_EQ(arrived.header("Content-Type"), nullptr);
}

// A server's error page is shown as any page, unless the view is told that an error answer ends
// its load: then it fails with the status, also at the end of a redirect.
TEST_F(WebViewRedirectTest, anErrorAnswerFailsTheLoadOnlyWhenTheViewIsToldSo) {
    plain.route("GET", "/broken", Reply::text(500, "<html><title>Oops</title></html>", "text/html"));
    plain.route("GET", "/gone", Reply::text(404, "<html><title>Gone</title></html>", "text/html"));
    plain.route("GET", "/moved", redirectTo(302, "/gone"));
    const struct {
        const char* path;
        bool fails;
        const char* ends;
        // Zero marks a case without a failure, for which the error is not looked at.
        int status;
    } cases[] = {
        {"/broken", false, "finish Oops", 0},
        {"/broken", true, "fail -1011", 500},
        {"/moved", false, "finish Gone", 0},
        {"/moved", true, "fail -1011", 404},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.fails ? " failing" : ""));
        // The same view serves the cases in turn, so the switch is set both ways and does not
        // linger from the case before.
        web->setFailsOnErrorStatus(c.fails);
        navigations->error.reset();
        load(plain.url(c.path));
        EXPECT_EQ(navigations->log.back(), c.ends);
        if (c.status) {
            ASSERT_TRUE(navigations->error);
            // Both failures carry the code -1011, so the status in the error's details is what
            // tells a 500 from a 404.
            EXPECT_EQ(navigations->error->userInfo.at("statusCode"), core::Value(c.status));
        }
    }
}
