#pragma once
// Internal to the device layer: the shared state behind players, session and output.
#include "device/AudioOutput.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace device {

class AudioPlayer;

namespace audio {

void recordClip(PlayedClip clip);

void registerPlayer(const std::shared_ptr<AudioPlayer>& player);
std::vector<std::shared_ptr<AudioPlayer>> livePlayers();
// Pauses the playing players (begin) or tells the paused ones that the interruption ended.
void interruptPlayers(bool begin);

// SDL2_mixer output; only used in AudioOutput::Mode::Device. The players keep time on the
// run loop's clock in both modes; the device only makes the sound.
bool deviceIsOpen();
// Starts the file on a free channel; -1 when it cannot be played.
int devicePlay(const std::string& path, float volume);
void devicePause(int channel);
void deviceResume(int channel);
void deviceHalt(int channel, const std::string& path);
void deviceSetVolume(int channel, float volume);

} // namespace audio
} // namespace device
