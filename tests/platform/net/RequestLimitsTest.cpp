#include "net/RequestLimits.h"
#include "net/URLConnection.h"

#include "core/Clock.h"
#include "core/Log.h"
#include "support/net/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using fakehttp::FakeHttpServer;
using fakehttp::Reply;

namespace {

// The application's clock is a manual one that nothing moves, as in the demonstration while a
// worker waits: a request to a server that never answers still ends at its time-out, which is
// measured in real time.
TEST(RequestLimitsTest, TheLimitsAreRealTimeWhateverClockTheApplicationRunsOn) {
    const std::shared_ptr<core::Clock> previous = core::sharedClock();
    core::setClock(std::make_shared<core::ManualClock>());
    EXPECT_FALSE(net::RequestLimitClock::current().isManual());

    FakeHttpServer server;
    Reply silent = Reply::text(200, "late");
    silent.gate = std::make_shared<fakehttp::Gate>(); // never opened
    server.route("GET", "/silent", silent);
    net::Request request(server.url("/silent"));
    request.timeoutInterval = 0.2;
    core::LogCapture log;
    const net::Result result = net::sendSynchronousRequest(request);
    server.stop();
    core::setClock(previous);

    ASSERT_TRUE(result.error);
    EXPECT_EQ(result.error->code, net::kErrorTimedOut);
    const std::string said = "No answer came within the 0.2 seconds this request waits for one.";
    EXPECT_EQ(result.error->description, said);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"net: " + server.url("/silent") + ": " + said});
}

// RIZARE_REQUEST_TIMEOUT takes seconds as a person writes them; anything else is named, quoted
// and escaped, cut when long, and sets no cap.
TEST(RequestLimitsTest, TheShortenedTimeOutTakesSecondsAndNamesAnythingElse) {
    EXPECT_EQ(net::readRequestTimeout(nullptr), std::nullopt);
    struct Good {
        const char* value;
        double seconds;
    };
    for (const Good& c : {Good{"2", 2}, Good{"0.5", 0.5}, Good{"20", 20}, Good{"1.25", 1.25}, Good{"007", 7},
                          Good{".5", 0.5}}) {
        SCOPED_TRACE(c.value);
        core::LogCapture log;
        EXPECT_EQ(net::readRequestTimeout(c.value), c.seconds);
        EXPECT_TRUE(log.lines().empty());
    }
    const std::string tail = ": it is no number of seconds above 0 (such as 2 or 0.5); requests keep their "
                             "own time-outs";
    struct Bad {
        std::string value;
        std::string shown;
    };
    const std::string longValue(100, '9');
    for (const Bad& c :
         std::vector<Bad>{{"", "\"\""},
                          {"0", "\"0\""},
                          {"0.0", "\"0.0\""},
                          {"-1", "\"-1\""},
                          {"+1", "\"+1\""},
                          {" 2", "\" 2\""},
                          {"2s", "\"2s\""},
                          {"1e3", "\"1e3\""},
                          {"inf", "\"inf\""},
                          {"nan", "\"nan\""},
                          {"1.2.3", "\"1.2.3\""},
                          {".", "\".\""},
                          {"0x10", "\"0x10\""},
                          {"2\n", "\"2\\x0a\""},
                          {longValue + "x", "\"" + std::string(32, '9') + "\"... (101 bytes)"}}) {
        SCOPED_TRACE(c.value);
        core::LogCapture log;
        EXPECT_EQ(net::readRequestTimeout(c.value.c_str()), std::nullopt);
        EXPECT_EQ(log.lines(),
                  std::vector<std::string>{"net: ignoring RIZARE_REQUEST_TIMEOUT=" + c.shown + tail});
    }
}

} // namespace
