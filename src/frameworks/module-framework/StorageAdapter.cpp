/*
 * Passes voice reads and writes on to the store that a provider function returns, and posts a
 * notification when told that the store has changed. Without a provider, or when it returns null,
 * reads give an empty list and writes give false.
 */
#include "StorageAdapter.h"

#include "core/NotificationCenter.h"
#include "core/Once.h"

#include <mutex>

std::shared_ptr<StorageAdapter> StorageAdapter::alloc() {
    std::lock_guard lock(core::classLock<StorageAdapter>());
    // The check and the creation share one lock, so of two threads calling alloc at the same time
    // only one gets the adapter and the other gets null.
    if (core::SharedInstance<StorageAdapter>::current()) return nullptr;
    return core::SharedInstance<StorageAdapter>::get(
        [] { return std::shared_ptr<StorageAdapter>(new StorageAdapter()); });
}

std::shared_ptr<StorageAdapter> StorageAdapter::sharedStorageAdapter() {
    return core::SharedInstance<StorageAdapter>::get(
        [] { return std::shared_ptr<StorageAdapter>(new StorageAdapter()); });
}

void StorageAdapter::setVoiceStoreProvider(std::function<std::shared_ptr<VoiceStore>()> provider) {
    _voiceStoreProvider = std::move(provider);
}

void StorageAdapter::voiceStoreDidChange() {
    core::NotificationCenter::defaultCenter().post(StorageAdapterVoicesDidChangeNotification, this);
}

std::shared_ptr<VoiceStore> StorageAdapter::store() const {
    return _voiceStoreProvider ? _voiceStoreProvider() : nullptr;
}

std::vector<std::shared_ptr<Voice>> StorageAdapter::allVoices() {
    auto s = store();
    return s ? s->allVoices() : std::vector<std::shared_ptr<Voice>>{};
}

bool StorageAdapter::setVoiceLocallyAvailable(const Voice& voice) {
    auto s = store();
    return s && s->setVoiceLocallyAvailable(voice);
}

bool StorageAdapter::setVoiceVersion(const Voice& voice, int version) {
    auto s = store();
    return s && s->setVoiceVersion(voice, version);
}
