/*
 * Holds the application's one set of sound settings and passes interruptions on.
 * beginInterruption() marks the session interrupted and inactive, pauses the players and then
 * tells the session's delegate; endInterruption() tells that delegate first and the players'
 * delegates after it. While the mark is set, AudioPlayer::play() and setActive(true) return false.
 * One mutex guards the fields and is released before players or delegates are called, since they
 * may call back into the session.
 */
#include "device/AudioSession.h"

#include "device/AudioEngine.h"

namespace device {

AudioSession& AudioSession::shared() {
    static AudioSession* session = new AudioSession; // used by players until the end
    return *session;
}

long AudioSession::initialize() {
    // The application sets its session up as it launches: the device begins opening then, so
    // that it is open by the first clip.
    audio::prepareOutput();
    std::lock_guard lock(_mutex);
    return _initializeStatus;
}

void AudioSession::setCategory(Category category) {
    std::lock_guard lock(_mutex);
    _category = category;
}

AudioSession::Category AudioSession::category() const {
    std::lock_guard lock(_mutex);
    return _category;
}

void AudioSession::setMixWithOthers(bool on) {
    std::lock_guard lock(_mutex);
    _mixWithOthers = on;
}

bool AudioSession::mixWithOthers() const {
    std::lock_guard lock(_mutex);
    return _mixWithOthers;
}

void AudioSession::setDuckOthers(bool on) {
    std::lock_guard lock(_mutex);
    _duckOthers = on;
}

bool AudioSession::duckOthers() const {
    std::lock_guard lock(_mutex);
    return _duckOthers;
}

bool AudioSession::setActive(bool active, std::string* error) {
    std::lock_guard lock(_mutex);
    // Only activation is refused; setActive(false) succeeds during an interruption too.
    if (active && _interrupted) {
        if (error) *error = "the audio session is interrupted";
        return false;
    }
    _active = active;
    return true;
}

bool AudioSession::isActive() const {
    std::lock_guard lock(_mutex);
    return _active;
}

void AudioSession::setDelegate(std::weak_ptr<AudioSessionDelegate> delegate) {
    std::lock_guard lock(_mutex);
    _delegate = std::move(delegate);
}

void AudioSession::beginInterruption() {
    std::shared_ptr<AudioSessionDelegate> delegate;
    {
        std::lock_guard lock(_mutex);
        // A second begin before the end is dropped, so the delegates are not told twice.
        if (_interrupted) return;
        _interrupted = true;
        _active = false;
        delegate = _delegate.lock();
    }
    audio::interruptPlayers(true);
    if (delegate) delegate->audioSessionBeginInterruption(*this);
}

void AudioSession::endInterruption(int flags) {
    std::shared_ptr<AudioSessionDelegate> delegate;
    {
        std::lock_guard lock(_mutex);
        if (!_interrupted) return;
        // Cleared before the delegate is told, so that its handler can already call play(). Ending
        // does not make the session active again; that takes a start or setActive(true).
        _interrupted = false;
        delegate = _delegate.lock();
    }
    if (delegate) delegate->audioSessionEndInterruption(*this, flags);
    audio::interruptPlayers(false);
}

bool AudioSession::isInterrupted() const {
    std::lock_guard lock(_mutex);
    return _interrupted;
}

void AudioSession::setInitializeStatusForTesting(long status) {
    std::lock_guard lock(_mutex);
    _initializeStatus = status;
}

void AudioSession::resetForTesting() {
    std::lock_guard lock(_mutex);
    _category = Category::SoloAmbient;
    // An interruption is dropped here without an end call to the delegates, and players it paused
    // stay paused.
    _mixWithOthers = _duckOthers = _active = _interrupted = false;
    _initializeStatus = 0;
    _delegate.reset();
}

} // namespace device
