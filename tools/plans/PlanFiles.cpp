/*
 * Reads a training plan from one CSV file per level and writes it as a store file. readPlan finds
 * and orders the files and passes each text to parseLevel, which checks every day row against the
 * totals and order the file states. writeStore turns the resulting levels into plan, day and set
 * entities in a temporary store, then renames it into place. The first problem ends the work, with
 * a message in the error string if the caller gave one.
 */
#include "tools/plans/PlanFiles.h"

#include "app/database/Entities.h"
#include "app/database/RizareModel.h"
#include "core/FileSystem.h"
#include "store/Context.h"
#include "store/PersistentStore.h"

#include <charconv>
#include <filesystem>
#include <map>
#include <regex>

namespace planfiles {
namespace {

constexpr size_t kMaximumSets = 9;

// A carriage return is dropped at the end too, so files with Windows line ends parse the same. The
// result is a view into the caller's text.
std::string_view trimmed(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Empty fields are kept: "1;;" gives "1" and two empty fields. An empty line gives one empty
// field.
std::vector<std::string_view> split(std::string_view line, char separator) {
    std::vector<std::string_view> fields;
    size_t start = 0;
    while (true) {
        size_t end = line.find(separator, start);
        fields.push_back(trimmed(line.substr(start, end == std::string_view::npos ? end : end - start)));
        if (end == std::string_view::npos) return fields;
        start = end + 1;
    }
}

// The whole field must be digits that fit an int: an empty field, "12a", "-3" and an overflowing
// number are all refused.
std::optional<int> number(std::string_view field) {
    int value = 0;
    auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (field.empty() || ec != std::errc() || end != field.data() + field.size() || value < 0)
        return std::nullopt;
    return value;
}

// Returning false lets a bool function report and leave in one statement.
bool fail(std::string* error, const std::string& message) {
    if (error) *error = message;
    return false;
}

} // namespace

// A row reads day; repetitions; pause; ...; total; rest days. For example "1;10;60;8;0;18;2" is
// day 1 with sets of 10 and 8, a 60 second pause between them, a total of 18 and 2 rest days.
std::optional<Level> parseLevel(std::string_view text, int level, const std::string& source,
                                std::string* error) {
    Level result;
    result.level = level;
    size_t lineNumber = 0;
    bool ended = false;
    auto where = [&] { return source + ":" + std::to_string(lineNumber) + ": "; };
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        std::string_view line = text.substr(start, end == std::string_view::npos ? end : end - start);
        start = end == std::string_view::npos ? text.size() : end + 1;
        if (++lineNumber == 1) continue; // the header
        auto fields = split(line, ';');
        // A short row, even a blank line, ends the level. More short rows may follow, but a full
        // one after it is an error.
        if (fields.size() < 4) {
            ended = true;
            continue;
        }
        if (ended) {
            fail(error, where() + "a day after the row that ended the level");
            return std::nullopt;
        }
        // Day, total and rest days take three fields, and the others must form pairs: 7 fields
        // hold two sets, while 6 leave one value over.
        if ((fields.size() - 3) % 2 != 0) {
            fail(error,
                 where() +
                     "a set without its pause (expected day; repetitions; pause ...; total; rest days)");
            return std::nullopt;
        }
        std::vector<int> values;
        for (size_t i = 0; i < fields.size(); ++i) {
            auto value = number(fields[i]);
            if (!value) {
                fail(error, where() + "field " + std::to_string(i + 1) + " \"" + std::string(fields[i]) +
                                "\" is not a whole number of 0 or more");
                return std::nullopt;
            }
            values.push_back(*value);
        }
        Day day;
        day.day = values.front();
        day.total = values[values.size() - 2];
        day.pauseDaysAfter = values.back();
        // The bound stops before the total: with 7 values, i takes 1 and 3. Pairs with zero
        // repetitions are skipped, so unused set columns can be filled with zeros.
        for (size_t i = 1; i + 2 < values.size(); i += 2) {
            if (values[i] > 0) day.sets.push_back(Set{values[i], values[i + 1]});
        }
        // Days must run 1, 2, 3 and so on in file order, without gaps or repeats.
        const int expectedDay = static_cast<int>(result.days.size()) + 1;
        if (day.day != expectedDay) {
            fail(error, where() + "day " + std::to_string(day.day) + " where day " +
                            std::to_string(expectedDay) + " comes next");
            return std::nullopt;
        }
        // Counted after the empty pairs are dropped, so the limit applies to real sets.
        if (day.sets.empty() || day.sets.size() > kMaximumSets) {
            fail(error, where() + "day " + std::to_string(day.day) + " has " +
                            std::to_string(day.sets.size()) + " sets; a day has 1 to " +
                            std::to_string(kMaximumSets));
            return std::nullopt;
        }
        long long sum = 0; // a file may hold numbers whose sum overflows an int
        for (size_t i = 0; i < day.sets.size(); ++i) {
            sum += day.sets[i].repetitions;
            // The workout moves on to the next set only after a pause.
            if (i + 1 < day.sets.size() && day.sets[i].pauseSeconds < 1) {
                fail(error, where() + "set " + std::to_string(i + 1) + " of day " + std::to_string(day.day) +
                                " has no pause before the next set");
                return std::nullopt;
            }
        }
        if (sum != day.total) {
            fail(error, where() + "day " + std::to_string(day.day) + " totals " + std::to_string(day.total) +
                            " but its sets add up to " + std::to_string(sum));
            return std::nullopt;
        }
        result.days.push_back(std::move(day));
    }
    // Reached by an empty text or one with only a header.
    if (result.days.empty()) {
        fail(error, source + ": the level has no days");
        return std::nullopt;
    }
    return result;
}

std::optional<std::vector<Level>> readPlan(const std::string& folder, const std::string& planName,
                                           std::string* error) {
    const std::regex pattern(planName + "Level([0-9]+)\\.csv");
    // Directory order is unspecified; the map sorts by number, so level 10 follows 9 and not 1.
    std::map<int, std::string> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        std::smatch match;
        if (!std::regex_match(name, match, pattern)) continue;
        auto level = number(match[1].str());
        // emplace refuses a number already present, as when Level1 and Level01 both exist. Level 0
        // and numbers too large for an int fail here as well.
        if (!level || *level < 1 || !files.emplace(*level, entry.path().string()).second) {
            fail(error, name + ": not a level number of its own");
            return std::nullopt;
        }
    }
    // A folder that cannot be opened also yields no files, so this test comes first to report the
    // real cause.
    if (ec) {
        fail(error, folder + ": " + ec.message());
        return std::nullopt;
    }
    if (files.empty()) {
        fail(error, folder + ": no files " + planName + "Level<N>.csv");
        return std::nullopt;
    }
    std::vector<Level> levels;
    int expected = 1;
    for (const auto& [level, path] : files) {
        // With files for levels 1, 2 and 4, the third pass expects 3, finds 4 and reports level 3
        // as missing.
        if (level != expected) {
            fail(error, folder + ": level " + std::to_string(expected) + " is missing (next file is level " +
                            std::to_string(level) + ")");
            return std::nullopt;
        }
        auto text = core::FileSystem::readFile(path);
        if (!text) {
            fail(error, path + ": cannot be read");
            return std::nullopt;
        }
        // Only the file's name is passed on, so messages begin with the name and line number, not
        // the full path.
        auto parsed = parseLevel(*text, level, std::filesystem::path(path).filename().string(), error);
        if (!parsed) return std::nullopt;
        levels.push_back(std::move(*parsed));
        ++expected;
    }
    return levels;
}

