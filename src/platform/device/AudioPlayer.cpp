/*
 * Plays one sound file per player and takes the end of a clip from the clock, not from the device.
 * play() records the clip, starts or resumes it on the device if that is open, and queues a
 * callback for the time left; pause() and stop() raise the generation, so that a callback queued
 * earlier does nothing. The state sits in Impl under its mutex, which is let go before a delegate
 * is called. interruptPlayers() pauses what plays when the session is interrupted and marks those
 * players, so that their delegates hear of the end too.
 */
#include "device/AudioPlayer.h"

#include "device/AudioEngine.h"
#include "device/AudioFile.h"
#include "device/AudioSession.h"

#include "core/Clock.h"
#include "core/DispatchQueue.h"

#include <algorithm>
#include <mutex>

namespace device {

struct AudioPlayer::Impl {
    std::string path;
    double duration = 0;

    mutable std::mutex mutex;
    float volume = 1.0f;
    bool playing = false;
    double position = 0;  // seconds played before the current start
    double startedAt = 0; // clock time of the current start
    // Raised by each real start, by pausing a playing clip and by stop(); a finish callback acts
    // only if it still holds the current number.
    uint64_t generation = 0;
    // -1 while there is nothing to resume; pause() keeps the number, stop() and the finish
    // callback clear it.
    int channel = -1; // device output
    // Set when an interruption paused this player; cleared by the next start or by the
    // interruption's end.
    bool interrupted = false;
    std::weak_ptr<AudioPlayerDelegate> delegate;
};

std::shared_ptr<AudioPlayer> AudioPlayer::createWithContentsOfFile(const std::string& path) {
    auto info = inspectAudioFile(path);
    if (!info) return nullptr;
    auto player = std::shared_ptr<AudioPlayer>(new AudioPlayer());
    player->_impl = std::make_shared<Impl>();
    player->_impl->path = path;
    player->_impl->duration = info->duration;
    audio::registerPlayer(player);
    return player;
}

AudioPlayer::~AudioPlayer() {
    if (_impl) stop();
}

bool AudioPlayer::prepareToPlay() {
    return true;
}

bool AudioPlayer::play() {
    if (AudioSession::shared().isInterrupted()) return false;
    // A sound starting makes the session active.
    AudioSession::shared().setActive(true);
    uint64_t generation;
    double remaining;
    bool resume = false;
    {
        std::lock_guard lock(_impl->mutex);
        if (_impl->playing) return true;
        // A clip paused right at its end has a position equal to its duration; without this it
        // would start again with 0 seconds left.
        if (_impl->position >= _impl->duration) _impl->position = 0;
        remaining = _impl->duration - _impl->position;
        resume = _impl->position > 0 && _impl->channel >= 0;
        _impl->playing = true;
        _impl->interrupted = false;
        _impl->startedAt = core::now();
        generation = ++_impl->generation;
        audio::recordClip({_impl->path, _impl->startedAt, remaining, _impl->volume});
        if (audio::deviceIsOpen()) {
            if (resume) {
                audio::deviceResume(_impl->channel);
            } else {
                _impl->channel = audio::devicePlay(_impl->path, _impl->volume);
            }
        }
    }
    // The end comes from the clock: the same in tests (manual clock) and with a device.
    core::DispatchQueue::global()->after(remaining, [weak = weak_from_this(), generation] {
        auto self = weak.lock();
        if (!self) return;
        std::shared_ptr<AudioPlayerDelegate> delegate;
        {
            std::lock_guard lock(self->_impl->mutex);
            // For a 10 s clip, the first play() makes generation 1 and a callback due after 10 s.
            // A pause at 4 s makes 2, and the next play() makes 3 with 6 s remaining. The first
            // callback then finds 3 instead of 1 and returns, and the second ends the clip.
            if (!self->_impl->playing || self->_impl->generation != generation) return;
            self->_impl->playing = false;
            self->_impl->position = 0;
            self->_impl->channel = -1;
            delegate = self->_impl->delegate.lock();
        }
        // Called without the lock, since the delegate may call play() or stop(), which take the
        // same mutex.
        if (delegate) delegate->audioPlayerDidFinishPlayingSuccessfully(*self, true);
    });
    return true;
}

void AudioPlayer::pause() {
    std::lock_guard lock(_impl->mutex);
    if (!_impl->playing) return;
    // Capped at the duration, because the clip's time may be up before the finish callback has
    // run.
    _impl->position = std::min(_impl->duration, _impl->position + core::now() - _impl->startedAt);
    _impl->playing = false;
    ++_impl->generation;
    audio::devicePause(_impl->channel);
}

void AudioPlayer::stop() {
    std::lock_guard lock(_impl->mutex);
    _impl->playing = false;
    _impl->position = 0;
    ++_impl->generation;
    audio::deviceHalt(_impl->channel, _impl->path);
    _impl->channel = -1;
}

bool AudioPlayer::isPlaying() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->playing;
}

void AudioPlayer::setVolume(float volume) {
    std::lock_guard lock(_impl->mutex);
    _impl->volume = std::clamp(volume, 0.0f, 1.0f);
    if (_impl->playing) audio::deviceSetVolume(_impl->channel, _impl->volume);
}

float AudioPlayer::volume() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->volume;
}

double AudioPlayer::duration() const {
    // Needs no lock: the duration is set before the player is registered and is not written again.
    return _impl->duration;
}

const std::string& AudioPlayer::path() const {
    return _impl->path;
}

void AudioPlayer::setDelegate(std::weak_ptr<AudioPlayerDelegate> delegate) {
    std::lock_guard lock(_impl->mutex);
    _impl->delegate = std::move(delegate);
}

std::shared_ptr<AudioPlayerDelegate> AudioPlayer::delegate() const {
    std::lock_guard lock(_impl->mutex);
    return _impl->delegate.lock();
}

namespace audio {

// Called by the session: pauses what plays and tells the players' delegates.
void interruptPlayers(bool begin) {
    for (auto& player : livePlayers()) {
        bool affected = false;
        if (begin) {
            if (player->isPlaying()) {
                player->pause();
                // Locked only now, because isPlaying() and pause() take this mutex themselves.
                std::lock_guard lock(player->_impl->mutex);
                player->_impl->interrupted = affected = true;
            }
        } else {
            std::lock_guard lock(player->_impl->mutex);
            // A player restarted before this point had its mark cleared by play() and gets no end
            // call; one that was stopped meanwhile still gets it.
            affected = player->_impl->interrupted;
            player->_impl->interrupted = false;
        }
        if (!affected) continue;
        if (auto delegate = player->delegate()) {
            if (begin) {
                delegate->audioPlayerBeginInterruption(*player);
            } else {
                delegate->audioPlayerEndInterruption(*player);
            }
        }
    }
}

} // namespace audio
} // namespace device
