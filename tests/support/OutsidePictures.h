#pragma once
// What a folder of pictures from outside may hold besides pictures: a picture whose header
// declares another size than its data has, a sparse file of many GiB, a FIFO, a link to a
// device.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <fcntl.h>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace testsupport {

namespace detail {

inline uint32_t pngCrc(const uint8_t* data, size_t size) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xFFFFFFFFu;
}

inline void putBigEndian(std::vector<uint8_t>& bytes, size_t at, uint32_t value, int width) {
    for (int i = 0; i < width; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * (width - 1 - i)));
}

} // namespace detail

// The PNG or JPEG `picture` with its header declaring width x height pixels, the rest of it
// left as it is: a well-formed header (the PNG's checksum made to match) over too little
// data. A JPEG holds at most 65535 a side. Empty when `picture` is neither.
inline std::vector<uint8_t> declaringSize(std::vector<uint8_t> picture, uint32_t width, uint32_t height) {
    static const uint8_t png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (picture.size() >= 33 && std::equal(png, png + 8, picture.begin())) {
        detail::putBigEndian(picture, 16, width, 4);
        detail::putBigEndian(picture, 20, height, 4);
        // The checksum covers the chunk's type and its 13 bytes of data.
        detail::putBigEndian(picture, 29, detail::pngCrc(picture.data() + 12, 17), 4);
        return picture;
    }
    if (picture.size() < 4 || picture[0] != 0xFF || picture[1] != 0xD8) return {};
    for (size_t at = 2; at + 9 <= picture.size() && picture[at] == 0xFF;) {
        const uint8_t marker = picture[at + 1];
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            detail::putBigEndian(picture, at + 5, height, 2);
            detail::putBigEndian(picture, at + 7, width, 2);
            return picture;
        }
        at += 2 + ((size_t{picture[at + 2]} << 8) | picture[at + 3]);
    }
    return {};
}

inline bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A file of `size` bytes that takes no room on the disk beyond `head`, its first bytes (as
// `truncate -s 64G` leaves it after them).
inline bool writeSparse(const std::string& path, const std::vector<uint8_t>& head, uint64_t size) {
    if (!writeBytes(path, head)) return false;
    return ::truncate(path.c_str(), static_cast<off_t>(size)) == 0;
}

inline bool makeFifo(const std::string& path) {
    return ::mkfifo(path.c_str(), 0600) == 0;
}

} // namespace testsupport
