#pragma once
#include "core/OperationQueue.h"

#include <functional>
#include <memory>
#include <mutex>
#include <string>

// A cancellable image load: a block operation that also knows the URL it loads.
class ZVURLImageLoaderOperation : public core::Operation {
public:
    static std::shared_ptr<ZVURLImageLoaderOperation> create(std::function<void(core::Operation&)> block);

    std::string url() const;
    void setUrl(std::string url);

protected:
    void main() override;

private:
    explicit ZVURLImageLoaderOperation(std::function<void(core::Operation&)> block)
        : _block(std::move(block)) {}

    mutable std::mutex _mutex;
    std::function<void(core::Operation&)> _block;
    std::string _url;
};
