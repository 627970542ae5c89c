#pragma once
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
// played through SDL2_mixer (clips are still logged). The window makes Device its default;
// RIZARE_AUDIO=device or RIZARE_AUDIO=recording in the environment overrides the default, and
// useDevice()/useRecording() override both.
class AudioOutput {
public:
    enum class Mode { Recording, Device };

    // The mode taken when nothing else chose one; to be set before the first clip plays. A
    // device that cannot be opened leaves the recording sink (and says so once).
    static void setDefaultMode(Mode mode);

    // False (and the recording sink stays) when no audio device can be opened.
    static bool useDevice();
    static void useRecording();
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
