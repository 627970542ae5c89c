#pragma once
#include "VoiceFeedbackNotifications.h"
#include "ZVFramework.h"
#include "core/NotificationCenter.h"
#include "device/AudioSession.h"

#include <memory>
#include <mutex>
#include <vector>

class ZVAudioSessionModuleSettings;

// Owns the application's audio session: playback category, mixing with or lowering other
// audio, and activity for as long as anything needs sound. Its users are counted; the
// count is changed under one lock because users come from the main thread and from the
// threads that play phrases.
class ZVAudioSessionModule : public ZVModule,
                             public ZVModuleDelegateReceiver,
                             public ZVModuleSettingsReceiver,
                             public ZVModuleInitialization,
                             public device::AudioSessionDelegate,
                             public std::enable_shared_from_this<ZVAudioSessionModule> {
public:
    static std::shared_ptr<ZVAudioSessionModule> sharedZVAudioSessionModule();
    static void activateModule() {}
    static ZVModuleClass moduleClass();
    // Drops the shared module (tests); the next sharedZVAudioSessionModule() makes a new one.
    static void resetSharedInstance();

    void setSettings(std::shared_ptr<ZVFrameworkSettings> settings) override;
    void setDelegate(std::weak_ptr<ZVFrameworkDelegate> delegate) override;
    void initializeAfterSettingsAndDelegateHaveBeenSet() override;

    // One more user of the session / one user less (the last one deactivates it).
    void setActive();
    void setInActive();
    // Deactivates, applies category and mixing, and reactivates when users are present.
    void setupAudioSession();
    void setAudioSessionMixWithOthers(int value);
    void setAudioSessionOtherMixableAudioShouldDuck(int value);

    // Interruptions of the session (a call, another application taking the sound).
    void beginInterruption();
    void endInterruptionWithFlags(int flags);
    void audioSessionBeginInterruption(device::AudioSession& session) override;
    void audioSessionEndInterruption(device::AudioSession& session, int flags) override;

    int activeCount() const;
    bool audioSessionInitialized() const;
    int disableCounter() const;

private:
    ZVAudioSessionModule() = default;
    void init();
    void setupAudioSessionLocked();
    bool pauseMusic() const;

    mutable std::recursive_mutex _lock; // guards the counters and the set-up
    std::shared_ptr<ZVAudioSessionModuleSettings> _settings;
    int _activeCount = 0;
    bool _audioSessionInitialized = false;
    int _disableCounter = 0;
    std::weak_ptr<ZVFrameworkDelegate> _delegate;
    std::vector<core::Observation> _observations;
};
