#include "core/Config.h"

#include "core/FileSystem.h"
#include "core/Json.h"
#include "core/Log.h"

#include <cstdlib>

namespace core {

Config& Config::shared() {
    static Config* config = [] {
        auto* c = new Config(); // never destroyed: may be read while the process exits
        c->load(defaultPath());
        return c;
    }();
    return *config;
}

std::string Config::defaultPath() {
    if (const char* env = std::getenv("RIZARE_CONFIG"); env && *env) return env;
    std::string base;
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
    if (!FileSystem::exists(path)) {
        state = FileState::Missing;
    } else if (auto text = FileSystem::readFile(path)) {
        auto parsed = Json::parse(*text);
        if (parsed && parsed->asDictionary()) {
            values = *parsed->asDictionary();
        } else {
            Log::write(LogLevel::Warning, "Config", "ignoring " + path + ": not a JSON object");
        }
    } else {
        Log::write(LogLevel::Warning, "Config", "ignoring " + path + ": it cannot be read");
    }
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
    _state = FileState::Given;
    _reported.clear();
}

void Config::setValue(const std::string& key, Value value) {
    std::lock_guard lock(_mutex);
    if (value.isNull())
        _values.erase(key);
    else
        _values.insert_or_assign(key, std::move(value));
}

Value Config::lookup(const std::string& key) const {
    if (auto it = _values.find(key); it != _values.end()) return it->second;
    // "a.b.c": walk nested objects.
    const Dictionary* dict = &_values;
    size_t start = 0;
    while (dict) {
        size_t dot = key.find('.', start);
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
    return value(key).stringOr(std::move(fallback));
}

int64_t Config::integer(const std::string& key, int64_t fallback) const {
    return value(key).intOr(fallback);
}

double Config::number(const std::string& key, double fallback) const {
    return value(key).doubleOr(fallback);
}

bool Config::boolean(const std::string& key, bool fallback) const {
    return value(key).boolOr(fallback);
}

std::optional<std::string> Config::required(const std::string& key, const std::string& consequence) const {
    auto found = requiredOneOf({key}, consequence);
    return found ? std::optional<std::string>(std::move(found->value)) : std::nullopt;
}

std::optional<Config::Found> Config::requiredOneOf(const std::vector<std::string>& keys,
                                                   const std::string& consequence) const {
    std::string line;
    {
        std::lock_guard lock(_mutex);
        for (const std::string& key : keys) {
            Value v = lookup(key);
            if (const std::string* s = v.asString(); s && !s->empty()) return Found{key, *s};
        }
        if (_state == FileState::Missing) {
            // Every outside service is off for the same reason: say it once.
            if (_missingReported) return std::nullopt;
            _missingReported = true;
            line = "no configuration file at " + _path +
                   ", so the services that need one are off (the README lists its keys)";
        } else {
            std::string named;
            for (size_t i = 0; i < keys.size(); ++i)
                named += (i == 0 ? "" : i + 1 == keys.size() ? " or " : ", ") + ("\"" + keys[i] + "\"");
            if (keys.empty() || !_reported.insert(keys.front()).second) return std::nullopt;
            line = consequence + ": no " + named + " in " + (_path.empty() ? "the configuration" : _path);
        }
    }
    Log::write(LogLevel::Warning, "Config", line);
    return std::nullopt;
}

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
