#include "StorageAdapter.h"

#include <mutex>

namespace {

std::recursive_mutex& classLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::shared_ptr<StorageAdapter>& sharedInstance() {
    static std::shared_ptr<StorageAdapter> instance;
    return instance;
}

} // namespace

std::shared_ptr<StorageAdapter> StorageAdapter::alloc() {
    std::lock_guard lock(classLock());
    if (sharedInstance()) return nullptr;
    sharedInstance().reset(new StorageAdapter());
    return sharedInstance();
}

std::shared_ptr<StorageAdapter> StorageAdapter::sharedStorageAdapter() {
    std::lock_guard lock(classLock());
    if (!sharedInstance()) alloc();
    return sharedInstance();
}

void StorageAdapter::setVoiceStoreProvider(std::function<std::shared_ptr<VoiceStore>()> provider) {
    _voiceStoreProvider = std::move(provider);
}

std::shared_ptr<VoiceStore> StorageAdapter::store() const {
    return _voiceStoreProvider ? _voiceStoreProvider() : nullptr;
}

std::vector<std::shared_ptr<Voice>> StorageAdapter::allVoices() {
    auto s = store();
    return s ? s->allVoices() : std::vector<std::shared_ptr<Voice>>{};
}

void StorageAdapter::setVoiceLocallyAvailable(const Voice& voice) {
    if (auto s = store()) s->setVoiceLocallyAvailable(voice);
}

void StorageAdapter::setVoiceVersion(const Voice& voice, int version) {
    if (auto s = store()) s->setVoiceVersion(voice, version);
}
