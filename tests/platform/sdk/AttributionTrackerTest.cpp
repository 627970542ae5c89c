// The attribution tracker stand-in: its reports as JSON to a loopback collector, with bounded
// retries, and nothing at all without a collector.
#include "sdk/AttributionTracker.h"
#include "support/net/FakeHttpServer.h"

#include "core/Config.h"
#include "core/Json.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

using sdk::AttributionTracker;

// Sends reports through an AttributionTracker and checks what a loopback server received and how
// the tracker counted the outcome. trackerFor points a tracker at the server's /collect route and
// fills in the identifying fields that the first test expects back in a report; attributionBody
// parses a recorded body for that comparison. Tests that send use their own server and flush
// before reading counts. The configured collector is process-wide, so the test that sets it also
// clears it again.
std::shared_ptr<AttributionTracker> trackerFor(const fakehttp::FakeHttpServer& collector) {
    auto tracker = AttributionTracker::createWithCollector(collector.url("/collect"));
    tracker->setURLScheme("ad.com.example.rizare");
    tracker->setClientKey("ABCDEFGH12345678");
    tracker->setStoreIdentifier("123456789");
    tracker->setUpgrade(true);
    return tracker;
}

// A body that is no JSON object gives an empty dictionary, so a comparison fails instead of a null
// pointer being followed.
core::Dictionary attributionBody(const fakehttp::RecordedRequest& request) {
    auto value = core::Json::parse(request.body);
    return value && value->asDictionary() ? *value->asDictionary() : core::Dictionary{};
}

} // namespace

TEST(AttributionTrackerTest, reportsGoAsJsonToTheCollectorInOrder) {
    fakehttp::FakeHttpServer collector;
    collector.route("POST", "/collect", fakehttp::Reply::json(200, "{}"));
    auto tracker = trackerFor(collector);
    tracker->reportAppOpen();
    tracker->sendEvent("SportSession.Uploaded");
    tracker->sendEvent("App.Login", "Email");
    tracker->flush();

    auto requests = collector.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(tracker->deliveredCount(), 3u);
    EXPECT_EQ(*requests[0].header("Content-Type"), "application/json");
    // The whole dictionary is compared, so a surplus field fails as well as a missing one. The
    // last four entries are the values trackerFor set.
    EXPECT_EQ(attributionBody(requests[0]), (core::Dictionary{{"event", "AppOpen"},
                                                              {"data", ""},
                                                              {"urlScheme", "ad.com.example.rizare"},
                                                              {"clientKey", "ABCDEFGH12345678"},
                                                              {"storeIdentifier", "123456789"},
                                                              {"upgrade", true}}));
    EXPECT_EQ(attributionBody(requests[1])["event"], core::Value("SportSession.Uploaded"));
    EXPECT_EQ(attributionBody(requests[2])["event"], core::Value("App.Login"));
    EXPECT_EQ(attributionBody(requests[2])["data"], core::Value("Email"));
}

