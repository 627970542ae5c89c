/*
 * Loads a JSON settings file into one Dictionary and answers typed lookups on it, with the
 * caller's fallback when a value is absent or of another type. load() also records how the reading
 * went, and requiredOneOf() uses that state to choose between one message for an absent file and
 * messages about single keys. Keys already reported are remembered in _reported until load() or
 * setValues() clears it, so repeated lookups do not repeat a warning. _mutex guards the values,
 * the state and the reports; warnings are logged while it is not held.
 */
#include "core/Config.h"

#include "core/FileSystem.h"
#include "core/Json.h"
#include "core/Log.h"
#include "core/OutsideFile.h"

#include <cstdlib>

namespace core {

namespace {

// How a value of the file is called in a message.
std::string typeName(const Value& value) {
    switch (value.type()) {
    case Value::Type::Null:
        return "null";
    case Value::Type::Bool:
        return "true or false";
    case Value::Type::Integer:
    case Value::Type::Double:
        return "a number";
    case Value::Type::String:
        return "a text";
    case Value::Type::Array:
        return "a list";
    case Value::Type::Dictionary:
        return "an object";
    case Value::Type::Date:
    case Value::Type::Object:
        break;
    }
    return "a value";
}

} // namespace

Config& Config::shared() {
    static Config* config = [] {
        // load() runs inside the static's initialisation and may log, so the logging must not call
        // shared() in turn.
        auto* c = new Config(); // never destroyed: may be read while the process exits
        c->load(defaultPath());
        return c;
    }();
    return *config;
}

std::string Config::defaultPath() {
    if (const char* env = std::getenv("RIZARE_CONFIG"); env && *env) return env;
    std::string base;
    // A relative XDG_CONFIG_HOME is passed over like an unset one. With HOME=/home/u the path then
    // becomes /home/u/.config/rizare/config.json.
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        base = FileSystem::join(home && *home ? home : "/tmp", ".config");
    }
    return FileSystem::join(base, "rizare/config.json");
}

void Config::load(const std::string& path) {
    Dictionary values;
    FileState state = FileState::Read;
    // The reason the file is not used. No text and no reason together are taken to mean that there
    // is no file.
    std::string unread;
    std::optional<std::string> text = OutsideFile::read(path, kMaxFileBytes, &unread);
    if (!text && unread.empty()) {
        state = FileState::Missing;
    } else if (text) {
        Json::ParseError error;
        auto parsed = Json::parse(*text, &error);
        if (parsed && parsed->asDictionary()) {
            values = *parsed->asDictionary();
        } else if (parsed) {
            unread = "not a JSON object but " + typeName(*parsed);
        } else {
            // Where the text stops being JSON; never the text itself (it may hold a secret).
            std::string where = error.line > 0 ? "line " + std::to_string(error.line) + ", column " +
                                                     std::to_string(error.column) + ": "
                                               : std::string();
            unread = "it is not valid JSON (" + where + error.reason + ")";
        }
    }
    if (!unread.empty()) {
        // Said once for every service: each one that then finds no value is off for this reason,
        // not for a key the file lacks.
        state = FileState::Ignored;
        Log::write(LogLevel::Warning, "Config",
                   "ignoring " + path + ": " + unread + "; the services that need a configuration are off");
    }
    // Reading and parsing are done before the lock, and everything is replaced under it at once,
    // so a reader never sees new values with the old state. After a failed load the values are
    // empty; nothing of the previous file remains.
    std::lock_guard lock(_mutex);
    _path = path;
    _values = std::move(values);
    _state = state;
    _missingReported = false;
    _reported.clear();
}

std::string Config::path() const {
    std::lock_guard lock(_mutex);
    return _path;
}

void Config::setValues(Dictionary values) {
    std::lock_guard lock(_mutex);
    _values = std::move(values);
    // With this state requiredOneOf() names the key that is missing, where Ignored would keep it
    // quiet and Missing would blame the file.
    _state = FileState::Given;
    _reported.clear();
}

void Config::setValue(const std::string& key, Value value) {
    std::lock_guard lock(_mutex);
    // The key is stored whole, dots included: "a.b" set here is found by lookup() before a "b"
    // inside an object "a", and erasing it uncovers that nested value again.
    if (value.isNull())
        _values.erase(key);
    else
        _values.insert_or_assign(key, std::move(value));
}

