#pragma once
#include "core/Value.h"

#include <cstdint>
#include <mutex>
#include <optional>
#include <set>
#include <string>

namespace core {

// The configuration of this installation (service hosts, keys of outside services), kept in
// a JSON file outside the repository: $RIZARE_CONFIG, else
// "$XDG_CONFIG_HOME/rizare/config.json" (~/.config when unset). A missing file is an empty
// configuration. Keys are looked up as given, then as dotted paths into nested objects
// ("service.host").
class Config {
public:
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
    // "Config: <feature> is off: no "<key>" in <path>" and answers none.
    std::optional<std::string> required(const std::string& key, const std::string& feature) const;

private:
    Value lookup(const std::string& key) const;

    mutable std::mutex _mutex;
    std::string _path;
    Dictionary _values;
    mutable std::set<std::string> _reported;
};

} // namespace core
