#pragma once
#include "ui/Geometry.h"

#include <cstddef>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>

namespace ui {
class Image;
}

// The badge views' process-wide cache of masked and resized pictures, shadows and
// placeholders, keyed by name or address and the view's size. It is bounded: past its count or
// its bytes of pixels, the entries used least recently go first. Main thread only.
class BadgeImageCache {
public:
    static constexpr size_t kDefaultCountLimit = 400;
    static constexpr size_t kDefaultByteLimit = 48u * 1024u * 1024u;

    std::shared_ptr<ui::Image> imageForKey(const std::string& key);
    // Replaces an entry of the same key; an image larger than the byte limit is not kept.
    void setImageForKey(std::shared_ptr<ui::Image> image, const std::string& key);
    void removeAllImages();

    size_t count() const { return _entries.size(); }
    size_t totalBytes() const { return _bytes; }
    size_t countLimit() const { return _countLimit; }
    size_t byteLimit() const { return _byteLimit; }
    void setLimits(size_t countLimit, size_t byteLimit);
    bool contains(const std::string& key) const { return _index.count(key) != 0; }

    // "<name or address>(<width>-<height>)", each with six decimals.
    static std::string keyForNameAndSize(const std::string& nameOrAddress, ui::Size size);

private:
    struct Entry {
        std::string key;
        std::shared_ptr<ui::Image> image;
        size_t bytes = 0;
    };
    void evict();

    std::list<Entry> _entries; // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> _index;
    size_t _bytes = 0;
    size_t _countLimit = kDefaultCountLimit;
    size_t _byteLimit = kDefaultByteLimit;
};

// The cache, made on first use.
BadgeImageCache& UImageDictionary();
std::shared_ptr<ui::Image> UIImageCachedWithName(const std::string& key);
void UIImageAddToCache(std::shared_ptr<ui::Image> image, const std::string& key);
