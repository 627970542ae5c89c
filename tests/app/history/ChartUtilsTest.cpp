/*
 * Checks the chart helpers apart from the History screen: the mode chosen for a statistics type,
 * the period captions, the data source over one record and the share image. The tests build
 * PeriodStatistics objects in memory, fill their slots from workouts where bars are needed, and
 * query ChartUtils or PeriodStatsDataSource directly. Share images are written out as PNG files
 * too, but the assertions read the pixels of the image in memory. The base fixture sets English
 * and a manual clock before each test and clears the locale overrides afterwards, so a test may
 * change the locale freely.
 */
#include "app/history/ChartUtils.h"
#include "HistoryTestSupport.h"
#include "app/history/PeriodStatsDataSource.h"
#include "ui/Image.h"

using history_test::Workout;

namespace {

class ChartUtilsTest : public history_test::HistoryTest {
protected:
    // The dates only describe the period here; the number of slots is passed separately and is not
    // derived from them, so a caller has to keep the two in step where it matters.
    static std::shared_ptr<PeriodStatistics> record(PeriodStatisticsType type, core::Date from, core::Date to,
                                                    int slots = 1, int level = 0) {
        auto stats = std::make_shared<PeriodStatistics>(type, 0, from, to, slots);
        stats->setLevel(level);
        return stats;
    }
    static core::Date day(int year, int month, int d = 1) {
        return DateUtils::dateWithYearMonthDay(year, month, d);
    }
};

TEST_F(ChartUtilsTest, ChartModeOfAStatisticsType) {
    // Types 1 to 3 map to the mode of the same number; values outside that range, negative ones
    // included, fall back to mode 0.
    const std::pair<int, int> cases[] = {{-1, 0}, {0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 0}, {7, 0}};
    for (auto [type, mode] : cases)
        EXPECT_EQ(ChartUtils::chartModeForPeriodStatsType(type), mode) << type;
}

TEST_F(ChartUtilsTest, CaptionsPerLocale) {
    auto level = record(PeriodStatisticsType::Level, day(2013, 1), day(2013, 6), 12, 3);
    auto month = record(PeriodStatisticsType::Month, day(2013, 3), day(2013, 3, 31), 31);
    auto year = record(PeriodStatisticsType::Year, day(2013, 1), day(2013, 12, 31), 12);
    // A period from 1 January to 1 February is expected to read as the single month January, while
    // one ending on 1 March reads as a range that names both ends.
    auto twoMonths = record(PeriodStatisticsType::Overall, day(2013, 1), day(2013, 2), 12);
    auto threeMonths = record(PeriodStatisticsType::Overall, day(2013, 1), day(2013, 3), 12);
    struct Case {
        const char* locale;
        const char* language;
        const char* level;
        const char* month;
        const char* single;
        const char* range;
    };
    const Case cases[] = {
        {"en_US", "en", "LEVEL 3", "MARCH 2013", "JAN 2013", "JAN 2013 - MAR 2013"},
        {"de_DE", "de", "LEVEL 3", "MÄRZ 2013", "JAN. 2013", "JAN. 2013 - MÄRZ 2013"},
        {"fr_FR", "fr", "NIVEAU 3", "MARS 2013", "JANV. 2013", "JANV. 2013 - MARS 2013"},
        {"es_ES", "es", "NIVEL 3", "MARZO 2013", "ENE 2013", "ENE 2013 - MAR 2013"},
    };
    for (const Case& c : cases) {
        // Identifier and preferred language are changed together, so that month names and the
        // translated word for the level come from the same locale.
        core::Locale::setCurrentIdentifier(std::string(c.locale));
        core::Locale::setPreferredLanguages(std::vector<std::string>{c.language});
        EXPECT_EQ(ChartUtils::formatDateRangeMode(level.get(), 0), c.level) << c.locale;
        EXPECT_EQ(ChartUtils::formatDateRangeMode(month.get(), 1), c.month) << c.locale;
        EXPECT_EQ(ChartUtils::formatDateRangeMode(year.get(), 2), "2013") << c.locale;
        EXPECT_EQ(ChartUtils::formatDateRangeMode(twoMonths.get(), 3), c.single) << c.locale;
        EXPECT_EQ(ChartUtils::formatDateRangeMode(threeMonths.get(), 3), c.range) << c.locale;
    }
    // A missing record and a mode outside 0 to 3 give no caption at all, which differs from an
    // empty string.
    EXPECT_EQ(ChartUtils::formatDateRangeMode(nullptr, 1), std::nullopt);
    EXPECT_EQ(ChartUtils::formatDateRangeMode(month.get(), 4), std::nullopt);
}

TEST_F(ChartUtilsTest, OneRecordIsAOnePageChart) {
    auto stats = record(PeriodStatisticsType::Month, day(2013, 3), day(2013, 3, 31), 31);
    // Slots count from 0, so the fifth of March goes into slot 4. Both workouts share that slot,
    // one as plan training and one as free training.
    history_test::add(*stats, Workout{day(2013, 3, 5), 40, 12, false, 600, 10}, 4);
    history_test::add(*stats, Workout{day(2013, 3, 5), 15, 15, true, 100, 5}, 4);
    PeriodStatsDataSource data(stats);
    EXPECT_EQ(data.numberOfPages(), 1);
    EXPECT_EQ(data.numberOfColumnsForPage(0), 31);
    // Segments are asked for by a column index from 0 and hold repetitions, plan first and free
    // second. Axis labels below are asked for by a number from 1, so column 4 here is the one
    // labelled "5".
    EXPECT_EQ(data.segmentsForColumnOnPage(4, 0), (std::vector<double>{40, 15}));
    EXPECT_EQ(data.segmentsForColumnOnPage(5, 0), (std::vector<double>{0, 0}));
    for (int k : {1, 2, 31})
        EXPECT_EQ(data.xAxisLabelForColumnOnPage(k, 0), std::to_string(k));
    EXPECT_EQ(data.segmentLabels(), (std::vector<std::string>{"Training Plan", "Free Training"}));
    EXPECT_EQ(data.segmentGradientColors().size(), 4u);
    // A chart of one record has no other pages to be compared with; the History screen, which
    // pages through many, expects true for the same question.
    EXPECT_FALSE(data.scaleToGlobalMinMax());
}

TEST_F(ChartUtilsTest, ShareImageOfAYear) {
    const auto workouts = history_test::generatedYear(2013);
    // The month picture is only written for viewing; the pixel checks below are made on the year
    // picture.
    ChartUtils::chartImageForSize(history_test::monthStats(workouts, 2013, 10), {400, 300})
        ->writePNG((outputDir() / "share-month.png").string());
    auto stats = history_test::yearStats(workouts, 2013);
    auto image = ChartUtils::chartImageForSize(stats, {400, 300});
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixelWidth(), 400);
    EXPECT_EQ(image->pixelHeight(), 300);
    image->writePNG((outputDir() / "share-year.png").string());
    // The background, and the legend fully visible: the plan swatch at its place.
    EXPECT_TRUE(history_test::near(image->pixelAt(2, 150), 44 / 255.0, 44 / 255.0, 47 / 255.0));
    // Row 31 lies inside the plan swatch, whose amber is compared within the default tolerance of
    // 0.03 per channel.
    EXPECT_TRUE(history_test::near(image->pixelAt(14, 22 + 9), 1.0, 0.8, 0.0));
    // Nothing of the temporary chart is left waiting on the run loop.
    core::RunLoop::main().runPending();
    EXPECT_EQ(core::RunLoop::main().pendingCount(), 0u);
}

TEST_F(ChartUtilsTest, ShareImageOfARecordWithoutSlotsStillHasItsCaption) {
    // With 0 slots there are no columns to draw, so the caption has to come from the type and the
    // level alone.
    auto stats = record(PeriodStatisticsType::Level, day(2013, 1), day(2013, 1), 0, 2);
    auto image = ChartUtils::chartImageForSize(stats, {400, 300});
    ASSERT_NE(image, nullptr);
    image->writePNG((outputDir() / "share-empty-level.png").string());
    int light = 0;
    // Scans 100 by 22 pixels around the middle of the 400 pixel width, near the top. The dark
    // background has a red value of about 0.17 and is not counted, so the bright pixels come from
    // what is drawn over it.
    for (int y = 8; y < 30; ++y)
        for (int x = 150; x < 250; ++x)
            light += image->pixelAt(x, y).red() > 0.8 ? 1 : 0;
    EXPECT_GT(light, 20); // "LEVEL 2" in white
}

} // namespace
