#include "device/AudioOutput.h"

#include "device/AudioEngine.h"

#include "core/Format.h"
#include "core/Log.h"
#include "core/Shown.h"
#include "core/ThreadPreparation.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

namespace device {

namespace {

using SteadyClock = std::chrono::steady_clock;

// One try to open the device, shared by the thread that waits in the library and the one that
// keeps its bound.
struct Opening {
    std::mutex mutex;
    std::condition_variable answered;
    bool done = false; // guarded by mutex
    SteadyClock::time_point began = SteadyClock::now();
};

enum class DeviceState { NotAsked, Opening, Open, CannotOpen };

struct Engine {
    std::mutex mutex;
    bool modeChosen = false;
    AudioOutput::Mode defaultMode = AudioOutput::Mode::Recording;
    // RIZARE_AUDIO=recording: the user hears nothing although a sound plays.
    bool recordingAsked = false;
    DeviceState device = DeviceState::NotAsked;
    // The device did not open within the bound; it is taken up should it open after all.
    bool late = false;
    // The try under way or done; a try that tests replaced is no longer it.
    std::shared_ptr<Opening> opening;
    std::shared_ptr<audio::Device> output; // null: SDL2_mixer's
    std::chrono::duration<double> bound = AudioOutput::kOpeningBound;
    std::vector<PlayedClip> clips;
    std::vector<std::weak_ptr<AudioPlayer>> players;
    std::atomic<float> musicVolume{1.0f};

