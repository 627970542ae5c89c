// The application's analytics records against a collector that refuses the key: nothing is
// counted as delivered, the records wait (the log says why, once), and they all arrive, in
// order, once the collector takes them, in this run or the next. The records' file is the
// owner's alone. A collector that asks for a login is such a refusal, for the install reports
// too.
#include "app/shell/AppDelegateFixture.h"

#include "support/net/FakeHttpServer.h"

#include "app/shell/MainViewController.h"
#include "common/ZVAdXHandler.h"
#include "core/FileSystem.h"
#include "core/Json.h"
#include "core/Log.h"
#include "sdk/Analytics.h"
#include "sdk/AttributionTracker.h"
#include "ui/TabBarController.h"

#include <atomic>

namespace {

class AnalyticsCollectorTest : public AppDelegateTest {
protected:
    bool runsOncePerProcess() const override { return true; }
    void SetUp() override {
        AppDelegateTest::SetUp();
        // The kit is one per process: no count or held record of another test.
        sdk::Analytics::shared().resetForTesting();
    }

    // Opens the settings from the Workout home and closes them again: a page view each time.
    void visitSettings() {
        auto home = std::dynamic_pointer_cast<MainViewController>(delegate->mainController());
        ASSERT_TRUE(home);
        home->settingsButtonPressed(nullptr);
        runFor(1);
        ASSERT_TRUE(delegate->tabBarController()->presentedViewController());
        delegate->tabBarController()->dismissViewControllerAnimated(false);
        runFor(1);
        sdk::Analytics::shared().flush();
    }

    // The application ends, and with it what the analytics kit held in memory.
    void endRun() {
        device::Application::shared().terminate();
        sdk::Analytics::shared().flush();
        sdk::Analytics::shared().resetForTesting();
    }

    static std::vector<std::string> fileLines() {
        const auto file = core::FileSystem::readFile(sdk::Analytics::filePath()).value_or("");
        std::vector<std::string> lines;
        for (size_t at = 0; at < file.size();) {
            const size_t end = file.find('\n', at);
            lines.push_back(file.substr(at, end - at));
            at = end == std::string::npos ? file.size() : end + 1;
        }
        return lines;
    }

