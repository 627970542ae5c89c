// PNG through Cairo, JPEG through libjpeg-turbo.
#include "ui/Image.h"
#include "ui/internal/Cairo.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <jpeglib.h>

namespace ui {

namespace {
struct ReadState {
    const std::vector<uint8_t>* bytes;
    size_t pos = 0;
};

cairo_status_t readChunk(void* closure, unsigned char* data, unsigned int length) {
    auto* st = static_cast<ReadState*>(closure);
    if (st->pos + length > st->bytes->size()) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(data, st->bytes->data() + st->pos, length);
    st->pos += length;
    return CAIRO_STATUS_SUCCESS;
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
} // namespace

std::shared_ptr<Image> decodePNG(const std::vector<uint8_t>& bytes, double scale) {
    ReadState st{&bytes};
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
    }
    return std::make_shared<Image>(std::make_shared<Image::Pixels>(surface), scale);
}

std::vector<uint8_t> encodePNG(const Image& image) {
    std::vector<uint8_t> out;
    cairo_surface_flush(image.pixels()->surface);
    if (cairo_surface_write_to_png_stream(image.pixels()->surface, writeChunk, &out) != CAIRO_STATUS_SUCCESS)
        out.clear();
    return out;
}

std::shared_ptr<Image> decodeJPEG(const std::vector<uint8_t>& bytes, double scale) {
    jpeg_decompress_struct info;
    JpegError err;
    info.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = jpegErrorExit;
    err.mgr.emit_message = jpegSilence;
    cairo_surface_t* surface = nullptr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&info);
        if (surface) cairo_surface_destroy(surface);
        return nullptr;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes.data(), static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    info.out_color_space = JCS_EXT_BGRA; // little-endian ARGB32 byte order, opaque alpha
    jpeg_start_decompress(&info);
    int w = static_cast<int>(info.output_width), h = static_cast<int>(info.output_height);
    if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    surface = cairo_util::createSurface(w, h);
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
