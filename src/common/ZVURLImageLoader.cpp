#include "common/ZVURLImageLoader.h"

#include "common/ZVHelper.h"

#include "core/DispatchQueue.h"
#include "core/FileSystem.h"
#include "core/Folders.h"
#include "core/OperationQueue.h"
#include "core/RunLoop.h"
#include "net/DownloadTask.h"
#include "net/RequestLimits.h"
#include "ui/Image.h"
#include "ui/Screen.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <sys/stat.h>
#include <vector>

namespace {

// The decoded pictures of every loader and the decoding of them, within one account for the
// process: a service may send many pictures, each declaring far more pixels than a screen
// shows. The pictures are kept together up to kMemoryCacheByteLimit, the least recently used
// going first, and up to kMemoryCacheCountLimit for each loader; decodes take their memory
// (from the picture's header, before decoding) out of kDecodingByteLimit and wait while it is
// in use by others.
class PictureMemory {
public:
    // Never destroyed: loaders held by objects that outlive main() (a module kept by a
    // static) still give their pictures back at the process's exit.
    static PictureMemory& shared() {
        static PictureMemory* memory = new PictureMemory;
        return *memory;
    }

    std::shared_ptr<ui::Image> objectForKey(uint64_t owner, const std::string& key) {
        std::lock_guard lock(_mutex);
        auto it = _index.find({owner, key});
        if (it == _index.end()) return nullptr;
        _order.splice(_order.end(), _order, it->second);
        return it->second->image;
    }

    bool contains(uint64_t owner, const std::string& key) const {
        std::lock_guard lock(_mutex);
        return _index.count({owner, key}) != 0;
    }

    void setObjectForKey(uint64_t owner, std::shared_ptr<ui::Image> image, const std::string& key) {
        const uint64_t bytes = bytesOf(*image);
        std::lock_guard lock(_mutex);
        eraseLocked({owner, key});
        // Larger than all may hold: it is delivered but not kept.
        if (bytes > ZVURLImageLoader::kMemoryCacheByteLimit) return;
        _order.push_back(Entry{{owner, key}, std::move(image), bytes});
        _index[{owner, key}] = std::prev(_order.end());
        _bytes += bytes;
        ++_counts[owner];
        while (_bytes > ZVURLImageLoader::kMemoryCacheByteLimit)
            eraseLocked(_order.front().key);
        if (_counts[owner] > ZVURLImageLoader::kMemoryCacheCountLimit) {
            auto oldest = std::find_if(_order.begin(), _order.end(),
                                       [owner](const Entry& entry) { return entry.key.first == owner; });
            eraseLocked(oldest->key);
        }
    }

    void removeObjectForKey(uint64_t owner, const std::string& key) {
        std::lock_guard lock(_mutex);
        eraseLocked({owner, key});
    }

    // A loader that goes leaves nothing behind.
    void removeOwner(uint64_t owner) {
        std::lock_guard lock(_mutex);
        for (auto it = _order.begin(); it != _order.end();) {
            auto next = std::next(it);
            if (it->key.first == owner) eraseLocked(it->key);
            it = next;
        }
    }

    // Sets aside `bytes` for a decode, waiting while others hold what it needs; false when it
    // needs more than all decodes may take together, or when `operation` is cancelled meanwhile.
    bool reserve(uint64_t bytes, const core::Operation* operation) {
        if (bytes > ZVURLImageLoader::kDecodingByteLimit) return false;
        std::unique_lock lock(_mutex);
        while (_decoding + bytes > ZVURLImageLoader::kDecodingByteLimit) {
            if (operation && operation->isCancelled()) return false;
            // The decodes that hold it end without waiting on anything; the time only lets
            // a cancel be heard.
            _released.wait_for(lock, std::chrono::milliseconds(50));
        }
        _decoding += bytes;
        return true;
    }

    // As reserve(), but never waits.
    bool tryReserve(uint64_t bytes) {
        std::lock_guard lock(_mutex);
        if (_decoding + bytes > ZVURLImageLoader::kDecodingByteLimit) return false;
        _decoding += bytes;
        return true;
    }

