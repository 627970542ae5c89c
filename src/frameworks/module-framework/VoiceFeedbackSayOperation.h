#pragma once
#include "AudioCommand.h"
#include "core/OperationQueue.h"
#include "device/AudioPlayer.h"

#include <memory>

// Speaks one phrase: opens a player for every clip of the phrase, then plays the commands
// strictly one after another, each started when the one before has finished. Holds the
// audio session while it plays. Stays executing (holding its queue) until the last command
// has ended.
class VoiceFeedbackSayOperation : public core::Operation, public device::AudioPlayerDelegate {
public:
    static std::shared_ptr<VoiceFeedbackSayOperation> initWithAudioCommands(AudioCommandList commands);

    const AudioCommandList& audioCommandsToSay() const { return _audioCommandsToSay; }
    int curAudioCommandIdx() const { return _curAudioCommandIdx; }

    void audioPlayerDidFinishPlayingSuccessfully(device::AudioPlayer& player, bool successfully) override;
    void audioPlayerEndInterruption(device::AudioPlayer& player) override;

protected:
    void main() override;
    bool isAsynchronous() const override { return true; }

private:
    explicit VoiceFeedbackSayOperation(AudioCommandList commands)
        : _audioCommandsToSay(std::move(commands)) {}
    std::shared_ptr<device::AudioPlayer> openPlayer(const std::string& path);
    void preparePlayers();
    void preloadNextPlayers();
    void playNextCommand();
    void finishPhrase();

    AudioCommandList _audioCommandsToSay;
    int _curAudioCommandIdx = -1;
};
