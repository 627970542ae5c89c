// The analytics stand-in: every record as a JSON line in the data root's file, and, with a
// session key and a collector, the same record posted to a loopback collector with bounded
// retries.
#include "sdk/Analytics.h"
#include "platform/core/TempDataRoot.h"
#include "support/net/FakeHttpServer.h"

#include "core/Clock.h"
#include "core/Config.h"
#include "core/FileSystem.h"
#include "core/Json.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <thread>
#include <vector>

namespace {

using sdk::Analytics;

// Runs the shared Analytics object and compares its two outputs: the file, read back by
// fileRecords, and the requests a loopback server recorded, parsed by bodyOf. Either helper turns
// text that is no JSON object into an empty dictionary, so a damaged record is still counted and
// fails a check on its fields. Analytics, the clock and the configuration are shared by the whole
// process, so the fixture sets them afresh before a test. Posting tests name a collector, start a
// session with a key, log, and then flush before they read requests or counts.
std::vector<core::Dictionary> fileRecords() {
    std::vector<core::Dictionary> records;
    auto text = core::FileSystem::readFile(Analytics::filePath());
    if (!text) return records;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        auto value = core::Json::parse(line);
        records.push_back(value && value->asDictionary() ? *value->asDictionary() : core::Dictionary{});
    }
    return records;
}

// Parses a posted body as fileRecords parses a line, so the two can be compared as values rather
// than as text.
core::Dictionary bodyOf(const fakehttp::RecordedRequest& request) {
    auto value = core::Json::parse(request.body);
    return value && value->asDictionary() ? *value->asDictionary() : core::Dictionary{};
}

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Kept before the manual clock replaces it, so that TearDown can put it back for tests
        // outside this fixture.
        previousClock = core::sharedClock();
        clock = std::make_shared<core::ManualClock>();
        core::setClock(clock);
        // A collector that one test names in the shared configuration would otherwise still be set
        // for the next.
        core::Config::shared().setValues({});
        Analytics::shared().resetForTesting();
    }
    void TearDown() override {
        Analytics::shared().resetForTesting();
        core::setClock(previousClock);
    }

    // As a member it is constructed before SetUp and destroyed after TearDown, so both resets run
    // while the temporary root exists.
    TempDataRoot dataRoot;
    std::shared_ptr<core::ManualClock> clock;
    std::shared_ptr<core::Clock> previousClock;
};

} // namespace

TEST_F(AnalyticsTest, recordsAreWrittenAsJsonLinesInOrder) {
    auto& analytics = Analytics::shared();
    analytics.logEvent("App.Started");
    // The manual clock moves by just this much between the two records, so their times differ by
    // 2.5 whatever value it started from.
    clock->advance(2.5);
    analytics.logEvent("SportSession.Started", {{"SportType", 64}, {"SportSessionType", "Workout"}});
    analytics.logPageView();

    // No flush is needed before reading the file: a record is expected there once its log call has
    // returned. Flushing matters for the posts.
    auto records = fileRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0]["type"], core::Value("event"));
    EXPECT_EQ(records[0]["name"], core::Value("App.Started"));
    EXPECT_FALSE(records[0].count("parameters"));
    EXPECT_EQ(records[1]["parameters"],
              core::Value(core::Dictionary{{"SportType", 64}, {"SportSessionType", "Workout"}}));
    EXPECT_DOUBLE_EQ(records[1]["time"].asDouble().value_or(0) - records[0]["time"].asDouble().value_or(0),
                     2.5);
    EXPECT_EQ(records[2]["type"], core::Value("pageView"));
    EXPECT_FALSE(records[2].count("name"));
    // One session for all of them.
    EXPECT_EQ(records[0]["session"], records[2]["session"]);
    EXPECT_NE(records[0]["session"], core::Value(""));
}

