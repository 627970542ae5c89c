/*
 * Drives a training as a growing list of sets and one position in it. Repetitions enter through
 * countRepetition and go to the current set; what that set reports comes back through the
 * notification center to the private handlers, which move the position or post a notification
 * about the workout. A target of 0 marks free training, where sets are appended as needed, while a
 * plan ends with its last set. Totals are computed from the sets at each call, so nothing has to
 * be kept in step.
 */
#include "app/training/RizareWorkout.h"

#include "app/training/RizareSet.h"
#include "core/RunLoop.h"

#include <algorithm>
#include <cassert>

int RizareWorkout::sportTypeForWorkoutType(int type) {
    switch (type) {
    case 1:
        return 65;
    case 2:
        return 63;
    case 3:
        return 64;
    case 4:
        return 66;
    default:
        return 5;
    }
}

RizareWorkout::RizareWorkout(int type)
    : _type(type) {}

RizareWorkout::~RizareWorkout() = default;

// Subscribing is a separate step because weak_from_this is empty until a shared_ptr owns the
// object; handlers bound in the constructor would never run.
std::shared_ptr<RizareWorkout> RizareWorkout::create(int type) {
    std::shared_ptr<RizareWorkout> workout(new RizareWorkout(type));
    workout->initWithType();
    return workout;
}

std::shared_ptr<RizareWorkout> RizareWorkout::freeTrainingWorkoutOfType(int type) {
    auto workout = create(type);
    workout->setEnableSetTimeout(true);
    workout->addSet(RizareSet::freeTrainingSetForWorkout(workout));
    return workout;
}

void RizareWorkout::initWithType() {
    // Sets of any workout are observed; each handler acts only on this workout's current set.
    auto& center = core::NotificationCenter::defaultCenter();
    // The closure holds the workout weakly, so a subscription does not extend its life; the locked
    // pointer keeps it valid until the handler returns.
    auto observe = [&](const char* name, void (RizareWorkout::*handler)()) {
        return center.addObserver(name, nullptr,
                                  [weak = weak_from_this(), handler](const core::Notification& n) {
                                      auto self = weak.lock();
                                      if (self && self->isCurrentSet(n)) (self.get()->*handler)();
                                  });
    };
    _observations = {observe(RizareSetDidCompleteNotification, &RizareWorkout::setDidComplete),
                     observe(RizareSetDidTimeoutNotification, &RizareWorkout::setDidTimeout),
                     observe(RizareSetPauseDidStartNotification, &RizareWorkout::setPauseDidStart),
                     observe(RizareSetPauseDidChangeNotification, &RizareWorkout::setPauseDidChange),
                     observe(RizareSetPauseDidElapseNotification, &RizareWorkout::setPauseDidElapse)};
}

std::shared_ptr<RizareSet> RizareWorkout::currentSet() const {
    return _currentIndex ? _sets[*_currentIndex] : nullptr;
}

// The handlers run only past this test, which is why they use currentSet() without a null check.
bool RizareWorkout::isCurrentSet(const core::Notification& n) const {
    auto current = currentSet();
    return current && n.object == current.get();
}

// Null is dropped here, so the loops over _sets can dereference each entry. A plan may hold more
// than ten sets, but selectNextSet goes no further than the tenth.
void RizareWorkout::addSet(std::shared_ptr<RizareSet> set) {
    if (set) _sets.push_back(std::move(set));
}

std::shared_ptr<RizareSet> RizareWorkout::firstSet() const {
    return _sets.empty() ? nullptr : _sets.front();
}

bool RizareWorkout::isLastSet() const {
    return _currentIndex && *_currentIndex + 1 == _sets.size();
}

void RizareWorkout::aim() {
    selectNextSet();
}

bool RizareWorkout::selectNextSet() {
    auto self = shared_from_this();
    auto current = currentSet();
    // Stopping comes before the checks, so the old set is ended even when the result is false.
    if (current) current->stop();
    // The plan is through: the last planned set stays current.
    if (current && isLastSet() && !current->isFreeTrainingSet()) return false;
    // Ten sets may be trained; asking for an eleventh ends the workout.
    size_t next = _currentIndex ? *_currentIndex + 1 : 0;
    if (next >= kMaximumNumberOfSets) {
        stop();
        return false;
    }
    // Past the end only after a free-training set or with no sets at all, since a plan has
    // returned above.
    if (next >= _sets.size()) addSet(RizareSet::freeTrainingSetForWorkout(self));
    // The index moves before aim, so that notifications the new set posts from then on pass
    // isCurrentSet.
    _currentIndex = next;
    _sets[next]->aim();
    post(RizareWorkoutDidChangeNotification);
    return true;
}

void RizareWorkout::countRepetition() {
    auto self = shared_from_this();
    // The total stays 0 until the set counts the repetition further down. The same test below
    // posts the start only once a set is current and the start date is stored.
    if (totalRepetitions() == 0) _startDate = core::Date::now();
    // If no next set can be selected, after a plan's last set or the tenth set, the repetition is
    // dropped.
    if (auto current = currentSet()) {
        // A repetition during a pause ends it and belongs to the next set.
        if (current->isPausing() && !selectNextSet()) return;
    } else {
        selectNextSet();
    }
    if (totalRepetitions() == 0) post(RizareWorkoutDidStartNotification);
    if (auto current = currentSet()) current->countRepetition();
    post(RizareWorkoutDidChangeNotification);
}

