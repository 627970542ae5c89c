/*
 * Configures the shared device audio session, counts its users and turns its interruptions into
 * notifications. Set-up is lazy: the user counters and the music handlers run it on first use,
 * while a settings notification or the module's initialization runs it again. Each set-up takes
 * the session down, applies category and mixing from the settings, and brings it back up when
 * users are counted. The module's state is guarded by _lock, which must be recursive because
 * set-up calls pauseMusic() while already holding it. The shared pointer itself has a separate
 * class lock.
 */
#include "ZVAudioSessionModule.h"

#include "ZVFrameworkSettings.h"

#include "core/Console.h"
#include "core/Format.h"
#include "core/Lock.h"

namespace {

// Touch this reference only with the class lock held, as its callers do; the lock guards the
// pointer, not the module behind it.
std::shared_ptr<ZVAudioSessionModule>& audioSessionInstance() {
    static std::shared_ptr<ZVAudioSessionModule> instance;
    return instance;
}

device::AudioSession& session() {
    return device::AudioSession::shared();
}

} // namespace

// The private constructor is out of reach of make_shared, hence reset(new ...). init() runs before
// the lock is released, so no other thread gets a module without its observers.
std::shared_ptr<ZVAudioSessionModule> ZVAudioSessionModule::sharedZVAudioSessionModule() {
    std::lock_guard lock(core::classLock<ZVAudioSessionModule>());
    if (!audioSessionInstance()) {
        audioSessionInstance().reset(new ZVAudioSessionModule());
        audioSessionInstance()->init();
    }
    return audioSessionInstance();
}

// Other owners keep the old module and its observations alive until they let go, so for a while
// two modules may react to the same notifications.
void ZVAudioSessionModule::resetSharedInstance() {
    std::lock_guard lock(core::classLock<ZVAudioSessionModule>());
    audioSessionInstance().reset();
}

ZVModuleClass ZVAudioSessionModule::moduleClass() {
    return {"ZVAudioSessionModule", &ZVAudioSessionModule::activateModule,
            [] { return std::static_pointer_cast<ZVModule>(sharedZVAudioSessionModule()); }};
}

void ZVAudioSessionModule::init() {
    auto& center = core::NotificationCenter::defaultCenter();
    // The module owns its observations, so the handlers may use `this`.
    _observations.push_back(center.addObserver(kNotifySettingsData, nullptr,
                                               [this](const core::Notification&) { setupAudioSession(); }));
    // Disable requests nest: two disables and one enable leave the counter at 1. Beyond a first
    // set-up, neither music handler touches the session; the count is kept for disableCounter().
    _observations.push_back(
        center.addObserver(kNotifyDisableMusic, nullptr, [this](const core::Notification&) {
            std::lock_guard lock(_lock);
            if (!_audioSessionInitialized) setupAudioSessionLocked();
            if (_disableCounter <= 0) _disableCounter = 0;
            ++_disableCounter;
        }));
    _observations.push_back(
        center.addObserver(kNotifyEnableMusic, nullptr, [this](const core::Notification&) {
            std::lock_guard lock(_lock);
            if (!_audioSessionInitialized) setupAudioSessionLocked();
            // An enable without a matching disable takes 0 to -1 and is put back to 0, so the next
            // disable still counts to 1.
            if (--_disableCounter <= 0) _disableCounter = 0;
        }));
}

// Only stores the settings, narrowed to the part this module reads; the session follows at the
// next set-up or at the end of an interruption.
void ZVAudioSessionModule::setSettings(std::shared_ptr<ZVFrameworkSettings> settings) {
    std::lock_guard lock(_lock);
    _settings = std::move(settings);
}

void ZVAudioSessionModule::setDelegate(std::weak_ptr<ZVFrameworkDelegate> delegate) {
    std::lock_guard lock(_lock);
    _delegate = std::move(delegate);
}