    // Clips the user does not hear are logged, unless this is the silent recording of the tests
    // and the demonstration.
    bool logsClips() const {
        return recordingAsked || device == DeviceState::Opening || device == DeviceState::CannotOpen;
    }
};

Engine& engine() {
    static Engine* e = new Engine; // finish callbacks and a late opening may arrive during exit
    return *e;
}

enum class Answer { Opened, Failed, TimedOut };

// What a try came to, told by either of its threads: the first answer that finds the device
// opening settles it; a device that opens after its bound is taken up then.
void settle(const std::shared_ptr<Opening>& opening, Answer answer, const std::string& why) {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    if (e.opening != opening) return;
    switch (answer) {
    case Answer::Opened:
        if (e.device == DeviceState::Opening) {
            e.device = DeviceState::Open;
        } else if (e.device == DeviceState::CannotOpen && e.late) {
            e.device = DeviceState::Open;
            e.late = false;
            const std::chrono::duration<double> took = SteadyClock::now() - opening->began;
            core::logWarning("Audio",
                             "the audio device opened after all, %.1f s after it was asked for; "
                             "clips are heard from now on",
                             took.count());
        }
        break;
    case Answer::Failed:
        if (e.device == DeviceState::CannotOpen && e.late) {
            // Refused after its bound (a busy machine, a slow library): why is told all the same,
            // and it is no longer waited for.
            e.late = false;
            const std::chrono::duration<double> took = SteadyClock::now() - opening->began;
            core::logError("Audio", "%@, %.1f s after it was asked for; clips are only logged", why,
                           took.count());
            break;
        }
        if (e.device != DeviceState::Opening) break;
        e.device = DeviceState::CannotOpen;
        core::logError("Audio", "%@; clips are only logged", why);
        break;
    case Answer::TimedOut:
        if (e.device != DeviceState::Opening) break;
        e.device = DeviceState::CannotOpen;
        e.late = true;
        core::logError("Audio",
                       "the audio device did not open within %g seconds; clips are only logged (until it "
                       "opens, if it does)",
                       e.bound.count());
        break;
    }
}

// Opens the device on a thread of its own, which nothing ever waits for: the library may keep
// it for ever, and the run goes on and ends without it. A second thread keeps the bound (real
// time, whatever clock the run loop keeps).
void startOpeningLocked(Engine& e) {
    e.device = DeviceState::Opening;
    e.late = false;
    auto opening = std::make_shared<Opening>();
    e.opening = opening;
    std::shared_ptr<audio::Device> output = e.output ? e.output : audio::mixerDevice();
    const std::chrono::duration<double> bound = e.bound;
    try {
        std::thread([opening, output] {
            core::prepareCurrentThread();
            std::string why;
            const bool opened = output->open(&why);
            {
                std::lock_guard lock(opening->mutex);
                opening->done = true;
            }
            opening->answered.notify_all();
            settle(opening, opened ? Answer::Opened : Answer::Failed, why);
        }).detach();
    } catch (const std::system_error& error) {
        e.device = DeviceState::CannotOpen;
        core::logError("Audio",
                       "the audio device cannot be opened (no thread to open it on: %@); clips are "
                       "only logged",
                       std::string(error.what()));
        return;
    }
    try {
        std::thread([opening, bound] {
            core::prepareCurrentThread();
            std::unique_lock lock(opening->mutex);
            if (opening->answered.wait_for(lock, bound, [&] { return opening->done; })) return;
            lock.unlock();
            settle(opening, Answer::TimedOut, {});
        }).detach();
    } catch (const std::system_error&) {
        // Without a watch the device is waited for as long as it takes; clips are logged meanwhile.
    }
}

void chooseModeLocked(Engine& e) {
    if (e.modeChosen) return;
    e.modeChosen = true;
    AudioOutput::Mode wanted = e.defaultMode;
    const char* variable = std::getenv("RIZARE_AUDIO");
    if (variable && std::strcmp(variable, "device") == 0) {
        wanted = AudioOutput::Mode::Device;
    } else if (variable && std::strcmp(variable, "recording") == 0) {
        wanted = AudioOutput::Mode::Recording;
        e.recordingAsked = true;
    } else if (variable) {
        // Said as the time-out variables say a value they cannot take: a person who set it
        // learns why the voice is (or is not) heard. The silent default logs no clip (only
        // "recording" does), so the line promises none.
        core::logWarning("Audio", "ignoring RIZARE_AUDIO=%@: it takes device or recording; %@",
                         core::quotedShown(variable),
                         std::string(wanted == AudioOutput::Mode::Device
                                         ? "voice feedback plays on the audio device"
                                         : "voice feedback is silent, and its clips are not logged"));
    }
    if (wanted == AudioOutput::Mode::Device) startOpeningLocked(e);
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
    if (mode == Mode::Device) chooseModeLocked(e);
}

AudioOutput::Mode AudioOutput::mode() {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    chooseModeLocked(e);
    return e.device == DeviceState::Open ? Mode::Device : Mode::Recording;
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
    if (e.logsClips())
        core::logInfo("Audio", "played %@ at %@ (%.2f s)", clipName(clip.path), clockText(clip.start),
                      clip.duration);
    e.clips.push_back(std::move(clip));
}

void prepareOutput() {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    chooseModeLocked(e);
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

void useDeviceForTesting(std::shared_ptr<Device> device, std::chrono::duration<double> bound) {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    e.modeChosen = false;
    e.defaultMode = AudioOutput::Mode::Recording;
    e.recordingAsked = false;
    e.device = DeviceState::NotAsked;
    e.late = false;
    e.opening.reset();
    e.output = std::move(device);
    e.bound = bound;
}

namespace {

// The device to play on, once it is open: called outside the engine's lock, which no call on
// the device ever holds.
std::shared_ptr<Device> openDevice() {
    Engine& e = engine();
    std::lock_guard lock(e.mutex);
    if (e.device != DeviceState::Open) return nullptr;
    return e.output ? e.output : mixerDevice();
}

} // namespace

bool deviceIsOpen() {
    return AudioOutput::mode() == AudioOutput::Mode::Device;
}

int devicePlay(const std::string& path, float volume) {
    auto device = openDevice();
    return device ? device->play(path, volume) : -1;
}

// A channel exists only on a device that opened, which stays open.
void devicePause(int channel) {
    if (channel < 0) return;
    if (auto device = openDevice()) device->pause(channel);
}

void deviceResume(int channel) {
    if (channel < 0) return;
    if (auto device = openDevice()) device->resume(channel);
}

void deviceHalt(int channel, const std::string& path) {
    if (channel < 0) return;
    if (auto device = openDevice()) device->halt(channel, path);
}

void deviceSetVolume(int channel, float volume) {
    if (channel < 0) return;
    if (auto device = openDevice()) device->setVolume(channel, volume);
}

} // namespace audio
} // namespace device
