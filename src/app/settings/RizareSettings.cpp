/*
 * Moves the settings between the bag's members and the user defaults, with code generated for each
 * property from one macro list, so that resetting, loading, saving and the list of names cover the
 * same properties. Setting up registers the defaults, loads, checks the version, writes the
 * version and saves, in that order. The overloads of storedValue and loadValue choose the
 * conversion by the member's type, so a property of a new type needs both. The Twitter password
 * leaves this path and goes through the secret store.
 */
#include "app/settings/RizareSettings.h"

#include "common/ZVHelper.h"

#include "core/Locale.h"
#include "core/NotificationCenter.h"
#include "core/SecretStore.h"
#include "core/UserDefaults.h"

#include <limits>
#include <string_view>

namespace {

constexpr std::string_view kTwitterPassword = "twitterPassword";

// Property values as the user defaults keep them; none for an absent object.
core::Value storedValue(bool v) {
    return core::Value(v);
}
core::Value storedValue(int v) {
    return core::Value(v);
}
core::Value storedValue(float v) {
    return core::Value(v);
}
// A number above the signed maximum is kept as a negative one: 2^64 - 1 is stored as -1, and the
// cast in loadValue turns it back.
core::Value storedValue(uint64_t v) {
    return core::Value(static_cast<int64_t>(v)); // the same 64 bits, read back below
}
template <class T> core::Value storedValue(const std::optional<T>& v) {
    return v ? core::Value(*v) : core::Value();
}

// A stored value of another kind than the property's reads as absent.
void loadValue(bool& field, const core::Value& v) {
    if (auto b = v.asBool()) field = *b;
}
void loadValue(int& field, const core::Value& v) {
    if (auto i = v.asInt()) {
        // Checked before the cast: a stored 3000000000 does not fit a 32-bit int, so the field
        // keeps the value it had instead of a wrapped one.
        if (*i >= std::numeric_limits<int>::min() && *i <= std::numeric_limits<int>::max())
            field = static_cast<int>(*i);
    }
}
void loadValue(float& field, const core::Value& v) {
    if (auto d = v.asDouble()) field = static_cast<float>(*d);
}
void loadValue(uint64_t& field, const core::Value& v) {
    if (auto i = v.asInt()) field = static_cast<uint64_t>(*i);
}
void loadValue(std::optional<std::string>& field, const core::Value& v) {
    if (auto s = v.asString()) field = *s;
}
void loadValue(std::optional<core::Date>& field, const core::Value& v) {
    if (auto d = v.asDate()) field = *d;
}
void loadValue(std::optional<core::Dictionary>& field, const core::Value& v) {
    if (auto d = v.asDictionary()) field = *d;
}

// The ids of the five built-in voices by the first preferred language, compared whole.
int defaultVoiceId() {
    // A tag with a region, such as "de-AT", does not equal "de" and gets 0, like every language
    // not listed here.
    const std::string language = core::Locale::preferredLanguages().front();
    if (language == "de") return 1;
    if (language == "es") return 100;
    if (language == "it") return 200;
    if (language == "fr") return 300;
    return 0;
}

// What a key answers while nothing is stored under it. The units and the voice follow the locale
// only until the first save: that writes every property, and from then on the stored values win
// over these.
core::Dictionary registeredDefaults() {
    const bool usesMetric = ZVHelper::currentLocaleUsesMetric();
    const bool usesCelsius = ZVHelper::currentLocaleUsesMetric();
    const int voiceId = defaultVoiceId();
    return core::Dictionary{
        {"enableCrossPromoScreen", true},
        {"showRateDialog", true},
        {"isMetric", usesMetric},
        {"lastSportType", 1234},
        {"onlineMode", 0},
        {"vfbEnabled", true},
        {"vfbVoiceId", voiceId},
        {"vfbShortFeedbackEnabled", false},
        {"vfbTimeBetweenFeedback", -1},
        {"vfbDistanceBetweenFeedback", 1},
        {"vfbTouchEnabled", false},
        {"vfbPlayBeepOnDistanceInterval", false},
        {"vfbPauseMusic", true},
        {"vfbSayDistance", true},
        {"vfbSayTime", true},
        {"vfbSayPace", false},
        {"vfbSaySpeed", false},
        {"vfbSayKCal", false},
        {"vfbSayWorkout", true},
        {"vfbSayHeartrate", false},
        {"vfbSayCadence", false},
        {"vfbSayCompetitionInterval", true},
        {"vfbSayWorkoutEvents", true},
        {"vfbSayCompetitionEvents", true},
        {"vfbSaySystemEvents", true},
        {"vfbSayGPSValid", false},
        {"vfbSayHeartrateZoneEvents", false},
        {"vfbSayCadenceZoneEvents", false},
        {"vfbSayWorkoutIntervalTargets", true},
        {"twitterPostMode", 2},
        {"facebookPostMode", 2},
        {"features", core::Dictionary()},
        {"usePowerSavingMode", false},
        {"automaticUploadEnabled", true},
        {"showAdditionalInfoDialog", true},
        {"autoPauseEnabled", false},
        {"countdownOnStartEnabled", true},
        {"countdownDuration", 15},
        {"countdownVFBEnabled", true},
        {"lastShownWhatsNewPopup", "0"},
        {"temporaryFeatures", core::Dictionary()},
        {"facebookWasUpdatedRequestLogin", false},
        {"heartRateZoneMax", -1},
        {"restingHeartRate", -1},
        {"remoteControlEventsEnabled", false},
        {"isCelsius", usesCelsius},
        {"shouldUploadAllLocalWorkoutSessionsFromV10ToServerAgain", false},
        {"vfbSessionSummaryEnabled", true},
    };
}

} // namespace

