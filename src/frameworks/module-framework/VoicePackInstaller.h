#pragma once
#include "ZipExtractor.h"

#include <string>

// Puts a downloaded pack (a full pack or an update archive) into a voice's folder in one step,
// so that a pack that fails halfway never leaves the voice half old, half new. The archive is
// unpacked into a new folder beside the voice's (the voice's files taken over first, as an
// update brings only what changes), every entry checked, and only then does the new folder
// take the voice's folder's place (an atomic exchange where the file system offers one).
// On any failure the new folder goes and the voice's folder stays as it was.
struct VoicePackInstaller {
    // Unpacks the archive `archiveName` that lies in `folder` into it as described; the
    // archive itself is not taken over and goes with the old folder. May run on any thread.
    static ZipExtractor::Result install(const std::string& folder, const std::string& archiveName);
};
