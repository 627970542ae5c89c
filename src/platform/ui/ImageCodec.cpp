// PNG through libpng, JPEG through libjpeg-turbo, each decoded row by row straight into the
// surface that holds the picture: a picture of a GiB is never in memory twice. Each picture's
// header is looked at before anything is allocated for its pixels: a few bytes may declare
// billions of them.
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
#include <png.h>

namespace ui {

namespace {
constexpr unsigned char kPngSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// The signature, then the first chunk, which must be IHDR: length, type, width, height.
constexpr size_t kPngHeaderBytes = 8 + 4 + 4 + 4 + 4;

uint32_t bigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// What one decode may take beside the file's bytes: the pixels of the largest picture allowed.
constexpr uint64_t kDecodeBytes = uint64_t{Image::kMaximumPixels} * 4;
// What a JPEG decoder may take beside that for its rows and tables, whatever the picture.
constexpr uint64_t kJpegWorkingBytes = uint64_t{16} << 20;

struct DeclaredPixels {
    uint64_t width = 0, height = 0;
    // What the decoder holds for the whole picture besides its pixels: the coefficients of a
    // JPEG in several scans (progressive ones among them), 2 to 6 bytes a pixel.
    uint64_t wholePictureBytes = 0;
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
    if (!fits)
        return "it declares " + std::to_string(size.width) + " x " + std::to_string(size.height) +
               " pixels (at most " + std::to_string(Image::kMaximumPixels) + ", at most " +
               std::to_string(Image::kMaximumSide) + " a side)";
    const uint64_t decodeBytes = size.width * size.height * 4 + size.wholePictureBytes;
    if (decodeBytes <= kDecodeBytes) return std::nullopt;
    return "it declares " + std::to_string(size.width) + " x " + std::to_string(size.height) +
           " pixels in several scans, which take " + std::to_string(decodeBytes) +
           " bytes to decode (at most " + std::to_string(kDecodeBytes) + ")";
}

// A PNG read from bytes in memory. libpng reports an error by a jump back to the function that
// armed it (pngStart, pngReadRows), so no C++ object with a destructor lives between the two.
struct PngInput {
    const uint8_t* bytes;
    size_t size;
    size_t pos = 0;
};

void pngRead(png_structp png, png_bytep data, size_t length) {
    auto* in = static_cast<PngInput*>(png_get_io_ptr(png));
    if (length > in->size - in->pos) png_error(png, "truncated");
    std::memcpy(data, in->bytes + in->pos, length);
    in->pos += length;
}

[[noreturn]] void pngFail(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// A damaged ancillary chunk, say: the picture is still shown. Nothing is written to stderr.
void pngWarn(png_structp, png_const_charp) {}

// (a * c + 127.5) / 255 in integers, as Cairo premultiplies.
inline uint32_t premultiplied(uint32_t alpha, uint32_t component) {
    const uint32_t t = alpha * component + 0x80;
    return (t + (t >> 8)) >> 8;
}

// Rows of RGBA bytes, in place, into native-endian premultiplied ARGB words.
void pngPremultiply(png_structp, png_row_infop row, png_bytep data) {
    for (size_t i = 0; i + 4 <= row->rowbytes; i += 4) {
        uint8_t* p = data + i;
        const uint32_t a = p[3];
        uint32_t pixel = 0;
        if (a == 0xff)
            pixel = 0xff000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        else if (a != 0)
            pixel = (a << 24) | (premultiplied(a, p[0]) << 16) | (premultiplied(a, p[1]) << 8) |
                    premultiplied(a, p[2]);
        std::memcpy(p, &pixel, sizeof pixel);
    }
}

// Rows of RGB bytes with a filler byte, in place, into native-endian opaque ARGB words: the
// alpha byte is set here, whatever filler libpng wrote.
void pngOpaque(png_structp, png_row_infop row, png_bytep data) {
    for (size_t i = 0; i + 4 <= row->rowbytes; i += 4) {
        uint8_t* p = data + i;
        const uint32_t pixel = 0xff000000u | (uint32_t{p[0]} << 16) | (uint32_t{p[1]} << 8) | p[2];
        std::memcpy(p, &pixel, sizeof pixel);
    }
}

struct PngReader {
    PngInput input;
    png_structp png = nullptr;
    png_infop info = nullptr;
    PngReader(const uint8_t* bytes, size_t size)
        : input{bytes, size} {
        png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFail, pngWarn);
        if (png) info = png_create_info_struct(png);
        if (info) png_set_read_fn(png, &input, pngRead);
    }
    ~PngReader() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
    PngReader(const PngReader&) = delete;
    PngReader& operator=(const PngReader&) = delete;
};

// Reads the chunks up to the pixel data and sets every kind of PNG (grey, palette, 16 bits a
// component, with or without alpha, interlaced) to come out as 4-byte ARGB32 pixels. False when
// the PNG is broken or its pixels would not come out so.
// Without `combinePasses` an interlaced PNG's rows come out pass by pass, each only the pixels of
// its pass (png_read_row), so that no whole picture need be held to take them in.
bool pngStart(PngReader& reader, bool combinePasses = true) {
    png_structp png = reader.png;
    png_infop info = reader.info;
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    const int colorType = png_get_color_type(png, info);
    const int depth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    // The high byte of each component, as Cairo reads such a PNG.
    if (depth == 16) png_set_strip_16(png);
    if (depth < 8) png_set_packing(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
    if (combinePasses && png_get_interlace_type(png, info) != PNG_INTERLACE_NONE)
        png_set_interlace_handling(png);
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    const int outType = png_get_color_type(png, info);
    if (png_get_bit_depth(png, info) != 8 ||
        (outType != PNG_COLOR_TYPE_RGB && outType != PNG_COLOR_TYPE_RGB_ALPHA) ||
        png_get_rowbytes(png, info) != size_t{png_get_image_width(png, info)} * 4)
        return false;
    png_set_read_user_transform_fn(png, outType == PNG_COLOR_TYPE_RGB_ALPHA ? pngPremultiply : pngOpaque);
    return true;
}

// Reads every pass of the pixels into the rows, then the chunks after them.
bool pngReadRows(PngReader& reader, png_bytepp rows) {
    if (setjmp(png_jmpbuf(reader.png))) return false;
    png_read_image(reader.png, rows);
    png_read_end(reader.png, reader.info);
    return true;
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

// What the JPEG header read up to its first scan declares. A JPEG in several scans (progressive,
// or one component a scan) is decoded whole into its coefficients before any row comes out.
DeclaredPixels jpegDeclared(const jpeg_decompress_struct& info) {
    DeclaredPixels declared{info.image_width, info.image_height};
    if (!info.progressive_mode && info.comps_in_scan >= info.num_components) return declared;
    for (int c = 0; c < info.num_components; ++c) {
        // As the library sets them aside: whole MCUs.
        const jpeg_component_info& component = info.comp_info[c];
        const uint64_t h = static_cast<uint64_t>(std::max(component.h_samp_factor, 1));
        const uint64_t v = static_cast<uint64_t>(std::max(component.v_samp_factor, 1));
        const uint64_t across = (component.width_in_blocks + h - 1) / h * h;
        const uint64_t down = (component.height_in_blocks + v - 1) / v * v;
        declared.wholePictureBytes += across * down * sizeof(JBLOCK);
    }
    return declared;
}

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
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) size = jpegDeclared(info);
    jpeg_destroy_decompress(&info);
    return size;
}

// The size a picture is kept at when it may be at most `maximumSide` pixels a side: its own
// when it fits, else the largest of its proportions that does.
struct Fitted {
    uint64_t width = 0, height = 0;
    bool scaled = false;
};

Fitted fitted(uint64_t width, uint64_t height, int maximumSide) {
    const uint64_t side = static_cast<uint64_t>(std::max(maximumSide, 1));
    const uint64_t larger = std::max(width, height);
    if (larger <= side) return {width, height, false};
    auto part = [&](uint64_t length) {
        return std::clamp<uint64_t>((length * side + larger / 2) / larger, 1, side);
    };
    return {part(width), part(height), true};
}

// Sums of the premultiplied pixels that fall into each pixel of the smaller picture (a box
// filter), fed a row or a part of a row at a time in any order: an interlaced PNG's passes
// give each row in pieces.
class BoxAccumulator {
public:
    // Bytes it holds for a picture of that width kept at that size.
    static uint64_t bytesFor(uint64_t width, const Fitted& kept) {
        return kept.width * kept.height * (4 * sizeof(uint64_t) + sizeof(uint32_t)) +
               width * sizeof(uint32_t);
    }