    void release(uint64_t bytes) {
        {
            std::lock_guard lock(_mutex);
            _decoding -= std::min(bytes, _decoding);
        }
        _released.notify_all();
    }

    static uint64_t bytesOf(const ui::Image& image) {
        return uint64_t(image.pixelHeight()) * uint64_t(image.stride());
    }

private:
    using Key = std::pair<uint64_t, std::string>;
    struct Entry {
        Key key;
        std::shared_ptr<ui::Image> image;
        uint64_t bytes;
    };

    void eraseLocked(const Key& key) {
        auto it = _index.find(key);
        if (it == _index.end()) return;
        _bytes -= it->second->bytes;
        if (--_counts[key.first] == 0) _counts.erase(key.first);
        _order.erase(it->second);
        _index.erase(it);
    }

    mutable std::mutex _mutex;
    std::condition_variable _released;
    std::list<Entry> _order;
    std::map<Key, std::list<Entry>::iterator> _index;
    std::map<uint64_t, size_t> _counts;
    uint64_t _bytes = 0;
    uint64_t _decoding = 0;
};

// Holds a part of the decoding account until it goes.
class DecodingReservation {
public:
    DecodingReservation() = default;
    DecodingReservation(const DecodingReservation&) = delete;
    DecodingReservation& operator=(const DecodingReservation&) = delete;
    ~DecodingReservation() { release(); }

    bool reserve(uint64_t bytes, const core::Operation* operation) {
        if (!PictureMemory::shared().reserve(bytes, operation)) return false;
        _bytes += bytes;
        return true;
    }
    bool tryReserve(uint64_t bytes) {
        if (!PictureMemory::shared().tryReserve(bytes)) return false;
        _bytes += bytes;
        return true;
    }
    void release() {
        PictureMemory::shared().release(_bytes);
        _bytes = 0;
    }

private:
    uint64_t _bytes = 0;
};

// The picture in the bytes at most `maximumSide` pixels a side, decoded only within the
// decoding account: the bytes and what the decode takes beside them, from the header. A picture
// that would need more than the whole account alone is not decoded.
std::shared_ptr<ui::Image> decodeWithin(const std::string& bytes, int maximumSide,
                                        const core::Operation& operation) {
    if (bytes.empty()) return nullptr;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const std::optional<uint64_t> needed = ui::Image::decodeBytesFitting(data, bytes.size(), maximumSide);
    DecodingReservation reservation;
    if (!needed || !reservation.reserve(bytes.size() + *needed, &operation)) return nullptr;
    return ui::Image::fromDataFitting(data, bytes.size(), maximumSide, *needed);
}

// One download on a worker thread of the net layer, bounded in size and time; the calling
// (network-queue) thread waits for it.
class BoundedDownload : public net::DownloadTaskDelegate {
public:
    // The body of a 2xx answer; none for any failure, or when `operation` is cancelled.
    static std::optional<std::string> fetch(const std::string& url, const core::Operation& operation,
                                            const std::shared_ptr<core::DispatchQueue>& callbackQueue) {
        auto download = std::make_shared<BoundedDownload>();
        net::Request request(url);
        request.timeoutInterval = ZVURLImageLoader::kIdleTimeout;
        // Pictures often move to a content server: followed anywhere, as a bare GET (the
        // request carries nothing of the user).
        request.redirects = net::Redirects::Follow;
        auto task = net::DownloadTask::create(request, download, callbackQueue);
        task->start();

        // In real time, as the task's own limits; a shortened time-out shortens this alike.
        const net::RequestLimitClock clock = net::RequestLimitClock::current();
        const double deadline = clock.now() + ZVURLImageLoader::kTotalTimeout *
                                                  net::requestIdleTimeout(ZVURLImageLoader::kIdleTimeout) /
                                                  ZVURLImageLoader::kIdleTimeout;
        std::unique_lock lock(download->_mutex);
        while (!download->_done) {
            if (operation.isCancelled() || clock.now() >= deadline) {
                lock.unlock();
                task->cancel();
                return std::nullopt;
            }
            download->_changed.wait_for(lock, std::chrono::milliseconds(50));
        }
        if (!download->_succeeded) return std::nullopt;
        return std::move(download->_body);
    }