    // The bodies the collector received from request `from` on, a record tried again once.
    static std::vector<std::string> deliveredFrom(const fakehttp::FakeHttpServer& collector, size_t from) {
        std::vector<std::string> delivered;
        const auto requests = collector.requests();
        for (size_t i = from; i < requests.size(); ++i)
            if (requests[i].path == "/collect" && (delivered.empty() || delivered.back() != requests[i].body))
                delivered.push_back(requests[i].body);
        return delivered;
    }
};

TEST_F(AnalyticsCollectorTest, aRefusedKeyKeepsTheRecordsUntilTheCollectorTakesThem) {
    fakehttp::FakeHttpServer collector;
    auto status = std::make_shared<std::atomic<int>>(401);
    collector.route("POST", "/collect", [status](const fakehttp::RecordedRequest&) {
        return fakehttp::Reply::json(status->load(), "{}");
    });
    core::Config::shared().setValues(
        {{"analytics",
          core::Dictionary{{"key", "AN-KEY-0123456789"}, {"collectorURL", collector.url("/collect")}}}});
    core::LogCapture log;
    launch();
    auto& analytics = sdk::Analytics::shared();
    analytics.flush();
    ASSERT_GE(collector.requestCount(), 1u);
    const size_t held = analytics.heldCount();
    EXPECT_GE(held, 1u);
    EXPECT_EQ(analytics.deliveredCount(), 0u);

    // More records while the key is refused: each tries once more, and the log does not repeat.
    for (int i = 0; i < 3; ++i)
        visitSettings();
    EXPECT_EQ(analytics.deliveredCount(), 0u);
    EXPECT_GE(analytics.heldCount(), held + 3);
    size_t refusals = 0;
    for (const auto& line : log.lines())
        refusals += line.find("the collector answered 401") != std::string::npos ? 1 : 0;
    EXPECT_EQ(refusals, 1u);
    EXPECT_FALSE(log.contains("AN-KEY-0123456789"));

    // The key is taken again: the next record brings every waiting one, oldest first.
    status->store(200);
    const size_t waiting = analytics.heldCount();
    visitSettings();
    EXPECT_EQ(analytics.heldCount(), 0u);
    EXPECT_GE(analytics.deliveredCount(), waiting + 1);
    EXPECT_EQ(analytics.failedCount(), 0u);
    std::vector<std::string> delivered;
    for (const auto& request : collector.requests())
        if (delivered.empty() || delivered.back() != request.body) delivered.push_back(request.body);
    const auto file = core::FileSystem::readFile(sdk::Analytics::filePath()).value_or("");
    std::string lines;
    for (const auto& body : delivered)
        lines += body + "\n";
    EXPECT_NE(file.find(lines), std::string::npos) << "the collector got the file's records in their order";
    EXPECT_EQ(core::FileSystem::permissions(sdk::Analytics::filePath()), 0600u);
}

// A collector answering 401 with a login challenge (which the transfer reports as a cancelled
// authentication, not as an answer): the records are held and logged with that status, not
// posted three times and dropped; the application ends with them waiting, and the next launch
// sends them first, before its own. The install report to such a collector is refused once.
TEST_F(AnalyticsCollectorTest, aCollectorAskingForALoginKeepsTheRecordsUntilALaterLaunch) {
    fakehttp::FakeHttpServer collector;
    auto status = std::make_shared<std::atomic<int>>(401);
    collector.route("POST", "/collect", [status](const fakehttp::RecordedRequest&) {
        fakehttp::Reply reply = fakehttp::Reply::json(status->load(), "{}");
        if (reply.status == 401) reply.headers.emplace_back("WWW-Authenticate", "Basic realm=\"collector\"");
        return reply;
    });
    fakehttp::Reply challenge = fakehttp::Reply::json(401, "{}");
    challenge.headers.emplace_back("WWW-Authenticate", "Bearer realm=\"attribution\"");
    collector.route("POST", "/attribution", challenge);
    core::Config::shared().setValues(
        {{"analytics",
          core::Dictionary{{"key", "AN-KEY-0123456789"}, {"collectorURL", collector.url("/collect")}}},
         {"attribution", core::Dictionary{{"collectorURL", collector.url("/attribution")}}}});
    auto& analytics = sdk::Analytics::shared();
    core::LogCapture log;
    launch();
    visitSettings();
    visitSettings();
    auto tracker = ZVAdXHandler::defaultHandler() ? ZVAdXHandler::defaultHandler()->tracker() : nullptr;
    ASSERT_TRUE(tracker);
    tracker->flush();
    analytics.flush();

    EXPECT_EQ(analytics.deliveredCount(), 0u);
    EXPECT_EQ(analytics.failedCount(), 0u);
    const size_t held = analytics.heldCount();
    EXPECT_GE(held, 3u);
    size_t posts = 0, reports = 0;
    for (const auto& request : collector.requests()) {
        posts += request.path == "/collect" ? 1 : 0;
        reports += request.path == "/attribution" ? 1 : 0;
    }
    EXPECT_EQ(posts, held) << "each record brings one more try of the first, never three at once";
    EXPECT_TRUE(log.contains("the collector answered 401"));
    EXPECT_FALSE(log.contains("given up"));
    // Each install report is refused at its first try.
    EXPECT_GE(reports, 1u);
    EXPECT_EQ(tracker->failedCount(), reports);
    EXPECT_TRUE(log.contains("report refused by the collector (HTTP 401)"));

    // The application ends; with it what the analytics kit held in memory.
    device::Application::shared().terminate();
    analytics.flush();
    analytics.resetForTesting();
    const auto file = core::FileSystem::readFile(sdk::Analytics::filePath()).value_or("");
    ASSERT_TRUE(core::FileSystem::exists(sdk::Analytics::filePath() + sdk::Analytics::kMarkSuffix));

    // The next launch, with the collector taking records again.
    status->store(200);
    const size_t before = collector.requestCount();
    newApplication();
    launch();
    analytics.flush();
    EXPECT_EQ(analytics.heldCount(), 0u);
    EXPECT_EQ(analytics.failedCount(), 0u);
    EXPECT_GE(analytics.deliveredCount(), held + 1);
    // The first launch's records, oldest first, then this one's.
    std::vector<std::string> lines;
    for (size_t at = 0; at < file.size();) {
        const size_t end = file.find('\n', at);
        lines.push_back(file.substr(at, end - at));
        at = end == std::string::npos ? file.size() : end + 1;
    }
    ASSERT_GE(lines.size(), held);
    const std::vector<std::string> waited(lines.end() - static_cast<std::ptrdiff_t>(held), lines.end());
    std::vector<std::string> delivered;
    const auto requests = collector.requests();
    for (size_t i = before; i < requests.size(); ++i)
        if (requests[i].path == "/collect" && (delivered.empty() || delivered.back() != requests[i].body))
            delivered.push_back(requests[i].body);
    ASSERT_GT(delivered.size(), held);
    EXPECT_EQ(
        std::vector<std::string>(delivered.begin(), delivered.begin() + static_cast<std::ptrdiff_t>(held)),
        waited);
    EXPECT_FALSE(core::FileSystem::exists(sdk::Analytics::filePath() + sdk::Analytics::kMarkSuffix));
}

// Records of a run that posts nothing (no collector configured) are never sent: a later run
// with a collector sends the records a refusing collector held back before them, then its own,
// and none of the run in between.
TEST_F(AnalyticsCollectorTest, onlyTheRecordsHeldBackAreSentByALaterLaunch) {
    fakehttp::FakeHttpServer collector;
    auto status = std::make_shared<std::atomic<int>>(403);
    collector.route("POST", "/collect", [status](const fakehttp::RecordedRequest&) {
        return fakehttp::Reply::json(status->load(), "{}");
    });
    auto configure = [&](bool withCollector) {
        core::Dictionary analytics{{"key", "AN-KEY-0123456789"}};
        if (withCollector) analytics["collectorURL"] = collector.url("/collect");
        core::Config::shared().setValues({{"analytics", analytics}});
    };
    auto& analytics = sdk::Analytics::shared();

    // The collector refuses: the first launch's records wait.
    configure(true);
    launch();
    visitSettings();
    const size_t held = analytics.heldCount();
    ASSERT_GE(held, 2u);
    endRun();
    const std::vector<std::string> first = fileLines();
    ASSERT_GE(first.size(), held);
    const std::vector<std::string> waited(first.end() - static_cast<std::ptrdiff_t>(held), first.end());

    // A launch without a collector: its records go to the file only.
    configure(false);
    newApplication();
    launch();
    visitSettings();
    visitSettings();
    EXPECT_EQ(analytics.heldCount(), 0u);
    endRun();
    const std::vector<std::string> second = fileLines();
    ASSERT_GT(second.size(), first.size());
    const std::vector<std::string> neverSent(second.begin() + static_cast<std::ptrdiff_t>(first.size()),
                                             second.end());

    // The collector takes records again: the held ones come first, then this launch's own.
    status->store(200);
    configure(true);
    const size_t before = collector.requestCount();
    newApplication();
    launch();
    visitSettings();
    EXPECT_EQ(analytics.heldCount(), 0u);
    EXPECT_EQ(analytics.failedCount(), 0u);
    const std::vector<std::string> all = fileLines();
    std::vector<std::string> expected = waited;
    expected.insert(expected.end(), all.begin() + static_cast<std::ptrdiff_t>(second.size()), all.end());
    EXPECT_EQ(deliveredFrom(collector, before), expected);
    for (const std::string& line : neverSent)
        for (const std::string& body : deliveredFrom(collector, 0))
            EXPECT_NE(body, line) << "a record of the launch without a collector was sent";
    EXPECT_FALSE(core::FileSystem::exists(sdk::Analytics::filePath() + sdk::Analytics::kMarkSuffix));
}

} // namespace
