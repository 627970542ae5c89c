#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

namespace core {

// Passwords and tokens, by key, in a JSON file that only its owner may read or write (mode
// 0600): "<data root>/Library/secrets.json" for the shared store. Values are never logged,
// nor put into error texts. Every call reads the file, so a store follows its file and the
// data root. A symbolic link or anything but a regular file in the file's place, a file with a
// second name (a hard link) and one larger than kMaxFileBytes are neither read nor replaced:
// the store then answers nothing and refuses to write.
class SecretStore {
public:
    static constexpr uint64_t kMaxFileBytes = 1024 * 1024;

    static SecretStore& shared();
    // A store at a fixed file; empty means the shared location in the current data root.
    explicit SecretStore(std::string path = {});

    std::optional<std::string> get(const std::string& key) const;
    // False when the file could not be written.
    bool set(const std::string& key, const std::string& secret);
    bool remove(const std::string& key);

    std::string path() const;

private:
    mutable std::mutex _mutex;
    std::string _path;
};

} // namespace core