    void downloadTaskDidReceiveResponse(net::DownloadTask& task, const net::Response& head) override {
        bool acceptable =
            head.statusCode >= 200 && head.statusCode <= 299 &&
            head.expectedContentLength <= static_cast<int64_t>(ZVURLImageLoader::kMaximumImageBytes);
        if (!acceptable) stop(task);
    }

    void downloadTaskDidReceiveData(net::DownloadTask& task, std::string_view piece, int64_t,
                                    int64_t) override {
        std::unique_lock lock(_mutex);
        if (_done) return;
        if (_body.size() + piece.size() > ZVURLImageLoader::kMaximumImageBytes) {
            lock.unlock();
            stop(task);
            return;
        }
        _body.append(piece);
    }

    void downloadTaskDidFinish(net::DownloadTask&) override { finish(true); }
    void downloadTaskDidFail(net::DownloadTask&, const net::Error&) override { finish(false); }

private:
    // A cancelled task reports nothing more, so the waiter is told here.
    void stop(net::DownloadTask& task) {
        task.cancel();
        finish(false);
    }

    void finish(bool succeeded) {
        std::lock_guard lock(_mutex);
        if (_done) return;
        _done = true;
        _succeeded = succeeded;
        if (!succeeded) _body.clear();
        _changed.notify_all();
    }

    std::mutex _mutex;
    std::condition_variable _changed;
    bool _done = false;
    bool _succeeded = false;
    std::string _body;
};

bool startsWithIgnoringCase(const std::string& text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

void deliverOnMain(const std::shared_ptr<core::Operation>& operation, ZVURLImageLoader::CompletionBlock block,
                   std::shared_ptr<ui::Image> image) {
    core::RunLoop::main().async([operation, block = std::move(block), image = std::move(image)] {
        if (operation->isCancelled() || !block) return;
        block(image);
    });
}

} // namespace

struct ZVURLImageLoader::State {
    explicit State(std::optional<std::string> folder)
        : basePath(std::move(folder))
        , diskCacheEnabled(basePath.has_value())
        , downloadCallbacks(core::DispatchQueue::createSerial("com.zelvor.zvurlimageloader.download")) {}
    ~State() { PictureMemory::shared().removeOwner(owner); }

    std::string imagePathFromURL(const std::string& url) const {
        std::string digest = ZVHelper::sha1(url);
        std::lock_guard lock(mutex);
        if (!basePath || basePath->empty()) return digest;
        return core::FileSystem::join(*basePath, digest);
    }

    bool diskCacheOn() const {
        std::lock_guard lock(mutex);
        return diskCacheEnabled;
    }

    // In pixels at the window's scale.
    int maximumSide() const {
        std::lock_guard lock(mutex);
        return static_cast<int>(std::ceil(largestDisplaySide * std::max(ui::Screen::scale(), 1.0)));
    }

    std::shared_ptr<ui::Image> fromMemory(const std::string& path) {
        return PictureMemory::shared().objectForKey(owner, path);
    }

    void keep(const std::shared_ptr<ui::Image>& image, const std::string& path) {
        PictureMemory::shared().setObjectForKey(owner, image, path);
    }

    bool storedInMemoryOrLocally(const std::string& path) const {
        if (!diskCacheOn()) return false;
        return PictureMemory::shared().contains(owner, path) || core::FileSystem::exists(path);
    }

