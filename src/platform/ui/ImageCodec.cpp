// PNG through Cairo, JPEG through libjpeg-turbo. Each picture's header is looked at before
// anything is allocated for its pixels: a few bytes may declare billions of them.
#include "core/DataFile.h"
#include "ui/Image.h"
#include "ui/internal/Cairo.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace ui {

namespace {
constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// The signature, then the first chunk, which must be IHDR: length, type, width, height.
constexpr size_t kPngHeaderBytes = 8 + 4 + 4 + 4 + 4;

struct ReadState {
    const uint8_t* bytes;
    size_t size;
    size_t pos = 0;
};

cairo_status_t readChunk(void* closure, unsigned char* data, unsigned int length) {
    auto* st = static_cast<ReadState*>(closure);
    if (length > st->size - st->pos) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, st->bytes + st->pos, length);
    st->pos += length;
    return CAIRO_STATUS_SUCCESS;
}

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

struct DeclaredPixels {
    uint64_t width = 0, height = 0;
};

// What a PNG's header declares; none when the bytes do not begin a PNG with its IHDR chunk.
std::optional<DeclaredPixels> pngDeclaredSize(const uint8_t* bytes, size_t size) {
    if (size < kPngHeaderBytes || std::memcmp(bytes, kPngSignature, sizeof kPngSignature) != 0 ||
        std::memcmp(bytes + 12, "IHDR", 4) != 0)
        return std::nullopt;
    return DeclaredPixels{bigEndian32(bytes + 16), bigEndian32(bytes + 20)};
}

// Why a picture of that size is not decoded; none when it is.
std::optional<std::string> pixelBoundProblem(const DeclaredPixels& size) {
    const bool fits = size.width > 0 && size.height > 0 && size.width <= Image::kMaximumSide &&
                      size.height <= Image::kMaximumSide &&
                      size.width * size.height <= static_cast<uint64_t>(Image::kMaximumPixels);
    if (fits) return std::nullopt;
    return "it declares " + std::to_string(size.width) + " x " + std::to_string(size.height) +
           " pixels (at most " + std::to_string(Image::kMaximumPixels) + ", at most " +
           std::to_string(Image::kMaximumSide) + " a side)";
}

cairo_status_t writeChunk(void* closure, const unsigned char* data, unsigned int length) {
    auto* out = static_cast<std::vector<uint8_t>*>(closure);
    out->insert(out->end(), data, data + length);
    return CAIRO_STATUS_SUCCESS;
}

struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
};

void jpegErrorExit(j_common_ptr info) {
    auto* err = reinterpret_cast<JpegError*>(info->err);
    std::longjmp(err->jump, 1);
}

void jpegSilence(j_common_ptr, int) {}

// A decompressor whose errors jump back to its owner instead of ending the process.
struct JpegReader {
    jpeg_decompress_struct info;
    JpegError err;
    JpegReader() {
        info.err = jpeg_std_error(&err.mgr);
        err.mgr.error_exit = jpegErrorExit;
        err.mgr.emit_message = jpegSilence;
    }
};

// The header probe's source: the bytes already read from the descriptor, then the rest of it
// as it comes. The descriptor never waits (OutsideFile leaves it so); a read that has nothing
// to give now ends the probe and is told apart from the file's end, which stdio would not do.
struct JpegDescriptorSource {
    jpeg_source_mgr mgr{};
    int fd = -1;
    bool* nothingToGive = nullptr;
    JOCTET buffer[4096];
};

boolean fillFromDescriptor(j_decompress_ptr info) {
    auto* source = reinterpret_cast<JpegDescriptorSource*>(info->src);
    ssize_t n;
    do {
        n = ::read(source->fd, source->buffer, sizeof source->buffer);
    } while (n < 0 && errno == EINTR);
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) *source->nothingToGive = true;
    // The file's end, an error or nothing now: no header follows.
    if (n <= 0) ERREXIT(info, JERR_INPUT_EOF);
    source->mgr.next_input_byte = source->buffer;
    source->mgr.bytes_in_buffer = static_cast<size_t>(n);
    return TRUE;
}

void skipFromDescriptor(j_decompress_ptr info, long count) {
    jpeg_source_mgr* source = info->src;
    while (count > static_cast<long>(source->bytes_in_buffer)) {
        count -= static_cast<long>(source->bytes_in_buffer);
        source->bytes_in_buffer = 0;
        fillFromDescriptor(info);
    }
    if (count <= 0) return;
    source->next_input_byte += count;
    source->bytes_in_buffer -= static_cast<size_t>(count);
}

void noSourceStep(j_decompress_ptr) {}

// What the JPEG header of the open file declares, read as the decoder reads it (up to the
// first scan, whatever the file holds before it): `head`, its first bytes, already read, then
// the descriptor from where it stands. None when it holds no JPEG header, with *nothingToGive
// set when the descriptor had nothing to give before the header's end.
std::optional<DeclaredPixels> jpegDeclaredSize(int fd, const uint8_t* head, size_t headSize,
                                               bool* nothingToGive) {
    JpegReader reader;
    jpeg_decompress_struct& info = reader.info;
    JpegDescriptorSource source;
    source.fd = fd;
    source.nothingToGive = nothingToGive;
    source.mgr.next_input_byte = head;
    source.mgr.bytes_in_buffer = headSize;
    source.mgr.init_source = noSourceStep;
    source.mgr.fill_input_buffer = fillFromDescriptor;
    source.mgr.skip_input_data = skipFromDescriptor;
    source.mgr.resync_to_restart = jpeg_resync_to_restart;
    source.mgr.term_source = noSourceStep;
    if (setjmp(reader.err.jump)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    info.src = &source.mgr;
    std::optional<DeclaredPixels> size;
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK)
        size = DeclaredPixels{info.image_width, info.image_height};
    jpeg_destroy_decompress(&info);
    return size;
}

} // namespace

