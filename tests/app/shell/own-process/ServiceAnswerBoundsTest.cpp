// A web service whose answers never end, or are larger than any it sends, holds the launched
// application neither for ever nor in memory: each request fails, the log says why once per
// request, and the sync ends failed and runs again later by itself.
#include "app/shell/LinkedAppFixture.h"

#include "core/Log.h"
#include "support/net/FakeHttpServer.h"
#include "support/net/ManualRequestLimits.h"

#include <algorithm>
#include <memory>
#include <mutex>

namespace {

class ServiceAnswerBoundsTest : public LinkedAppTest {
protected:
    void SetUp() override {
        LinkedAppTest::SetUp();
        // The web service's address leads to a server that answers every call alike.
        core::Config::shared().setValue("webservice.baseURL", standIn.url("/webapps/services"));
        // The requests' limits are measured on the manual clock, which the test moves.
        limits = std::make_unique<testsupport::ManualRequestLimits>(clock);
    }
    void TearDown() override {
        // Ends what it still holds before the application's requests are cancelled.
        standIn.stop();
        LinkedAppTest::TearDown();
        limits.reset();
    }

    // Each answer a JSON text of 4,000 bytes, one byte at a time as the test lets it.
    void dripEveryAnswer() {
        standIn.route("*", "*", [this](const fakehttp::RecordedRequest&) {
            auto reply = fakehttp::Reply::json(200, R"({"padding":")" + std::string(3986, 'x') + R"("})");
            reply.chunkSize = 1;
            reply.gate = std::make_shared<fakehttp::Gate>();
            std::lock_guard lock(_mutex);
            _gates.push_back(reply.gate);
            return reply;
        });
    }
    std::shared_ptr<fakehttp::Gate> gate(size_t request) {
        std::lock_guard lock(_mutex);
        return request < _gates.size() ? _gates[request] : nullptr;
    }

    // Moves the clock by hand and runs what fell due: turning the loop would wait for the
    // worker that waits for the dripping answer.
    void advance(double seconds) {
        clock->advance(seconds);
        core::RunLoop::main().runPending();
    }

    // The log lines of the net layer so far.
    std::vector<std::string> netLines() const {
        std::vector<std::string> lines = log.lines();
        std::erase_if(lines, [](const std::string& line) { return line.rfind("net: ", 0) != 0; });
        return lines;
    }
    bool ended(size_t lines) const { return netLines().size() > lines; }

    // Drips the answer to the request numbered `request` (from 0), a byte every 2 s of the
    // clock, until a minute has passed since it arrived (or it ended); then waits, without
    // moving the clock, for it to end. The clock time from its arrival to its end.
    double dripUntilItEnds(size_t request) {
        if (!standIn.waitForRequests(request + 1)) {
            ADD_FAILURE() << "request " << request << " did not come";
            return -1;
        }
        // The request is on record before the handler has made its gate.
        std::shared_ptr<fakehttp::Gate> answer;
        if (!testsupport::waitUntil([&] { return (answer = gate(request)) != nullptr; },
                                    "the gate of request " + std::to_string(request))) {
            ADD_FAILURE() << "request " << request << " has no gate";
            return -1;
        }
        const size_t linesBefore = netLines().size();
        const double arrived = clock->timeIntervalSince1970();
        for (size_t step = 1; clock->timeIntervalSince1970() - arrived < 60 - 1e-6; ++step) {
            answer->open();
            EXPECT_TRUE(testsupport::waitUntil(
                [&] { return answer->sent() >= step || answer->ended() || ended(linesBefore); },
                "step " + std::to_string(step) + " of the answer"));
            if (answer->ended() || ended(linesBefore)) break;
            advance(2);
        }
        EXPECT_TRUE(testsupport::waitUntil([&] { return ended(linesBefore); }, "the request to end"));
        return clock->timeIntervalSince1970() - arrived;
    }

    RizareServer& server() const { return *delegate->server(); }

    fakehttp::FakeHttpServer standIn;
    core::LogCapture log;
    std::unique_ptr<testsupport::ManualRequestLimits> limits;

private:
    std::mutex _mutex;
    std::vector<std::shared_ptr<fakehttp::Gate>> _gates;
};

// A byte every 2 s keeps each request from idling for its 20 s, but not past a minute: every
// try of the launch's first call ends then, with the log line that says so, and the sync
// fails and is tried again five minutes later, instead of the calls waiting for weeks.
TEST_F(ServiceAnswerBoundsTest, aServiceThatDripsItsAnswersFailsEachRequestAfterAMinute) {
    dripEveryAnswer();
    ASSERT_TRUE(device::Application::shared().finishLaunching());
    // The start-up screen ends and the launch's calls begin.
    for (int i = 0; i < 4; ++i)
        advance(0.5);

    size_t request = 0;
    for (; request < 10 && !server().lastFailedSync(); ++request) {
        SCOPED_TRACE("request " + std::to_string(request));
        // Ends when the clock has reached a minute after the request arrived (it may have
        // started one step earlier).
        const double lasted = dripUntilItEnds(request);
        EXPECT_GE(lasted, 58.0);
        EXPECT_LE(lasted, 60.0);
        const auto lines = netLines();
        ASSERT_EQ(lines.size(), request + 1) << ::testing::PrintToString(lines);
        const fakehttp::RecordedRequest received = standIn.requests()[request];
        EXPECT_EQ(lines.back(), "net: " + standIn.url(received.path) +
                                    ": The answer did not come within the 60 seconds this request may take.");
        (void)testsupport::waitUntil(
            [&] { return server().lastFailedSync() > 0 || standIn.requestCount() > request + 1; },
            "the next try or the sync's end");
    }
    EXPECT_GT(server().lastFailedSync(), 0);
    EXPECT_FALSE(server().isDownloadActive());
    EXPECT_TRUE(server().isRetryScheduled());
    EXPECT_EQ(standIn.requestCount(), request);
}

// An answer larger than the 4 MiB a service answer may have fails its request at once; the log
// names the request (without its query) and the limit, once for each request so answered.
TEST_F(ServiceAnswerBoundsTest, anAnswerLargerThanTheServiceSendsIsLoggedOnceWhereItFails) {
    standIn.route("*", "*",
                  fakehttp::Reply::json(200, R"({"padding":")" + std::string(5 << 20, 'x') + R"("})"));
    launch();
    ASSERT_TRUE(testsupport::waitUntil([&] { return server().lastFailedSync() > 0; }, "the sync to fail"));
    const auto received = standIn.requests();
    ASSERT_FALSE(received.empty());
    std::vector<std::string> expected;
    for (const auto& r : received) {
        EXPECT_FALSE(r.query.empty()); // left out of the log line
        expected.push_back("net: " + standIn.url(r.path) +
                           ": The answer is larger than the 4194304 bytes this request takes.");
    }
    EXPECT_EQ(netLines(), expected);
    EXPECT_TRUE(server().isRetryScheduled());
}

} // namespace
