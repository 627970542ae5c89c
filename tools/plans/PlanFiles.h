#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The training plans as kept in the source tree: one text file per level, named from the plan
// name, "Level", the level number and ".csv". Fields are separated by ";"; a header row comes
// first, then one row per day: the day number, pairs of set repetitions and pause seconds,
// the day's total and its rest days. A row with fewer than four fields ends the level; a pair
// whose repetitions are 0 adds no set.
//
// Reading checks what the application relies on, so that a broken file stops the build:
// levels numbered 1 to N without gaps; each level's days numbered 1 to its day count in order;
// every day with 1 to 9 sets, every set but the last with a pause of at least 1 s, and a total
// that equals the sum of its sets' repetitions.
namespace planfiles {

struct Set {
    int repetitions = 0;
    int pauseSeconds = 0;
};

struct Day {
    int day = 0;
    int total = 0;
    int pauseDaysAfter = 0;
    std::vector<Set> sets;
};

struct Level {
    int level = 0;
    std::vector<Day> days;
};

// One level's file. `source` names the file in messages ("VorarLevel3.csv:5: ...").
std::optional<Level> parseLevel(std::string_view text, int level, const std::string& source,
                                std::string* error);

// Every level file of the plan in the folder, level 1 first.
std::optional<std::vector<Level>> readPlan(const std::string& folder, const std::string& planName,
                                           std::string* error);

// Writes a new store file of the application's model holding the plan, replacing `path` in
// one step.
bool writeStore(const std::vector<Level>& levels, const std::string& planName, const std::string& path,
                std::string* error);

} // namespace planfiles
