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

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <map>
#include <vector>

namespace {

// A thread-safe memory cache with a count limit; the least recently used image goes first.
class ImageMemoryCache {
public:
    explicit ImageMemoryCache(size_t countLimit)
        : _countLimit(countLimit) {}

    std::shared_ptr<ui::Image> objectForKey(const std::string& key) {
        std::lock_guard lock(_mutex);
        auto it = _index.find(key);
        if (it == _index.end()) return nullptr;
        _order.splice(_order.end(), _order, it->second);
        return it->second->second;
    }

    bool contains(const std::string& key) const {
        std::lock_guard lock(_mutex);
        return _index.count(key) != 0;
    }

    void setObjectForKey(std::shared_ptr<ui::Image> image, const std::string& key) {
        std::lock_guard lock(_mutex);
        if (auto it = _index.find(key); it != _index.end()) {
            it->second->second = std::move(image);
            _order.splice(_order.end(), _order, it->second);
            return;
        }
        _order.emplace_back(key, std::move(image));
        _index[key] = std::prev(_order.end());
        while (_order.size() > _countLimit) {
            _index.erase(_order.front().first);
            _order.pop_front();
        }
    }

    void removeObjectForKey(const std::string& key) {
        std::lock_guard lock(_mutex);
        if (auto it = _index.find(key); it != _index.end()) {
            _order.erase(it->second);
            _index.erase(it);
        }
    }

private:
    using Entry = std::pair<std::string, std::shared_ptr<ui::Image>>;
    mutable std::mutex _mutex;
    size_t _countLimit;
    std::list<Entry> _order;
    std::map<std::string, std::list<Entry>::iterator> _index;
};

std::shared_ptr<ui::Image> decodeImage(const std::string& bytes) {
    if (bytes.empty()) return nullptr;
    return ui::Image::fromData(std::vector<uint8_t>(bytes.begin(), bytes.end()));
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

    bool storedInMemoryOrLocally(const std::string& path) const {
        if (!diskCacheOn()) return false;
        return memory.contains(path) || core::FileSystem::exists(path);
    }

    std::shared_ptr<ui::Image> fromCacheOrDisk(const std::string& path) {
        if (!diskCacheOn()) return nullptr;
        if (auto image = memory.objectForKey(path)) return image;
        // Never more than a download may bring.
        auto bytes = core::FileSystem::readFile(path, kMaximumImageBytes);
        if (!bytes) return nullptr;
        auto image = decodeImage(*bytes);
        if (image) memory.setObjectForKey(image, path);
        return image;
    }

    mutable std::mutex mutex;
    std::optional<std::string> basePath;
    bool diskCacheEnabled;
    ImageMemoryCache memory{kMemoryCacheCountLimit};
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

    if (auto image = state->memory.objectForKey(path)) {
        operation = ZVURLImageLoaderOperation::create(
            [block = std::move(completionBlock), image](core::Operation& op) mutable {
                deliverOnMain(op.shared_from_this(), std::move(block), std::move(image));
            });
        queue = _localRequestImageQueue;
    } else if (state->storedInMemoryOrLocally(path)) {
        operation = ZVURLImageLoaderOperation::create(
            [block = std::move(completionBlock), state, path](core::Operation& op) mutable {
                deliverOnMain(op.shared_from_this(), std::move(block), state->fromCacheOrDisk(path));
            });
        queue = _localRequestImageQueue;
    } else {
        operation = ZVURLImageLoaderOperation::create(
            [block = std::move(completionBlock), state, path, url = *url](core::Operation& op) mutable {
                std::shared_ptr<ui::Image> image;
                if (state->storedInMemoryOrLocally(path)) {
                    // An earlier load of the same URL has fetched it meanwhile.
                    image = state->fromCacheOrDisk(path);
                } else if (auto body = BoundedDownload::fetch(url, op, state->downloadCallbacks)) {
                    image = decodeImage(*body);
                    if (image) {
                        if (state->diskCacheOn()) core::FileSystem::writeAtomically(path, *body);
                        state->memory.setObjectForKey(image, path);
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
    _state->memory.removeObjectForKey(path);
}

std::string ZVURLImageLoader::imagePathFromURL(const std::string& url) const {
    return _state->imagePathFromURL(url);
}

bool ZVURLImageLoader::imageStoredInMemoryOrLocallyAtPath(const std::string& path) const {
    return _state->storedInMemoryOrLocally(path);
}

std::shared_ptr<ui::Image> ZVURLImageLoader::imageFromCacheOrDisk(const std::string& path) const {
    return _state->fromCacheOrDisk(path);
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

void ZVURLImageLoader::setDiskCacheEnabled(bool enabled) {
    std::lock_guard lock(_state->mutex);
    _state->diskCacheEnabled = enabled;
}