std::shared_ptr<RizareSettings> RizareSettings::create() {
    // The constructor is private, which std::make_shared could not reach. init() waits until a
    // shared_ptr owns the bag, because its save posts the bag to observers, and shared_from_this()
    // works only on an owned object.
    std::shared_ptr<RizareSettings> settings(new RizareSettings());
    settings->init();
    return settings;
}

void RizareSettings::init() {
    core::UserDefaults& defaults = core::UserDefaults::standard();
    // Must come before loading: a property with neither a stored nor a registered value would stay
    // at zero, false or unset.
    defaults.registerDefaults(registeredDefaults());
    defaults.synchronize();
    loadFromUserDefaults();
    // Must run before the version is written below; afterwards the key reads 1, and a store that
    // never had one could no longer be told apart. The save at the end then keeps the flag this
    // may set.
    if (!defaults.objectForKey("isMetric").isNull()) checkVersion();
    defaults.setIntegerForKey(1, kVersionKey);
    defaults.synchronize();
    saveToUserDefaults();
}

void RizareSettings::setUpAgainFromUserDefaults() {
// Loading leaves a field alone when its key has no answer, so without this reset values of the
// former folder would survive and be saved into the new one.
#define RIZARE_SETTINGS_FORGET(type, name, Name, kind) _##name = type{};
    RIZARE_SETTINGS_PROPERTIES(RIZARE_SETTINGS_FORGET)
#undef RIZARE_SETTINGS_FORGET
    init();
}

const std::vector<std::string>& RizareSettings::propertyNames() {
    // Built once, at the first call, so the returned reference stays good for the whole run. The
    // names are the same strings that serve as keys.
    static const std::vector<std::string> names = {
#define RIZARE_SETTINGS_NAME(type, name, Name, kind) #name,
        RIZARE_SETTINGS_PROPERTIES(RIZARE_SETTINGS_NAME)
#undef RIZARE_SETTINGS_NAME
    };
    return names;
}

void RizareSettings::loadFromUserDefaults() {
    core::UserDefaults& defaults = core::UserDefaults::standard();
// The comparison is by content because kTwitterPassword is a string_view; two plain literals would
// be compared by address.
#define RIZARE_SETTINGS_LOAD(type, name, Name, kind)                                                         \
    if (#name != kTwitterPassword) loadValue(_##name, defaults.objectForKey(#name));
    RIZARE_SETTINGS_PROPERTIES(RIZARE_SETTINGS_LOAD)
#undef RIZARE_SETTINGS_LOAD
    if (auto password = core::SecretStore::shared().get(kTwitterPasswordSecretKey))
        _twitterPassword = *password;
}

void RizareSettings::saveToUserDefaults() {
    core::UserDefaults& defaults = core::UserDefaults::standard();
    // Every property at once, so that the store's file is written once; a property without a
    // value removes its key. The password goes to the secret store instead (a copy under its
    // own name in the user defaults, which nothing writes, would be removed here).
    core::Dictionary values;
#define RIZARE_SETTINGS_SAVE(type, name, Name, kind) values.emplace(#name, storedValue(_##name));
    // This puts the password into the dictionary too. The insert_or_assign after it must replace
    // that entry with a null value before the dictionary reaches the defaults; an emplace would
    // leave the password standing.
    RIZARE_SETTINGS_PROPERTIES(RIZARE_SETTINGS_SAVE)
#undef RIZARE_SETTINGS_SAVE
    values.insert_or_assign(std::string(kTwitterPassword), core::Value());
    defaults.setValuesForKeys(values);
    // An unset password has to remove the old secret, or the next load would bring it back.
    if (_twitterPassword) {
        core::SecretStore::shared().set(kTwitterPasswordSecretKey, *_twitterPassword);
    } else {
        core::SecretStore::shared().remove(kTwitterPasswordSecretKey);
    }
    defaults.synchronize();
    // Posted last, so that an observer who reads the defaults or the secret store finds the new
    // values.
    core::NotificationCenter::defaultCenter().post(RizareSettingsDidChangeNotification, this);
}

// Changes only the member, so a save must follow for the request to last. It never clears the
// flag: a request loaded from an earlier run stays set.
void RizareSettings::checkVersion() {
    core::UserDefaults& defaults = core::UserDefaults::standard();
    if (defaults.objectForKey(kVersionKey).isNull() || defaults.integerForKey(kVersionKey) == 0)
        _shouldUploadAllLocalWorkoutSessionsFromV10ToServerAgain = true;
}