TEST_F(AnalyticsTest, aStartedSessionPostsEachRecordWithItsKey) {
    fakehttp::FakeHttpServer collector;
    collector.route("POST", "/collect", fakehttp::Reply::json(200, "{}"));
    // The collector comes from the configuration here; the later tests hand it over with
    // setCollectorURL.
    core::Config::shared().setValue(Analytics::kCollectorConfigKey, collector.url("/collect"));
    auto& analytics = Analytics::shared();

    analytics.logEvent("Before.Start"); // in the file only
    analytics.startSession("ABCDEFGHIJ0123456789");
    analytics.logEvent("CrossPromo.Clicked", {{"app", "pushups"}});
    analytics.logPageView();
    // The counts and requests are read straight after this call, so it has to return with the
    // queued posts finished.
    analytics.flush();

    auto requests = collector.requests();
    // Fatal on a wrong count, since the lines below index into the requests.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(analytics.deliveredCount(), 2u);
    EXPECT_EQ(*requests[0].header(Analytics::kKeyHeader), "ABCDEFGHIJ0123456789");
    EXPECT_EQ(*requests[0].header("Content-Type"), "application/json");
    auto records = fileRecords();
    ASSERT_EQ(records.size(), 3u);
    // The collector gets what the file holds.
    EXPECT_EQ(bodyOf(requests[0]), records[1]);
    // The indices are one apart because Before.Start is records[0] and was not posted: requests[1]
    // pairs with records[2].
    EXPECT_EQ(bodyOf(requests[1]), records[2]);
    // The key stays out of the file.
    EXPECT_EQ(core::FileSystem::readFile(Analytics::filePath())->find("ABCDEFGHIJ"), std::string::npos);
}

TEST_F(AnalyticsTest, nothingIsPostedWithoutKeyCollectorOrSecureTransport) {
    struct Case {
        const char* name;
        std::string key;
        std::optional<std::string> collector;
        bool secureTransport;
        // Requests this row alone should add at the local server.
        size_t posted;
    };
    fakehttp::FakeHttpServer collector;
    collector.route("POST", "/collect", fakehttp::Reply::json(200, "{}"));
    const Case cases[] = {
        {"no key", "", collector.url("/collect"), true, 0},
        {"no collector", "KEY", std::nullopt, true, 0},
        // Would go in the clear to another machine (and is never reached).
        {"plain http elsewhere", "KEY", "http://collector.example.invalid/collect", true, 0},
        {"loopback http", "KEY", collector.url("/collect"), true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto& analytics = Analytics::shared();
        // Drops the previous row's session, collector and counts before this row's settings are
        // made.
        analytics.resetForTesting();
        // The server is shared by the rows and its count runs on, so the difference from here is
        // what gets checked.
        const size_t before = collector.requestCount();
        analytics.setCollectorURL(c.collector);
        analytics.setSecureTransportEnabled(c.secureTransport);
        analytics.startSession(c.key);
        analytics.logEvent("App.Started");
        analytics.flush();
        EXPECT_EQ(collector.requestCount() - before, c.posted);
        // Tells a record that was not tried from one tried and given up, which the local server's
        // count cannot show for a collector on another host.
        EXPECT_EQ(analytics.failedCount(), 0u);
    }
}

TEST_F(AnalyticsTest, aRecordIsTriedAgainAFewTimesAtMost) {
    fakehttp::FakeHttpServer collector;
    // Shared, so that copies of the handler count together, and atomic, so that the server may
    // call it from a thread other than the test's.
    auto answered = std::make_shared<std::atomic<int>>(0);
    collector.route("POST", "/collect", [answered](const fakehttp::RecordedRequest&) {
        // The old value is compared: requests one and two see 0 and 1 and get a 503, the third
        // sees 2 and gets the 200. One record thus costs three requests and counts as one
        // delivery.
        return (*answered)++ < 2 ? fakehttp::Reply::json(503, "{}") : fakehttp::Reply::json(200, "{}");
    });
    collector.route("POST", "/down", fakehttp::Reply::json(500, "{}"));
    auto& analytics = Analytics::shared();
    analytics.setCollectorURL(collector.url("/collect"));
    analytics.startSession("KEY");
    analytics.logEvent("SportSession.Uploaded");
    analytics.flush();
    EXPECT_EQ(collector.requestCount(), 3u);
    EXPECT_EQ(analytics.deliveredCount(), 1u);

    // Changed within the running session, after the flush has settled the first record; the key
    // from startSession stays in use.
    analytics.setCollectorURL(collector.url("/down"));
    analytics.logEvent("SportSession.Uploaded");
    analytics.flush();
    // The server counts both routes together: three requests for the first record, then the full
    // number of attempts for the one that meets a 500 each time.
    EXPECT_EQ(collector.requestCount(), 3u + Analytics::kMaxAttempts);
    EXPECT_EQ(analytics.failedCount(), 1u);
}

TEST_F(AnalyticsTest, linesFromSeveralThreadsStayWhole) {
    auto& analytics = Analytics::shared();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&analytics, t] {
            for (int i = 0; i < 50; ++i)
                analytics.logEvent("Thread.Event", {{"thread", t}, {"index", i}});
        });
    // The file is read directly below, so the writers must have ended first.
    for (auto& thread : threads)
        thread.join();
    auto records = fileRecords();
    ASSERT_EQ(records.size(), 200u);
    // For each thread, the index its next record should carry. Threads may interleave freely:
    // thread 0 index 0, thread 2 index 0, thread 0 index 1 passes, while a lost or swapped record
    // of one thread does not.
    std::vector<int> next(4, 0);
    for (auto& record : records) {
        auto parameters = record["parameters"].asDictionary();
        // A line torn by another thread's write would have parsed to an empty dictionary and stops
        // the test here.
        ASSERT_TRUE(parameters);
        const int thread = static_cast<int>(parameters->at("thread").asInt().value_or(-1));
        // Guards the index into next: a missing thread number becomes -1, which as a size_t would
        // lie far outside the vector.
        ASSERT_GE(thread, 0);
        // Each thread's records keep its order.
        EXPECT_EQ(parameters->at("index").asInt().value_or(-1), next[static_cast<size_t>(thread)]++);
    }
}