std::shared_ptr<Image> decodePNG(const uint8_t* bytes, size_t size, double scale) {
    const std::optional<DeclaredPixels> declared = pngDeclaredSize(bytes, size);
    if (!declared || pixelBoundProblem(*declared)) return nullptr;
    ReadState st{bytes, size};
    cairo_surface_t* loaded = cairo_image_surface_create_from_png_stream(readChunk, &st);
    if (cairo_surface_status(loaded) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(loaded);
        return nullptr;
    }
    cairo_surface_t* surface = loaded;
    if (cairo_image_surface_get_format(loaded) != CAIRO_FORMAT_ARGB32) {
        // Opaque and grey PNGs come back in other formats; everything downstream is ARGB32.
        int w = cairo_image_surface_get_width(loaded), h = cairo_image_surface_get_height(loaded);
        surface = cairo_util::createSurface(w, h);
        cairo_t* cr = cairo_create(surface);
        cairo_set_source_surface(cr, loaded, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_destroy(loaded);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return nullptr;
        }
    }
    return std::make_shared<Image>(std::make_shared<Image::Pixels>(surface), scale);
}

std::optional<std::string> pictureHeaderProblem(int fd) {
    uint8_t head[kPngHeaderBytes];
    size_t got = 0;
    bool nothingToGive = false;
    while (got < sizeof head) {
        const ssize_t n = ::read(fd, head + got, sizeof head - got);
        if (n < 0 && errno == EINTR) continue;
        nothingToGive = n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        if (n <= 0) break;
        got += static_cast<size_t>(n);
    }
    const std::string nothingNow = core::DataFile::kNothingToGiveReason;
    if (nothingToGive) return nothingNow;
    std::optional<DeclaredPixels> declared;
    if (got >= sizeof kPngSignature && std::memcmp(head, kPngSignature, sizeof kPngSignature) == 0)
        declared = pngDeclaredSize(head, got);
    else if (got >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF)
        declared = jpegDeclaredSize(fd, head, got, &nothingToGive);
    if (nothingToGive) return nothingNow;
    if (!declared) return std::string("it is no PNG or JPEG picture");
    return pixelBoundProblem(*declared);
}

std::vector<uint8_t> encodePNG(const Image& image) {
    std::vector<uint8_t> out;
    cairo_surface_flush(image.pixels()->surface);
    if (cairo_surface_write_to_png_stream(image.pixels()->surface, writeChunk, &out) != CAIRO_STATUS_SUCCESS)
        out.clear();
    return out;
}

std::shared_ptr<Image> decodeJPEG(const uint8_t* bytes, size_t size, double scale) {
    JpegReader reader;
    jpeg_decompress_struct& info = reader.info;
    // Volatile: read after a jump back from the library.
    cairo_surface_t* volatile surface = nullptr;
    if (setjmp(reader.err.jump)) {
        jpeg_destroy_decompress(&info);
        if (surface) cairo_surface_destroy(surface);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    // Before jpeg_start_decompress, which sets up buffers for the whole declared picture (all
    // of it for a progressive one).
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK ||
        pixelBoundProblem(DeclaredPixels{info.image_width, info.image_height})) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    info.out_color_space = JCS_EXT_BGRA; // little-endian ARGB32 byte order, opaque alpha
    jpeg_start_decompress(&info);
    int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
    if (w <= 0 || h <= 0 || pixelBoundProblem(DeclaredPixels{info.output_width, info.output_height})) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    surface = cairo_util::createSurface(w, h);
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        // Out of memory: an error surface has no rows to write into.
        jpeg_destroy_decompress(&info);
        cairo_surface_destroy(surface);
        return nullptr;
    }
    unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = data + static_cast<size_t>(info.output_scanline) * stride;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    cairo_surface_mark_dirty(surface);
    return std::make_shared<Image>(std::make_shared<Image::Pixels>(surface), scale);
}

std::vector<uint8_t> encodeJPEG(const Image& image, double quality) {
    cairo_surface_t* surface = image.pixels()->surface;
    cairo_surface_flush(surface);
    int w = cairo_image_surface_get_width(surface), h = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);

    jpeg_compress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegSilence;
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&info);
        free(buffer);
        return {};
    }
    jpeg_create_compress(&info);
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(w);
    info.image_height = static_cast<JDIMENSION>(h);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    int q = static_cast<int>(std::lround(std::clamp(quality, 0.0, 1.0) * 100));
    jpeg_set_quality(&info, std::max(q, 1), TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        auto* px = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(info.next_scanline) * stride);
        for (int x = 0; x < w; ++x) {
            uint32_t p = px[x];
            uint32_t a = p >> 24;
            // JPEG has no alpha: composite over white, as a saved photo would look.
            auto over = [a](uint32_t c) {
                return static_cast<unsigned char>(std::min<uint32_t>(255, c + (255 - a)));
            };
            row[x * 3] = over((p >> 16) & 0xFF);
            row[x * 3 + 1] = over((p >> 8) & 0xFF);
            row[x * 3 + 2] = over(p & 0xFF);
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&info, &r, 1);
    }
    jpeg_finish_compress(&info);
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return out;
}

} // namespace ui