TEST(AttributionTrackerTest, aReportIsTriedAgainAFewTimesAtMost) {
    struct Case {
        const char* name;
        // The rows that should never see a 200 use 99, far above the three requests a row expects
        // at most.
        int failingAnswers; // before a 200
        fakehttp::Reply failure;
        // One report is sent per row, so delivered and failed add up to 1.
        size_t requests, delivered, failed;
    };
    fakehttp::Reply cut;
    // The connection ends without a response, which should be retried like a server error.
    cut.cutBeforeHead = true;
    // A 401 asking for a login the tracker never gives is a refusal as any other 4xx.
    fakehttp::Reply challenge = fakehttp::Reply::json(401, "{}");
    challenge.headers.emplace_back("WWW-Authenticate", "Bearer realm=\"collector\"");
    // Server errors and missing answers are tried up to three times, whereas a 4xx ends the report
    // after one request. A refused report counts as failed here; the Analytics tests expect a
    // refused record to be held.
    const Case cases[] = {
        {"two server errors", 2, fakehttp::Reply::json(503, "{}"), 3, 1, 0},
        {"server errors only", 99, fakehttp::Reply::json(500, "{}"), 3, 0, 1},
        {"no answer at all", 99, cut, 3, 0, 1},
        {"refused report", 99, fakehttp::Reply::json(400, "{}"), 1, 0, 1},
        {"unknown key", 99, fakehttp::Reply::json(403, "{}"), 1, 0, 1},
        {"login asked for", 99, challenge, 1, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fakehttp::FakeHttpServer collector;
        // Made anew for each row, so the failures are counted from zero.
        auto answered = std::make_shared<std::atomic<int>>(0);
        collector.route("POST", "/collect", [c, answered](const fakehttp::RecordedRequest&) {
            // With two failing answers, counts 0 and 1 give the failure and count 2 the 200: three
            // requests, one delivery. With 99, all three attempts fail.
            return (*answered)++ < c.failingAnswers ? c.failure : fakehttp::Reply::json(200, "{}");
        });
        auto tracker = trackerFor(collector);
        tracker->sendEvent("App.Opened");
        tracker->flush();
        EXPECT_EQ(collector.requestCount(), c.requests);
        EXPECT_EQ(tracker->deliveredCount(), c.delivered);
        EXPECT_EQ(tracker->failedCount(), c.failed);
    }
}

TEST(AttributionTrackerTest, withoutACollectorNothingIsSent) {
    fakehttp::FakeHttpServer collector;
    collector.route("POST", "/collect", fakehttp::Reply::json(200, "{}"));
    // create() takes its collector from the configuration, so a value left there would give the
    // second tracker one.
    core::Config::shared().setValue(AttributionTracker::kCollectorConfigKey, core::Value());
    for (auto tracker :
         {AttributionTracker::createWithCollector(std::nullopt), AttributionTracker::create()}) {
        EXPECT_FALSE(tracker->hasCollector());
        tracker->reportAppOpen();
        tracker->sendEvent("App.Register");
        tracker->flush();
        // Without a collector a report is dropped and not counted as a failure, so both counts
        // stay zero.
        EXPECT_EQ(tracker->deliveredCount() + tracker->failedCount(), 0u);
    }
    // Also the baseline for the single request expected at the end of the test.
    EXPECT_EQ(collector.requestCount(), 0u);

    // The configured collector is the one the plain tracker uses.
    core::Config::shared().setValue(AttributionTracker::kCollectorConfigKey, collector.url("/collect"));
    // Created after the value is set, unlike the two trackers above, which were made while the
    // configuration named no collector.
    auto configured = AttributionTracker::create();
    configured->sendEvent("App.Register");
    configured->flush();
    EXPECT_EQ(collector.requestCount(), 1u);
    // Cleared again because the configuration outlives this test, while the server it points to
    // does not.
    core::Config::shared().setValue(AttributionTracker::kCollectorConfigKey, core::Value());
}

TEST(AttributionTrackerTest, itHandlesTheURLsOfItsOwnScheme) {
    auto tracker = AttributionTracker::createWithCollector(std::nullopt);
    // The same scheme is accepted once it has been set; before that the tracker claims no URL.
    EXPECT_FALSE(tracker->handleOpenURL("ad.com.example.rizare://open"));
    tracker->setURLScheme("ad.com.example.rizare");
    struct Case {
        const char* url;
        bool handled;
    };
    // The part before the colon must equal the scheme, ignoring case. "AD.Com.Example.Rizare:x"
    // passes without slashes, a scheme with one letter more does not, and the bare name fails for
    // want of a colon.
    for (const Case& c :
         {Case{"ad.com.example.rizare://open?ADXID=1", true}, Case{"AD.Com.Example.Rizare:x", true},
          Case{"ad.com.example.rizarex://open", false}, Case{"https://example.com/?ADXID=1", false},
          Case{"ad.com.example.rizare", false}}) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(tracker->handleOpenURL(c.url), c.handled);
    }
}
