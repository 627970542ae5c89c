/*
 * Supplies settings and a voices table held in memory, so the voice modules can run without the
 * real ones. A ScopedVoiceStore hands its FakeVoiceStore to the shared storage adapter, and the
 * framework passes that adapter on as its storage. Tests keep the store pointer to replace rows
 * and to see which voices were marked. The adapter is shared by the whole process and the end of a
 * scope clears its provider, so two scopes must not overlap.
 */
#pragma once
#include "frameworks/module-framework/StorageAdapter.h"
#include "frameworks/module-framework/Voice.h"
#include "frameworks/module-framework/ZVFrameworkSettings.h"

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace voicetest {

// Settings with plain fields; the voice modules read only a few of them.
class FakeSettings : public ZVFrameworkSettings {
public:
// Writes a getter, a setter and the field behind them: the use for vfbVoiceId gives vfbVoiceId(),
// setVfbVoiceId(int) and an atomic _vfbVoiceId that starts at 0. The fields are atomic so that a
// test can change one while another thread reads it. The macro ends with its own semicolon, so the
// uses have none.
#define FAKE_SETTING(type, getter, setter, initial)                                                          \
    type getter() const override {                                                                           \
        return _##getter;                                                                                    \
    }                                                                                                        \
    void setter(type value) override {                                                                       \
        _##getter = value;                                                                                   \
    }                                                                                                        \
    std::atomic<type> _##getter{initial};
    // Speech starts enabled with voice 0, which is en1 among the built-in rows, so a test that
    // sets nothing hears that voice.
    FAKE_SETTING(bool, isMetric, setIsMetric, true)
    FAKE_SETTING(bool, vfbEnabled, setVfbEnabled, true)
    FAKE_SETTING(int, vfbVoiceId, setVfbVoiceId, 0)
    FAKE_SETTING(bool, vfbShortFeedbackEnabled, setVfbShortFeedbackEnabled, false)
    FAKE_SETTING(bool, vfbSessionSummaryEnabled, setVfbSessionSummaryEnabled, true)
    FAKE_SETTING(int, vfbTimeBetweenFeedback, setVfbTimeBetweenFeedback, -1)
    FAKE_SETTING(int, vfbDistanceBetweenFeedback, setVfbDistanceBetweenFeedback, 1)
    FAKE_SETTING(bool, vfbTouchEnabled, setVfbTouchEnabled, false)
    FAKE_SETTING(bool, vfbPlayBeepOnDistanceInterval, setVfbPlayBeepOnDistanceInterval, false)
    FAKE_SETTING(bool, vfbPauseMusic, setVfbPauseMusic, true)
    FAKE_SETTING(bool, vfbSayDistance, setVfbSayDistance, true)
    FAKE_SETTING(bool, vfbSayTime, setVfbSayTime, true)
    FAKE_SETTING(bool, vfbSayPace, setVfbSayPace, false)
    FAKE_SETTING(bool, vfbSaySpeed, setVfbSaySpeed, false)
    FAKE_SETTING(bool, vfbSayKCal, setVfbSayKCal, false)
    FAKE_SETTING(bool, vfbSayWorkout, setVfbSayWorkout, true)
    FAKE_SETTING(bool, vfbSayHeartrate, setVfbSayHeartrate, false)
    FAKE_SETTING(bool, vfbSayCadence, setVfbSayCadence, false)
    FAKE_SETTING(bool, vfbSayCompetitionInterval, setVfbSayCompetitionInterval, true)
    FAKE_SETTING(bool, vfbSayWorkoutEvents, setVfbSayWorkoutEvents, true)
    FAKE_SETTING(bool, vfbSayCompetitionEvents, setVfbSayCompetitionEvents, true)
    FAKE_SETTING(bool, vfbSaySystemEvents, setVfbSaySystemEvents, true)
    FAKE_SETTING(bool, vfbSayGPSValid, setVfbSayGPSValid, false)
    FAKE_SETTING(bool, vfbSayHeartrateZoneEvents, setVfbSayHeartrateZoneEvents, false)
    FAKE_SETTING(bool, vfbSayCadenceZoneEvents, setVfbSayCadenceZoneEvents, false)
    FAKE_SETTING(bool, vfbSayWorkoutIntervalTargets, setVfbSayWorkoutIntervalTargets, true)
    FAKE_SETTING(bool, vfbSayTrainingEvents, setVfbSayTrainingEvents, false)
    FAKE_SETTING(bool, isInternetReachable, setIsInternetReachable, false)
    FAKE_SETTING(bool, usePowerSavingMode, setUsePowerSavingMode, false)
    FAKE_SETTING(bool, isCelsius, setIsCelsius, true)
#undef FAKE_SETTING
};

inline std::shared_ptr<Voice> makeVoice(int id, std::string systemName, int language, bool builtIn,
                                        bool available, int version) {
    auto voice = std::make_shared<Voice>();
    voice->setVoiceId(id);
    // Has to come before the next line, which moves systemName away and leaves its content
    // unspecified.
    voice->setName(systemName + " voice");
    voice->setSystemName(std::move(systemName));
    voice->setLanguage(language);
    voice->setIsBuiltIn(builtIn);
    voice->setIsAvailableLocally(available);
    voice->setVersion(version);
    return voice;
}

// A voices table in memory: hands out fresh records on every call, as the store does.
class FakeVoiceStore : public VoiceStore {
public:
    // All five are on the device at version 3, so none is outdated or downloadable, and en1 comes
    // first. Each call creates new records, so a test can add to the list or alter it without
    // touching another store.
    static std::vector<std::shared_ptr<Voice>> builtInVoices() {
        return {makeVoice(0, "en1", 0, true, true, 3), makeVoice(1, "de1", 1, true, true, 3),
                makeVoice(100, "es1", 2, true, true, 3), makeVoice(200, "it1", 3, true, true, 3),
                makeVoice(300, "fr1", 4, true, true, 3)};
    }

    explicit FakeVoiceStore(std::vector<std::shared_ptr<Voice>> rows = builtInVoices())
        : _rows(std::move(rows)) {}

    std::vector<std::shared_ptr<Voice>> allVoices() override {
        std::lock_guard lock(_mutex);
        ++allVoicesCalls;
        // Copies the records and not just the pointers. A version set on a voice that was handed
        // out therefore reaches the table only through setVoiceVersion().
        std::vector<std::shared_ptr<Voice>> copies;
        for (const auto& row : _rows)
            copies.push_back(std::make_shared<Voice>(*row));
        return copies;
    }
    bool setVoiceLocallyAvailable(const Voice& voice) override {
        std::lock_guard lock(_mutex);
        // Recorded on every call, even for a repeated id or one that no row has, so the list shows
        // the calls made and not the state of the table.
        markedAvailable.push_back(voice.voiceId());
        for (auto& row : _rows)
            if (row->voiceId() == voice.voiceId()) row->setIsAvailableLocally(true);
        return true;
    }
    // An id that is not in the table changes nothing, and the answer is still true.
    bool setVoiceVersion(const Voice& voice, int version) override {
        std::lock_guard lock(_mutex);
        for (auto& row : _rows)
            if (row->voiceId() == voice.voiceId()) row->setVersion(version);
        return true;
    }
    // Keeps the given records themselves, so a caller that holds on to a pointer holds the row. A
    // manager sees the new table only when it next calls allVoices().
    void setRows(std::vector<std::shared_ptr<Voice>> rows) {
        std::lock_guard lock(_mutex);
        _rows = std::move(rows);
    }

    // This counter and the list below are public and read without the lock, so look at them only
    // when no other thread is using the store.
    int allVoicesCalls = 0;
    std::vector<int> markedAvailable;

private:
    std::mutex _mutex;
    std::vector<std::shared_ptr<Voice>> _rows;
};

// Points the shared framework's storage at a voice store for one test and back afterwards.
struct ScopedVoiceStore {
    explicit ScopedVoiceStore(std::shared_ptr<FakeVoiceStore> s = std::make_shared<FakeVoiceStore>())
        : store(std::move(s)) {
        auto adapter = StorageAdapter::sharedStorageAdapter();
        // The adapter holds the store weakly: it does not keep it alive, and once the store is
        // gone the provider returns null instead of a dangling pointer.
        adapter->setVoiceStoreProvider([weak = std::weak_ptr<FakeVoiceStore>(store)] { return weak.lock(); });
        ZVFramework::sharedZVFramework()->setStorage(adapter);
    }
    // Clears the provider only; the framework keeps the adapter as its storage.
    ~ScopedVoiceStore() { StorageAdapter::sharedStorageAdapter()->setVoiceStoreProvider(nullptr); }
    std::shared_ptr<FakeVoiceStore> store;
};

} // namespace voicetest
