// The install-attribution handler: set-up of the tracker, the upgrade flag, deep links and the
// query parsing behind them; with tracking off, no handler at all.
#include "common/ZVAdXHandler.h"
#include "common/PackageFixture.h"
#include "sdk/AttributionTracker.h"
#include "support/net/FakeHttpServer.h"

#include "core/Config.h"
#include "core/Json.h"
#include "core/UserDefaults.h"

namespace {

// Handlers made here report to a local fake server. They share the user defaults of the test's
// data root, so what one handler stores there is found by the next.
class ZVAdXHandlerTest : public PackageTest {
protected:
    void SetUp() override {
        PackageTest::SetUp();
        collector.route("POST", "/collect", fakehttp::Reply::json(200, "{}"));
    }

    // Makes a new handler and tracker on every call, so calling it again within a test acts like
    // another launch of the app.
    std::shared_ptr<ZVAdXHandler> handler() {
        return std::make_shared<ZVAdXHandler>(
            sdk::AttributionTracker::createWithCollector(collector.url("/collect")));
    }

    // The event and data of each report the collector received.
    std::vector<std::pair<std::string, std::string>> reports(const ZVAdXHandler& h) {
        // Reports may still be waiting in the tracker; flushed first, they are among the requests
        // read below.
        h.tracker()->flush();
        std::vector<std::pair<std::string, std::string>> out;
        for (const auto& r : collector.requests()) {
            auto value = core::Json::parse(r.body);
            // A missing field becomes "?", which keeps it apart from data that was sent but empty,
            // as for "AppOpen". Every body has to be valid JSON, as the parsed value is used
            // directly.
            out.emplace_back((*value)["event"].stringOr("?"), (*value)["data"].stringOr("?"));
        }
        return out;
    }

    fakehttp::FakeHttpServer collector;
};

using Pairs = std::map<std::string, std::string>;

} // namespace

TEST(ZVAdXHandlerQueryTest, queryTextsBecomePairsOfDecodedValues) {
    struct Case {
        const char* query;
        Pairs pairs;
    };
    // A piece without "=" yields no pair, while one that starts with "=" has an empty key:
    // "alone&k=v&&=empty" leaves "k" and "". Of two equal keys the later value wins. "+" and "%20"
    // both become a blank.
    const Case cases[] = {
        {"", {}},
        {"a=1&b=x+y%20z", {{"a", "1"}, {"b", "x y z"}}},
        {"ADXID=abc%2Bdef&ADXID=second", {{"ADXID", "second"}}},
        // Split at the first "=" only: the value keeps the rest.
        {"url=https://example.com/?q=1", {{"url", "https://example.com/?q=1"}}},
        {"alone&k=v&&=empty", {{"k", "v"}, {"", "empty"}}},
        {"name=J%C3%BCrgen", {{"name", "J\xC3\xBCrgen"}}},
        // Broken escapes and bytes that are no UTF-8 drop their pair only.
        {"a=%zz&b=%4&c=%&d=ok", {{"d", "ok"}}},
        {"bad=%C3%28&overlong=%C0%AF&good=%E2%82%AC", {{"good", "\xE2\x82\xAC"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(ZVAdXHandler::parseQueryString(c.query), c.pairs);
    }
}

TEST_F(ZVAdXHandlerTest, onlyDeepLinksWithAnAttributionIdAreClaimed) {
    auto h = handler();
    const std::string scheme = h->tracker()->urlScheme();
    // Searching backwards from position 0 can match only at the start, so this tests for the
    // prefix.
    EXPECT_EQ(scheme.rfind("ad.", 0), 0u);

    EXPECT_FALSE(h->handleOpenUrl(scheme + "://open?campaign=1"));
    EXPECT_FALSE(h->handleOpenUrl("https://example.com/?campaign=1"));
    // The value ends before "#top", and both ways to write a blank are decoded, which gives
    // "spring sale now" in the report.
    EXPECT_TRUE(h->handleOpenUrl(scheme + "://open?ADXID=spring+sale%20now#top"));
    // Reported, though another handler's URL: the tracker does not claim it.
    EXPECT_FALSE(h->handleOpenUrl("fb123://authorize?ADXID=x"));
    // Reporting depends on the ADXID parameter alone, so the two URLs without it are absent here.
    // The return value depends on the tracker's scheme as well.
    EXPECT_EQ(reports(*h), (std::vector<std::pair<std::string, std::string>>{
                               {"DeepLinkLaunch", "spring sale now"}, {"DeepLinkLaunch", "x"}}));
}

TEST_F(ZVAdXHandlerTest, anUpgradeIsToldByTheLaunchMarkerOrTheSettingsOfAnEarlierVersion) {
    auto& defaults = core::UserDefaults::standard();
    // The first handler finds neither marker nor settings, so this is no upgrade, but it leaves
    // the marker behind. The next handler finds it and reports an upgrade.
    EXPECT_FALSE(handler()->tracker()->isUpgrade());
    EXPECT_TRUE(defaults.boolForKey(ZVAdXHandler::kLaunchMarkerDefaultsKey));
    EXPECT_TRUE(handler()->tracker()->isUpgrade());

    defaults.removeObjectForKey(ZVAdXHandler::kLaunchMarkerDefaultsKey);
    // The stored value is false on purpose: that the setting exists is enough to show an earlier
    // version.
    defaults.setBoolForKey(false, ZVAdXHandler::kIsMetricDefaultsKey);
    EXPECT_TRUE(handler()->tracker()->isUpgrade());
}

TEST_F(ZVAdXHandlerTest, eventsGoToTheTrackerAndWithTrackingOffThereIsNoHandler) {
    auto h = handler();
    h->reportAppOpen();
    h->sendEvent("SportSession.Uploaded");
    h->sendEventWithData("App.Login", "Facebook");
    EXPECT_EQ(reports(*h), (std::vector<std::pair<std::string, std::string>>{
                               {"AppOpen", ""}, {"SportSession.Uploaded", ""}, {"App.Login", "Facebook"}}));

    ZVAdXHandler::enableTracking(true);
    // Holding the first handler keeps its address in use, so the comparison below cannot be misled
    // by a new handler made at the same place.
    auto first = ZVAdXHandler::defaultHandler();
    ASSERT_TRUE(first);
    ZVAdXHandler::enableTracking(true);
    EXPECT_NE(ZVAdXHandler::defaultHandler(), first);
    // Also leaves the process without a default handler for the tests that follow.
    ZVAdXHandler::enableTracking(false);
    EXPECT_FALSE(ZVAdXHandler::defaultHandler());
}
