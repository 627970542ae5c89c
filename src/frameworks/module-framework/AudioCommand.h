#pragma once
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace device {
class AudioPlayer;
}
class AudioCommand;
using AudioCommandList = std::vector<std::shared_ptr<AudioCommand>>;

// Kinds of step in a spoken phrase (stored in AudioCommand::type()).
inline constexpr int AudioCommandTypePause = 0;
inline constexpr int AudioCommandTypeClip = 1;
inline constexpr int AudioCommandTypeCustomSound = 2;

// One step of a spoken phrase: a pause, a recorded word of the current voice, or a sound
// file given by path.
class AudioCommand {
public:
    static std::shared_ptr<AudioCommand> audioCommandAsPause();
    static std::shared_ptr<AudioCommand> audioCommandWithAudioText(std::string text);
    // The clip of a number, "21".
    static std::shared_ptr<AudioCommand> audioCommandWithOneDigetNumber(int n);
    // The clip of a number agreeing with the next word: "21e" before a female word, else "21".
    static std::shared_ptr<AudioCommand> audioCommandWithOneDigetNumberAndNextWordGender(int n, int gender);

    AudioCommand() = default; // a pause
    explicit AudioCommand(std::string text)
        : _type(AudioCommandTypeClip)
        , _audioText(std::move(text)) {}

    int type() const { return _type; }
    void setType(int type) { _type = type; }
    // Clip name for a word (the file name without ".mp3"), full path for a custom sound,
    // empty for a pause.
    const std::string& audioText() const { return _audioText; }
    void setAudioText(std::string text) { _audioText = std::move(text); }

    // The clip file of a word, looked up in the current voice when the phrase is queued so
    // that playback never reads the voice list. Empty when the voice has no such clip.
    const std::optional<std::string>& soundFilePath() const { return _soundFilePath; }
    void setSoundFilePath(std::optional<std::string> path) { _soundFilePath = std::move(path); }

    // The player prepared for this step by the say operation.
    const std::shared_ptr<device::AudioPlayer>& audioPlayer() const { return _audioPlayer; }
    void setAudioPlayer(std::shared_ptr<device::AudioPlayer> player) { _audioPlayer = std::move(player); }

private:
    int _type = AudioCommandTypePause;
    std::string _audioText;
    std::optional<std::string> _soundFilePath;
    std::shared_ptr<device::AudioPlayer> _audioPlayer;
};
