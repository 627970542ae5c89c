#pragma once
#include "core/Date.h"
#include "core/Value.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace core {

inline constexpr char kAppleLanguagesKey[] = "AppleLanguages";

// The application's preferences: values by key, kept in one JSON file per application
// ("<data root>/Library/Preferences/<bundle identifier>.json"). Every change is written at
// once, safely (temporary file + rename). Registered defaults answer for keys that were never
// set and are not written. "AppleLanguages" answers the preferred languages unless set.
// A file larger than kMaxFileBytes is not read. Safe to use from any thread.
class UserDefaults {
public:
    static constexpr uint64_t kMaxFileBytes = 16 * 1024 * 1024;
    // Follows the data root: after Folders::setDataRoot it reads the new root's file (and
    // forgets the registered defaults).
    static UserDefaults& standard();
    // Preferences in a file of their own.
    explicit UserDefaults(std::string path);
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // Null when absent. Typed reads answer none (or 0/false) for a wrong type.
    Value objectForKey(const std::string& key) const;
    std::optional<std::string> stringForKey(const std::string& key) const;
    // None unless the value is an array of texts only.
    std::optional<std::vector<std::string>> stringArrayForKey(const std::string& key) const;
    bool boolForKey(const std::string& key) const;
    int64_t integerForKey(const std::string& key) const;
    double doubleForKey(const std::string& key) const;
    std::optional<Date> dateForKey(const std::string& key) const;
    std::optional<Array> arrayForKey(const std::string& key) const;
    std::optional<Dictionary> dictionaryForKey(const std::string& key) const;

    // A null value removes the key. Values holding objects cannot be kept and are refused.
    void setObjectForKey(const Value& value, const std::string& key);
    void setBoolForKey(bool value, const std::string& key) { setObjectForKey(Value(value), key); }
    void setIntegerForKey(int64_t value, const std::string& key) { setObjectForKey(Value(value), key); }
    void setDoubleForKey(double value, const std::string& key) { setObjectForKey(Value(value), key); }
    void removeObjectForKey(const std::string& key);
    // Several values at once (null ones remove their keys), written to the file once: a bag
    // of settings saves all its keys together.
    void setValuesForKeys(const Dictionary& values);

    // Adds to the registered defaults (later registrations win per key).
    void registerDefaults(const Dictionary& defaults);
    // Writes the values if an earlier write failed; true when the file holds them.
    bool synchronize();

    std::string path() const;

private:
    void resetTo(std::string path);
    void load();
    bool write();

    mutable std::mutex _mutex;
    std::string _path;
    Dictionary _values;
    Dictionary _registered;
    bool _dirty = false;
    uint64_t _generation = 0;
};

} // namespace core
