#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace device {

// A clip as the players started it: file, clock time of the start, how long it plays from
// there, and its volume.
struct PlayedClip {
    std::string path;
    double start = 0;
    double duration = 0;
    float volume = 1;
};

// Where the players' sound goes. Recording (the default, and always in tests): a sink that
// only logs the clips, finishing each one after its duration on the run loop's clock. Device:
// played through SDL2_mixer. The window makes Device its default; RIZARE_AUDIO=device or
// RIZARE_AUDIO=recording in the environment overrides the default.
//
// The device is opened on a thread of its own, never on the thread that plays a clip: the
// system's audio library may wait on it for ever (a sound server's FIFO that nobody reads).
// Until it is open the clips go to the recording sink and are logged, since nobody hears them;
// a device that cannot be opened, or has not opened within kOpeningBound, is said so once and
// its clips are logged from then on. One that opens later after all is taken up then; one that
// the library refuses later is said so then, with the library's reason.
class AudioOutput {
public:
    enum class Mode { Recording, Device };

    // A device that takes longer to open is one that cannot be opened (until it opens after all).
    static constexpr auto kOpeningBound = std::chrono::seconds(5);

    // The mode taken when nothing else chose one; to be set before the first clip plays. Device
    // begins opening the device at once, so that it is ready by the first clip.
    static void setDefaultMode(Mode mode);

    // Where the clips go now: Device only while the device is open and used.
    static Mode mode();

    static std::vector<PlayedClip> playedClips();
    static void clearPlayedClips();
};

// The system music player's volume, 0 to 1, a setting of the host (1 unless set).
class MusicPlayer {
public:
    static float volume();
    static void setVolume(float volume);
};

} // namespace device
