/*
 * Plays the commands of one phrase in order, driven by the ends of the players rather than by a
 * waiting thread. main() opens the players of the clips and custom sounds, activates the audio
 * session and starts the first command. From then on audioPlayerDidFinishPlayingSuccessfully()
 * calls playNextCommand(), which moves _curAudioCommandIdx on until the list is used up and
 * finishPhrase() ends the operation. A command without a working player is passed over, so the
 * phrase goes on without it.
 */
#include "VoiceFeedbackSayOperation.h"

#include "VoiceFeedbackNotifications.h"
#include "ZVAudioSessionModule.h"
#include "core/FileSystem.h"
#include "core/NotificationCenter.h"
#include "device/AudioOutput.h"

// The private constructor is out of reach for std::make_shared. A shared_ptr must own the
// operation, because openPlayer() calls shared_from_this().
std::shared_ptr<VoiceFeedbackSayOperation>
VoiceFeedbackSayOperation::initWithAudioCommands(AudioCommandList commands) {
    return std::shared_ptr<VoiceFeedbackSayOperation>(new VoiceFeedbackSayOperation(std::move(commands)));
}

namespace {

const std::shared_ptr<device::AudioPlayer>& playerOf(const AudioCommand& command) {
    return command.audioPlayer();
}

bool isPlayable(const AudioCommand& command) {
    return command.type() == AudioCommandTypeClip || command.type() == AudioCommandTypeCustomSound;
}

} // namespace

std::shared_ptr<device::AudioPlayer> VoiceFeedbackSayOperation::openPlayer(const std::string& path) {
    auto player = device::AudioPlayer::createWithContentsOfFile(path);
    if (player) {
        auto self = std::static_pointer_cast<VoiceFeedbackSayOperation>(shared_from_this());
        player->setDelegate(std::static_pointer_cast<device::AudioPlayerDelegate>(self));
    }
    return player;
}

void VoiceFeedbackSayOperation::main() {
    preparePlayers();
    _curAudioCommandIdx = -1;
    preloadNextPlayers();
    ZVAudioSessionModule::sharedZVAudioSessionModule()->setActive();
    playNextCommand();
}

void VoiceFeedbackSayOperation::preparePlayers() {
    for (const auto& command : _audioCommandsToSay) {
        if (command->type() == AudioCommandTypeClip) {
            // The path was looked up in the current voice when the phrase was queued.
            const auto& path = command->soundFilePath();
            if (!path || !core::FileSystem::exists(*path)) {
                // The command is left without a player, which makes playNextCommand() pass over
                // it; the other words are still spoken.
                core::NotificationCenter::defaultCenter().post(
                    kNotifyVoiceFeedbackFileNotFoundForText, this,
                    {{core::kUserObjectKey, core::Value(command->audioText())}});
                continue;
            }
            command->setAudioPlayer(openPlayer(*path));
        } else if (command->type() == AudioCommandTypeCustomSound) {
            // A custom sound carries its file's path in the audio text, not in soundFilePath().
            command->setAudioPlayer(openPlayer(command->audioText()));
        }
    }
}

void VoiceFeedbackSayOperation::preloadNextPlayers() {
    int preloaded = 0;
    // Pauses are left out of the count: for clip, pause, clip, clip with the index at -1, the
    // clips at 0 and 2 are prepared.
    for (size_t i = static_cast<size_t>(_curAudioCommandIdx + 1);
         i < _audioCommandsToSay.size() && preloaded < 2; ++i) {
        const auto& command = *_audioCommandsToSay[i];
        if (!isPlayable(command)) continue;
        ++preloaded;
        if (auto player = playerOf(command)) player->prepareToPlay();
    }
}

void VoiceFeedbackSayOperation::playNextCommand() {
    // A loop rather than recursion: skipped commands continue at once.
    while (true) {
        ++_curAudioCommandIdx;
        if (_curAudioCommandIdx >= static_cast<int>(_audioCommandsToSay.size())) {
            finishPhrase();
            return;
        }
        auto& command = *_audioCommandsToSay[static_cast<size_t>(_curAudioCommandIdx)];
        if (isPlayable(command)) {
            auto player = playerOf(command);
            if (!player) continue;
            player->setVolume(device::MusicPlayer::volume());
            if (player->play()) return; // its end continues the phrase
            continue;
        }
        if (command.type() == AudioCommandTypePause) {
            // The pause's player is made only now, when the pause is reached.
            const auto& path = command.soundFilePath();
            auto player = path ? openPlayer(*path) : nullptr;
            if (!player) continue;
            player->prepareToPlay();
            command.setAudioPlayer(player); // keeps it alive while it plays
            if (player->play()) return;
            continue;
        }
    }
}

// finish() comes last because the operation holds its queue until then: the session is given up
// and kNotifyEnableMusic posted before the queue can go on.
void VoiceFeedbackSayOperation::finishPhrase() {
    ZVAudioSessionModule::sharedZVAudioSessionModule()->setInActive();
    core::NotificationCenter::defaultCenter().post(kNotifyEnableMusic, this);
    finish();
}

void VoiceFeedbackSayOperation::audioPlayerDidFinishPlayingSuccessfully(device::AudioPlayer& player, bool) {
    // Only the end of the command being played moves the phrase on.
    if (_curAudioCommandIdx < 0 || _curAudioCommandIdx >= static_cast<int>(_audioCommandsToSay.size()))
        return;
    // Compared by address, so a late call from an earlier player cannot skip a word. After the
    // last command the index equals the list's size, and the range check above then prevents a
    // second finishPhrase().
    if (playerOf(*_audioCommandsToSay[static_cast<size_t>(_curAudioCommandIdx)]).get() != &player) return;
    playNextCommand();
}

void VoiceFeedbackSayOperation::audioPlayerEndInterruption(device::AudioPlayer& player) {
    player.setVolume(device::MusicPlayer::volume());
    player.play();
}
