#pragma once
#include <cstdint>
#include <optional>
#include <string>

class RizareDatabase;
class UserEntity;

// Where a user stands in the level of the training plan he follows: level and day, the days
// and repetitions of the level behind and ahead of him, its goal, his record and the time
// trained in it. A snapshot: built on demand, never stored, not updated afterwards.
class LevelProgress {
public:
    // The record of the user's current level; none without a user, a plan name or a level, or
    // when the store holds no plan row for his level.
    static std::optional<LevelProgress> levelProgressForUser(const UserEntity& user,
                                                             RizareDatabase& database);

    // The plan family's name.
    const std::optional<std::string>& trainingsPlan() const { return _trainingsPlan; }
    void setTrainingsPlan(std::optional<std::string> name) { _trainingsPlan = std::move(name); }
    uint32_t level() const { return _level; }
    void setLevel(uint32_t level) { _level = level; }
    int32_t trainingsDaysTotal() const { return _trainingsDaysTotal; }
    void setTrainingsDaysTotal(int32_t days) { _trainingsDaysTotal = days; }
    // The target of the first set of the level's last day.
    int32_t goal() const { return _goal; }
    void setGoal(int32_t goal) { _goal = goal; }
    // The last completed day of the level; 0 before the first.
    int32_t trainingsDay() const { return _trainingsDay; }
    void setTrainingsDay(int32_t day) { _trainingsDay = day; }
    int32_t repetitionsCompleted() const { return _repetitionsCompleted; }
    void setRepetitionsCompleted(int32_t repetitions) { _repetitionsCompleted = repetitions; }
    int32_t repetitionsToGo() const { return _repetitionsToGo; }
    void setRepetitionsToGo(int32_t repetitions) { _repetitionsToGo = repetitions; }
    // Seconds trained in the level, pauses included.
    int32_t totalDuration() const { return _totalDuration; }
    void setTotalDuration(int32_t seconds) { _totalDuration = seconds; }
    // Calendar days from the last completed day to the level's last day.
    int32_t remainingDays() const { return _remainingDays; }
    void setRemainingDays(int32_t days) { _remainingDays = days; }
    int32_t record() const { return _record; }
    void setRecord(int32_t record) { _record = record; }

    // The completed share of the level's days, 0 to 1; 0 for a level without days.
    float progress() const;

private:
    std::optional<std::string> _trainingsPlan;
    uint32_t _level = 0;
    int32_t _trainingsDaysTotal = 0;
    int32_t _goal = 0;
    int32_t _trainingsDay = 0;
    int32_t _repetitionsCompleted = 0;
    int32_t _repetitionsToGo = 0;
    int32_t _totalDuration = 0;
    int32_t _remainingDays = 0;
    int32_t _record = 0;
};
