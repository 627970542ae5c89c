/*
 * Keeps pictures in a list ordered by last use, with a hash index of iterators into it, so that
 * finding, refreshing and evicting an entry need no search through the list. A hit or an insert
 * puts the entry at the front, and eviction takes from the back until both limits hold. List,
 * index and byte total must change together. The free functions work on one shared instance that
 * is never destroyed.
 */
#include "frameworks/me-area/me/BadgeImageCache.h"

#include "core/Format.h"
#include "ui/Image.h"

namespace {

size_t bytesOf(const ui::Image& image) {
    return static_cast<size_t>(image.pixelWidth()) * static_cast<size_t>(image.pixelHeight()) * 4u;
}

} // namespace

std::shared_ptr<ui::Image> BadgeImageCache::imageForKey(const std::string& key) {
    auto found = _index.find(key);
    if (found == _index.end()) return nullptr;
    // Splicing moves the node without invalidating its iterator, so the index needs no update.
    _entries.splice(_entries.begin(), _entries, found->second);
    return found->second->image;
}

void BadgeImageCache::setImageForKey(std::shared_ptr<ui::Image> image, const std::string& key) {
    if (auto found = _index.find(key); found != _index.end()) {
        _bytes -= found->second->bytes;
        _entries.erase(found->second);
        _index.erase(found);
    }
    if (!image) return;
    size_t bytes = bytesOf(*image);
    // The old entry is already gone by now. Were such an image inserted, evict() would empty the
    // whole cache, the newest entry going last.
    if (bytes > _byteLimit) return;
    _entries.push_front(Entry{key, std::move(image), bytes});
    _index[key] = _entries.begin();
    _bytes += bytes;
    evict();
}

void BadgeImageCache::removeAllImages() {
    _entries.clear();
    _index.clear();
    _bytes = 0;
}

void BadgeImageCache::setLimits(size_t countLimit, size_t byteLimit) {
    _countLimit = countLimit;
    _byteLimit = byteLimit;
    evict();
}

void BadgeImageCache::evict() {
    while (!_entries.empty() && (_entries.size() > _countLimit || _bytes > _byteLimit)) {
        const Entry& last = _entries.back();
        _bytes -= last.bytes;
        // The index entry goes first, because the key belongs to the list node that pop_back
        // destroys.
        _index.erase(last.key);
        _entries.pop_back();
    }
}

std::string BadgeImageCache::keyForNameAndSize(const std::string& nameOrAddress, ui::Size size) {
    return nameOrAddress + core::format("(%f-%f)", size.width, size.height);
}

BadgeImageCache& UImageDictionary() {
    static BadgeImageCache* cache = new BadgeImageCache();
    return *cache;
}

std::shared_ptr<ui::Image> UIImageCachedWithName(const std::string& key) {
    return UImageDictionary().imageForKey(key);
}

void UIImageAddToCache(std::shared_ptr<ui::Image> image, const std::string& key) {
    UImageDictionary().setImageForKey(std::move(image), key);
}