// The caller must hold _mutex. The result is a copy, so it can be used after the lock is released.
Value Config::lookup(const std::string& key) const {
    if (auto it = _values.find(key); it != _values.end()) return it->second;
    // "a.b.c": walk nested objects.
    const Dictionary* dict = &_values;
    size_t start = 0;
    while (dict) {
        size_t dot = key.find('.', start);
        // For "a.b" the first round finds "a" and steps into its object with start at 2; the
        // second finds no further dot and returns "b". A part that is not an object makes dict
        // null, which ends the loop with a null Value.
        auto it = dict->find(key.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (it == dict->end()) return {};
        if (dot == std::string::npos) return it->second;
        dict = it->second.asDictionary();
        start = dot + 1;
    }
    return {};
}

Value Config::value(const std::string& key) const {
    std::lock_guard lock(_mutex);
    return lookup(key);
}

bool Config::has(const std::string& key) const {
    return !value(key).isNull();
}

std::string Config::string(const std::string& key, std::string fallback) const {
    Value v = value(key);
    if (const std::string* s = v.asString()) return *s;
    // An absent key arrives here as null and gives the fallback without a warning; the other typed
    // getters work the same way.
    reportWrongType(key, v, "a text");
    return fallback;
}

int64_t Config::integer(const std::string& key, int64_t fallback) const {
    Value v = value(key);
    if (auto i = v.asInt()) return *i;
    reportWrongType(key, v, "a number");
    return fallback;
}

double Config::number(const std::string& key, double fallback) const {
    Value v = value(key);
    if (auto d = v.asDouble()) return *d;
    reportWrongType(key, v, "a number");
    return fallback;
}

bool Config::boolean(const std::string& key, bool fallback) const {
    Value v = value(key);
    if (auto b = v.asBool()) return *b;
    reportWrongType(key, v, "true or false");
    return fallback;
}

// Tells whether an unusable value was there, not whether a line was logged: a second call for the
// same key returns true in silence. It takes _mutex itself, so callers must not hold it.
bool Config::reportWrongType(const std::string& key, const Value& found, const std::string& expected,
                             const std::string& consequence) const {
    if (found.isNull()) return false;
    std::string line;
    {
        std::lock_guard lock(_mutex);
        if (!_reported.insert(key).second) return true;
        line = (consequence.empty() ? std::string() : consequence + ": ") + "\"" + key + "\" in " +
               (_path.empty() ? "the configuration" : _path) + " is " + typeName(found) + ", expected " +
               expected + (consequence.empty() ? "; it is not used" : "");
    }
    Log::write(LogLevel::Warning, "Config", line);
    return true;
}

std::optional<std::string> Config::required(const std::string& key, const std::string& consequence) const {
    auto found = requiredOneOf({key}, consequence);
    return found ? std::optional<std::string>(std::move(found->value)) : std::nullopt;
}

std::optional<Config::Found> Config::requiredOneOf(const std::vector<std::string>& keys,
                                                   const std::string& consequence) const {
    std::string line;
    std::vector<std::pair<std::string, Value>> present;
    {
        std::lock_guard lock(_mutex);
        for (const std::string& key : keys) {
            Value v = lookup(key);
            // The first non-empty text in the order of keys wins. An empty text is neither
            // returned nor put in present, so it is treated like a missing key.
            if (const std::string* s = v.asString(); s && !s->empty()) return Found{key, *s};
            if (!v.isNull() && !v.asString()) present.emplace_back(key, std::move(v));
        }
    }
    // A value of another type is there but unusable: say so rather than call it missing.
    if (!present.empty()) {
        for (const auto& [key, found] : present)
            reportWrongType(key, found, "a text", consequence);
        return std::nullopt;
    }
    {
        std::lock_guard lock(_mutex);
        // The file was named with the reason when it was loaded.
        if (_state == FileState::Ignored) return std::nullopt;
        if (_state == FileState::Missing) {
            // Every outside service is off for the same reason: say it once.
            if (_missingReported) return std::nullopt;
            _missingReported = true;
            line = "no configuration file at " + _path +
                   ", so the services that need one are off (the README lists its keys)";
        } else {
            std::string named;
            // Three keys are joined as "a", "b" or "c", two as "a" or "b".
            for (size_t i = 0; i < keys.size(); ++i)
                named += (i == 0 ? "" : i + 1 == keys.size() ? " or " : ", ") + ("\"" + keys[i] + "\"");
            // Remembered under the first key alone, so another list that begins with the same key
            // stays quiet. The empty test must come first, since front() needs an element.
            if (keys.empty() || !_reported.insert(keys.front()).second) return std::nullopt;
            line = consequence + ": no " + named + " in " + (_path.empty() ? "the configuration" : _path);
        }
    }
    Log::write(LogLevel::Warning, "Config", line);
    return std::nullopt;
}

// Reports once per key: a later refusal of the same key is dropped even if its reason differs,
// until the reports are cleared.
void Config::reportRefused(const std::string& key, const std::string& consequence,
                           const std::string& reason) const {
    {
        std::lock_guard lock(_mutex);
        // Kept apart from the missing keys' reports: a key may be refused after it was missing.
        if (!_reported.insert("refused:" + key).second) return;
    }
    Log::write(LogLevel::Warning, "Config", consequence + ": \"" + key + "\" " + reason);
}

} // namespace core
