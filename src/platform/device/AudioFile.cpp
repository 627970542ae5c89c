/*
 * Works out the format and playing time of a sound file from its bytes, without decoding any
 * sound. The whole file is read into memory, then tried as WAV and after that as MPEG audio. The
 * WAV time comes from the size of the sound data and the byte rate; the MPEG time is summed by
 * stepping from one frame header to the next. The parsers share no state, and an empty result
 * means the data did not fit that format.
 */
#include "device/AudioFile.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace device {

namespace {

// Sound files of the package are small; anything this large is not one of ours.
constexpr size_t kMaxFileBytes = 64 * 1024 * 1024;

// The top byte is widened before the shift because, as an int, a value of 0x80 or more would reach
// the sign bit.
uint32_t le32(const unsigned char* p) {
    return p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24);
}
uint16_t le16(const unsigned char* p) {
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

std::optional<AudioFileInfo> inspectWav(const std::vector<unsigned char>& d) {
    if (d.size() < 12 || std::memcmp(d.data(), "RIFF", 4) != 0 || std::memcmp(d.data() + 8, "WAVE", 4) != 0)
        return std::nullopt;
    uint32_t byteRate = 0;
    size_t pos = 12;
    while (pos + 8 <= d.size()) {
        uint32_t size = le32(&d[pos + 4]);
        const unsigned char* body = &d[pos + 8];
        size_t available = d.size() - pos - 8;
        if (std::memcmp(&d[pos], "fmt ", 4) == 0) {
            if (size < 16 || available < 16) return std::nullopt;
            uint16_t channels = le16(body + 2);
            uint32_t sampleRate = le32(body + 4);
            byteRate = le32(body + 8);
            if (channels == 0 || sampleRate == 0 || byteRate == 0) return std::nullopt;
        } else if (std::memcmp(&d[pos], "data", 4) == 0) {
            // Zero still means that no "fmt " chunk came before the data, so there is no rate to
            // divide by.
            if (byteRate == 0) return std::nullopt;
            // A truncated data chunk plays what is there.
            double bytes = static_cast<double>(std::min<size_t>(size, available));
            // At 176400 bytes per second, 352800 bytes of data last 2 seconds.
            return AudioFileInfo{AudioFileInfo::Format::Wav, bytes / byteRate};
        }
        pos += 8 + size + (size & 1);
    }
    return std::nullopt;
}

struct FrameHeader {
    size_t length = 0;
    int samples = 0;
    int sampleRate = 0;
};

std::optional<FrameHeader> parseFrame(const unsigned char* p, size_t available) {
    if (available < 4 || p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return std::nullopt;
    int version = (p[1] >> 3) & 3; // 0: 2.5, 2: 2, 3: 1
    int layer = (p[1] >> 1) & 3;   // 1: III, 2: II, 3: I
    int bitrateIndex = p[2] >> 4;
    int rateIndex = (p[2] >> 2) & 3;
    int padding = (p[2] >> 1) & 1;
    // Reserved versions, layers and rates are refused, as is bitrate index 0 (free format), which
    // gives no frame length. This also keeps the table lookups below in range.
    if (version == 1 || layer == 0 || bitrateIndex == 0 || bitrateIndex == 15 || rateIndex == 3)
        return std::nullopt;
    static const int rates[3] = {44100, 48000, 32000};
    // MPEG 2 halves the MPEG 1 rate and 2.5 quarters it: 44100 becomes 22050 or 11025.
    int sampleRate = rates[rateIndex] >> (version == 3 ? 0 : version == 2 ? 1 : 2);
    static const int v1[3][15] = {
        {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},      // layer III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},     // layer II
        {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448}}; // layer I
    static const int v2[2][15] = {
        {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160},       // layers II and III
        {0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256}}; // layer I
    int kbps = version == 3 ? v1[layer - 1][bitrateIndex] : v2[layer == 3 ? 1 : 0][bitrateIndex];
    FrameHeader h;
    h.sampleRate = sampleRate;
    if (layer == 3) {
        h.samples = 384;
        h.length = static_cast<size_t>((12 * kbps * 1000 / sampleRate + padding) * 4);
    } else if (layer == 2 || version == 3) {
        h.samples = 1152;
        // The division rounds down: 128 kbps at 44100 Hz gives 417 bytes, or 418 with padding.
        h.length = static_cast<size_t>(144 * kbps * 1000 / sampleRate + padding);
    } else {
        h.samples = 576;
        h.length = static_cast<size_t>(72 * kbps * 1000 / sampleRate + padding);
    }
    if (h.length < 4) return std::nullopt;
    return h;
}

std::optional<AudioFileInfo> inspectMp3(const std::vector<unsigned char>& d) {
    size_t pos = 0;
    if (d.size() >= 10 && std::memcmp(d.data(), "ID3", 3) == 0) {
        // The tag size holds seven bits per byte, so the bytes 0, 0, 2, 1 mean 257. It leaves out
        // the 10-byte header and the optional footer, which are added below.
        size_t tag = (size_t(d[6] & 0x7F) << 21) | (size_t(d[7] & 0x7F) << 14) | (size_t(d[8] & 0x7F) << 7) |
                     size_t(d[9] & 0x7F);
        pos = 10 + tag + ((d[5] & 0x10) ? 10 : 0);
    }
    double seconds = 0;
    int frames = 0;
    while (pos < d.size()) {
        auto frame = parseFrame(&d[pos], d.size() - pos);
        // Bytes after the last frame that are not a frame end the walk, and the time summed so far
        // stands.
        if (!frame) break;
        // The last frame may be cut short; it still counts as what plays.
        seconds += static_cast<double>(frame->samples) / frame->sampleRate;
        ++frames;
        pos += frame->length;
    }
    // One frame alone could be a chance match in other data: ask for a second one unless the
    // file ends right after the first.
    if (frames == 0 || (frames == 1 && pos < d.size())) return std::nullopt;
    return AudioFileInfo{AudioFileInfo::Format::Mp3, seconds};
}

} // namespace

std::optional<AudioFileInfo> inspectAudioFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    in.seekg(0, std::ios::end);
    auto size = in.tellg();
    // A failed tellg gives -1 and is refused here with the empty file, before anything is
    // allocated.
    if (size <= 0 || static_cast<size_t>(size) > kMaxFileBytes) return std::nullopt;
    in.seekg(0);
    std::vector<unsigned char> data(static_cast<size_t>(size));
    if (!in.read(reinterpret_cast<char*>(data.data()), size)) return std::nullopt;
    if (auto wav = inspectWav(data)) return wav;
    // A file starting with "RIFF" that inspectWav refused gets none here too, since its first byte
    // cannot begin a frame.
    return inspectMp3(data);
}

} // namespace device
