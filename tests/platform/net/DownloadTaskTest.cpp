#include "net/DownloadTask.h"
#include "support/net/FakeHttpServer.h"
#include "support/net/ManualRequestLimits.h"

#include "core/Clock.h"
#include "core/Log.h"
#include "core/RunLoop.h"
#include "support/Wait.h"

#include <gtest/gtest.h>

#include <vector>

using fakehttp::FakeHttpServer;
using fakehttp::Reply;

namespace {

struct Recorder : net::DownloadTaskDelegate {
    std::vector<std::string> events;
    std::string body;
    std::vector<double> progress;
    int status = 0;
    int64_t expected = -2;
    std::string failure;
    bool cancelOnFirstData = false;
    bool done = false;

    void downloadTaskDidReceiveResponse(net::DownloadTask&, const net::Response& head) override {
        EXPECT_TRUE(core::RunLoop::isMainThread());
        events.push_back("response");
        status = head.statusCode;
        expected = head.expectedContentLength;
    }
    void downloadTaskDidReceiveData(net::DownloadTask& task, std::string_view piece, int64_t received,
                                    int64_t expectedLength) override {
        if (events.empty() || events.back() != "data") events.push_back("data");
        body.append(piece);
        EXPECT_EQ(received, static_cast<int64_t>(body.size()));
        if (expectedLength > 0) progress.push_back(static_cast<double>(received) / expectedLength);
        if (cancelOnFirstData) {
            task.cancel();
            done = true;
        }
    }
    void downloadTaskDidFinish(net::DownloadTask&) override {
        events.push_back("finish");
        done = true;
    }
    void downloadTaskDidFail(net::DownloadTask&, const net::Error& error) override {
        events.push_back("fail " + std::to_string(error.code));
        failure = error.description;
        done = true;
    }
};

class DownloadTaskTest : public ::testing::Test {
protected:
    FakeHttpServer server;
    std::shared_ptr<Recorder> recorder = std::make_shared<Recorder>();

    std::shared_ptr<net::DownloadTask> run(const std::string& path) {
        auto task = net::DownloadTask::create(net::Request(server.url(path)), recorder);
        task->start();
        EXPECT_TRUE(core::RunLoop::main().runUntil([&] { return recorder->done; }, 20.0));
        return task;
    }
};

TEST_F(DownloadTaskTest, StreamsPiecesWithProgressThenFinishes) {
    Reply reply = Reply::text(200, std::string(1000, 'd'));
    reply.chunkSize = 400;
    reply.delayBetweenChunks = 0.02;
    server.route("GET", "/voice.zip", reply);
    auto task = run("/voice.zip");
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"response", "data", "finish"}));
    EXPECT_EQ(recorder->status, 200);
    EXPECT_EQ(recorder->expected, 1000);
    EXPECT_EQ(recorder->body, std::string(1000, 'd'));
    ASSERT_FALSE(recorder->progress.empty());
    EXPECT_DOUBLE_EQ(recorder->progress.back(), 1.0);
    EXPECT_TRUE(std::is_sorted(recorder->progress.begin(), recorder->progress.end()));
    EXPECT_TRUE(task->isFinished());
    EXPECT_EQ(task->progress(), 1.0);
}

TEST_F(DownloadTaskTest, UnknownLengthGivesNoProgress) {
    Reply reply = Reply::text(200, std::string(5000, 'u'));
    reply.omitContentLength = true;
    server.route("GET", "/unknown", reply);
    auto task = run("/unknown");
    EXPECT_EQ(recorder->expected, -1);
    EXPECT_EQ(recorder->body.size(), 5000u);
    EXPECT_TRUE(recorder->progress.empty());
    EXPECT_FALSE(task->progress());
    EXPECT_EQ(recorder->events.back(), "finish");
}

TEST_F(DownloadTaskTest, BadStatusReachesTheDelegateWithTheResponse) {
    server.route("GET", "/missing", Reply::text(404, "gone"));
    run("/missing");
    EXPECT_EQ(recorder->status, 404);
    EXPECT_EQ(recorder->events.front(), "response");
}

TEST_F(DownloadTaskTest, CutTransferFails) {
    Reply reply = Reply::text(200, std::string(1000, 'c'));
    reply.cutAfterBodyBytes = 10;
    server.route("GET", "/cut", reply);
    run("/cut");
    EXPECT_EQ(recorder->events.back(), "fail " + std::to_string(net::kErrorNetworkConnectionLost));
}

