/*
 * Gives the database tests a store facade over a temporary data root, and fake workouts to log
 * through it. DatabaseTest prepares the environment in SetUp() and ends it with launch(), which
 * makes the stack owner and then the facade on top of it; a test can call launch() again to go on
 * with a new stack over the same root. addLevel() and logAt() write through the facade and expect
 * the write to succeed, while context() and countOf() look straight into the owner's context. The
 * fakes hold plain fields that a test sets and the facade reads through the virtual getters.
 */
#pragma once
#include "app/database/RizareDatabase.h"
#include "app/database/RizareModel.h"
#include "common/BasicCoreDataApplication.h"
#include "common/DateUtils.h"
#include "core/Bundle.h"
#include "core/Calendar.h"
#include "core/FileSystem.h"
#include "core/Locale.h"
#include "platform/core/TempDataRoot.h"
#include "store/Context.h"
#include "support/ManualClockFixture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

// The stack owner as the application delegate makes it: model "rizare".
class TestStoreOwner : public BasicCoreDataApplication {
public:
    std::optional<std::string> dataModelName() const override { return std::string(RizareModel::kName); }

protected:
    std::shared_ptr<const store::Model> compiledModelNamed(const std::string& name) const override {
        // Answers only the name that dataModelName() gives; any other name gets a null model.
        return name == RizareModel::kName ? RizareModel::model() : nullptr;
    }
};

// A finished set and workout as the live models hand them to the store.
struct FakeSet : LoggableSet {
    int targetRepetitions = 0, done = 0, plannedPause = 0, pauseTaken = 0;
    double seconds = 0;
    bool missed = false;

    int repetitions() const override { return targetRepetitions; }
    int actualRepetitions() const override { return done; }
    int pauseSeconds() const override { return plannedPause; }
    int actualPauseSeconds() const override { return pauseTaken; }
    double duration() const override { return seconds; }
    bool failed() const override { return missed; }
};

struct FakeWorkout : LoggableWorkout {
    int workoutType = kRizareDefaultWorkoutType;
    std::optional<core::Date> start;
    double exerciseSeconds = 0, pauseSeconds = 0;
    bool missed = false;
    std::vector<std::shared_ptr<FakeSet>> sets;

    int type() const override { return workoutType; }
    std::optional<core::Date> startDate() const override { return start; }
    int totalRepetitions() const override {
        int sum = 0;
        // Adds up what was done, not what was asked for: sets of (10, 9) and (10, 14) give 23.
        for (const auto& s : sets)
            sum += s->done;
        return sum;
    }
    double totalDuration() const override { return exerciseSeconds; }
    double totalPause() const override { return pauseSeconds; }
    bool failed() const override { return missed; }
    // Tells the weight apart in the stored value.
    int totalWorkoutAndPauseCaloriesForWeight(float weightInKg) const override {
        // The product is cut to a whole number, so 20 repetitions at 70.5 kg give 20 + 705 = 725.
        return totalRepetitions() + static_cast<int>(weightInKg * 10);
    }
    std::vector<std::shared_ptr<const LoggableSet>> loggableSets() const override {
        // The iterator pair builds a vector of pointers to the const base; the sets stay shared
        // with this workout and are not copied.
        return {sets.begin(), sets.end()};
    }

    // Sets of (target, done).
    static std::shared_ptr<FakeWorkout> make(core::Date start,
                                             std::vector<std::pair<int, int>> targetAndDone) {
        auto w = std::make_shared<FakeWorkout>();
        w->start = start;
        for (auto [target, done] : targetAndDone) {
            auto s = std::make_shared<FakeSet>();
            s->targetRepetitions = target;
            s->done = done;
            // More than the target is no miss: (10, 14) passes and (10, 9) fails, and one missed
            // set marks the whole workout as failed.
            s->missed = done < target;
            w->missed = w->missed || s->missed;
            w->sets.push_back(s);
        }
        return w;
    }
};

// A fresh data root, a manual clock, the device in Berlin, an application package of its own
// (empty unless a test puts a store in it) and the store facade over them.
class DatabaseTest : public ManualClockTest {
protected:
    void SetUp() override {
        ManualClockTest::SetUp();
        core::Calendar::setDefaultTimeZoneId("Europe/Berlin");
        core::Locale::setCurrentIdentifier("en_US");
        core::Locale::setPreferredLanguages(std::vector<std::string>{"en"});
        package = root.file("package");
        core::FileSystem::createDirectories(package);
        core::Bundle::setMainBundlePath(package);
        // Comes last, so that the stack is first made when the root, time zone, locale and package
        // path are in place.
        launch();
    }
    void TearDown() override {
        // The stack goes down in reverse order, facade before owner, and before the process-wide
        // settings below are put back for the next test.
        db.reset();
        owner.reset();
        core::Bundle::setMainBundlePath("");
        core::Locale::setPreferredLanguages(std::nullopt);
        core::Locale::setCurrentIdentifier(std::nullopt);
        core::Calendar::setDefaultTimeZoneId(std::nullopt);
        ManualClockTest::TearDown();
    }

