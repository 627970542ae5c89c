/*
 * Downloads files from a local fake HTTP server and checks three things: the reports to the
 * delegate, the bytes on disk and the lifetime of the downloader. A test sets up a route, gets a
 * downloader from the fixture and calls startDownloading(), which returns once the download has
 * finished, failed or been cancelled, so results are checked right after it. The delegate hears
 * start, then request, then progress for the pieces if the length is known, then one end or one
 * failure. A cancelled download gets neither of the last two. Replies with small or cut bodies
 * stand for slow and broken connections.
 */
#include "ZipTestSupport.h"

#include "core/FileSystem.h"
#include "core/RunLoop.h"
#include "frameworks/module-framework/LargeFileDownloader.h"
#include "support/ManualClockFixture.h"
#include "support/Wait.h"
#include "support/net/FakeHttpServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using voicetest::TempFolder;

namespace {

// Writes down every report, in order.
class RecordingDelegate : public LargeFileDownloaderDelegate {
public:
    // Changes the request before it goes out; the first test finds this header again on the
    // server's side.
    void largeFileDownloaderWillUseRequest(LargeFileDownloader&, net::Request& request) override {
        events.push_back("request");
        request.setHeader("X-Voice", "de2");
    }
    void downloadingWillStart(LargeFileDownloader&) override { events.push_back("start"); }
    // The fraction is recorded before the hook runs, so the piece that triggers a cancel is still
    // in the list.
    void downloadProgressForUpdatedTo(LargeFileDownloader& downloader, float fraction) override {
        progress.push_back(fraction);
        if (onProgress) onProgress(downloader);
    }
    // The event is noted before the hook runs, because the hook may release the downloader that is
    // reporting.
    void downloadingDidEnd(LargeFileDownloader&) override {
        events.push_back("end");
        if (onReport) onReport();
    }
    void downloadingForFailedWithError(LargeFileDownloader&, const core::Error& error) override {
        events.push_back("failed");
        errors.push_back(error);
        if (onReport) onReport();
    }

    std::vector<std::string> events;
    std::vector<float> progress;
    std::vector<core::Error> errors;
    // Optional hooks; an unset one is skipped. They let a test cancel or release the downloader
    // from inside a report.
    std::function<void(LargeFileDownloader&)> onProgress;
    std::function<void()> onReport;
};

class LargeFileDownloaderTest : public ManualClockTest {
protected:
    void TearDown() override {
        // Pieces that arrived after a download ended wait on the main queue; they report nothing.
        // A transfer may still be ending on its worker: it must queue what it queues now, not
        // in the next test.
        server.stop();
        // Comes after the server has stopped: stopping ends replies that are still pausing between
        // pieces, so this wait does not last as long as their delays.
        EXPECT_TRUE(testsupport::waitForWorkers("the downloads to end"));
        ManualClockTest::TearDown();
    }
    // Uses the delegate the fixture holds at this moment, so a test that wants a fresh recorder
    // must replace the member before calling this.
    std::shared_ptr<LargeFileDownloader> makeDownloader(const std::string& path,
                                                        const std::string& fileName) {
        auto downloader = LargeFileDownloader::initWithUrlAndFileName(server.url(path), fileName);
        downloader->setDelegate(delegate);
        return downloader;
    }
    // The folders vfb/de2 do not exist in a new temporary folder; the downloader has to create
    // them.
    std::string target() const { return folder.path() + "/vfb/de2/download.zip"; }

    // Declared first and so destroyed last: the folder is still there while the server and the
    // delegate go away.
    TempFolder folder;
    fakehttp::FakeHttpServer server;
    std::shared_ptr<RecordingDelegate> delegate = std::make_shared<RecordingDelegate>();
};

TEST_F(LargeFileDownloaderTest, StreamsTheBodyIntoTheFileWithProgress) {
    std::string body(1000, 'x');
    // The letters repeat every 26 bytes, which does not divide 400, so the pieces start
    // differently: byte 0 is 'a', byte 400 is 'k' and byte 800 is 'u'. A lost or swapped piece
    // would change the file.
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>('a' + i % 26);
    fakehttp::Reply reply = fakehttp::Reply::text(200, body, "application/zip");
    // 1000 bytes in pieces of 400 arrive as 400, 400 and 200, which gives the progress 0.4, 0.8
    // and 1.0 expected below.
    reply.chunkSize = 400;
    reply.delayBetweenChunks = 0.15; // each piece arrives on its own
    server.route("GET", "/voices/de2.zip", reply);

    auto downloader = makeDownloader("/voices/de2.zip", target());
    downloader->startDownloading();

    EXPECT_TRUE(downloader->isFinished());
    // The start is reported before the request is offered for changes.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "request", "end"}));
    EXPECT_EQ(delegate->progress, (std::vector<float>{0.4f, 0.8f, 1.0f}));
    EXPECT_EQ(downloader->expectedContentLength(), 1000);
    EXPECT_EQ(downloader->downloadedBytes(), 1000);
    EXPECT_EQ(core::FileSystem::readFile(target()), body); // the folders were made on the way
    ASSERT_EQ(server.requestCount(), 1u);
    ASSERT_TRUE(server.requests()[0].header("X-Voice"));
    EXPECT_EQ(*server.requests()[0].header("X-Voice"), "de2");
}

TEST_F(LargeFileDownloaderTest, WithoutALengthWritesEverythingButReportsNoProgress) {
    core::FileSystem::createDirectories(folder.path() + "/vfb/de2");
    // The old content is longer than the six new bytes; writing over it without emptying the file
    // first would leave its tail behind.
    core::FileSystem::writeAtomically(target(), "an older, longer archive that must go");
    fakehttp::Reply reply = fakehttp::Reply::text(200, "PK-new", "application/zip");
    // A fraction needs the total size; without it the body is still written, but no progress is
    // reported.
    reply.omitContentLength = true;
    server.route("GET", "/voices/de2.zip", reply);

    makeDownloader("/voices/de2.zip", target())->startDownloading();

    EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "request", "end"}));
    EXPECT_TRUE(delegate->progress.empty());
    EXPECT_EQ(core::FileSystem::readFile(target()), "PK-new");
}

