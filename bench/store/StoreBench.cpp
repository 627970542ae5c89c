// Inserting and fetching 10,000 workouts with 5 sets each, and a max aggregate: the object
// store against the same work in plain SQLite statements (the store should stay within 3x).
#include "store/Context.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <filesystem>
#include <string>

namespace {

constexpr int kWorkouts = 10000;
constexpr int kSets = 5;

std::shared_ptr<const store::Model> workoutModel() {
    using store::AttributeType;
    store::EntityDescription workout("RizareWorkoutEntity");
    workout.addAttribute("localSessionId", AttributeType::Integer32)
        .addAttribute("globalSessionId", AttributeType::Integer64, {.optional = false, .defaultValue = 0})
        .addAttribute("userId", AttributeType::Integer32)
        .addAttribute("startDate", AttributeType::Date)
        .addAttribute("totalRepetitions", AttributeType::Integer32)
        .addAttribute("failed", AttributeType::Boolean)
        .addToMany("sets", "RizareSetEntity",
                   {.inverse = "workout", .deleteRule = store::DeleteRule::Cascade, .ordered = true});
    store::EntityDescription set("RizareSetEntity");
    set.addAttribute("repetitions", AttributeType::Integer32)
        .addAttribute("actualRepetitions", AttributeType::Integer32)
        .addAttribute("failed", AttributeType::Boolean)
        .addToOne("workout", "RizareWorkoutEntity", {.inverse = "sets"});
    return store::Model::create("bench", 1, {workout, set});
}

class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "store-bench-XXXXXX").string();
        _path = ::mkdtemp(pattern.data());
    }
    ~Folder() { std::filesystem::remove_all(_path); }
    std::string file(const std::string& name) const { return _path + "/" + name; }
    void clear() const {
        for (const auto& entry : std::filesystem::directory_iterator(_path))
            std::filesystem::remove(entry.path());
    }

private:
    std::string _path;
};

// Workout i: user 1 or 2, one day apart; set j: target 10 + j, done 8 + (i + j) % 5.
int userOf(int i) {
    return 1 + i % 2;
}
double dateOf(int i) {
    return 1.7e9 + 86400.0 * (kWorkouts - i);
}
int doneOf(int i, int j) {
    return 8 + (i + j) % 5;
}
bool setFailed(int i, int j) {
    return doneOf(i, j) < 10 + j;
}

// ---- the object store

void insertWithStore(const std::string& path) {
    auto context = store::Context::createRoot(store::PersistentStore::create(path, workoutModel()));
    for (int i = 0; i < kWorkouts; ++i) {
        auto workout = context->insert("RizareWorkoutEntity");
        workout->setInt("localSessionId", i + 1);
        workout->setInt("userId", userOf(i));
        workout->setDate("startDate", core::Date(dateOf(i)));
        int total = 0;
        bool failed = false;
        for (int j = 0; j < kSets; ++j) {
            auto set = context->insert("RizareSetEntity");
            set->setInt("repetitions", 10 + j);
            set->setInt("actualRepetitions", doneOf(i, j));
            set->setBool("failed", setFailed(i, j));
            workout->addToMany("sets", set);
            total += doneOf(i, j);
            failed = failed || setFailed(i, j);
        }
        workout->setInt("totalRepetitions", total);
        workout->setBool("failed", failed);
    }
    if (!context->save()) std::abort();
}

int64_t fetchWithStore(const std::string& path) {
    auto context = store::Context::createRoot(store::PersistentStore::create(path, workoutModel()));
    store::FetchRequest request("RizareWorkoutEntity");
    request.sortDescriptors = {{"startDate", true}};
    request.prefetchRelationships = {"sets"};
    int64_t sum = 0;
    for (const auto& workout : context->fetch(request)) {
        sum += workout->intValue("totalRepetitions").value_or(0);
        for (const auto& set : workout->toMany("sets"))
            sum += set->intValue("actualRepetitions").value_or(0);
    }
    return sum;
}

int64_t maxWithStore(const std::shared_ptr<store::Context>& context) {
    using store::Predicate;
    auto best =
        context->aggregate(store::Aggregate::Max, "actualRepetitions",
                           store::FetchRequest("RizareSetEntity", Predicate::equal("failed", false) &&
                                                                      Predicate::equal("workout.userId", 1)));
    return best ? best->intOr(0) : 0;
}

// ---- plain SQLite

sqlite3* openPlain(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(
        db,
        "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS workout (id INTEGER PRIMARY KEY, localSessionId INTEGER, "
        "globalSessionId INTEGER, userId INTEGER, startDate REAL, totalRepetitions INTEGER, failed INTEGER);"
        "CREATE TABLE IF NOT EXISTS sets (id INTEGER PRIMARY KEY, repetitions INTEGER, actualRepetitions "
        "INTEGER, failed INTEGER, workout INTEGER, position INTEGER);"
        "CREATE INDEX IF NOT EXISTS sets_workout ON sets (workout);",
        nullptr, nullptr, nullptr);
    return db;
}

