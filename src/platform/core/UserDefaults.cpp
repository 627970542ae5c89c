/*
 * Keeps preferences in memory, backed by a JSON file: reads are answered from memory, and a change
 * rewrites the whole file. A lookup tries the set values first, then the registered defaults,
 * then, for the languages key, Locale. Values pass through encode() on the way to the file and
 * decode() on the way back. _mutex guards the fields; resetTo(), load() and write() expect the
 * caller to hold it and must not lock it again.
 */
#include "core/UserDefaults.h"

#include "core/Bundle.h"
#include "core/DataFile.h"
#include "core/FileSystem.h"
#include "core/Folders.h"
#include "core/Json.h"
#include "core/Locale.h"
#include "core/Log.h"

namespace core {
namespace {

// JSON has no dates: they are kept as {"$date": seconds since 1970}.
constexpr char kDateTag[] = "$date";

// Looks into arrays and dictionaries at every depth, since one nested object makes the whole value
// unfit for the file. Nulls inside a container pass.
bool storable(const Value& v) {
    switch (v.type()) {
    case Value::Type::Object:
        return false;
    case Value::Type::Array:
        for (const Value& item : *v.asArray()) {
            if (!storable(item)) return false;
        }
        return true;
    case Value::Type::Dictionary:
        for (const auto& [key, item] : *v.asDictionary()) {
            if (!storable(item)) return false;
        }
        return true;
    default:
        return true;
    }
}

// Builds new containers instead of changing the old ones, which copies of a Value share. A date
// 86400 seconds after 1970 becomes {"$date": 86400}, at any depth.
Value encode(const Value& v) {
    switch (v.type()) {
    case Value::Type::Date:
        return Value(Dictionary{{kDateTag, v.asDate()->timeIntervalSince1970()}});
    case Value::Type::Array: {
        Array out;
        for (const Value& item : *v.asArray())
            out.push_back(encode(item));
        return out;
    }
    case Value::Type::Dictionary: {
        Dictionary out;
        for (const auto& [key, item] : *v.asDictionary())
            out.emplace(key, encode(item));
        return out;
    }
    default:
        return v;
    }
}

// Undoes encode(): {"$date": 86400} becomes a date again, while other dictionaries and arrays are
// rebuilt item by item.
Value decode(const Value& v) {
    if (const Dictionary* dict = v.asDictionary()) {
        if (dict->size() == 1 && dict->begin()->first == kDateTag && dict->begin()->second.asDouble())
            return Value(Date(*dict->begin()->second.asDouble()));
        Dictionary out;
        for (const auto& [key, item] : *dict)
            out.emplace(key, decode(item));
        return out;
    }
    if (const Array* array = v.asArray()) {
        Array out;
        for (const Value& item : *array)
            out.push_back(decode(item));
        return out;
    }
    return v;
}

std::string standardPath() {
    std::string name = Bundle::main()->bundleIdentifier();
    if (name.empty()) name = "rizare";
    return FileSystem::join(Folders::preferencesDirectory(), name + ".json");
}

} // namespace

// The generation tells whether the data root has changed since the file was last read. The
// reference stays the same across such a change; only the contents are replaced.
UserDefaults& UserDefaults::standard() {
    static UserDefaults* defaults = new UserDefaults(std::string()); // never destroyed
    uint64_t generation = Folders::generation();
    bool stale;
    {
        std::lock_guard lock(defaults->_mutex);
        stale = defaults->_generation != generation;
    }
    if (stale) {
        // Worked out while _mutex is free, so Bundle and Folders are not called under it.
        std::string path = standardPath();
        std::lock_guard lock(defaults->_mutex);
        // Checked again because another thread may have reloaded between the two locks; a second
        // reload would drop defaults registered since then.
        if (defaults->_generation != generation) {
            defaults->resetTo(std::move(path));
            defaults->_generation = generation;
        }
    }
    return *defaults;
}

UserDefaults::UserDefaults(std::string path) {
    std::lock_guard lock(_mutex);
    resetTo(std::move(path));
}

// The old contents go before load(), which only adds: emplace would keep an old value where the
// new file has the same key.
void UserDefaults::resetTo(std::string path) {
    _path = std::move(path);
    _values.clear();
    _registered.clear();
    _dirty = false;
    load();
}

void UserDefaults::load() {
    if (_path.empty()) return;
    // Never through a link: what it points at is not ours.
    std::string reason;
    auto text = DataFile::read(_path, kMaxFileBytes, &reason);
    if (!text) {
        // A failed read without a reason passes silently. Either way the values stay empty and the
        // typed reads give their fallbacks.
        if (!reason.empty())
            Log::write(LogLevel::Error, "UserDefaults", "cannot use " + _path + ": " + reason);
        return;
    }
    auto parsed = Json::parse(*text);
    if (!parsed || !parsed->asDictionary()) {
        Log::write(LogLevel::Warning, "UserDefaults", "ignoring unreadable " + _path);
        return;
    }
    for (const auto& [key, v] : *parsed->asDictionary())
        _values.emplace(key, decode(v));
}

// Writes the set values only, never the registered defaults. Without a path the values live in
// memory alone, and that counts as success.
bool UserDefaults::write() {
    if (_path.empty()) return true;
    Dictionary encoded;
    for (const auto& [key, v] : _values)
        encoded.emplace(key, encode(v));
    std::string reason;
    bool ok = FileSystem::writeAtomically(_path, Json::serialize(Value(std::move(encoded))), 0644, &reason);
    // A failure is remembered here so that synchronize() can try again; the values in memory stay
    // changed.
    _dirty = !ok;
    if (!ok) Log::write(LogLevel::Error, "UserDefaults", "could not write " + _path + ": " + reason);
    return ok;
}

Value UserDefaults::objectForKey(const std::string& key) const {
    {
        // The lock ends before Locale is asked below: _mutex is not recursive, so code there could
        // not read these preferences while it was held.
        std::lock_guard lock(_mutex);
        if (auto it = _values.find(key); it != _values.end()) return it->second;
        if (auto it = _registered.find(key); it != _registered.end()) return it->second;
    }
    if (key == kAppleLanguagesKey) {
        Array languages;
        for (auto& language : Locale::preferredLanguages())
            languages.emplace_back(std::move(language));
        return languages;
    }
    return {};
}

std::optional<std::string> UserDefaults::stringForKey(const std::string& key) const {
    Value v = objectForKey(key);
    if (const std::string* s = v.asString()) return *s;
    return std::nullopt;
}

// One item that is no text makes the whole answer none; an empty array gives an empty list, not
// none.
std::optional<std::vector<std::string>> UserDefaults::stringArrayForKey(const std::string& key) const {
    Value v = objectForKey(key);
    const Array* array = v.asArray();
    if (!array) return std::nullopt;
    std::vector<std::string> out;
    for (const Value& item : *array) {
        if (!item.asString()) return std::nullopt;
        out.push_back(*item.asString());
    }
    return out;
}

bool UserDefaults::boolForKey(const std::string& key) const {
    return objectForKey(key).boolOr(false);
}

// Numbers convert as in Value::asInt(): a stored 2.9 reads as 2 and true as 1, while the text "2"
// reads as 0.
int64_t UserDefaults::integerForKey(const std::string& key) const {
    return objectForKey(key).intOr(0);
}

double UserDefaults::doubleForKey(const std::string& key) const {
    return objectForKey(key).doubleOr(0);
}

std::optional<Date> UserDefaults::dateForKey(const std::string& key) const {
    return objectForKey(key).asDate();
}

std::optional<Array> UserDefaults::arrayForKey(const std::string& key) const {
    Value v = objectForKey(key);
    // The pointer leads into v, which ends with this call, so the caller gets a copy.
    if (const Array* a = v.asArray()) return *a;
    return std::nullopt;
}

std::optional<Dictionary> UserDefaults::dictionaryForKey(const std::string& key) const {
    Value v = objectForKey(key);
    if (const Dictionary* d = v.asDictionary()) return *d;
    return std::nullopt;
}

void UserDefaults::setObjectForKey(const Value& value, const std::string& key) {
    if (value.isNull()) {
        // Must run before the lock below is taken, because removeObjectForKey() locks _mutex
        // itself.
        removeObjectForKey(key);
        return;
    }
    if (!storable(value)) {
        Log::write(LogLevel::Error, "UserDefaults", "refusing a value that holds an object for key " + key);
        return;
    }
    std::lock_guard lock(_mutex);
    _values.insert_or_assign(key, value);
    write();
}

void UserDefaults::setValuesForKeys(const Dictionary& values) {
    // Held over the whole loop, so other threads see either none of these changes or all of them.
    std::lock_guard lock(_mutex);
    bool changed = false;
    for (const auto& [key, value] : values) {
        if (value.isNull()) {
            // The erase stands first: with `changed` in front, || would skip it once an earlier
            // key had changed something.
            changed = _values.erase(key) > 0 || changed;
        } else if (!storable(value)) {
            Log::write(LogLevel::Error, "UserDefaults",
                       "refusing a value that holds an object for key " + key);
        } else {
            _values.insert_or_assign(key, value);
            changed = true;
        }
    }
    if (changed) write();
}

void UserDefaults::removeObjectForKey(const std::string& key) {
    std::lock_guard lock(_mutex);
    // Removing a key that is not set leaves the file alone.
    if (_values.erase(key) > 0) write();
}

// Needs no storable() check, as these values never reach the file.
void UserDefaults::registerDefaults(const Dictionary& defaults) {
    std::lock_guard lock(_mutex);
    for (const auto& [key, v] : defaults)
        _registered.insert_or_assign(key, v);
}

bool UserDefaults::synchronize() {
    std::lock_guard lock(_mutex);
    return !_dirty || write();
}

std::string UserDefaults::path() const {
    std::lock_guard lock(_mutex);
    return _path;
}

} // namespace core
