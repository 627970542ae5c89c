#pragma once
// Internal: what the players need to know of a sound file without decoding it.
#include <optional>
#include <string>

namespace device {

struct AudioFileInfo {
    enum class Format { Wav, Mp3 };
    Format format;
    double duration = 0; // seconds
};

// None when the file cannot be read or is neither a WAV nor an MPEG audio (MP3) file.
std::optional<AudioFileInfo> inspectAudioFile(const std::string& path);

} // namespace device
