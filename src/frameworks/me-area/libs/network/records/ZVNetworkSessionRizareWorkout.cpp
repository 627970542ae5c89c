// A downloaded session read as a workout of this application: the sets and plan keys that the
// upload wrote into the extended data.
#include "frameworks/me-area/libs/network/records/RecordReading.h"
#include "frameworks/me-area/libs/network/records/ZVNetworkSession.h"
#include "frameworks/me-area/libs/network/trace/TraceNumbers.h"

using namespace zvnetwork_detail;

namespace {

// The bounds test runs before the subscript, so a missing list or an index past the end gives
// null, which the per-set readers hand on to at().
const core::Dictionary* entry(const core::Array* sets, size_t index) {
    if (!sets || index >= sets->size()) return nullptr;
    return NullBehaveLikeNil::dictionary((*sets)[index]);
}

} // namespace

// Not a fixed offset: 65 gives 1 while 63 gives 2, so the cases can't be folded into a
// subtraction. Any other sport type gives 0.
int ZVNetworkSession::workoutType() const {
    switch (_sportType) {
    case 63:
        return 2;
    case 64:
        return 3;
    case 65:
        return 1;
    case 66:
        return 4;
    default:
        return 0;
    }
}

// The stored timestamp is in milliseconds and the date takes seconds; dividing by 1000.0 keeps the
// fraction, so 1500 becomes 1.5.
core::Date ZVNetworkSession::startDate() const {
    return core::Date(static_cast<double>(_startUnixTimestamp) / 1000.0);
}

core::Date ZVNetworkSession::endDate() const {
    return core::Date(static_cast<double>(_endUnixTimestamp) / 1000.0);
}

// Looks the list up afresh on each call and returns a pointer, not a copy, so don't hold it across
// a change of the extended data.
const core::Array* ZVNetworkSession::sets() const {
    const core::Dictionary* extended = _extendedData ? &*_extendedData : nullptr;
    return list(object(extended, "fitness"), "sets");
}

size_t ZVNetworkSession::numberOfSets() const {
    const core::Array* list = sets();
    return list ? list->size() : 0;
}

// Adds in 64 bits so that many large sets can't overflow the sum, and narrows to 32 bits only at
// the end.
int ZVNetworkSession::totalRepetitions() const {
    int64_t total = 0;
    for (size_t i = 0; i < numberOfSets(); ++i)
        total += repetitionsOfSetAtIndex(i);
    return saturatedInt32(static_cast<double>(total));
}

// Seconds, although each set is stored in milliseconds: sets of 1500 and 2500 give 4.0.
double ZVNetworkSession::totalDuration() const {
    double total = 0;
    for (size_t i = 0; i < numberOfSets(); ++i)
        total += static_cast<double>(durationOfSetAtIndex(i)) / 1000.0;
    return total;
}

// Seconds between start and end not covered by a set: a 60 s session with 45 s of sets gives 15.
// The result isn't clamped, so sets that add up to more than the span make it negative.
double ZVNetworkSession::totalPause() const {
    return endDate().timeIntervalSinceDate(startDate()) - totalDuration();
}

std::optional<std::string> ZVNetworkSession::trainingPlan() const {
    return optionalText(_extendedData ? &*_extendedData : nullptr, "trainingPlanKey");
}

int ZVNetworkSession::trainingPlanDay() const {
    return NullBehaveLikeNil::intValue(at(_extendedData ? &*_extendedData : nullptr, "trainingPlanLevelDay"));
}

int ZVNetworkSession::trainingPlanLevel() const {
    return NullBehaveLikeNil::intValue(at(_extendedData ? &*_extendedData : nullptr, "trainingPlanLevel"));
}

// Milliseconds, unlike totalDuration().
int64_t ZVNetworkSession::durationOfSetAtIndex(size_t index) const {
    return NullBehaveLikeNil::longLongValue(at(entry(sets(), index), "duration"));
}

int ZVNetworkSession::repetitionsOfSetAtIndex(size_t index) const {
    return NullBehaveLikeNil::intValue(at(entry(sets(), index), "repetitions"));
}

int ZVNetworkSession::repetitionsGoalOfSetAtIndex(size_t index) const {
    return NullBehaveLikeNil::intValue(at(entry(sets(), index), "repetitionsGoal"));
}