TEST_F(AnalyticsTest, theFileIsTheOwnersAloneAndDropsItsOldestRecordsPastItsLimit) {
    // A file left readable by others (an earlier version) is closed to them at the next record.
    ASSERT_TRUE(core::FileSystem::writeAtomically(Analytics::filePath(), "{\"name\":\"Old\"}\n", 0644));
    auto& analytics = Analytics::shared();
    analytics.logEvent("First");
    EXPECT_EQ(core::FileSystem::permissions(Analytics::filePath()), 0600u);

    const std::string padding(10000, 'x');
    // The division rounds down by less than one padding, so twenty more records put the padding
    // alone over 190,000 bytes past the limit, and trimming has to happen.
    const int count = static_cast<int>(Analytics::kMaxFileBytes / padding.size()) + 20;
    for (int i = 0; i < count; ++i)
        analytics.logEvent("Padded", {{"index", i}, {"padding", padding}});
    const auto text = core::FileSystem::readFile(Analytics::filePath()).value_or("");
    EXPECT_LE(text.size(), Analytics::kMaxFileBytes);
    // Asked again after trimming, which must not loosen the permissions.
    EXPECT_EQ(core::FileSystem::permissions(Analytics::filePath()), 0600u);
    auto records = fileRecords();
    ASSERT_FALSE(records.empty());
    // Whole records, the newest kept, the oldest gone.
    EXPECT_EQ(records.back()["parameters"]["index"], core::Value(count - 1));
    // With a padded record in front, both Old and First have been trimmed away; an index above 0
    // then shows that padded records were dropped too.
    EXPECT_EQ(records.front()["name"], core::Value("Padded"));
    EXPECT_GT(records.front()["parameters"]["index"].intOr(0), 0);
    // A record cut in the middle by trimming would parse to an empty dictionary and have no name.
    for (const auto& record : records)
        EXPECT_EQ(record.count("name"), 1u);
}

// A collector that refuses (a rejected key, a 401 asking for a login the kit never gives) is
// asked once per record, not three times, and nothing is given up: the record waits.
TEST_F(AnalyticsTest, aRefusingCollectorIsAskedOnceAndTheRecordWaits) {
    // The header sets this answer apart from the plain 401: an HTTP client may react to a
    // challenge by repeating the request, and the test expects a single one.
    fakehttp::Reply challenge = fakehttp::Reply::json(401, "{}");
    challenge.headers.emplace_back("WWW-Authenticate", "Basic realm=\"collector\"");
    const struct Case {
        const char* name;
        fakehttp::Reply answer;
    } cases[] = {{"unknown key", fakehttp::Reply::json(403, "{}")},
                 {"plain 401", fakehttp::Reply::json(401, "{}")},
                 {"401 asking for a login", challenge}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Held records survive resetForTesting in the data root, so with a common root the next
        // row's session would send the previous row's record as well and exceed one request.
        TempDataRoot root; // each case's records alone
        fakehttp::FakeHttpServer collector;
        collector.route("POST", "/collect", c.answer);
        auto& analytics = Analytics::shared();
        analytics.resetForTesting();
        analytics.setCollectorURL(collector.url("/collect"));
        analytics.startSession("KEY");
        analytics.logEvent("App.Started");
        analytics.flush();
        EXPECT_EQ(collector.requestCount(), 1u);
        // A refusal leaves the record held, neither delivered nor failed, unlike the repeated 500
        // above, which ends as a failure.
        EXPECT_EQ(analytics.heldCount(), 1u);
        EXPECT_EQ(analytics.deliveredCount(), 0u);
        EXPECT_EQ(analytics.failedCount(), 0u);
    }
}

