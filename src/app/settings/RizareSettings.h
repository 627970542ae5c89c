#pragma once
#include "app/settings/RizareSettingsProperties.h"
#include "frameworks/module-framework/ZVFrameworkSettings.h"

#include "core/Date.h"
#include "core/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

inline constexpr char RizareSettingsDidChangeNotification[] = "RizareSettingsDidChangeNotification";

// The user's settings bag: 99 typed properties, each kept in the user defaults under its own
// name, with registered defaults. A change is kept only by the next save, which posts
// "RizareSettingsDidChangeNotification" (object: the bag). Main thread only.
//
// Two departures from a plain key-per-property store: a property without a value (an unset
// date, text or dictionary) removes its key when saved, so clearing a value lasts; and
// `twitterPassword` lives in the secret store, never in the user defaults.
//
// The module framework and its modules reach it as ZVFrameworkSettings.
class RizareSettings : public ZVFrameworkSettings, public std::enable_shared_from_this<RizareSettings> {
public:
    static constexpr char kVersionKey[] = "version";
    static constexpr char kTwitterPasswordSecretKey[] = "settings.twitterPassword";

    // Registers the defaults, loads the stored values, runs the version check, writes
    // "version" and saves (which already posts the change notification once).
    static std::shared_ptr<RizareSettings> create();

    // Copies every value the user defaults answer (stored or registered) into its property;
    // a property without an answer keeps its value.
    void loadFromUserDefaults();
    // Forgets every value and sets the bag up again, as at its creation, from the user defaults
    // of the data folder in use now (for a process that changes its data folder: the tests,
    // which give each case a folder of its own while the bag is the process's).
    void setUpAgainFromUserDefaults();
    // Writes every property, flushes the store, then posts the change notification.
    void saveToUserDefaults();
    // A store without a "version" (or with 0) asks for the one-time re-upload of the local
    // workouts.
    void checkVersion();

    // The property names in their declared order.
    static const std::vector<std::string>& propertyNames();

    // One getter and one setter per property (`vfbEnabled()`, `setVfbEnabled(bool)`).
#define RIZARE_SETTINGS_ACCESSORS(type, name, Name, kind)                                                    \
    type name() const {                                                                                      \
        return _##name;                                                                                      \
    }                                                                                                        \
    void set##Name(type value) {                                                                             \
        _##name = std::move(value);                                                                          \
    }
    RIZARE_SETTINGS_PROPERTIES(RIZARE_SETTINGS_ACCESSORS)
#undef RIZARE_SETTINGS_ACCESSORS

private:
    RizareSettings() = default;
    void init();

#define RIZARE_SETTINGS_MEMBER(type, name, Name, kind) type _##name{};
    RIZARE_SETTINGS_PROPERTIES(RIZARE_SETTINGS_MEMBER)
#undef RIZARE_SETTINGS_MEMBER
};
