#pragma once
#include <memory>
#include <mutex>
#include <string>

namespace device {

class AudioSession;

class AudioSessionDelegate {
public:
    virtual ~AudioSessionDelegate() = default;
    virtual void audioSessionBeginInterruption(AudioSession&) {}
    virtual void audioSessionEndInterruption(AudioSession&, int /*flags*/) {}
};

// The application's audio session: category, how its sound mixes with other audio, and
// whether it is active. Interruptions (a call, another application taking the sound) are
// raised by the host or by tests; they pause the playing players.
class AudioSession {
public:
    enum class Category : int { SoloAmbient = 0, Ambient = 1, Playback = 2 };

    static AudioSession& shared();

    // 0 on success, else a status code.
    long initialize();
    void setCategory(Category category);
    Category category() const;
    void setMixWithOthers(bool on);
    bool mixWithOthers() const;
    void setDuckOthers(bool on);
    bool duckOthers() const;
    // Fails (false, with a text in *error) while an interruption lasts.
    bool setActive(bool active, std::string* error = nullptr);
    bool isActive() const;

    void setDelegate(std::weak_ptr<AudioSessionDelegate> delegate);

    void beginInterruption();
    void endInterruption(int flags = 0);
    bool isInterrupted() const;

    // Tests: the status initialize() answers from now on (0: success).
    void setInitializeStatusForTesting(long status);
    // Tests: back to a fresh session (inactive, solo ambient, no interruption, no delegate).
    void resetForTesting();

private:
    AudioSession() = default;
    mutable std::mutex _mutex;
    Category _category = Category::SoloAmbient;
    bool _mixWithOthers = false;
    bool _duckOthers = false;
    bool _active = false;
    bool _interrupted = false;
    long _initializeStatus = 0;
    std::weak_ptr<AudioSessionDelegate> _delegate;
};

} // namespace device
