#include "support/net/GzipBomb.h"

#include <zlib.h>

#include <stdexcept>

namespace fakehttp {

namespace {

constexpr uLong kBlockBytes = 1024 * 1024;

// Raw deflate data of `in` ended by a full flush: byte-aligned and referring to nothing before
// it, so that copies of it may follow one another in one stream.
std::string flushedBlock(const std::string& in, int flush) {
    z_stream z{};
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::runtime_error("gzip bomb: deflateInit2 failed");
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    std::string out(deflateBound(&z, z.avail_in) + 64, '\0');
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&z, flush);
    out.resize(out.size() - z.avail_out);
    deflateEnd(&z);
    if (rc != Z_OK && rc != Z_STREAM_END) throw std::runtime_error("gzip bomb: deflate failed");
    return out;
}

} // namespace

std::string gzipBomb(uint64_t inflatedBytes) {
    const std::string zeros(kBlockBytes, '\0');
    const std::string block = flushedBlock(zeros, Z_FULL_FLUSH);
    const uint64_t blocks = inflatedBytes / kBlockBytes;
    const std::string tail = flushedBlock(std::string(inflatedBytes % kBlockBytes, '\0'), Z_FINISH);

    // Header: magic, deflate, no flags, no time, no extra flags, Unix.
    std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
    out.reserve(out.size() + blocks * block.size() + tail.size() + 8);
    const uLong blockCrc = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), kBlockBytes);
    uLong crc = crc32(0, nullptr, 0);
    for (uint64_t i = 0; i < blocks; ++i) {
        out += block;
        crc = crc32_combine(crc, blockCrc, static_cast<z_off_t>(kBlockBytes));
    }
    out += tail;
    const auto tailLength = static_cast<uInt>(inflatedBytes % kBlockBytes);
    crc = crc32_combine(crc, crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), tailLength),
                        static_cast<z_off_t>(tailLength));
    for (uint64_t value : {static_cast<uint64_t>(crc), inflatedBytes & 0xffffffffu})
        for (int shift = 0; shift < 32; shift += 8)
            out.push_back(static_cast<char>((value >> shift) & 0xff));
    return out;
}

} // namespace fakehttp
