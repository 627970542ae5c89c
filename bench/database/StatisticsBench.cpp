// The History statistics (level, month, year and overall) over 10,000 stored workouts of 5
// sets, against the same sums computed by plain SQL on the store file as the limit. The goal:
// within 2x of the limit and under 50 ms for all four.
#include "app/database/RizareDatabase.h"
#include "app/database/RizareModel.h"
#include "common/BasicCoreDataApplication.h"
#include "common/DateUtils.h"
#include "core/Calendar.h"
#include "core/Folders.h"
#include "core/RunLoop.h"
#include "store/Context.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>

namespace {

// Times the four History statistics on a large generated store and, beside them, SQL queries that
// SQLite runs directly on the same file. Both benchmarks call fixture(), which builds the store in
// a temporary folder on first use and hands the same one to later callers, so both work on the
// same rows. The fixture fills the store through the object context and has to save it before the
// SQL side opens the file. Neither benchmark inserts or saves anything itself.
constexpr int kWorkouts = 10000;
// Also the number of entries BM_HistoryStatistics expects from the level statistics.
constexpr int kLevels = 7;
constexpr int kDaysPerLevel = 10;

// Both overrides use RizareModel::kName, so the name given to the base class is the one the
// compiled model is answered for. Any other name gets null.
class BenchStoreOwner : public BasicCoreDataApplication {
public:
    std::optional<std::string> dataModelName() const override { return std::string(RizareModel::kName); }

protected:
    std::shared_ptr<const store::Model> compiledModelNamed(const std::string& name) const override {
        return name == RizareModel::kName ? RizareModel::model() : nullptr;
    }
};

// One store for the whole run: seven levels of ten days, and one user with 10,000 workouts
// over five years, about two in three on a plan day.
struct Fixture {
    std::string root;
    std::shared_ptr<BenchStoreOwner> owner;
    std::shared_ptr<RizareDatabase> db;
    UserEntity user;