TEST_F(DownloadTaskTest, NothingFollowsCancel) {
    Reply reply = Reply::text(200, std::string(100, 'x'));
    reply.chunkSize = 10;
    reply.delayBetweenChunks = 0.05;
    server.route("GET", "/long", reply);
    recorder->cancelOnFirstData = true;
    auto task = run("/long");
    EXPECT_TRUE(task->isCancelled());
    // Let whatever the worker still had in flight arrive: none of it reaches the delegate.
    core::RunLoop::main().runFor(0.3);
    EXPECT_EQ(recorder->events, (std::vector<std::string>{"response", "data"}));
}

// A streamed download (a voice pack) has no deadline: it may take as long as it needs while it
// keeps a lowest speed, 1 KiB a second on average over each stretch of three time-outs. On the
// test's manual clock, which measures the limits, the server sends a piece every 0.5 s, each
// one reaching the delegate before the clock moves on, so the task never idles for its time-out
// of 1 s: at 2 KiB a second it finishes after 10 s, at 200 bytes a second it fails once the
// first 3 s are over.
TEST_F(DownloadTaskTest, AStreamHasNoDeadlineButALowestSpeed) {
    auto clock = std::make_shared<core::ManualClock>();
    testsupport::ManualRequestLimits limits(clock);
    struct Case {
        size_t pieceBytes;
        size_t pieces;
        bool finishes;
    };
    for (const Case& c : {Case{1024, 20, true}, Case{100, 40, false}}) {
        SCOPED_TRACE(c.pieceBytes);
        recorder = std::make_shared<Recorder>();
        Reply reply = Reply::text(200, std::string(c.pieceBytes * c.pieces, 'v'));
        reply.chunkSize = c.pieceBytes;
        reply.gate = std::make_shared<fakehttp::Gate>();
        server.route("GET", "/voice.zip", reply);
        core::LogCapture log;
        net::Request request(server.url("/voice.zip"));
        request.timeoutInterval = 1;
        auto task = net::DownloadTask::create(request, recorder);
        task->start();
        const double start = clock->timeIntervalSince1970();
        for (size_t step = 0; step <= c.pieces && !recorder->done; ++step) {
            reply.gate->open(); // the head first (handed on with the first piece), then a piece a step
            const auto arrived = [&] {
                return recorder->done ||
                       (step == 0 ? reply.gate->sent() == 1 : recorder->body.size() >= step * c.pieceBytes);
            };
            const bool stepped =
                testsupport::waitUntil(arrived, "step " + std::to_string(step) + " to arrive");
            EXPECT_TRUE(stepped);
            if (!stepped) break;
            clock->advance(0.5);
        }
        const bool ended = testsupport::waitUntil([&] { return recorder->done; }, "the download to end");
        EXPECT_TRUE(ended);
        if (!ended) server.stop();
        if (c.finishes) {
            EXPECT_EQ(recorder->events, (std::vector<std::string>{"response", "data", "finish"}));
            EXPECT_EQ(recorder->body.size(), c.pieceBytes * c.pieces);
            EXPECT_DOUBLE_EQ(clock->timeIntervalSince1970() - start, 10.5);
            EXPECT_TRUE(log.lines().empty());
            continue;
        }
        EXPECT_EQ(recorder->events.back(), "fail " + std::to_string(net::kErrorTimedOut));
        const std::string said = "The answer came at less than 1024 bytes a second over 3 seconds.";
        EXPECT_EQ(recorder->failure, said);
        // No piece sent after the first 3 s (the sixth goes out at 3 s) reached it.
        EXPECT_LE(recorder->body.size(), 6 * c.pieceBytes);
        EXPECT_EQ(log.lines(), std::vector<std::string>{"net: " + server.url("/voice.zip") + ": " + said});
    }
}

// A stream whose server says nothing at all, found by a worker that wakes late past both its
// idle time-out (1 s) and its first stretch of three: the time-out ran out first and is said.
TEST_F(DownloadTaskTest, ASilentStreamFoundLateSaysItsTimeOut) {
    auto clock = std::make_shared<core::ManualClock>();
    testsupport::ManualRequestLimits limits(clock);
    Reply silent = Reply::text(200, "late");
    silent.gate = std::make_shared<fakehttp::Gate>(); // never opened
    server.route("GET", "/voice.zip", silent);
    core::LogCapture log;
    net::Request request(server.url("/voice.zip"));
    request.timeoutInterval = 1;
    auto task = net::DownloadTask::create(request, recorder);
    task->start();
    EXPECT_TRUE(server.waitForRequests(1));
    clock->advance(5);
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder->done; }, "the download to end"));
    EXPECT_EQ(recorder->events, std::vector<std::string>{"fail " + std::to_string(net::kErrorTimedOut)});
    const std::string said = "No answer came within the 1 seconds this request waits for one.";
    EXPECT_EQ(recorder->failure, said);
    EXPECT_EQ(log.lines(), std::vector<std::string>{"net: " + server.url("/voice.zip") + ": " + said});
}

} // namespace
