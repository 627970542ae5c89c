#pragma once
#include "common/ZVURLImageLoaderOperation.h"
#include "net/Request.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace core {
class OperationQueue;
}
namespace ui {
class Image;
}

// Loads images from web URLs (profile pictures, badges, avatars) without blocking: each load
// returns a cancellable operation at once and delivers the image later on the main queue,
// at most once, never after cancel. Images pass through a memory cache of 100 images, an
// optional disk cache (one file per URL, named by the SHA-1 of the URL) and the network.
// Network fetches run one at a time, memory and disk lookups up to ten at a time.
//
// A service may send pictures of any size a decoder takes, so the memory they take is bounded
// for all loaders of the process together: a picture is decoded no larger than its screens show
// it (largestDisplaySide() at the window's scale; a larger one is scaled down as it is decoded),
// the pictures kept in memory take at most kMemoryCacheByteLimit (the least recently used go
// first), and decoding takes at most kDecodingByteLimit at once, the bytes being decoded
// included (a decode waits for its part; one that needs more than all of it alone is dropped).
//
// Only http and https URLs are fetched. A download counts only when the answer is a 2xx whose
// body (at most kMaximumImageBytes) decodes as an image; only then is it written to the disk
// cache. A failed load caches nothing.
class ZVURLImageLoader : public std::enable_shared_from_this<ZVURLImageLoader> {
public:
    using CompletionBlock = std::function<void(std::shared_ptr<ui::Image>)>;

    static constexpr char kNetworkQueueName[] = "com.zelvor.zvurlimageloader.network";
    static constexpr char kLocalQueueName[] = "com.zelvor.zvurlimageloader.local";
    static constexpr size_t kMemoryCacheCountLimit = 100;
    static constexpr size_t kMaximumImageBytes = static_cast<size_t>(net::kMaximumImageBytes);
    // The largest side, in points, that a screen shows a picture from the network at (a large
    // badge on a tablet).
    static constexpr double kLargestDisplaySide = 212;
    static constexpr uint64_t kMemoryCacheByteLimit = uint64_t{48} << 20;
    static constexpr uint64_t kDecodingByteLimit = uint64_t{80} << 20;
    // Seconds of real time without progress after which a download fails, and the longest a
    // download may take as a whole (a shortened time-out, net/RequestLimits.h, shortens both
    // alike).
    static constexpr double kIdleTimeout = 30.0;
    static constexpr double kTotalTimeout = 120.0;

    // A loader whose disk cache is the folder at that path below the caches folder.
    static std::shared_ptr<ZVURLImageLoader> createWithRelativeCachePath(const std::string& relativePath);
    // A loader whose disk cache is that folder (made when missing); none: memory cache only.
    static std::shared_ptr<ZVURLImageLoader> createWithAbsolutePath(const std::optional<std::string>& folder);
    ~ZVURLImageLoader();

    // No URL (or one that is not http or https): the block gets no image, later on the main
    // queue, and no operation is returned.
    std::shared_ptr<ZVURLImageLoaderOperation>
    loadImageWithURLCompletionBlock(const std::optional<std::string>& url, CompletionBlock completionBlock);
    // The same for a URL text; a text that is no valid URL counts as no URL.
    std::shared_ptr<ZVURLImageLoaderOperation>
    loadImageWithURLStringCompletionBlock(const std::optional<std::string>& urlString,
                                          CompletionBlock completionBlock);

    // Deletes the URL's cache file and its memory-cache entry.
    void invalidateImageWithURLString(const std::optional<std::string>& urlString);
    void invalidateImageWithURL(const std::string& url);

    // The cache folder joined with the SHA-1 of the URL: the memory-cache key and, with the
    // disk cache on, the file.
    std::string imagePathFromURL(const std::string& url) const;
    // False with the disk cache off; else whether memory or disk holds the path.
    bool imageStoredInMemoryOrLocallyAtPath(const std::string& path) const;
    // None with the disk cache off; else the memory entry, or the file decoded (and then kept
    // in memory).
    std::shared_ptr<ui::Image> imageFromCacheOrDisk(const std::string& path) const;

    std::optional<std::string> localImageBasePath() const;
    void setLocalImageBasePath(std::optional<std::string> path);
    bool diskCacheEnabled() const;
    void setDiskCacheEnabled(bool enabled);
    // The largest side, in points, at which the owner shows this loader's pictures (at most,
    // and by default, kLargestDisplaySide): pictures are kept at that size.
    double largestDisplaySide() const;
    void setLargestDisplaySide(double points);

    // Whether the text is a URL this loader fetches (http or https, with a host).
    static bool isLoadableURL(const std::string& url);

    struct State;

private:
    ZVURLImageLoader() = default;

    std::shared_ptr<core::OperationQueue> _networkRequestImageQueue;
    std::shared_ptr<core::OperationQueue> _localRequestImageQueue;
    // Cache and settings, shared with the operations (which may outlive the loader).
    std::shared_ptr<State> _state;
};
