#include "core/SecretStore.h"

#include "core/DataFile.h"
#include "core/FileSystem.h"
#include "core/Folders.h"
#include "core/Json.h"
#include "core/Log.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace core {
namespace {

constexpr mode_t kOwnerOnly = 0600;

// The secrets in the file; none when the file exists but cannot be read as secrets (so that
// a write never silently drops what was there). A link or anything but a regular file in its
// place is refused, never followed, as is a file with a second name (a hard link: it may be
// someone else's file) or one too large to be a secret file.
std::optional<Dictionary> readSecrets(const std::string& path) {
    std::string reason;
    const int fd = DataFile::open(path, O_RDONLY, 0, &reason);
    if (fd < 0) {
        if (errno == ENOENT) return Dictionary{};
        Log::write(LogLevel::Error, "SecretStore", "cannot use " + path + ": " + reason);
        return std::nullopt;
    }
    const Descriptor file(fd);
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    if (info.st_nlink > 1) {
        Log::write(LogLevel::Error, "SecretStore", "cannot use " + path + ": " + DataFile::kHardLinkReason);
        return std::nullopt;
    }
    // A file of the data folder that others can read was written by an older version: tighten
    // it before use. It has no other name, so no other file changes with it.
    if (info.st_mode & 077) {
        Log::write(LogLevel::Warning, "SecretStore", "restricting the permissions of " + path);
        ::fchmod(fd, kOwnerOnly);
    }
    auto text = DataFile::readAll(fd, SecretStore::kMaxFileBytes, &reason);
    if (!text) {
        Log::write(LogLevel::Error, "SecretStore", "cannot use " + path + ": " + reason);
        return std::nullopt;
    }
    auto parsed = Json::parse(*text);
    if (!parsed || !parsed->asDictionary()) {
        Log::write(LogLevel::Warning, "SecretStore", "unreadable secret file " + path);
        return std::nullopt;
    }
    return *parsed->asDictionary();
}

// Replaces the file; the reason of a refusal is logged with its name (never a secret).
bool writeSecrets(const std::string& path, Dictionary secrets) {
    std::string reason;
    bool ok =
        FileSystem::writeAtomically(path, Json::serialize(Value(std::move(secrets))), kOwnerOnly, &reason);
    if (!ok) Log::write(LogLevel::Error, "SecretStore", "could not write " + path + ": " + reason);
    return ok;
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
    return writeSecrets(file, std::move(*secrets));
}

bool SecretStore::remove(const std::string& key) {
    std::lock_guard lock(_mutex);
    std::string file = path();
    auto secrets = readSecrets(file);
    if (!secrets) return false;
    if (secrets->erase(key) == 0) return true;
    return writeSecrets(file, std::move(*secrets));
}

} // namespace core
