#pragma once
// Internal to the device layer: the shared state behind players, session and output.
#include "device/AudioOutput.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace device {

class AudioPlayer;

namespace audio {

void recordClip(PlayedClip clip);

// Chooses where the clips go, if nothing chose it yet, and begins opening the device if that is
// where they go; never waits for it.
void prepareOutput();

void registerPlayer(const std::shared_ptr<AudioPlayer>& player);
std::vector<std::shared_ptr<AudioPlayer>> livePlayers();
// Pauses the playing players (begin) or tells the paused ones that the interruption ended.
void interruptPlayers(bool begin);

// The sound card as the engine uses it: SDL2_mixer's (mixerDevice()), or a stand-in in tests.
// open() may wait as long as the system's audio library waits on the device, for ever even:
// it is called once, on a thread of its own that holds no lock and ends once it has answered.
// The others are called only once open() has answered true, on any thread, and never wait on
// the device.
class Device {
public:
    virtual ~Device() = default;
    // True once the device is open; else false, with what was wrong in *why ("no audio device
    // (...)").
    virtual bool open(std::string* why) = 0;
    // Starts the file on a free channel; -1 when it cannot be played.
    virtual int play(const std::string& path, float volume) = 0;
    virtual void pause(int channel) = 0;
    virtual void resume(int channel) = 0;
    // Stops the channel while it still plays the file: a finished channel may have been handed
    // to another clip.
    virtual void halt(int channel, const std::string& path) = 0;
    virtual void setVolume(int channel, float volume) = 0;
};

std::shared_ptr<Device> mixerDevice();

// Tests: the engine as before anything was chosen (recording, nothing being opened), which opens
// `device` once the device is asked for, within `bound`; null: SDL2_mixer's within
// AudioOutput::kOpeningBound. The clips played so far are kept. A try begun before is forgotten:
// whatever it answers later changes nothing.
void useDeviceForTesting(std::shared_ptr<Device> device,
                         std::chrono::duration<double> bound = AudioOutput::kOpeningBound);

// Whether the players' sound goes to the device now (AudioOutput::Mode::Device). The players
// keep time on the run loop's clock in both modes; the device only makes the sound. Neither
// this nor the calls below ever wait for the device to open.
bool deviceIsOpen();
// Starts the file on a free channel; -1 when it cannot be played (or the device is not open).
int devicePlay(const std::string& path, float volume);
void devicePause(int channel);
void deviceResume(int channel);
void deviceHalt(int channel, const std::string& path);
void deviceSetVolume(int channel, float volume);

} // namespace audio
} // namespace device
