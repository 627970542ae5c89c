#pragma once
#include "core/Value.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace core {
class DispatchQueue;
}

// Keeps JSON objects and arrays as files in a folder of the caches folder, one file per name.
// Names are turned into file names that stay inside the folder (letters, digits, "-" and
// "_" as they are, every other byte as %XX), so "a/b" or ".." cannot reach elsewhere.
// Writes, reads and deletions of one cache run in order on its own serial queue; a write
// replaces the file in one step, so a reader sees the old or the new object, never a torn
// one. A file larger than kMaxFileBytes is not read: it answers as a missing one. Every
// completion arrives on the main queue.
class ZVJSONCache : public std::enable_shared_from_this<ZVJSONCache> {
public:
    static constexpr uint64_t kMaxFileBytes = 16 * 1024 * 1024;
    using Completion = std::function<void(std::optional<core::Value>)>;

    // The cache in "<caches>/<folder name>"; creates nothing on disk. None for a name that
    // gives no file name (empty, or longer than a file name may be).
    static std::shared_ptr<ZVJSONCache> initWithName(const std::string& name);

    const std::string& cachePath() const { return _cachePath; }
    std::shared_ptr<core::DispatchQueue> queue() const { return _queue; }

    // Queues the write of an object or array under the name. False (nothing written) for an
    // unusable name, or for a value that is no object or array or holds something JSON cannot
    // hold; for the latter any older file of the name is deleted, so that the name no longer
    // reads as the older value.
    bool cacheJsonDataWithName(const core::Value& json, const std::string& name);
    // Queues the read of the name: the completion gets the object, or none when there is no
    // file or it does not parse (it is then deleted).
    void jsonDataForNameCompletion(const std::string& name, Completion completion);
    // Queues the deletion of the name's file.
    void invalidatejsonDataForName(const std::string& name);
    // Deletes the whole folder after what is already queued, and returns when done.
    void clear();

    // The file name for a cache or entry name; none when there is none (see above).
    static std::optional<std::string> fileNameForName(const std::string& name);

private:
    ZVJSONCache(std::string cachePath);
    std::optional<std::string> pathForName(const std::string& name) const;

    const std::string _cachePath;
    const std::shared_ptr<core::DispatchQueue> _queue;
};