    std::shared_ptr<ui::Image> fromCacheOrDisk(const std::string& path, const core::Operation* operation) {
        if (!diskCacheOn()) return nullptr;
        if (auto image = fromMemory(path)) return image;
        // Never more than a download may bring, and the file's bytes, like the decoding, only
        // within the decoding account. A link is not followed.
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
            static_cast<uint64_t>(status.st_size) > kMaximumImageBytes)
            return nullptr;
        const uint64_t fileBytes = static_cast<uint64_t>(status.st_size);
        DecodingReservation reservation;
        if (!reservation.reserve(fileBytes, operation)) return nullptr;
        auto bytes = core::FileSystem::readFile(path, fileBytes);
        if (!bytes || bytes->empty()) return nullptr;
        const int side = maximumSide();
        const auto* data = reinterpret_cast<const uint8_t*>(bytes->data());
        const std::optional<uint64_t> needed = ui::Image::decodeBytesFitting(data, bytes->size(), side);
        if (!needed) return nullptr;
        if (!reservation.tryReserve(*needed)) {
            // Waiting while holding a part would let decodes hold each other up: all of it is
            // asked for at once, the file read again once it is granted.
            reservation.release();
            bytes.reset();
            if (!reservation.reserve(fileBytes + *needed, operation)) return nullptr;
            bytes = core::FileSystem::readFile(path, fileBytes);
            if (!bytes) return nullptr;
            data = reinterpret_cast<const uint8_t*>(bytes->data());
        }
        // A file changed meanwhile gets no more than was set aside.
        auto image = ui::Image::fromDataFitting(data, bytes->size(), side, *needed);
        if (image) keep(image, path);
        return image;
    }

    inline static std::atomic<uint64_t> nextOwner{1};
    const uint64_t owner = nextOwner++;
    mutable std::mutex mutex;
    std::optional<std::string> basePath;
    bool diskCacheEnabled;
    double largestDisplaySide = kLargestDisplaySide;
    std::shared_ptr<core::DispatchQueue> downloadCallbacks;
};

std::shared_ptr<ZVURLImageLoader>
ZVURLImageLoader::createWithRelativeCachePath(const std::string& relativePath) {
    return createWithAbsolutePath(core::FileSystem::join(core::Folders::cachesDirectory(), relativePath));
}

std::shared_ptr<ZVURLImageLoader>
ZVURLImageLoader::createWithAbsolutePath(const std::optional<std::string>& folder) {
    std::shared_ptr<ZVURLImageLoader> loader(new ZVURLImageLoader());
    loader->_networkRequestImageQueue = core::OperationQueue::create(kNetworkQueueName);
    loader->_networkRequestImageQueue->setMaxConcurrentOperationCount(1);
    loader->_localRequestImageQueue = core::OperationQueue::create(kLocalQueueName);
    loader->_localRequestImageQueue->setMaxConcurrentOperationCount(10);
    loader->_state = std::make_shared<State>(folder);
    if (folder && !core::FileSystem::exists(*folder)) core::FileSystem::createDirectories(*folder);
    return loader;
}

ZVURLImageLoader::~ZVURLImageLoader() = default;

bool ZVURLImageLoader::isLoadableURL(const std::string& url) {
    std::string_view rest;
    if (startsWithIgnoringCase(url, "http://")) {
        rest = std::string_view(url).substr(7);
    } else if (startsWithIgnoringCase(url, "https://")) {
        rest = std::string_view(url).substr(8);
    } else {
        return false;
    }
    for (char c : url) {
        // Printable ASCII only: blanks, controls and raw non-ASCII make no URL.
        if (c <= 0x20 || c >= 0x7F) return false;
    }
    size_t hostEnd = rest.find_first_of("/?#");
    return hostEnd != 0 && !rest.empty();
}

