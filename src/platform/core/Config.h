#pragma once
#include "core/Value.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace core {

// The configuration of this installation (service hosts, keys of outside services), kept in
// a JSON file outside the repository: $RIZARE_CONFIG, else
// "$XDG_CONFIG_HOME/rizare/config.json" (~/.config when unset). A missing file is an empty
// configuration. Keys are looked up as given, then as dotted paths into nested objects
// ("service.host").
//
// What a missing value switches off is logged once per key: "Config: The web service is off:
// no "webservice.host" in <path>". A value of another type than asked for is logged once per
// key with the type expected ("... "webservice.baseURL" in <path> is a number, expected a
// text") and used as absent. A missing file is logged once instead, as missing; a file that
// is no JSON object (with the line and column where its JSON breaks) or cannot be read is
// logged once when it is loaded, and the values it may hold are then missing without a word.
//
// The file is read only when it is a regular file (a link to one is followed: configuration
// files are often links into a folder of dotfiles) of at most kMaxFileBytes, and is read
// without waiting from its opening to its end: a FIFO, a device or a folder in its place, a
// file that has nothing to give now (/proc/kmsg), or a file too large, is logged with the
// reason and the configuration is then as without a file.
class Config {
public:
    // Far above any real configuration (a few kilobytes of keys and addresses), far below
    // what would strain the process's memory.
    static constexpr uint64_t kMaxFileBytes = 1024 * 1024;

    static Config& shared();
    static std::string defaultPath();

    // Reads the file again (the shared configuration reads defaultPath() on first use).
    void load(const std::string& path);
    std::string path() const;

    // Replace the values wholesale or one at a time (tests).
    void setValues(Dictionary values);
    void setValue(const std::string& key, Value value);

    Value value(const std::string& key) const;
    bool has(const std::string& key) const;
    std::string string(const std::string& key, std::string fallback = {}) const;
    int64_t integer(const std::string& key, int64_t fallback = 0) const;
    double number(const std::string& key, double fallback = 0) const;
    bool boolean(const std::string& key, bool fallback = false) const;

    // The text for a feature that cannot work without it. When absent or empty, logs once
    // "Config: <consequence>: no "<key>" in <path>" and answers none. The consequence is a
    // clause of its own: "The web service is off", "Links to the web portal are off".
    std::optional<std::string> required(const std::string& key, const std::string& consequence) const;
    // The first of the keys that has a text, with that key; none when none has, logged once as
    // above with every key named ("webservice.baseURL" or "webservice.host").
    struct Found {
        std::string key;
        std::string value;
    };
    std::optional<Found> requiredOneOf(const std::vector<std::string>& keys,
                                       const std::string& consequence) const;
    // A value that is present but not acceptable: logs once per key "Config: <consequence>:
    // "<key>" <reason>". The value itself is never logged (it may hold a secret).
    void reportRefused(const std::string& key, const std::string& consequence,
                       const std::string& reason) const;

private:
    // Ignored: there is a file, but it is not read (named with the reason at loading).
    enum class FileState { Given, Read, Missing, Ignored };
    Value lookup(const std::string& key) const;
    // Logs once per key that the value found is not of the type expected; false when there is
    // no value at all. The consequence, when given, leads the line.
    bool reportWrongType(const std::string& key, const Value& found, const std::string& expected,
                         const std::string& consequence = {}) const;

    mutable std::mutex _mutex;
    std::string _path;
    Dictionary _values;
    FileState _state = FileState::Given;
    mutable bool _missingReported = false;
    mutable std::set<std::string> _reported;
};

} // namespace core