    // What a launch does with the store: the first-launch copy and a new facade.
    void launch() {
        // The fixture lets go of the old stack before it makes the new one. Entity views taken
        // earlier belong to the old context, so a test fetches them again after a relaunch.
        db.reset();
        owner.reset();
        owner = std::make_shared<TestStoreOwner>();
        owner->setupInitialDatabaseIfNotExists();
        db = RizareDatabase::create(owner);
    }

    std::shared_ptr<store::Context> context() { return owner->managedObjectContext(); }
    size_t countOf(const char* entity) {
        // A count that fails reads as 9999, so it can't pass for an empty table in a test that
        // expects 0.
        return context()->count(store::FetchRequest(entity)).value_or(9999);
    }

    // Noon is the default, which keeps a date well away from the change of day unless a test asks
    // for another hour.
    static core::Date at(int year, int month, int day, int hour = 12) {
        return DateUtils::dateWithYearMonthDayHourMinuteSecond(year, month, day, hour, 0, 0);
    }
    void setNow(core::Date date) { clock->set(date.timeIntervalSince1970()); }

    // One plan day: rest days after it and its sets of (target, pause).
    struct DaySpec {
        int rest = 1;
        // The default sets add up to 10 + 12 + 8 = 30 repetitions; the last one has no pause after
        // it.
        std::vector<std::pair<int, int>> sets = {{10, 60}, {12, 60}, {8, 0}};
    };
    TrainingsPlanEntity addLevel(int level, const std::vector<DaySpec>& days,
                                 const std::string& name = RizareDatabase::kDefaultTrainingsPlanName) {
        auto c = context();
        TrainingsPlanEntity plan(c->insert(TrainingsPlanEntity::kEntityName));
        plan.setName(name);
        plan.setLevel(level);
        int number = 0;
        for (const auto& spec : days) {
            TrainingsDayEntity day(c->insert(TrainingsDayEntity::kEntityName));
            // Days are numbered from 1 in the order of the specs.
            day.setDay(++number);
            day.setPauseDaysAfter(spec.rest);
            int total = 0;
            for (auto [target, pause] : spec.sets) {
                TrainingsSetEntity set(c->insert(TrainingsSetEntity::kEntityName));
                set.setRepetitions(target);
                set.setPauseSeconds(pause);
                day.addSet(set);
                total += target;
            }
            // The total is derived from the targets, so a day always agrees with its own sets; a
            // day without sets gets 0.
            day.setTotal(total);
            plan.addDay(day);
        }
        // One save covers the plan with all its days and sets. A failed save marks the test as
        // failed but still returns the plan.
        EXPECT_TRUE(db->save());
        return plan;
    }
    // A level of n days with one rest day each.
    TrainingsPlanEntity addLevelOfDays(int level, int n) { return addLevel(level, std::vector<DaySpec>(n)); }

    // Logs a workout of the user on a plan day (or free training) at a date.
    RizareWorkoutEntity logAt(const UserEntity& user, core::Date date, const TrainingsDayEntity& day = {},
                              std::vector<std::pair<int, int>> sets = {{8, 8}, {12, 12}}) {
        auto workout = FakeWorkout::make(date, std::move(sets));
        // Fixed times, so a test can count on 100 + 20 = 120 seconds including pauses.
        workout->exerciseSeconds = 100;
        workout->pauseSeconds = 20;
        EXPECT_TRUE(db->logWorkoutForUserAndTrainingsDay(workout, user, day));
        auto all = db->workoutsForUser(user);
        // The log call only answers whether it worked, so the stored row is found again by its
        // start date. The search runs from the back, which picks the last listed of several
        // workouts with the same date; without a match the result is an empty view.
        for (auto it = all.rbegin(); it != all.rend(); ++it) {
            if (it->startDate() == date) return *it;
        }
        return {};
    }

    // Declared before owner and db, so it is destroyed after them.
    TempDataRoot root;
    std::string package;
    std::shared_ptr<TestStoreOwner> owner;
    std::shared_ptr<RizareDatabase> db;
};