std::shared_ptr<ZVURLImageLoaderOperation>
ZVURLImageLoader::loadImageWithURLCompletionBlock(const std::optional<std::string>& url,
                                                  CompletionBlock completionBlock) {
    if (!url || !isLoadableURL(*url)) {
        core::RunLoop::main().async([block = std::move(completionBlock)] {
            if (block) block(nullptr);
        });
        return nullptr;
    }
    const std::string path = imagePathFromURL(*url);
    std::shared_ptr<State> state = _state;
    std::shared_ptr<ZVURLImageLoaderOperation> operation;
    std::shared_ptr<core::OperationQueue> queue;

    if (auto image = state->fromMemory(path)) {
        operation = ZVURLImageLoaderOperation::create(
            [block = std::move(completionBlock), image](core::Operation& op) mutable {
                deliverOnMain(op.shared_from_this(), std::move(block), std::move(image));
            });
        queue = _localRequestImageQueue;
    } else if (state->storedInMemoryOrLocally(path)) {
        operation = ZVURLImageLoaderOperation::create(
            [block = std::move(completionBlock), state, path](core::Operation& op) mutable {
                deliverOnMain(op.shared_from_this(), std::move(block), state->fromCacheOrDisk(path, &op));
            });
        queue = _localRequestImageQueue;
    } else {
        operation = ZVURLImageLoaderOperation::create(
            [block = std::move(completionBlock), state, path, url = *url](core::Operation& op) mutable {
                std::shared_ptr<ui::Image> image;
                if (state->storedInMemoryOrLocally(path)) {
                    // An earlier load of the same URL has fetched it meanwhile.
                    image = state->fromCacheOrDisk(path, &op);
                } else if (auto body = BoundedDownload::fetch(url, op, state->downloadCallbacks)) {
                    image = decodeWithin(*body, state->maximumSide(), op);
                    if (image) {
                        if (state->diskCacheOn()) core::FileSystem::writeAtomically(path, *body);
                        state->keep(image, path);
                    }
                }
                deliverOnMain(op.shared_from_this(), std::move(block), std::move(image));
            });
        queue = _networkRequestImageQueue;
    }
    operation->setUrl(*url);
    queue->addOperation(operation);
    return operation;
}

std::shared_ptr<ZVURLImageLoaderOperation>
ZVURLImageLoader::loadImageWithURLStringCompletionBlock(const std::optional<std::string>& urlString,
                                                        CompletionBlock completionBlock) {
    // An invalid text makes no URL, which loadImageWithURL answers with no image.
    return loadImageWithURLCompletionBlock(urlString, std::move(completionBlock));
}

void ZVURLImageLoader::invalidateImageWithURLString(const std::optional<std::string>& urlString) {
    if (urlString) invalidateImageWithURL(*urlString);
}

void ZVURLImageLoader::invalidateImageWithURL(const std::string& url) {
    std::string path = imagePathFromURL(url);
    // Without a cache folder the path is a bare digest that names no file of ours.
    if (diskCacheEnabled() && localImageBasePath()) core::FileSystem::removeItem(path);
    PictureMemory::shared().removeObjectForKey(_state->owner, path);
}

std::string ZVURLImageLoader::imagePathFromURL(const std::string& url) const {
    return _state->imagePathFromURL(url);
}

bool ZVURLImageLoader::imageStoredInMemoryOrLocallyAtPath(const std::string& path) const {
    return _state->storedInMemoryOrLocally(path);
}

std::shared_ptr<ui::Image> ZVURLImageLoader::imageFromCacheOrDisk(const std::string& path) const {
    return _state->fromCacheOrDisk(path, nullptr);
}

std::optional<std::string> ZVURLImageLoader::localImageBasePath() const {
    std::lock_guard lock(_state->mutex);
    return _state->basePath;
}

void ZVURLImageLoader::setLocalImageBasePath(std::optional<std::string> path) {
    std::lock_guard lock(_state->mutex);
    _state->basePath = std::move(path);
}

bool ZVURLImageLoader::diskCacheEnabled() const {
    return _state->diskCacheOn();
}

double ZVURLImageLoader::largestDisplaySide() const {
    std::lock_guard lock(_state->mutex);
    return _state->largestDisplaySide;
}

void ZVURLImageLoader::setLargestDisplaySide(double points) {
    std::lock_guard lock(_state->mutex);
    _state->largestDisplaySide = points > 0 ? std::min(points, kLargestDisplaySide) : kLargestDisplaySide;
}

void ZVURLImageLoader::setDiskCacheEnabled(bool enabled) {
    std::lock_guard lock(_state->mutex);
    _state->diskCacheEnabled = enabled;
}
