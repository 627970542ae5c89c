#pragma once
#include <memory>
#include <string>

namespace device {

class AudioPlayer;

namespace audio {
void interruptPlayers(bool begin);
}

class AudioPlayerDelegate {
public:
    virtual ~AudioPlayerDelegate() = default;
    // On a worker thread, never the main thread.
    virtual void audioPlayerDidFinishPlayingSuccessfully(AudioPlayer&, bool /*flag*/) {}
    virtual void audioPlayerBeginInterruption(AudioPlayer&) {}
    // The interruption is over; the player stays paused until play() is called again.
    virtual void audioPlayerEndInterruption(AudioPlayer&) {}
};

// Plays one WAV or MP3 file. A player that is released stops without a finish call.
class AudioPlayer : public std::enable_shared_from_this<AudioPlayer> {
public:
    // None when the file cannot be opened or is no WAV or MP3 file.
    static std::shared_ptr<AudioPlayer> createWithContentsOfFile(const std::string& path);
    ~AudioPlayer();

    bool prepareToPlay();
    // Starts or resumes; false when playback cannot start (e.g. during an interruption).
    bool play();
    void pause();
    void stop();
    bool isPlaying() const;

    void setVolume(float volume); // clamped to 0..1
    float volume() const;
    double duration() const;
    const std::string& path() const;

    void setDelegate(std::weak_ptr<AudioPlayerDelegate> delegate);
    std::shared_ptr<AudioPlayerDelegate> delegate() const;

    struct Impl;

private:
    friend void audio::interruptPlayers(bool begin);
    AudioPlayer() = default;
    std::shared_ptr<Impl> _impl;
};

} // namespace device
