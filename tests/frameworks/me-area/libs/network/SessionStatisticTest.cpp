// Heart-rate and cadence zone statistics of a session; the upload's answer.
#include "frameworks/me-area/libs/network/records/ZVNetworkSession.h"
#include "frameworks/me-area/libs/network/records/ZVSessionStatistic.h"
#include "frameworks/me-area/libs/network/responses/ZVNUploadSessionSuccessResponse.h"

#include <gtest/gtest.h>

namespace {

// Duration and distance are running totals since the start of the session, not the length of one
// stretch. The zone times checked below are differences between neighbouring samples, so a trace
// needs rising values.
ZVNetworkHeartRate heartRate(int32_t bpm, int32_t durationMs, float distance) {
    ZVNetworkHeartRate sample;
    sample.setHeartRate(bpm);
    sample.setSessionDuration(durationMs);
    sample.setSessionDistance(distance);
    return sample;
}

// Zones 1..5: [100,120) [120,140) [140,160) [160,180) [180,200]; duration 100 s, 1000 m.
std::shared_ptr<ZVNetworkSession> session(std::vector<ZVNetworkHeartRate> trace) {
    auto s = std::make_shared<ZVNetworkSession>();
    s->setDuration(100000);
    s->setDistance(1000.0f);
    s->setHeartRateZoneBegin(100);
    s->setHeartRateZone12(120);
    s->setHeartRateZone23(140);
    s->setHeartRateZone34(160);
    s->setHeartRateZone45(180);
    s->setHeartRateZoneEnd(200);
    s->setHeartRateArray(std::move(trace));
    return s;
}

// Reduces the entries to their times so that a whole result can be compared at once. The order is
// kept: zone 1 first, the entry for outside last.
std::vector<int32_t> durations(const std::vector<ZVZoneStatistic>& statistic) {
    std::vector<int32_t> d;
    for (const auto& z : statistic)
        d.push_back(z.durationInZone());
    return d;
}

TEST(ZVSessionStatistic, creditsTheStretchBeforeEachSampleToItsZone) {
    // Bounds: 200 (the upper bound) is zone 5, 120 is zone 2; below 100 and from 201 on lie
    // outside. The rest of the session after the last sample goes to the zone of 0: outside.
    ZVSessionStatistic statistic(
        session({heartRate(110, 10000, 100), heartRate(120, 25000, 250), heartRate(200, 40000, 400),
                 heartRate(99, 50000, 500), heartRate(201, 60000, 600), heartRate(179, 70000, 700)}));
    std::vector<ZVZoneStatistic> zones = statistic.statisticForHeartrate();
    // Five zones and the entry for outside. The test has to stop here on a mismatch, because the
    // lines below index up to 5.
    ASSERT_EQ(zones.size(), 6u);
    // Zone 2 gets 25000 - 10000 = 15000, zone 4 gets 70000 - 60000 = 10000 and zone 5 gets 40000 -
    // 25000 = 15000. Outside adds up 10000 for 99 bpm, 10000 for 201 bpm and the closing 30000.
    EXPECT_EQ(durations(zones), (std::vector<int32_t>{10000, 15000, 0, 10000, 15000, 50000}));
    EXPECT_FLOAT_EQ(zones[1].distanceInZone(), 150.0f);
    EXPECT_FLOAT_EQ(zones[5].distanceInZone(), 100 + 100 + 300); // 99 bpm, 201 bpm, the rest
    for (const auto& z : zones) {
        // Each entry carries the totals of the whole session, not its own, because its percentage
        // methods divide by them.
        EXPECT_EQ(z.overallTraceDuration(), 100000);
        EXPECT_FLOAT_EQ(z.overallTraceDistance(), 1000.0f);
    }
    // Shares are fractions of 1, not of 100: 15000 / 100000 and 150 / 1000.
    EXPECT_FLOAT_EQ(zones[1].zoneDurationPercentage(), 0.15f);
    EXPECT_FLOAT_EQ(zones[1].zoneDistancePercentage(), 0.15f);
    auto fractions = ZVSessionStatistic::numberArrayForStatistic(zones);
    ASSERT_EQ(fractions.size(), 6u);
    EXPECT_FLOAT_EQ(fractions[5], 0.5f);
}

// Without samples the rest after the last one is the whole session, credited to the value 0. With
// a lower bound of 100 that is outside; with a lower bound of 0 it falls into [0,120), zone 1.
TEST(ZVSessionStatistic, withoutSamplesTheWholeSessionGoesToTheZoneOfZero) {
    ZVSessionStatistic outside(session({}));
    EXPECT_EQ(durations(outside.statisticForHeartrate()), (std::vector<int32_t>{0, 0, 0, 0, 0, 100000}));

    auto startsAtZero = session({});
    startsAtZero->setHeartRateZoneBegin(0);
    // An absent array has to give the same result as an empty one.
    startsAtZero->setHeartRateArray(std::nullopt);
    ZVSessionStatistic inZoneOne(startsAtZero);
    EXPECT_EQ(durations(inZoneOne.statisticForHeartrate()), (std::vector<int32_t>{100000, 0, 0, 0, 0, 0}));
}

TEST(ZVSessionStatistic, cachesBySampleCountOnly) {
    auto s = session({heartRate(110, 10000, 100)});
    // The statistic keeps hold of the same session object, so changes made through s further down
    // reach it.
    ZVSessionStatistic statistic(s);
    auto first = statistic.statisticForHeartrate();
    EXPECT_EQ(first[0].durationInZone(), 10000);

    // Same number of samples: the cached answer, even though the sample changed.
    s->setHeartRateArray(std::vector<ZVNetworkHeartRate>{heartRate(150, 10000, 100)});
    EXPECT_EQ(statistic.statisticForHeartrate(), first);
    ASSERT_TRUE(statistic.cachedHeartrateStatistic());
    EXPECT_EQ(*statistic.cachedHeartrateStatistic(), first);

    s->setHeartRateArray(
        std::vector<ZVNetworkHeartRate>{heartRate(150, 10000, 100), heartRate(150, 20000, 200)});
    auto second = statistic.statisticForHeartrate();
    // Both samples are now 150 bpm, zone 3, with 10000 + 10000 = 20000. The 0 in zone 1 shows that
    // the result was rebuilt and not added to the cached one.
    EXPECT_EQ(second[0].durationInZone(), 0);
    EXPECT_EQ(second[2].durationInZone(), 20000);
}

// An upper bound of 0 means that there are no zones, whatever samples exist. The helper never sets
// cadence bounds, so that list is empty too.
TEST(ZVSessionStatistic, aSessionWithoutUpperBoundHasNoZones) {
    auto s = session({heartRate(110, 10000, 100)});
    s->setHeartRateZoneEnd(0);
    ZVSessionStatistic statistic(s);
    EXPECT_TRUE(statistic.statisticForHeartrate().empty());
    EXPECT_TRUE(statistic.statisticForCadence().empty());
}

TEST(ZVSessionStatistic, cadenceHasFourZonesAndTheOutsideEntry) {
    auto s = std::make_shared<ZVNetworkSession>();
    s->setDuration(30000);
    s->setDistance(300.0f);
    s->setCadenceZoneBegin(60);
    s->setCadenceZone12(70);
    s->setCadenceZone23(80);
    s->setCadenceZone34(90);
    s->setCadenceZoneEnd(100);
    ZVNetworkCadence a, b;
    a.setCadence(100);
    a.setSessionDuration(10000);
    a.setSessionDistance(100);
    b.setCadence(75);
    b.setSessionDuration(20000);
    b.setSessionDistance(200);
    s->setCadenceArray(std::vector<ZVNetworkCadence>{a, b});
    ZVSessionStatistic statistic(s);
    // The value 100 equals the upper bound and still counts as zone 4; 75 lies in zone 2 with
    // 20000 - 10000. The last 10000 up to the session's 30000 go outside.
    EXPECT_EQ(durations(statistic.statisticForCadence()), (std::vector<int32_t>{0, 10000, 0, 10000, 10000}));
}

// Three bounds make two zones, numbered from 0, and -1 means none. Here the last bound is
// exclusive: 140 gives -1, whereas the statistics above count a value equal to their upper bound
// in the top zone.
TEST(ZVSessionStatistic, zoneLookup) {
    const std::vector<double> zones = {100, 120, 140};
    struct Case {
        float value;
        int zone;
    };
    for (Case c :
         {Case{99.9f, -1}, Case{100, 0}, Case{119.9f, 0}, Case{120, 1}, Case{139, 1}, Case{140, -1}}) {
        EXPECT_EQ(ZVSessionStatistic::zoneForValueInZones(c.value, zones), c.zone) << c.value;
    }
    EXPECT_EQ(ZVSessionStatistic::zoneForValueInZones(5, {}), -1);
}

// A total of 0 or below yields a share of 0 instead of a division; once the total is 1000, 500
// gives 0.5.
TEST(ZVZoneStatistic, sharesOfAnEmptySessionAreZero) {
    ZVZoneStatistic zone;
    zone.setDurationInZone(500);
    zone.setDistanceInZone(5);
    EXPECT_EQ(zone.zoneDurationPercentage(), 0.0f);
    EXPECT_EQ(zone.zoneDistancePercentage(), 0.0f);
    zone.setOverallTraceDuration(1000);
    zone.setOverallTraceDistance(-1);
    EXPECT_FLOAT_EQ(zone.zoneDurationPercentage(), 0.5f);
    EXPECT_EQ(zone.zoneDistancePercentage(), 0.0f);
}

// The ids lie above 4294967295, so a cut to 32 bits would change them. Number and text are both
// read; a missing key or a missing dictionary gives 0.
TEST(ZVNUploadSessionSuccessResponse, readsTheSessionIdAs64Bits) {
    EXPECT_EQ(ZVNUploadSessionSuccessResponse(200, core::Dictionary{{"runSessionId", 9000000000LL}})
                  .globalSessionId(),
              9000000000LL);
    EXPECT_EQ(ZVNUploadSessionSuccessResponse(200, core::Dictionary{{"runSessionId", "9000000001"}})
                  .globalSessionId(),
              9000000001LL);
    EXPECT_EQ(ZVNUploadSessionSuccessResponse(200, core::Dictionary{}).globalSessionId(), 0);
    EXPECT_EQ(ZVNUploadSessionSuccessResponse(201, std::nullopt).globalSessionId(), 0);
}

} // namespace