// Trimming keeps the newest records that fit: one record larger than the file may hold is
// left out, and the ones before it stay.
TEST_F(AnalyticsTest, aRecordLargerThanTheFileMayHoldDoesNotEmptyIt) {
    auto& analytics = Analytics::shared();
    analytics.logEvent("Older", {{"padding", std::string(300 * 1024, 'o')}});
    analytics.logEvent("Recent");
    // Dropping records from the oldest on until the rest fits would remove Older and Recent before
    // reaching this one. At 900 KiB it exceeds the limit by itself, while the 300 KiB record fits
    // beside the small ones.
    analytics.logEvent("Huge", {{"padding", std::string(900 * 1024, 'h')}});
    auto records = fileRecords();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0]["name"], core::Value("Older"));
    EXPECT_EQ(records[1]["name"], core::Value("Recent"));

    // Leaving a record out must not stop later ones from being appended.
    analytics.logEvent("Next");
    records = fileRecords();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[2]["name"], core::Value("Next"));
}

// Records a refusing collector holds back outlive the process: the next session with a key
// and a collector sends them first, in order, and a session without one sends nothing old.
TEST_F(AnalyticsTest, heldRecordsAreSentByTheNextSession) {
    fakehttp::FakeHttpServer collector;
    // Lets the test change the server's answer between the two sessions without replacing the
    // route.
    auto status = std::make_shared<std::atomic<int>>(403);
    collector.route("POST", "/collect", [status](const fakehttp::RecordedRequest&) {
        return fakehttp::Reply::json(status->load(), "{}");
    });
    auto& analytics = Analytics::shared();
    analytics.logEvent("Before.Any.Collector"); // never for the collector
    analytics.setCollectorURL(collector.url("/collect"));
    analytics.startSession("KEY");
    analytics.logEvent("First");
    analytics.logEvent("Second");
    analytics.flush();
    ASSERT_EQ(analytics.heldCount(), 2u);
    // The mark lies beside the record file while records wait, and is gone once they have been
    // delivered.
    EXPECT_TRUE(core::FileSystem::exists(Analytics::filePath() + Analytics::kMarkSuffix));

    // The process ends: what it held in memory is gone. The next one starts a session.
    analytics.resetForTesting();
    status->store(200);
    // The refused requests stay in the server's list, so the second session's requests begin at
    // this index.
    const size_t refused = collector.requestCount();
    analytics.setCollectorURL(collector.url("/collect"));
    analytics.startSession("KEY");
    analytics.logEvent("Third");
    analytics.flush();
    auto requests = collector.requests();
    std::vector<std::string> names;
    for (size_t i = refused; i < requests.size(); ++i)
        names.push_back(bodyOf(requests[i])["name"].asString() ? *bodyOf(requests[i])["name"].asString()
                                                               : "?");
    // Third was logged after the session began, yet follows the two held ones.
    // Before.Any.Collector precedes them in the file and is still left out.
    EXPECT_EQ(names, (std::vector<std::string>{"First", "Second", "Third"}));
    EXPECT_EQ(analytics.heldCount(), 0u);
    EXPECT_FALSE(core::FileSystem::exists(Analytics::filePath() + Analytics::kMarkSuffix));

    // Nothing waits any more: a further session sends only its own records.
    analytics.resetForTesting();
    analytics.setCollectorURL(collector.url("/collect"));
    analytics.startSession("KEY");
    analytics.flush();
    // Nothing was logged in this session, so an unchanged total shows that delivered records are
    // not sent again.
    EXPECT_EQ(collector.requestCount(), requests.size());
}