TEST_F(LargeFileDownloaderTest, ABadStatusIsOneFailureWithTheStatus) {
    server.route("GET", "/voices/de2.zip", fakehttp::Reply::text(404, "not here"));

    auto downloader = makeDownloader("/voices/de2.zip", target());
    downloader->startDownloading();

    EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "request", "failed"}));
    ASSERT_EQ(delegate->errors.size(), 1u);
    const auto& error = delegate->errors[0];
    // The status is part of the domain text and also stands in userInfo as a number, while the
    // code stays -1 whatever the status.
    EXPECT_EQ(error.domain, "LargeFileDownloader encountered response code other than 200 <= x < 300: 404");
    EXPECT_EQ(error.code, -1);
    EXPECT_EQ(error.userInfo.at("statusCode").asInt(), 404);
    EXPECT_TRUE(delegate->progress.empty());
    // The refused answer still leaves the target file, empty.
    EXPECT_EQ(core::FileSystem::readFile(target()), "");
}

TEST_F(LargeFileDownloaderTest, ALostConnectionIsAFailureNotAnEnd) {
    fakehttp::Reply reply = fakehttp::Reply::text(200, std::string(1000, 'z'), "application/zip");
    // The reply promises 1000 bytes and breaks off after 400, so the missing rest must not pass
    // for a completed file.
    reply.cutAfterBodyBytes = 400;
    server.route("GET", "/voices/de2.zip", reply);

    makeDownloader("/voices/de2.zip", target())->startDownloading();

    ASSERT_EQ(delegate->events.back(), "failed");
    EXPECT_EQ(std::count(delegate->events.begin(), delegate->events.end(), "end"), 0);
    // The error keeps the network layer's domain, which sets it apart from the downloader's own
    // status and file errors.
    EXPECT_EQ(delegate->errors[0].domain, net::kURLErrorDomain);
}

// A target that cannot be opened or written ends the download as a failure, never as a
// completed download.
TEST_F(LargeFileDownloaderTest, AnUnwritableTargetIsAFailure) {
    // A plain file stands where a folder is needed, so the folders below it cannot be made.
    core::FileSystem::writeAtomically(folder.path() + "/plain-file", "not a folder");
    struct Case {
        const char* name;
        std::string fileName;
    } cases[] = {
        {"cannot be created", folder.path() + "/plain-file/de2/download.zip"},
        {"disk full", "/dev/full"},
    };
    server.route("GET", "/voices/de2.zip",
                 fakehttp::Reply::text(200, std::string(1000, 'y'), "application/zip"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new recorder for each case, so the events and errors of the first are not counted in
        // the second.
        delegate = std::make_shared<RecordingDelegate>();
        auto downloader = makeDownloader("/voices/de2.zip", c.fileName);
        downloader->startDownloading();
        EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "request", "failed"}));
        ASSERT_EQ(delegate->errors.size(), 1u);
        EXPECT_EQ(delegate->errors[0].domain, "LargeFileDownloaderFileError");
        EXPECT_TRUE(downloader->isFinished());
    }
}

TEST_F(LargeFileDownloaderTest, CancelEndsTheWaitWithoutAReport) {
    fakehttp::Reply reply = fakehttp::Reply::text(200, std::string(1000, 'c'), "application/zip");
    reply.chunkSize = 400;
    // The second piece is far off, so the call can only return soon if cancel() itself ends the
    // wait.
    reply.delayBetweenChunks = 30; // ended early when the server stops
    server.route("GET", "/voices/de2.zip", reply);
    auto downloader = makeDownloader("/voices/de2.zip", target());
    // Cancels from inside the first progress report, after 400 of 1000 bytes, hence the single 0.4
    // below.
    delegate->onProgress = [](LargeFileDownloader& d) { d.cancel(); };

    downloader->startDownloading();

    EXPECT_TRUE(downloader->isFinished());
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"start", "request"}));
    EXPECT_EQ(delegate->progress, (std::vector<float>{0.4f}));
}

// The owner may drop the downloader from inside its report; the downloader lives on until
// it has finished reporting and startDownloading has returned.
TEST_F(LargeFileDownloaderTest, TheOwnerMayReleaseItFromItsOwnReport) {
    server.route("GET", "/ok.zip", fakehttp::Reply::text(200, std::string(1000, 'o'), "application/zip"));
    server.route("GET", "/missing.zip", fakehttp::Reply::text(404, ""));
    for (const char* path : {"/ok.zip", "/missing.zip"}) {
        SCOPED_TRACE(path);
        delegate = std::make_shared<RecordingDelegate>();
        auto owner = makeDownloader(path, target());
        // A weak pointer watches the downloader without keeping it alive.
        std::weak_ptr<LargeFileDownloader> watch = owner;
        delegate->onReport = [&owner] { owner.reset(); };
        // The call goes through a raw pointer because the report empties owner while
        // startDownloading() is still running. From then on the downloader has to keep itself
        // alive until the call returns.
        LargeFileDownloader* raw = owner.get();
        raw->startDownloading();
        // Both paths give three events: start and request, then end for the first and failed for
        // the second.
        EXPECT_EQ(delegate->events.size(), 3u);
        // Whatever kept the downloader alive during the call is released by the time it returns,
        // so nothing leaks.
        EXPECT_TRUE(watch.expired());
    }
}

} // namespace
