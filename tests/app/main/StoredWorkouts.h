#pragma once
// What a run left in the application store of a data folder, read as a file nobody changes.
#include <sqlite3.h>

#include <string>
#include <utility>
#include <vector>

namespace rizaretest {

// The stored workouts of the application store in `data`: their repetitions and the total of
// the plan day each trained.
inline std::vector<std::pair<int, int>> storedWorkouts(const std::string& data) {
    std::vector<std::pair<int, int>> found;
    sqlite3* db = nullptr;
    // Read as a file that nobody changes: a reader of a WAL store would leave journal files.
    const std::string uri = "file:" + data + "/Documents/rizare.sqlite?immutable=1";
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK) {
        sqlite3_stmt* s = nullptr;
        if (sqlite3_prepare_v2(
                db,
                "SELECT w.\"totalRepetitions\", d.\"total\" FROM \"RizareWorkoutEntity\" w LEFT "
                "JOIN \"TrainingsDayEntity\" d ON d.st_pk = w.\"trainingsDay\"",
                -1, &s, nullptr) == SQLITE_OK)
            while (sqlite3_step(s) == SQLITE_ROW)
                found.emplace_back(sqlite3_column_int(s, 0), sqlite3_column_int(s, 1));
        sqlite3_finalize(s);
    }
    sqlite3_close_v2(db);
    return found;
}

} // namespace rizaretest