void RizareWorkout::stop() {
    auto current = currentSet();
    if (!current) return;
    // An observer may release the workout during these notifications; the local reference keeps it
    // valid to the end.
    auto self = shared_from_this();
    current->stop();
    post(RizareWorkoutDidChangeNotification);
    post(RizareWorkoutDidFinishNotification);
}

// With sets still ahead only the change is announced, and moving on is left to the pause, a
// repetition or aim. A free-training set at the end is followed by a new one at once; a plan's
// last set finishes the workout.
void RizareWorkout::setDidComplete() {
    auto current = currentSet();
    if (!isLastSet()) {
        post(RizareWorkoutDidChangeNotification);
    } else if (current->isFreeTrainingSet()) {
        selectNextSet();
        post(RizareWorkoutDidChangeNotification);
    } else {
        post(RizareWorkoutDidFinishNotification);
    }
}

void RizareWorkout::setDidTimeout() {
    if (!currentSet()->isFreeTrainingSet()) post(RizareWorkoutDidFailNotification);
}

// Appends the following set while the pause still runs, without moving the position; the end of
// the pause or a repetition does that. In the tenth set's pause this adds an eleventh entry, which
// selectNextSet does not reach.
void RizareWorkout::setPauseDidStart() {
    if (!currentSet()->isFreeTrainingSet()) return;
    addSet(RizareSet::freeTrainingSetForWorkout(shared_from_this()));
    post(RizareWorkoutDidChangeNotification);
}

void RizareWorkout::setPauseDidChange() {
    post(RizareWorkoutDidChangeNotification);
}

void RizareWorkout::setPauseDidElapse() {
    selectNextSet();
    post(RizareWorkoutDidChangeNotification);
}

bool RizareWorkout::isFreeTraining() const {
    return std::any_of(_sets.begin(), _sets.end(), [](const auto& s) { return s->isFreeTrainingSet(); });
}

int RizareWorkout::totalRepetitions() const {
    int total = 0;
    for (const auto& s : _sets)
        total += s->actualRepetitions();
    return total;
}

double RizareWorkout::totalDuration() const {
    double total = 0;
    for (const auto& s : _sets)
        total += s->duration();
    return total;
}

double RizareWorkout::totalPause() const {
    double total = 0;
    for (const auto& s : _sets)
        total += s->actualPauseSeconds();
    return total;
}

int RizareWorkout::maximumRepetions() const {
    int most = 0;
    for (const auto& s : _sets)
        most = std::max(most, s->actualRepetitions());
    return most;
}

// 8 of 10 repetitions fail a set, and so does a planned set not yet started, so a running plan
// reads as failed until its last target is met. Target 0 is exempt from the comparison.
bool RizareWorkout::failed() const {
    return std::any_of(_sets.begin(), _sets.end(), [](const auto& s) {
        return s->failed() || (s->repetitions() > 0 && s->actualRepetitions() < s->repetitions());
    });
}

std::string RizareWorkout::setsAsString() const {
    std::string text;
    for (const auto& s : _sets) {
        if (s->actualRepetitions() < 1) continue;
        if (!text.empty()) text += " - ";
        text += std::to_string(s->actualRepetitions());
    }
    return text;
}

// Type 1 with 50 repetitions, 120 s of pause and 70 kg gives 50 * 0.2 + 70 * 0.06 * 2 = 18.4, and
// the cast cuts it to 18. A type not listed here gets the pause part only.
int RizareWorkout::totalWorkoutAndPauseCaloriesForWeight(float weightInKg) const {
    float repetitionPart = 0;
    if (_type == 1 || _type == 2 || _type == 3)
        repetitionPart = static_cast<float>(totalRepetitions() * 0.2);
    else if (_type == 4)
        repetitionPart = static_cast<float>(totalRepetitions() * 0.4);
    float pauseMinutes = static_cast<float>(totalPause() / 60);
    float pausePart = static_cast<float>(weightInKg * 0.06 * pauseMinutes);
    return static_cast<int>(repetitionPart + pausePart);
}

// The result shares the sets instead of copying them. Free training with 12, 10 and 0 repetitions
// gives two entries.
std::vector<std::shared_ptr<const LoggableSet>> RizareWorkout::loggableSets() const {
    std::vector<std::shared_ptr<const LoggableSet>> kept;
    for (const auto& set : _sets) {
        // Free training appends its next set as soon as a pause begins: one that never took a
        // repetition is no set the user trained (and holds no pause either, which runs on the
        // set before it). A plan's sets all stay, those never started included, as short.
        if (set && set->isFreeTrainingSet() && set->actualRepetitions() == 0) continue;
        kept.push_back(set);
    }
    return kept;
}

void RizareWorkout::post(const char* name) {
    // Observers (the workout, the screens) rely on hearing of every change synchronously on
    // the main thread.
    assert(core::RunLoop::isMainThread());
    core::NotificationCenter::defaultCenter().post(name, this);
}
