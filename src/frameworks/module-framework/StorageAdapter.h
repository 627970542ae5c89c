#pragma once
#include "ZVFramework.h"

#include <functional>
#include <memory>
#include <vector>

// What the storage adapter needs of the application's store facade: its voices table.
class VoiceStore {
public:
    virtual ~VoiceStore() = default;
    // One fresh record per stored voice, in store order.
    virtual std::vector<std::shared_ptr<Voice>> allVoices() = 0;
    // Sets the flag of the row with the voice's id and saves; false when that failed.
    [[nodiscard]] virtual bool setVoiceLocallyAvailable(const Voice& voice) = 0;
    // Sets the pack version of the row with the voice's id and saves; false when that failed.
    [[nodiscard]] virtual bool setVoiceVersion(const Voice& voice, int version) = 0;
};

// Posted (object the adapter) when the voices it answers may have changed as a whole: the
// application connected its store, or another one. The voice manager reads them again.
inline constexpr char StorageAdapterVoicesDidChangeNotification[] =
    "StorageAdapterVoicesDidChangeNotification";

// The application's storage for the module framework: forwards to the store facade.
class StorageAdapter : public ZVStorageDelegate {
public:
    static std::shared_ptr<StorageAdapter> sharedStorageAdapter();
    // A new adapter only while none exists; it becomes the shared one. Later calls yield
    // nothing.
    static std::shared_ptr<StorageAdapter> alloc();

    // How to reach the store facade; asked on every call, so a replaced store is followed.
    void setVoiceStoreProvider(std::function<std::shared_ptr<VoiceStore>()> provider);
    // Tells the voice module that the store behind the adapter changed (main thread).
    void voiceStoreDidChange();

    std::vector<std::shared_ptr<Voice>> allVoices() override;
    [[nodiscard]] bool setVoiceLocallyAvailable(const Voice& voice) override;
    [[nodiscard]] bool setVoiceVersion(const Voice& voice, int version) override;

private:
    StorageAdapter() = default;
    std::shared_ptr<VoiceStore> store() const;

    std::function<std::shared_ptr<VoiceStore>()> _voiceStoreProvider;
};