// A failed initialize() is logged and the set-up goes on. shared_from_this() needs an owning
// shared_ptr, which the factory guarantees, so this must not be called from the constructor.
void ZVAudioSessionModule::initializeAfterSettingsAndDelegateHaveBeenSet() {
    long status = session().initialize();
    if (status != 0) core::Console::out(core::format("ERROR INITIALIZING AUDIO SESSION! %ld", status));
    setupAudioSession();
    session().setDelegate(std::static_pointer_cast<device::AudioSessionDelegate>(shared_from_this()));
}

// Without settings the answer is false, which selects ducking. Takes the lock itself because
// endInterruptionWithFlags() calls it without holding it.
bool ZVAudioSessionModule::pauseMusic() const {
    std::lock_guard lock(_lock);
    return _settings && _settings->vfbPauseMusic();
}

void ZVAudioSessionModule::setupAudioSession() {
    std::lock_guard lock(_lock);
    setupAudioSessionLocked();
}

// The caller must hold _lock. With two users counted the session ends up active again; with none
// it stays inactive.
void ZVAudioSessionModule::setupAudioSessionLocked() {
    _audioSessionInitialized = true;
    session().setActive(false);
    session().setCategory(device::AudioSession::Category::Playback);
    if (pauseMusic())
        setAudioSessionMixWithOthers(1);
    else
        setAudioSessionOtherMixableAudioShouldDuck(1);
    if (_activeCount >= 1) session().setActive(true);
}

void ZVAudioSessionModule::setAudioSessionMixWithOthers(int value) {
    session().setMixWithOthers(value != 0);
}

void ZVAudioSessionModule::setAudioSessionOtherMixableAudioShouldDuck(int value) {
    session().setDuckOthers(value != 0);
}

void ZVAudioSessionModule::setActive() {
    std::lock_guard lock(_lock);
    if (!_audioSessionInitialized) setupAudioSessionLocked();
    ++_activeCount;
}

// From 2 the count drops to 1 and the session stays up; from 1 it drops to 0 and the session is
// deactivated. A surplus call takes 0 to -1, deactivates again and resets the count to 0, so it
// cannot cancel a later user.
void ZVAudioSessionModule::setInActive() {
    std::lock_guard lock(_lock);
    if (!_audioSessionInitialized) setupAudioSessionLocked();
    if (--_activeCount > 0) return;
    session().setActive(false);
    _activeCount = 0;
}

// Posted without holding _lock, so observers on other threads can call into the module without
// waiting for this one.
void ZVAudioSessionModule::beginInterruption() {
    core::NotificationCenter::defaultCenter().post(kNotifyAudioSessionBeginInterruption, this);
}

void ZVAudioSessionModule::audioSessionBeginInterruption(device::AudioSession&) {
    beginInterruption();
}

void ZVAudioSessionModule::audioSessionEndInterruption(device::AudioSession&, int flags) {
    endInterruptionWithFlags(flags);
}

// The flags are ignored. Mixing is applied again from the current settings before the notification
// goes out, so observers find it in place; activation and the user count are left alone.
void ZVAudioSessionModule::endInterruptionWithFlags(int) {
    if (pauseMusic())
        setAudioSessionMixWithOthers(1);
    else
        setAudioSessionOtherMixableAudioShouldDuck(1);
    (void)session().category(); // read back; the value is not needed
    core::NotificationCenter::defaultCenter().post(kNotifyAudioSessionEndInterruption, this);
}

// Like the two getters below, this returns a snapshot: another thread may change the value as soon
// as the lock is released.
int ZVAudioSessionModule::activeCount() const {
    std::lock_guard lock(_lock);
    return _activeCount;
}

bool ZVAudioSessionModule::audioSessionInitialized() const {
    std::lock_guard lock(_lock);
    return _audioSessionInitialized;
}

int ZVAudioSessionModule::disableCounter() const {
    std::lock_guard lock(_lock);
    return _disableCounter;
}
