#include "net/RequestLimits.h"
#include "net/URLConnection.h"

#include "core/Clock.h"
#include "core/Log.h"
#include "support/net/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <memory>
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

} // namespace
