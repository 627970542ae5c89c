#include "device/AudioOutput.h"

#include "device/AudioEngine.h"

#include "core/Console.h"
#include "core/Format.h"
#include "core/Log.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <mutex>

namespace device {

namespace {

struct Engine {
    std::mutex mutex;
    bool modeChosen = false;
    AudioOutput::Mode defaultMode = AudioOutput::Mode::Recording;
    AudioOutput::Mode mode = AudioOutput::Mode::Recording;
    // The user heard nothing although a sound plays: RIZARE_AUDIO=recording, or no device.
    bool logsClips = false;
    std::vector<PlayedClip> clips;
    std::vector<std::weak_ptr<AudioPlayer>> players;
    std::atomic<float> musicVolume{1.0f};

    // Device output.
    bool deviceOpen = false;
    std::map<std::string, Mix_Chunk*> chunks; // loaded once, kept for the run
};

Engine& engine() {
    static Engine* e = new Engine; // finish callbacks may arrive during exit
    return *e;
}

bool openDeviceLocked(Engine& e) {
    if (e.deviceOpen) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        core::Console::error(
            core::format("Audio: no audio device (%s); clips are only logged", SDL_GetError()));
        e.logsClips = true;
        return false;
    }
    Mix_Init(MIX_INIT_MP3);
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        core::Console::error(
            core::format("Audio: cannot open the audio device (%s); clips are only logged", Mix_GetError()));
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        e.logsClips = true;
        return false;
    }
    Mix_AllocateChannels(32);
    e.deviceOpen = true;
    return true;
}

void chooseModeLocked(Engine& e) {
    if (e.modeChosen) return;
    e.modeChosen = true;
    AudioOutput::Mode wanted = e.defaultMode;
    const char* variable = std::getenv("RIZARE_AUDIO");
    if (variable && std::strcmp(variable, "device") == 0) wanted = AudioOutput::Mode::Device;
    if (variable && std::strcmp(variable, "recording") == 0) {
        wanted = AudioOutput::Mode::Recording;
        e.logsClips = true;
    }
    if (wanted == AudioOutput::Mode::Device && openDeviceLocked(e)) e.mode = AudioOutput::Mode::Device;
}

// A clip by its folder and file ("en1/5.mp3"): the voice it belongs to and what it says.
std::string clipName(const std::string& path) {
    const std::filesystem::path p(path);
    const std::string folder = p.parent_path().filename().string();
    return folder.empty() ? p.filename().string() : folder + "/" + p.filename().string();
}

// The clock's time of day, local, to the millisecond ("14:03:07.250").
std::string clockText(double seconds1970) {
    const double whole = std::floor(seconds1970);
    const std::time_t t = static_cast<std::time_t>(whole);
    std::tm local{};
    localtime_r(&t, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    const int milliseconds = std::min(999, static_cast<int>((seconds1970 - whole) * 1000));
    return core::format("%@.%03d", std::string(text), milliseconds);
}

} // namespace

void AudioOutput::setDefaultMode(Mode mode) {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    e.defaultMode = mode;
}

bool AudioOutput::useDevice() {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    e.modeChosen = true;
    if (!openDeviceLocked(e)) return false;
    e.mode = Mode::Device;
    return true;
}

void AudioOutput::useRecording() {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    e.modeChosen = true;
    e.mode = Mode::Recording;
}

AudioOutput::Mode AudioOutput::mode() {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    chooseModeLocked(e);
    return e.mode;
}

std::vector<PlayedClip> AudioOutput::playedClips() {
    std::lock_guard lock(engine().mutex);
    return engine().clips;
}

void AudioOutput::clearPlayedClips() {
    std::lock_guard lock(engine().mutex);
    engine().clips.clear();
}

float MusicPlayer::volume() {
    return engine().musicVolume.load();
}

void MusicPlayer::setVolume(float volume) {
    engine().musicVolume = std::clamp(volume, 0.0f, 1.0f);
}

namespace audio {

void recordClip(PlayedClip clip) {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    chooseModeLocked(e);
    if (e.logsClips && e.mode == AudioOutput::Mode::Recording)
        core::logInfo("Audio", "played %@ at %@ (%.2f s)", clipName(clip.path), clockText(clip.start),
                      clip.duration);
    e.clips.push_back(std::move(clip));
}

void registerPlayer(const std::shared_ptr<AudioPlayer>& player) {
    std::lock_guard lock(engine().mutex);
    auto& players = engine().players;
    std::erase_if(players, [](auto& w) { return w.expired(); });
    players.push_back(player);
}

std::vector<std::shared_ptr<AudioPlayer>> livePlayers() {
    std::lock_guard lock(engine().mutex);
    std::vector<std::shared_ptr<AudioPlayer>> live;
    for (auto& w : engine().players) {
        if (auto p = w.lock()) live.push_back(std::move(p));
    }
    return live;
}

bool deviceIsOpen() {
    return AudioOutput::mode() == AudioOutput::Mode::Device;
}

int devicePlay(const std::string& path, float volume) {
    Engine& e = engine();
    Mix_Chunk* chunk = nullptr;
    {
        std::lock_guard lock(e.mutex);
        if (!e.deviceOpen) return -1;
        Mix_Chunk*& cached = e.chunks[path];
        if (!cached) cached = Mix_LoadWAV(path.c_str());
        if (!cached) {
            e.chunks.erase(path);
            return -1;
        }
        chunk = cached;
    }
    int channel = Mix_PlayChannel(-1, chunk, 0);
    if (channel >= 0) Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
    return channel;
}

void devicePause(int channel) {
    if (channel >= 0) Mix_Pause(channel);
}

void deviceResume(int channel) {
    if (channel >= 0) Mix_Resume(channel);
}

void deviceHalt(int channel, const std::string& path) {
    if (channel < 0) return;
    Mix_Chunk* chunk = nullptr;
    {
        std::lock_guard lock(engine().mutex);
        auto it = engine().chunks.find(path);
        if (it != engine().chunks.end()) chunk = it->second;
    }
    // Only while the channel still plays our clip: it may have been handed to another.
    if (chunk && Mix_Playing(channel) && Mix_GetChunk(channel) == chunk) Mix_HaltChannel(channel);
}

void deviceSetVolume(int channel, float volume) {
    if (channel >= 0) Mix_Volume(channel, static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME));
}

} // namespace audio
} // namespace device