    BoxAccumulator(uint64_t width, uint64_t height, const Fitted& kept)
        : _height(height)
        , _kept(kept)
        , _sums(kept.width * kept.height * 4)
        , _counts(kept.width * kept.height)
        , _cellOfColumn(width) {
        for (uint64_t x = 0; x < width; ++x)
            _cellOfColumn[x] = static_cast<uint32_t>(x * kept.width / width);
    }

    // `count` pixels of row y, native-endian ARGB words, at columns first, first + step, ...
    void add(uint64_t y, const uint8_t* words, uint64_t first, uint64_t step, uint64_t count) {
        const uint64_t rowStart = y * _kept.height / _height * _kept.width;
        for (uint64_t i = 0, x = first; i < count; ++i, x += step) {
            uint32_t word;
            std::memcpy(&word, words + i * 4, sizeof word);
            const uint64_t cell = rowStart + _cellOfColumn[x];
            uint64_t* sum = &_sums[cell * 4];
            sum[0] += word >> 24;
            sum[1] += (word >> 16) & 0xff;
            sum[2] += (word >> 8) & 0xff;
            sum[3] += word & 0xff;
            ++_counts[cell];
        }
    }

    // The smaller picture, each pixel the mean of those that fell into it.
    std::shared_ptr<Image> image(double scale) const {
        const int w = static_cast<int>(_kept.width), h = static_cast<int>(_kept.height);
        cairo_surface_t* surface = cairo_util::createSurface(w, h);
        auto pixels = std::make_shared<Image::Pixels>(surface);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return nullptr;
        unsigned char* data = cairo_image_surface_get_data(surface);
        const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
        for (uint64_t cell = 0; cell < _counts.size(); ++cell) {
            const uint64_t n = std::max<uint64_t>(_counts[cell], 1);
            const uint64_t* sum = &_sums[cell * 4];
            auto mean = [&](int c) { return static_cast<uint32_t>((sum[c] + n / 2) / n); };
            const uint32_t word = (mean(0) << 24) | (mean(1) << 16) | (mean(2) << 8) | mean(3);
            std::memcpy(data + cell / _kept.width * stride + cell % _kept.width * 4, &word, sizeof word);
        }
        cairo_surface_mark_dirty(surface);
        return std::make_shared<Image>(std::move(pixels), scale);
    }

private:
    uint64_t _height;
    Fitted _kept;
    std::vector<uint64_t> _sums;
    std::vector<uint32_t> _counts;
    std::vector<uint32_t> _cellOfColumn;
};

// What libjpeg sets aside for the rows it works on, a column of the picture (its MCU rows of
// every component and its upsampling), besides what jpegDeclared counts.
constexpr uint64_t kJpegRowBytesPerColumn = 256;

// Reads the PNG's rows one at a time into the accumulator: a pass at a time when it is
// interlaced. `row` holds one row of the whole width.
bool pngReadRowsInto(PngReader& reader, png_bytep row, BoxAccumulator* box) {
    png_structp png = reader.png;
    png_infop info = reader.info;
    if (setjmp(png_jmpbuf(png))) return false;
    const png_uint_32 w = png_get_image_width(png, info);
    const png_uint_32 h = png_get_image_height(png, info);
    if (png_get_interlace_type(png, info) == PNG_INTERLACE_NONE) {
        for (png_uint_32 y = 0; y < h; ++y) {
            png_read_row(png, row, nullptr);
            box->add(y, row, 0, 1, w);
        }
    } else {
        for (int pass = 0; pass < 7; ++pass) {
            const png_uint_32 columns = PNG_PASS_COLS(w, pass), rows = PNG_PASS_ROWS(h, pass);
            // libpng skips a pass without pixels.
            if (columns == 0 || rows == 0) continue;
            for (png_uint_32 r = 0; r < rows; ++r) {
                png_read_row(png, row, nullptr);
                box->add(PNG_ROW_FROM_PASS_ROW(r, pass), row, PNG_PASS_START_COL(pass),
                         png_uint_32{1} << PNG_PASS_COL_SHIFT(pass), columns);
            }
        }
    }
    png_read_end(png, info);
    return true;
}

// What the JPEG's header in memory declares; none when it holds no JPEG header.
std::optional<DeclaredPixels> jpegDeclaredInMemory(const uint8_t* bytes, size_t size) {
    JpegReader reader;
    jpeg_decompress_struct& info = reader.info;
    if (setjmp(reader.err.jump)) {
        jpeg_destroy_decompress(&info);
        return std::nullopt;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    std::optional<DeclaredPixels> declared;
    if (jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK) declared = jpegDeclared(info);
    jpeg_destroy_decompress(&info);
    return declared;
}

// The largest of 1/2, 1/4 and 1/8 (libjpeg scales while it decodes) that still gives at least
// the kept size; 1 when none does.
unsigned jpegScaleDenominator(const DeclaredPixels& declared, const Fitted& kept) {
    for (unsigned d : {8u, 4u, 2u})
        if ((declared.width + d - 1) / d >= kept.width && (declared.height + d - 1) / d >= kept.height)
            return d;
    return 1;
}

// Memory a decode at most `maximumSide` a side takes besides the bytes; none when the picture
// is beyond the bounds of any decode.
std::optional<uint64_t> fittingDecodeBytes(const DeclaredPixels& declared, bool jpeg, int maximumSide) {
    if (declared.width == 0 || declared.height == 0 || declared.width > Image::kMaximumSide ||
        declared.height > Image::kMaximumSide ||
        declared.width * declared.height > static_cast<uint64_t>(Image::kMaximumPixels))
        return std::nullopt;
    const Fitted kept = fitted(declared.width, declared.height, maximumSide);
    const uint64_t jpegRows = jpeg ? declared.width * kJpegRowBytesPerColumn : 0;
    if (!kept.scaled) return declared.width * declared.height * 4 + declared.wholePictureBytes + jpegRows;
    uint64_t rowWidth = declared.width;
    if (jpeg) {
        const unsigned d = jpegScaleDenominator(declared, kept);
        rowWidth = (declared.width + d - 1) / d;
    }
    // The kept pixels, the sums behind them, a row (libpng keeps the one before as well) and,
    // for a JPEG, its coefficients and rows.
    return kept.width * kept.height * 4 + BoxAccumulator::bytesFor(rowWidth, kept) + rowWidth * 4 * 3 +
           declared.wholePictureBytes + jpegRows;
}

bool isPng(const uint8_t* bytes, size_t size) {
    return size >= sizeof kPngSignature && std::memcmp(bytes, kPngSignature, sizeof kPngSignature) == 0;
}

bool isJpeg(const uint8_t* bytes, size_t size) {
    return size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF;
}

std::optional<DeclaredPixels> declaredInMemory(const uint8_t* bytes, size_t size) {
    if (isPng(bytes, size)) return pngDeclaredSize(bytes, size);
    if (isJpeg(bytes, size)) return jpegDeclaredInMemory(bytes, size);
    return std::nullopt;
}

} // namespace

std::shared_ptr<Image> decodePNG(const uint8_t* bytes, size_t size, double scale) {
    const std::optional<DeclaredPixels> declared = pngDeclaredSize(bytes, size);
    if (!declared || pixelBoundProblem(*declared)) return nullptr;
    PngReader reader(bytes, size);
    if (!reader.info || !pngStart(reader)) return nullptr;
    const png_uint_32 w = png_get_image_width(reader.png, reader.info);
    const png_uint_32 h = png_get_image_height(reader.png, reader.info);
    if (w != declared->width || h != declared->height) return nullptr;
    cairo_surface_t* surface = cairo_util::createSurface(static_cast<int>(w), static_cast<int>(h));
    auto pixels = std::make_shared<Image::Pixels>(surface);
    // Out of memory: an error surface has no rows to write into.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) return nullptr;
    unsigned char* data = cairo_image_surface_get_data(surface);
    const size_t stride = static_cast<size_t>(cairo_image_surface_get_stride(surface));
    std::vector<png_bytep> rows(h);
    for (png_uint_32 y = 0; y < h; ++y)
        rows[y] = data + y * stride;
    if (!pngReadRows(reader, rows.data())) return nullptr;
    cairo_surface_mark_dirty(surface);
    return std::make_shared<Image>(std::move(pixels), scale);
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
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || pixelBoundProblem(jpegDeclared(info))) {
        jpeg_destroy_decompress(&info);
        return nullptr;
    }
    // The library's own bound on those buffers, should it need more than counted: it has no
    // disk to spill to, and fails instead.
    const uint64_t pixelBytes = uint64_t{info.image_width} * info.image_height * 4;
    info.mem->max_memory_to_use = static_cast<long>(kDecodeBytes - pixelBytes + kJpegWorkingBytes);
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

std::optional<uint64_t> pictureFittingDecodeBytes(const uint8_t* bytes, size_t size, int maximumSide) {
    const std::optional<DeclaredPixels> declared = declaredInMemory(bytes, size);
    if (!declared) return std::nullopt;
    return fittingDecodeBytes(*declared, isJpeg(bytes, size), maximumSide);
}

namespace {

std::shared_ptr<Image> decodePNGFitting(const uint8_t* bytes, size_t size, int maximumSide) {
    const std::optional<DeclaredPixels> declared = pngDeclaredSize(bytes, size);
    if (!declared) return nullptr;
    const Fitted kept = fitted(declared->width, declared->height, maximumSide);
    PngReader reader(bytes, size);
    if (!reader.info || !pngStart(reader, false)) return nullptr;
    if (png_get_image_width(reader.png, reader.info) != declared->width ||
        png_get_image_height(reader.png, reader.info) != declared->height)
        return nullptr;
    BoxAccumulator box(declared->width, declared->height, kept);
    std::vector<uint8_t> row(declared->width * 4);
    if (!pngReadRowsInto(reader, row.data(), &box)) return nullptr;
    return box.image(1.0);
}

// Starts the decode scaled by 1/denominator and reads its rows into the accumulator, which it
// makes once the output's size is known.
bool jpegReadInto(JpegReader& reader, const uint8_t* bytes, size_t size, unsigned denominator,
                  const Fitted& kept, uint64_t maximumBytes, std::optional<BoxAccumulator>* box,
                  std::vector<uint8_t>* row) {
    jpeg_decompress_struct& info = reader.info;
    if (setjmp(reader.err.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.mem->max_memory_to_use = static_cast<long>(std::min<uint64_t>(maximumBytes, kDecodeBytes));
    info.scale_num = 1;
    info.scale_denom = denominator;
    info.out_color_space = JCS_EXT_BGRA; // little-endian ARGB32 byte order, opaque alpha
    jpeg_start_decompress(&info);
    box->emplace(info.output_width, info.output_height, kept);
    row->resize(size_t{info.output_width} * 4);
    while (info.output_scanline < info.output_height) {
        const JDIMENSION y = info.output_scanline;
        JSAMPROW rows[] = {row->data()};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        (*box)->add(y, row->data(), 0, 1, info.output_width);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

std::shared_ptr<Image> decodeJPEGFitting(const uint8_t* bytes, size_t size, int maximumSide,
                                         uint64_t maximumBytes) {
    const std::optional<DeclaredPixels> declared = jpegDeclaredInMemory(bytes, size);
    if (!declared) return nullptr;
    const Fitted kept = fitted(declared->width, declared->height, maximumSide);
    JpegReader reader;
    std::optional<BoxAccumulator> box;
    std::vector<uint8_t> row;
    if (!jpegReadInto(reader, bytes, size, jpegScaleDenominator(*declared, kept), kept, maximumBytes, &box,
                      &row) ||
        !box)
        return nullptr;
    return box->image(1.0);
}

} // namespace

std::shared_ptr<Image> decodePictureFitting(const uint8_t* bytes, size_t size, int maximumSide,
                                            uint64_t maximumBytes) {
    const std::optional<DeclaredPixels> declared = declaredInMemory(bytes, size);
    if (!declared) return nullptr;
    const bool jpeg = isJpeg(bytes, size);
    const std::optional<uint64_t> needed = fittingDecodeBytes(*declared, jpeg, maximumSide);
    if (!needed || *needed > maximumBytes) return nullptr;
    if (!fitted(declared->width, declared->height, maximumSide).scaled)
        return jpeg ? decodeJPEG(bytes, size, 1.0) : decodePNG(bytes, size, 1.0);
    return jpeg ? decodeJPEGFitting(bytes, size, maximumSide, maximumBytes)
                : decodePNGFitting(bytes, size, maximumSide);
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
