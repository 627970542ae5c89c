/*
 * Maps names to files and moves the file work to a serial queue, whose order decides what a read
 * finds. Names and values are checked on the calling thread, so an unusable one is refused at
 * once. The queued jobs hold paths and values of their own rather than the cache object. Reads
 * answer through the main queue, while clear() is the one call that waits for the disk.
 */
#include "frameworks/me-area/leaderboard/ZVJSONCache.h"

#include "core/DispatchQueue.h"
#include "core/FileSystem.h"
#include "core/Folders.h"
#include "core/Json.h"

#include <cmath>

namespace {

constexpr size_t kMaximumFileNameLength = 255;

bool isContainer(const core::Value& value) {
    return value.type() == core::Value::Type::Dictionary || value.type() == core::Value::Type::Array;
}

// Whether the value is made only of what JSON holds; objects, dates and numbers such as NaN
// would be written as something else.
bool isWritableJSON(const core::Value& value, int depth = 0) {
    // The outermost value has depth 0, so a value at depth kMaxDepth still passes and one level
    // more is refused. This also bounds the recursion.
    if (depth > core::Json::kMaxDepth) return false;
    switch (value.type()) {
    case core::Value::Type::Null:
    case core::Value::Type::Bool:
    case core::Value::Type::Integer:
    case core::Value::Type::String:
        return true;
    case core::Value::Type::Double:
        return std::isfinite(*value.asDouble());
    case core::Value::Type::Array:
        for (const core::Value& element : *value.asArray()) {
            if (!isWritableJSON(element, depth + 1)) return false;
        }
        return true;
    case core::Value::Type::Dictionary:
        for (const auto& [key, element] : *value.asDictionary()) {
            if (!isWritableJSON(element, depth + 1)) return false;
        }
        return true;
    case core::Value::Type::Date:
    case core::Value::Type::Object:
        return false;
    }
    return false;
}

void complete(ZVJSONCache::Completion completion, std::optional<core::Value> value) {
    // Calling an empty std::function would throw, so a read without a completion ends here.
    if (!completion) return;
    // An unusable name takes this road too, so a completion never runs inside the call that asked
    // for it.
    core::DispatchQueue::main()->async(
        [completion = std::move(completion), value = std::move(value)] { completion(value); });
}

} // namespace

std::optional<std::string> ZVJSONCache::fileNameForName(const std::string& name) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string fileName;
    // Read as unsigned, since a byte from 0x80 up could be negative as plain char and c >> 4 would
    // then index before kHex. The byte 0x2F of "/" gives "%2F", and "%" itself becomes "%25", so
    // two different names never give the same string.
    for (unsigned char c : name) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_';
        if (plain) {
            fileName += static_cast<char>(c);
        } else {
            fileName += '%';
            fileName += kHex[c >> 4];
            fileName += kHex[c & 0x0F];
        }
    }
    // The length is measured after escaping: 85 slashes give 255 characters and pass, 86 give 258
    // and are refused.
    if (fileName.empty() || fileName.size() > kMaximumFileNameLength) return std::nullopt;
    return fileName;
}

std::shared_ptr<ZVJSONCache> ZVJSONCache::initWithName(const std::string& name) {
    auto folder = fileNameForName(name);
    if (!folder) return nullptr;
    return std::shared_ptr<ZVJSONCache>(
        new ZVJSONCache(core::FileSystem::join(core::Folders::cachesDirectory(), *folder)));
}

ZVJSONCache::ZVJSONCache(std::string cachePath)
    : _cachePath(std::move(cachePath))
    , _queue(core::DispatchQueue::createSerial("com.zelvor.jsoncache")) {}

std::optional<std::string> ZVJSONCache::pathForName(const std::string& name) const {
    auto fileName = fileNameForName(name);
    if (!fileName) return std::nullopt;
    return core::FileSystem::join(_cachePath, *fileName);
}

bool ZVJSONCache::cacheJsonDataWithName(const core::Value& json, const std::string& name) {
    auto path = pathForName(name);
    // Null returns before the deletion below, so an older file of the name stays.
    if (!path || json.isNull()) return false;
    if (!isContainer(json) || !isWritableJSON(json)) {
        // Queued rather than done here, so that it comes after writes of the same name that are
        // still waiting.
        _queue->async([path = *path] { core::FileSystem::removeItem(path); });
        return false;
    }
    // True means only that the write was queued; a failure on disk is not reported to the caller.
    _queue->async([folder = _cachePath, path = *path, json] {
        // A write that fails must not leave the older object to be read as if it were current.
        if (!core::FileSystem::createDirectories(folder) ||
            !core::FileSystem::writeAtomically(path, core::Json::serialize(json))) {
            core::FileSystem::removeItem(path);
        }
    });
    return true;
}

void ZVJSONCache::jsonDataForNameCompletion(const std::string& name, Completion completion) {
    auto path = pathForName(name);
    if (!path) {
        complete(std::move(completion), std::nullopt);
        return;
    }
    _queue->async([path = *path, completion = std::move(completion)]() mutable {
        std::optional<std::string> bytes = core::FileSystem::readFile(path, kMaxFileBytes);
        if (!bytes) {
            complete(std::move(completion), std::nullopt);
            return;
        }
        std::optional<core::Value> value = core::Json::parse(*bytes);
        // Text such as 42 can be valid JSON yet is no container, so its file is deleted like one
        // that does not parse.
        if (!value || !isContainer(*value)) {
            core::FileSystem::removeItem(path);
            value.reset();
        }
        complete(std::move(completion), std::move(value));
    });
}

void ZVJSONCache::invalidatejsonDataForName(const std::string& name) {
    auto path = pathForName(name);
    if (!path) return;
    _queue->async([path = *path] { core::FileSystem::removeItem(path); });
}

void ZVJSONCache::clear() {
    auto removeFolder = [folder = _cachePath] {
        if (core::FileSystem::exists(folder)) core::FileSystem::removeItem(folder);
    };
    // In line with the queued jobs, so that a write queued before cannot bring a file back.
    if (_queue->isCurrent()) {
        removeFolder();
    } else {
        _queue->sync(removeFolder);
    }
}
