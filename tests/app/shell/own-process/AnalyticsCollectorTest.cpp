// The application's analytics records against a collector that refuses the key: nothing is
// counted as delivered, the records wait (the log says why, once), and they all arrive, in
// order, once the collector takes them. The records' file is the owner's alone.
#include "app/shell/AppDelegateFixture.h"

#include "support/net/FakeHttpServer.h"

#include "app/shell/MainViewController.h"
#include "core/FileSystem.h"
#include "core/Json.h"
#include "core/Log.h"
#include "sdk/Analytics.h"
#include "ui/TabBarController.h"

#include <atomic>

namespace {

class AnalyticsCollectorTest : public AppDelegateTest {
protected:
    bool runsOncePerProcess() const override { return true; }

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

} // namespace
