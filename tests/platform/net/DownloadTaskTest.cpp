#include "net/DownloadTask.h"
#include "support/net/FakeHttpServer.h"

#include "core/RunLoop.h"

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

} // namespace
