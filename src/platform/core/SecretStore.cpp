#include "core/SecretStore.h"

#include "core/FileSystem.h"
#include "core/Folders.h"
#include "core/Json.h"
#include "core/Log.h"

#include <sys/stat.h>

namespace core {
namespace {

constexpr mode_t kOwnerOnly = 0600;

// The secrets in the file; none when the file exists but cannot be read as secrets (so that
// a write never silently drops what was there).
std::optional<Dictionary> readSecrets(const std::string& path) {
    if (!FileSystem::exists(path)) return Dictionary{};
    // A file that others can read was not written by us: tighten it before use.
    if (auto mode = FileSystem::permissions(path); mode && (*mode & 077)) {
        Log::write(LogLevel::Warning, "SecretStore", "restricting the permissions of " + path);
        ::chmod(path.c_str(), kOwnerOnly);
    }
    auto text = FileSystem::readFile(path);
    if (!text) return std::nullopt;
    auto parsed = Json::parse(*text);
    if (!parsed || !parsed->asDictionary()) {
        Log::write(LogLevel::Warning, "SecretStore", "unreadable secret file " + path);
        return std::nullopt;
    }
    return *parsed->asDictionary();
}

} // namespace

SecretStore& SecretStore::shared() {
    static SecretStore* store = new SecretStore(); // never destroyed: usable while exiting
    return *store;
}

SecretStore::SecretStore(std::string path)
    : _path(std::move(path)) {}

std::string SecretStore::path() const {
    if (!_path.empty()) return _path;
    return FileSystem::join(Folders::dataRoot(), "Library/secrets.json");
}

std::optional<std::string> SecretStore::get(const std::string& key) const {
    std::lock_guard lock(_mutex);
    auto secrets = readSecrets(path());
    if (!secrets) return std::nullopt;
    auto it = secrets->find(key);
    if (it == secrets->end() || !it->second.asString()) return std::nullopt;
    return *it->second.asString();
}

bool SecretStore::set(const std::string& key, const std::string& secret) {
    std::lock_guard lock(_mutex);
    std::string file = path();
    auto secrets = readSecrets(file);
    if (!secrets) return false;
    (*secrets)[key] = secret;
    bool ok = FileSystem::writeAtomically(file, Json::serialize(Value(std::move(*secrets))), kOwnerOnly);
    if (!ok) Log::write(LogLevel::Error, "SecretStore", "could not write " + file);
    return ok;
}

bool SecretStore::remove(const std::string& key) {
    std::lock_guard lock(_mutex);
    std::string file = path();
    auto secrets = readSecrets(file);
    if (!secrets) return false;
    if (secrets->erase(key) == 0) return true;
    bool ok = FileSystem::writeAtomically(file, Json::serialize(Value(std::move(*secrets))), kOwnerOnly);
    if (!ok) Log::write(LogLevel::Error, "SecretStore", "could not write " + file);
    return ok;
}

} // namespace core