    Fixture() {
        core::RunLoop::main();
        core::Calendar::setDefaultTimeZoneId("Europe/Berlin");
        // mkdtemp writes over the six X characters in place, so the pattern has to be a mutable
        // string that ends with them.
        std::string pattern = (std::filesystem::temp_directory_path() / "rizare-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data());
        // Set before the owner and the database are created, so that they start with the temporary
        // folder as data root.
        core::Folders::setDataRoot(root);
        owner = std::make_shared<BenchStoreOwner>();
        db = RizareDatabase::create(owner);
        auto context = owner->managedObjectContext();

        // Keeps all 7 * 10 = 70 days for the random picks below.
        std::vector<TrainingsDayEntity> days;
        for (int level = 1; level <= kLevels; ++level) {
            TrainingsPlanEntity plan(context->insert(TrainingsPlanEntity::kEntityName));
            plan.setName(std::string(RizareDatabase::kDefaultTrainingsPlanName));
            plan.setLevel(level);
            for (int d = 1; d <= kDaysPerLevel; ++d) {
                TrainingsDayEntity day(context->insert(TrainingsDayEntity::kEntityName));
                day.setDay(d);
                day.setTotal(50);
                day.setPauseDaysAfter(1);
                plan.addDay(day);
                days.push_back(day);
            }
        }
        user = db->anonymousUser();
        user.setTrainingsPlanLevel(kLevels);
        user.setLastCompletedTrainingsPlanDay(kDaysPerLevel);

        // The seed is fixed and the standard defines the output of mt19937, so every run draws the
        // same values. Adding or removing a random() call shifts all values drawn after it.
        std::mt19937 random(42);
        const double first = DateUtils::dateWithYearMonthDay(2010, 1, 1).timeIntervalSince1970();
        const double span = 5 * 365.25 * 86400;
        for (int i = 0; i < kWorkouts; ++i) {
            RizareWorkoutEntity w(context->insert(RizareWorkoutEntity::kEntityName));
            w.setUserId(user.userId());
            w.setLocalSessionId(i + 1);
            w.setWorkoutType(3);
            // Workouts lie 157788000 / 10000 = 15778.8 s apart, about 4.4 hours, and the random
            // part stays below 3600 s. Start dates therefore rise with i, and a day usually holds
            // several workouts.
            const core::Date start(first + span * i / kWorkouts + (random() % 3600));
            w.setStartDate(start);
            // Has to come from the same start date as the field above, or the two would disagree
            // about the month.
            w.setStartDateYearMonth(DateUtils::monthYearNumeric(start));
            w.setDuration(300);
            w.setPause(240);
            w.setCalories(25);
            // A remainder of 0 leaves the workout without a plan day, which the SQL below reads as
            // free = 1.
            if (random() % 3 != 0) w.setTrainingsDay(days[random() % days.size()]);
            int total = 0, best = 0;
            for (int s = 0; s < 5; ++s) {
                RizareSetEntity set(context->insert(RizareSetEntity::kEntityName));
                // Gives 5 to 44 repetitions against a target of 20, so 15 of the 40 possible
                // values (5 to 19) mark the set as failed.
                const int reps = 5 + static_cast<int>(random() % 40);
                set.setRepetitions(20);
                set.setActualRepetitions(reps);
                set.setDuration(60);
                set.setFailed(reps < 20);
                w.addSet(set);
                total += reps;
                best = std::max(best, reps);
            }
            w.setTotalRepetitions(total);
            // As the facade stores every workout.
            w.setStoredMaximumActualRepetitions(best);
        }
        // Stops the program rather than timing statistics over a store that was not written.
        if (!db->save()) std::abort();
    }
    // Releases the database before the owner it was created from, and both before their folder is
    // deleted. The error code keeps a failed removal from throwing out of the destructor.
    ~Fixture() {
        db.reset();
        owner.reset();
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_HistoryStatistics(benchmark::State& state) {
    // Fetched ahead of the loop, so building the store is not part of the measured time.
    auto& f = fixture();
    for (auto _ : state) {
        auto levels = f.db->levelStatsForUser(f.user);
        auto months = f.db->monthlyStatsForUser(f.user);
        auto years = f.db->yearlyStatsForUser(f.user);
        auto overall = f.db->overallStatsForUser(f.user);
        if (levels.size() != kLevels || overall.size() != 1) state.SkipWithError("unexpected statistics");
        benchmark::DoNotOptimize(months.data());
        benchmark::DoNotOptimize(years.data());
    }
}
BENCHMARK(BM_HistoryStatistics)->Unit(benchmark::kMillisecond);

// The same per-slot sums, records, durations, calories and exercise days in one SQL query per
// mode, straight from the store file.
void BM_PlainSqlLimit(benchmark::State& state) {
    auto& f = fixture();
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(f.owner->storePath().c_str(), &raw, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the store");
        return;
    }
    // One row per workout: 300 + 240 = 540 seconds with the pause, and as record the best of its
    // five sets. The user id is written out as 1 and has to equal the fixture user's id, or w is
    // empty.
    const std::string with =
        "WITH w AS (SELECT t.st_pk, t.startDate, t.totalRepetitions, t.duration + t.pause AS "
        "seconds, t.calories, t.trainingsDay IS NULL AS free, t.trainingsDay, "
        "(SELECT MAX(s.actualRepetitions) FROM RizareSetEntity s WHERE s.workout = t.st_pk) "
        "AS record, date(t.startDate, 'unixepoch', 'localtime') AS day FROM "
        "RizareWorkoutEntity t WHERE t.userId = 1) ";
    const std::string sums =
        "SUM(totalRepetitions), MAX(record), SUM(seconds), SUM(calories), COUNT(DISTINCT day)";
    // The join in the first query drops free workouts. In the others, substr cuts a day such as
    // 2010-03-15 to its month, 2010-03. Each query puts two grouping columns before the sums, so
    // column 2 is SUM(totalRepetitions) everywhere, which the loop below relies on.
    const std::vector<std::string> queries = {
        with + "SELECT p.level, d.day, " + sums +
            " FROM w JOIN TrainingsDayEntity d ON d.st_pk = w.trainingsDay JOIN TrainingsPlanEntity p ON "
            "p.st_pk = "
            "d.trainingsPlan GROUP BY p.level, d.day",
        with + "SELECT day, free, " + sums + " FROM w GROUP BY day, free",
        with + "SELECT substr(day, 1, 7), free, " + sums + " FROM w GROUP BY substr(day, 1, 7), free",
        with + "SELECT substr(day, 1, 7), free, " + sums + " FROM w GROUP BY substr(day, 1, 7), free",
    };
    for (auto _ : state) {
        int64_t rows = 0;
        for (const auto& sql : queries) {
            sqlite3_stmt* statement = nullptr;
            // Prepared anew in each iteration, so the time includes SQLite compiling the query.
            sqlite3_prepare_v2(raw, sql.c_str(), -1, &statement, nullptr);
            while (sqlite3_step(statement) == SQLITE_ROW)
                rows += sqlite3_column_int64(statement, 2);
            sqlite3_finalize(statement);
        }
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_close_v2(raw);
}
BENCHMARK(BM_PlainSqlLimit)->Unit(benchmark::kMillisecond);

} // namespace
