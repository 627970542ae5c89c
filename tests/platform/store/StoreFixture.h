/*
 * Gives the store tests a common model, a temporary directory and two views of one SQLite file:
 * through the store and through a raw connection. `StoreTest` ties them together: `openRoot` puts
 * a new store with a `testModel` on the file under `_dir`, so several calls in one test share the
 * file but not the store instance. The model takes a version, so a test can open the same file
 * with a changed schema. The directory goes with the fixture, after the test body has released its
 * local contexts.
 */
#pragma once
#include "store/Context.h"
#include "store/PersistentStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// POSIX leaves the declaration of this variable to the program.
extern char** environ;

namespace storetest {

// The test's environment with `extra` entries ("NAME=value") first, for a child that runs the
// test program again as another process: the null-ended array execve takes, pointing into *texts.
inline std::vector<char*> environmentFor(std::vector<std::string> extra, std::vector<std::string>* texts) {
    *texts = std::move(extra);
    for (char** e = environ; *e; ++e)
        texts->emplace_back(*e);
    // Pointers are taken only once `texts` has its final size: growing the vector can move the
    // strings, and a short string may keep its characters inside the object itself. For the same
    // reason the caller must keep `texts` alive and unchanged while the array is in use.
    std::vector<char*> pointers;
    for (auto& e : *texts)
        pointers.push_back(e.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Workouts with ordered sets, users with a one-to-one info and unordered levels, plans with
// ordered days that refuse deletion while they have days.
inline std::vector<store::EntityDescription> testEntities(int version) {
    using store::AttributeType;
    using store::DeleteRule;
    // `globalSessionId` is the one attribute marked as required, and `day` the one relationship
    // without an inverse.
    store::EntityDescription workout("Workout");
    workout.addAttribute("localSessionId", AttributeType::Integer32)
        .addAttribute("globalSessionId", AttributeType::Integer64, {.optional = false, .defaultValue = 0})
        .addAttribute("userId", AttributeType::Integer32)
        .addAttribute("startDate", AttributeType::Date)
        .addAttribute("failed", AttributeType::Boolean, {.defaultValue = false})
        .addAttribute("calories", AttributeType::Float)
        .addAttribute("note", AttributeType::String)
        .addToMany("sets", "WorkoutSet",
                   {.inverse = "workout", .deleteRule = DeleteRule::Cascade, .ordered = true})
        .addToOne("day", "Day");
    // Version 2 only adds to version 1: this attribute with its default of 3, and the Badge entity
    // below.
    if (version >= 2) workout.addAttribute("feeling", AttributeType::Integer16, {.defaultValue = 3});
    store::EntityDescription set("WorkoutSet");
    set.addAttribute("repetitions", AttributeType::Integer16)
        .addAttribute("actualRepetitions", AttributeType::Integer32)
        .addAttribute("failed", AttributeType::Boolean)
        .addAttribute("duration", AttributeType::Double)
        .addToOne("workout", "Workout", {.inverse = "sets"});
    // Deleting a user takes the info along. The levels name no rule, and the relationship tests
    // expect them to stay with an empty `user`.
    store::EntityDescription user("User");
    user.addAttribute("userId", AttributeType::Integer32)
        .addAttribute("globalId", AttributeType::Integer64)
        .addAttribute("firstName", AttributeType::String)
        .addAttribute("lastName", AttributeType::String)
        .addAttribute("email", AttributeType::String)
        .addAttribute("weight", AttributeType::Float)
        .addAttribute("birthday", AttributeType::Date)
        .addAttribute("avatar", AttributeType::Binary)
        .addToOne("additionalInfo", "UserInfo", {.inverse = "user", .deleteRule = DeleteRule::Cascade})
        .addToMany("levels", "Level", {.inverse = "user"});
    store::EntityDescription info("UserInfo");
    info.addAttribute("stepLength", AttributeType::Float)
        .addToOne("user", "User", {.inverse = "additionalInfo"});
    store::EntityDescription level("Level");
    level.addAttribute("level", AttributeType::Integer16).addToOne("user", "User", {.inverse = "levels"});
    store::EntityDescription plan("Plan");
    plan.addAttribute("name", AttributeType::String)
        .addToMany("days", "Day", {.inverse = "plan", .deleteRule = DeleteRule::Deny, .ordered = true});
    store::EntityDescription day("Day");
    day.addAttribute("day", AttributeType::Integer32)
        .addAttribute("total", AttributeType::Integer32)
        .addToOne("plan", "Plan", {.inverse = "days"});
    std::vector<store::EntityDescription> all{workout, set, user, info, level, plan, day};
    if (version >= 2) {
        store::EntityDescription badge("Badge");
        badge.addAttribute("title", AttributeType::String);
        all.push_back(badge);
    }
    return all;
}

inline std::shared_ptr<const store::Model> testModel(int version = 1) {
    std::string error;
    auto model = store::Model::create("test", version, testEntities(version), &error);
    // Does not stop the test: the model is returned either way, and the failure shows the text
    // `create` left in `error`.
    EXPECT_TRUE(model) << error;
    return model;
}

class TempDir {
public:
    TempDir() {
        // mkdtemp replaces the X characters in place, so it needs a writable string, not a
        // literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "store-test-XXXXXX").string();
        _path = ::mkdtemp(pattern.data());
    }
    // Removes the whole directory, including journal files SQLite may have put beside the
    // database.
    ~TempDir() { std::filesystem::remove_all(_path); }
    const std::string& path() const { return _path; }

private:
    std::string _path;
};

// A raw SQLite connection on the same file, to look behind the store's back.
class RawDb {
public:
    // Creates the file if it is missing, so a test can prepare a database before any store opens
    // it.
    explicit RawDb(const std::string& path) {
        sqlite3_open_v2(path.c_str(), &_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    }
    ~RawDb() { sqlite3_close_v2(_db); }
    bool exec(const std::string& sql) {
        return sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    std::string text(const std::string& sql) {
        sqlite3_stmt* s = nullptr;
        std::string out = "<error>";
        if (sqlite3_prepare_v2(_db, sql.c_str(), -1, &s, nullptr) == SQLITE_OK) {
            int rc = sqlite3_step(s);
            if (rc == SQLITE_ROW)
                out = sqlite3_column_type(s, 0) == SQLITE_NULL
                          ? "NULL"
                          : reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
            else if (rc == SQLITE_DONE)
                out = "<none>";
        }
        // Has to follow the copy into `out`, since finalizing frees the column's text. After a
        // failed prepare the statement is null and this does nothing.
        sqlite3_finalize(s);
        return out;
    }
    // Text that does not begin with a number reads as 0, the markers of `text` included; use
    // `text` where that difference matters.
    int64_t number(const std::string& sql) { return std::atoll(text(sql).c_str()); }
    // The connection stays owned by this object, so callers must not close it.
    sqlite3* handle() const { return _db; }

private:
    sqlite3* _db = nullptr;
};

// GoogleTest builds a new fixture for each test, so no test sees another's file.
class StoreTest : public ::testing::Test {
protected:
    std::string path() const { return _dir.path() + "/test.sqlite"; }
    // The store is returned unopened, so a test can check `open` itself or set something up before
    // it.
    std::shared_ptr<store::PersistentStore> newStore(int version = 1) {
        return store::PersistentStore::create(path(), testModel(version));
    }
    // A root context on a new store instance: what a fresh launch would see.
    std::shared_ptr<store::Context> openRoot(int version = 1) {
        auto store = newStore(version);
        EXPECT_TRUE(store->open());
        return store::Context::createRoot(store);
    }
    // A failed count gives 9999, so it cannot pass for an expected 0.
    size_t countIn(const std::shared_ptr<store::Context>& context, const std::string& entity,
                   std::optional<store::Predicate> where = std::nullopt) {
        return context->count(store::FetchRequest(entity, std::move(where))).value_or(9999);
    }
    // What the file holds, read through a new store.
    size_t storedCount(const std::string& entity, std::optional<store::Predicate> where = std::nullopt) {
        return countIn(openRoot(), entity, std::move(where));
    }

    TempDir _dir;
};

} // namespace storetest