void insertWithSqlite(const std::string& path) {
    sqlite3* db = openPlain(path);
    sqlite3_stmt *w = nullptr, *s = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO workout VALUES (?, ?, 0, ?, ?, ?, ?)", -1, &w, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO sets VALUES (?, ?, ?, ?, ?, ?)", -1, &s, nullptr);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    int64_t setId = 0;
    for (int i = 0; i < kWorkouts; ++i) {
        int total = 0;
        bool failed = false;
        for (int j = 0; j < kSets; ++j) {
            sqlite3_bind_int64(s, 1, ++setId);
            sqlite3_bind_int(s, 2, 10 + j);
            sqlite3_bind_int(s, 3, doneOf(i, j));
            sqlite3_bind_int(s, 4, setFailed(i, j));
            sqlite3_bind_int(s, 5, i + 1);
            sqlite3_bind_int(s, 6, j);
            sqlite3_step(s);
            sqlite3_reset(s);
            total += doneOf(i, j);
            failed = failed || setFailed(i, j);
        }
        sqlite3_bind_int(w, 1, i + 1);
        sqlite3_bind_int(w, 2, i + 1);
        sqlite3_bind_int(w, 3, userOf(i));
        sqlite3_bind_double(w, 4, dateOf(i));
        sqlite3_bind_int(w, 5, total);
        sqlite3_bind_int(w, 6, failed);
        sqlite3_step(w);
        sqlite3_reset(w);
    }
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_finalize(w);
    sqlite3_finalize(s);
    sqlite3_close(db);
}

int64_t fetchWithSqlite(const std::string& path) {
    sqlite3* db = openPlain(path);
    sqlite3_stmt *w = nullptr, *s = nullptr;
    sqlite3_prepare_v2(db, "SELECT id, totalRepetitions FROM workout ORDER BY startDate, id", -1, &w,
                       nullptr);
    sqlite3_prepare_v2(db, "SELECT actualRepetitions FROM sets WHERE workout = ? ORDER BY position, id", -1,
                       &s, nullptr);
    int64_t sum = 0;
    while (sqlite3_step(w) == SQLITE_ROW) {
        sum += sqlite3_column_int64(w, 1);
        sqlite3_bind_int64(s, 1, sqlite3_column_int64(w, 0));
        while (sqlite3_step(s) == SQLITE_ROW)
            sum += sqlite3_column_int64(s, 0);
        sqlite3_reset(s);
    }
    sqlite3_finalize(w);
    sqlite3_finalize(s);
    sqlite3_close(db);
    return sum;
}

int64_t maxWithSqlite(sqlite3* db) {
    sqlite3_stmt* s = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT MAX(s.actualRepetitions) FROM sets s LEFT JOIN workout w ON w.id = s.workout "
                       "WHERE s.failed = 0 AND w.userId = 1",
                       -1, &s, nullptr);
    int64_t best = sqlite3_step(s) == SQLITE_ROW ? sqlite3_column_int64(s, 0) : 0;
    sqlite3_finalize(s);
    return best;
}

// ---- benchmarks

void BM_InsertStore(benchmark::State& state) {
    Folder folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder.clear();
        state.ResumeTiming();
        insertWithStore(folder.file("store.sqlite"));
    }
    state.SetItemsProcessed(state.iterations() * kWorkouts * (1 + kSets));
}

void BM_InsertSqlite(benchmark::State& state) {
    Folder folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder.clear();
        state.ResumeTiming();
        insertWithSqlite(folder.file("plain.sqlite"));
    }
    state.SetItemsProcessed(state.iterations() * kWorkouts * (1 + kSets));
}

void BM_FetchStore(benchmark::State& state) {
    Folder folder;
    insertWithStore(folder.file("store.sqlite"));
    for (auto _ : state)
        benchmark::DoNotOptimize(fetchWithStore(folder.file("store.sqlite")));
    state.SetItemsProcessed(state.iterations() * kWorkouts * (1 + kSets));
}

void BM_FetchSqlite(benchmark::State& state) {
    Folder folder;
    insertWithSqlite(folder.file("plain.sqlite"));
    for (auto _ : state)
        benchmark::DoNotOptimize(fetchWithSqlite(folder.file("plain.sqlite")));
    state.SetItemsProcessed(state.iterations() * kWorkouts * (1 + kSets));
}

void BM_MaxStore(benchmark::State& state) {
    Folder folder;
    insertWithStore(folder.file("store.sqlite"));
    auto context = store::Context::createRoot(
        store::PersistentStore::create(folder.file("store.sqlite"), workoutModel()));
    if (maxWithStore(context) != 12) state.SkipWithError("wrong maximum");
    for (auto _ : state)
        benchmark::DoNotOptimize(maxWithStore(context));
}

void BM_MaxSqlite(benchmark::State& state) {
    Folder folder;
    insertWithSqlite(folder.file("plain.sqlite"));
    sqlite3* db = openPlain(folder.file("plain.sqlite"));
    if (maxWithSqlite(db) != 12) state.SkipWithError("wrong maximum");
    for (auto _ : state)
        benchmark::DoNotOptimize(maxWithSqlite(db));
    sqlite3_close(db);
}

} // namespace

BENCHMARK(BM_InsertStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_InsertSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FetchSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaxStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaxSqlite)->Unit(benchmark::kMillisecond);