bool writeStore(const std::vector<Level>& levels, const std::string& planName, const std::string& path,
                std::string* error) {
    const std::string temporary = path + ".new";
    // An earlier run that failed may have left these behind; the new store must not start from
    // them.
    for (const char* suffix : {"", "-wal", "-shm"})
        std::filesystem::remove(temporary + suffix);
    {
        // The store is built under the temporary name, so a failure before the rename leaves a
        // file at the final path untouched.
        auto file = store::PersistentStore::create(temporary, RizareModel::model());
        core::Error failure;
        if (!file->open(&failure)) return fail(error, temporary + ": " + failure.description());
        auto context = store::Context::createRoot(file);
        auto insert = [&](const char* entity) {
            auto object = context->insert(entity, &failure);
            return object;
        };
        for (const auto& level : levels) {
            TrainingsPlanEntity plan(insert(TrainingsPlanEntity::kEntityName));
            if (!plan) return fail(error, failure.description());
            plan.setName(planName);
            plan.setLevel(level.level);
            for (const auto& day : level.days) {
                TrainingsDayEntity row(insert(TrainingsDayEntity::kEntityName));
                if (!row) return fail(error, failure.description());
                row.setDay(day.day);
                row.setTotal(day.total);
                row.setPauseDaysAfter(day.pauseDaysAfter);
                plan.addDay(row);
                for (const auto& set : day.sets) {
                    TrainingsSetEntity setRow(insert(TrainingsSetEntity::kEntityName));
                    if (!setRow) return fail(error, failure.description());
                    setRow.setRepetitions(set.repetitions);
                    setRow.setPauseSeconds(set.pauseSeconds);
                    row.addSet(setRow);
                }
            }
        }
        // One save covers all levels, after the whole tree of entities has been linked.
        if (!context->save(&failure)) return fail(error, temporary + ": " + failure.description());
    } // closing the store folds its journal into the file
    std::error_code ec;
    // The error code is not tested here because the rename resets it: if a needed folder could not
    // be made, the rename fails and reports that. A path without a folder part has an empty parent
    // and needs none.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::filesystem::rename(temporary, path, ec);
    if (ec) return fail(error, path + ": " + ec.message());
    // Journal files still beside the final path belong to the store just replaced and must not be
    // paired with the new one. Their absence is no error, and ec is not examined again.
    for (const char* suffix : {"-wal", "-shm"})
        std::filesystem::remove(path + std::string(suffix), ec);
    return true;
}

} // namespace planfiles
