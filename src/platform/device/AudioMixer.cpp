// The sound card through SDL2_mixer.
#include "device/AudioEngine.h"

#include "core/Format.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace device::audio {

namespace {

int mixerVolume(float volume) {
    return static_cast<int>(std::clamp(volume, 0.0f, 1.0f) * MIX_MAX_VOLUME);
}

class MixerDevice : public Device {
public:
    // SDL's audio start (its D-Bus connection, the sound server's or ALSA's set-up) and the
    // device's own opening may both wait without end: the engine calls this on a thread it
    // leaves behind then. Only this thread ever quits SDL's audio, after a failure of its own;
    // an open device stays open for the run, and nothing at the exit closes it.
    bool open(std::string* why) override {
        // SDL keeps this thread's error text in storage of its own, which it frees only on the
        // threads it started itself; the engine's thread ends once this has answered.
        struct ThreadStorage {
            ~ThreadStorage() { SDL_TLSCleanup(); }
        } storage;
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            *why = core::format("no audio device (%s)", SDL_GetError());
            return false;
        }
        Mix_Init(MIX_INIT_MP3);
        if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
            *why = core::format("cannot open the audio device (%s)", Mix_GetError());
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return false;
        }
        Mix_AllocateChannels(32);
        return true;
    }

    int play(const std::string& path, float volume) override {
        Mix_Chunk* chunk = chunkFor(path);
        if (!chunk) return -1;
        const int channel = Mix_PlayChannel(-1, chunk, 0);
        if (channel >= 0) Mix_Volume(channel, mixerVolume(volume));
        return channel;
    }

    void pause(int channel) override { Mix_Pause(channel); }
    void resume(int channel) override { Mix_Resume(channel); }

    void halt(int channel, const std::string& path) override {
        Mix_Chunk* chunk = nullptr;
        {
            std::lock_guard lock(_mutex);
            auto it = _chunks.find(path);
            if (it != _chunks.end()) chunk = it->second;
        }
        if (chunk && Mix_Playing(channel) && Mix_GetChunk(channel) == chunk) Mix_HaltChannel(channel);
    }

    void setVolume(int channel, float volume) override { Mix_Volume(channel, mixerVolume(volume)); }

private:
    // Each file is decoded once and kept for the run; decoded outside the lock, so that a player
    // of a clip already loaded never waits for another one's file.
    Mix_Chunk* chunkFor(const std::string& path) {
        {
            std::lock_guard lock(_mutex);
            auto it = _chunks.find(path);
            if (it != _chunks.end()) return it->second;
        }
        Mix_Chunk* loaded = Mix_LoadWAV(path.c_str());
        if (!loaded) return nullptr;
        std::lock_guard lock(_mutex);
        auto [it, inserted] = _chunks.emplace(path, loaded);
        // Another thread loaded it meanwhile; this copy never played.
        if (!inserted) Mix_FreeChunk(loaded);
        return it->second;
    }

    std::mutex _mutex;
    std::map<std::string, Mix_Chunk*> _chunks;
};

} // namespace

std::shared_ptr<Device> mixerDevice() {
    // Never destroyed: a thread may still be inside its opening when the process ends.
    static auto* device = new std::shared_ptr<Device>(std::make_shared<MixerDevice>());
    return *device;
}

} // namespace device::audio
