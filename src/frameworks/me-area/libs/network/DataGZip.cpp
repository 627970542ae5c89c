/*
 * Compresses and expands byte blocks in memory with zlib, answering none on failure. Compression
 * works in one call on a buffer of worst-case size; expansion grows its output step by step,
 * because the final size is not known beforehand. Both directions use the zlib stream format, not
 * the gzip file format.
 */
#include "frameworks/me-area/libs/network/DataGZip.h"

#include "core/Log.h"

#include <zlib.h>

#include <limits>

namespace {

// Output is produced in steps of this size.
constexpr size_t kInflateStep = 131072;

} // namespace

std::optional<std::string> DataGZip::compressedDataWithBytesLength(const void* bytes, size_t length) {
    if (length > std::numeric_limits<uLong>::max()) return std::nullopt;
    // The upper limit for this input length, so compress2 has enough room.
    uLongf bound = compressBound(static_cast<uLong>(length));
    std::string out;
    try {
        out.resize(bound);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    // Goes in as the buffer's capacity and comes back as the compressed size.
    uLongf produced = bound;
    int rc = compress2(reinterpret_cast<Bytef*>(out.data()), &produced, static_cast<const Bytef*>(bytes),
                       static_cast<uLong>(length), Z_DEFAULT_COMPRESSION);
    if (rc != Z_OK) return std::nullopt;
    out.resize(produced);
    return out;
}

std::optional<std::string> DataGZip::compressedDataWithData(std::string_view data) {
    return compressedDataWithBytesLength(data.data(), data.size());
}

std::optional<std::string> DataGZip::dataWithCompressedBytesLength(const void* bytes, size_t length) {
    // avail_in is a uInt, so a longer input would be cut short by the cast.
    if (length > std::numeric_limits<uInt>::max()) return std::nullopt;
    z_stream stream{};
    stream.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(bytes));
    stream.avail_in = static_cast<uInt>(length);
    if (inflateInit(&stream) != Z_OK) {
        core::logError("DataGZip", "ret != Z_OK");
        return std::nullopt;
    }
    std::string out;
    int rc = Z_OK;
    // Each step inflates into a fresh buffer of kInflateStep bytes; a step that leaves room
    // has taken everything there is.
    do {
        size_t start = out.size();
        out.resize(start + kInflateStep);
        // Set anew after each resize, which may have moved the buffer.
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + start);
        stream.avail_out = static_cast<uInt>(kInflateStep);
        rc = inflate(&stream, Z_NO_FLUSH);
        // Drops the unused tail: 300000 bytes of output take two full steps and a third of 37856
        // bytes.
        out.resize(start + (kInflateStep - stream.avail_out));
        if (rc != Z_OK && rc != Z_STREAM_END) {
            core::logError("DataGZip", "inflate: ret != Z_OK %d", rc);
            inflateEnd(&stream);
            return std::nullopt;
        }
    } while (stream.avail_out == 0 && rc != Z_STREAM_END);
    inflateEnd(&stream);
    // Data that stops before the end of its stream is broken, not shorter.
    if (rc != Z_STREAM_END) return std::nullopt;
    return out;
}

std::optional<std::string> DataGZip::dataWithCompressedData(std::string_view data) {
    return dataWithCompressedBytesLength(data.data(), data.size());
}
