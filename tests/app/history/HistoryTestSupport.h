/*
 * Supplies workouts, statistics records and a base fixture for the history tests. A generated year
 * is a plain list of Workout values; yearStats and monthStats filter that list by date and pass
 * each match through add into a slot of a PeriodStatistics. The screen tests store the same list
 * in a database instead, so both routes rest on one set of data. HistoryTest replaces process-wide
 * state (clock, device profile, locale) and puts it back or clears it in TearDown.
 */
#pragma once
#include "app/database/PeriodStatistics.h"
#include "common/DateUtils.h"
#include "core/Clock.h"
#include "core/Locale.h"
#include "core/RunLoop.h"
#include "device/Device.h"
#include "support/PictureFolder.h"
#include "ui/Color.h"
#include "ui/View.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <vector>

namespace history_test {

// One stored workout as the history sees it.
struct Workout {
    core::Date start;
    int repetitions = 0;
    // Repetitions of the best set; it is part of the repetitions total, not added to it.
    int best = 0;
    bool freeTraining = false;
    double duration = 0;
    int calories = 0;
    int planDay = 0; // plan workouts: the day of the level
    int level = 0;
};

// A year of training as a person might do it: plan workouts on two or three days a week
// through seven levels that grow harder, free training now and then, a break in August.
inline std::vector<Workout> generatedYear(int year) {
    // The year is the seed and the engine's sequence is fixed by the C++ standard, so a year gives
    // the same workouts on each run. Adding, removing or reordering a draw shifts what follows and
    // can change results that tests expect.
    std::mt19937 random(static_cast<unsigned>(year));
    std::vector<Workout> workouts;
    int level = 1, day = 1;
    for (int month = 1; month <= 12; ++month) {
        const int days = DateUtils::numberOfDaysInMonth(DateUtils::dateWithYearMonthDay(year, month, 1));
        for (int d = 1; d <= days; ++d) {
            const bool away = month == 8 && d > 6;
            // Plan days fall on dates such as 1, 3, 8 and 10; dates such as 5 and 12 are decided
            // by a draw. That draw is made only on those dates and outside the break, because the
            // conditions short-circuit.
            const bool planDay = !away && (d % 7 == 1 || d % 7 == 3 || (d % 7 == 5 && random() % 2));
            if (planDay) {
                Workout w;
                w.start = DateUtils::dateWithYearMonthDayHourMinuteSecond(year, month, d, 7, 30, 0);
                // Level 1, day 1 gives a best set of 14 to 18 and 56 to 81 repetitions in total;
                // level 7, day 12 gives 56 to 60 and 224 to 249.
                w.best = 8 + level * 6 + day / 2 + static_cast<int>(random() % 5);
                w.repetitions = w.best * 4 + static_cast<int>(random() % 10);
                w.duration = 420 + w.repetitions * 2.2;
                w.calories = w.repetitions / 3;
                w.planDay = day;
                w.level = level;
                workouts.push_back(w);
                // Twelve plan days make a level, so seven levels take 84 workouts. The fixed dates
                // alone give more than that in a year, hence the cap: level 7 then starts again at
                // day 1.
                if (++day > 12) day = 1, level = std::min(level + 1, 7);
            }
            // Independent of the plan day, so a date can have both kinds. The evening hour keeps
            // the list in order of time, after the 7:30 plan workout.
            if (!away && random() % 11 == 0) {
                Workout w;
                w.start = DateUtils::dateWithYearMonthDayHourMinuteSecond(year, month, d, 18, 0, 0);
                w.best = 15 + static_cast<int>(random() % 30);
                w.repetitions = w.best + static_cast<int>(random() % 25);
                w.duration = 120 + w.repetitions * 2.0;
                w.calories = w.repetitions / 3;
                w.freeTraining = true;
                workouts.push_back(w);
            }
        }
    }
    return workouts;
}

// The slot is the caller's choice and is not checked against the workout's date. The statistics
// method takes its arguments in another order than the fields of Workout.
inline void add(PeriodStatistics& stats, const Workout& w, int slot) {
    stats.addExercisesWithRecordToSlotFreeTrainingDateDurationCalories(
        w.repetitions, w.best, slot, w.freeTraining, w.start, w.duration, w.calories);
}

// The year record of the workouts (slot = month - 1).
inline std::shared_ptr<PeriodStatistics> yearStats(const std::vector<Workout>& workouts, int year) {
    auto stats = std::make_shared<PeriodStatistics>(PeriodStatisticsType::Year, 0,
                                                    DateUtils::dateWithYearMonthDay(year, 1, 1),
                                                    DateUtils::dateWithYearMonthDay(year, 12, 31), 12);
    for (auto& w : workouts)
        if (DateUtils::year(w.start) == year) add(*stats, w, DateUtils::month(w.start) - 1);
    return stats;
}

// The month record (slot = day - 1).
inline std::shared_ptr<PeriodStatistics> monthStats(const std::vector<Workout>& workouts, int year,
                                                    int month) {
    const core::Date first = DateUtils::dateWithYearMonthDay(year, month, 1);
    // The month's length sets both the last date and the number of slots, so day - 1 fits even for
    // 28 or 31 days.
    const int days = DateUtils::numberOfDaysInMonth(first);
    auto stats = std::make_shared<PeriodStatistics>(PeriodStatisticsType::Month, 0, first,
                                                    DateUtils::dateWithYearMonthDay(year, month, days), days);
    for (auto& w : workouts)
        if (DateUtils::year(w.start) == year && DateUtils::month(w.start) == month)
            add(*stats, w, DateUtils::day(w.start) - 1);
    return stats;
}

// Alpha is not compared. The default tolerance is a little under 8 steps of a 0 to 255 channel.
inline bool near(const ui::Color& c, double r, double g, double b, double tol = 0.03) {
    return std::abs(c.red() - r) <= tol && std::abs(c.green() - g) <= tol && std::abs(c.blue() - b) <= tol;
}

// Manual clock, a phone at scale 2, English.
class HistoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The old clock is kept before it is replaced, because TearDown has to hand it back to
        // whatever runs next in the process.
        _previous = core::sharedClock();
        clock = std::make_shared<core::ManualClock>();
        core::setClock(clock);
        ui::View::setAnimationsEnabled(true);
        _profile = device::Device::current().profile();
        device::Device::current().setProfile(device::DeviceProfile::phone(2.0));
        core::Locale::setCurrentIdentifier("en_US");
        core::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
    }
    void TearDown() override {
        // Delayed work left by a test runs out here, while the manual clock and the phone profile
        // are still in place; restoring them first would let it run under the wrong ones.
        core::RunLoop::main().runFor(30);
        core::Locale::setCurrentIdentifier(std::nullopt);
        core::Locale::setPreferredLanguages(std::nullopt);
        device::Device::current().setProfile(_profile);
        core::setClock(_previous);
    }
    static void runFor(double seconds) { core::RunLoop::main().runFor(seconds); }
    static std::filesystem::path outputDir() { return testsupport::pictureFolder("history"); }

    std::shared_ptr<core::ManualClock> clock;

private:
    std::shared_ptr<core::Clock> _previous;
    device::DeviceProfile _profile;
};

} // namespace history_test
