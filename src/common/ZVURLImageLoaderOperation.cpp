#include "common/ZVURLImageLoaderOperation.h"

std::shared_ptr<ZVURLImageLoaderOperation>
ZVURLImageLoaderOperation::create(std::function<void(core::Operation&)> block) {
    return std::shared_ptr<ZVURLImageLoaderOperation>(new ZVURLImageLoaderOperation(std::move(block)));
}

std::string ZVURLImageLoaderOperation::url() const {
    std::lock_guard lock(_mutex);
    return _url;
}

void ZVURLImageLoaderOperation::setUrl(std::string url) {
    std::lock_guard lock(_mutex);
    _url = std::move(url);
}

void ZVURLImageLoaderOperation::main() {
    // The block goes once it has run: callers keep their operation to cancel it, and a
    // completion that captures its caller must not keep it alive through the operation.
    std::function<void(core::Operation&)> block;
    {
        std::lock_guard lock(_mutex);
        block = std::move(_block);
        _block = nullptr;
    }
    if (block) block(*this);
}
