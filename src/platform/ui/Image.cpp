/*
 * Holds pictures as Cairo surfaces with a scale in pixels per point, and loads, derives, compares
 * and saves them. Files are read within a size limit and decoded by their leading bytes; named()
 * adds a search through the resources and a cache guarded by gCacheMutex. Variants that change
 * only scale, name or caps share the pixels of their source, and a crop is a view into them, while
 * greying, resizing and masking make new ones. Code that touches pixels directly sees
 * premultiplied 32-bit words, flushes the surface before reading and marks it dirty after writing.
 */
#include "ui/Image.h"

#include "core/DataFile.h"
#include "core/Descriptor.h"
#include "core/OutsideFile.h"
#include "ui/Resources.h"
#include "ui/internal/Cairo.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>

namespace ui {

// ImageCodec.cpp
std::shared_ptr<Image> decodeJPEG(const uint8_t* bytes, size_t size, double scale);
std::vector<uint8_t> encodeJPEG(const Image& image, double quality);
std::shared_ptr<Image> decodePNG(const uint8_t* bytes, size_t size, double scale);
std::vector<uint8_t> encodePNG(const Image& image);
// Why the picture in the open file would not be decoded, from its header alone, read from where
// the descriptor stands; a descriptor that has nothing to give now (it never waits) is a reason.
std::optional<std::string> pictureHeaderProblem(int fd);
std::optional<uint64_t> pictureFittingDecodeBytes(const uint8_t* bytes, size_t size, int maximumSide);
std::shared_ptr<Image> decodePictureFitting(const uint8_t* bytes, size_t size, int maximumSide,
                                            uint64_t maximumBytes);

namespace {
// Named images may be asked for from worker threads (decoding off the main thread).
std::mutex gCacheMutex;
double gPreferredScale = 2.0;
// Built on first use, so it does not depend on the order in which static objects are initialised.
// Callers hold gCacheMutex while they use the map.
std::map<std::string, std::shared_ptr<Image>>& cache() {
    static std::map<std::string, std::shared_ptr<Image>> c;
    return c;
}

// The file `path` names (a link followed), open for reading without waiting when it is a regular
// file of at most Image::kMaximumFileBytes; else none, with the reason.
core::Descriptor openPicture(const std::string& path, std::string* reason) {
    core::OutsideFile::Refusal refusal;
    core::Descriptor file = core::OutsideFile::open(path, Image::kMaximumFileBytes, &refusal);
    // A refusal without a text of its own is described by its system error code.
    if (!file && reason) *reason = refusal.reason.empty() ? std::strerror(refusal.error) : refusal.reason;
    return file;
}

std::optional<std::string> readPicture(const std::string& path) {
    core::Descriptor file = openPicture(path, nullptr);
    if (!file) return std::nullopt;
    // The limit is given to the read as well as to the open, since the file can change in between.
    return core::DataFile::readAll(file.get(), Image::kMaximumFileBytes);
}

// Chooses the decoder by signature and ignores the file name, so a JPEG stored as .png still
// decodes. The size is tested before any byte is looked at, which makes empty data a plain null
// result.
std::shared_ptr<Image> decodePicture(const uint8_t* bytes, size_t size, double scale) {
    if (size >= 8 && std::memcmp(bytes, "\x89PNG\r\n\x1a\n", 8) == 0) return decodePNG(bytes, size, scale);
    if (size >= 3 && bytes[0] == 0xFF && bytes[1] == 0xD8 && bytes[2] == 0xFF)
        return decodeJPEG(bytes, size, scale);
    return nullptr;
}

// The length test comes first because the subtraction is unsigned and would wrap for a string
// shorter than the suffix. Case matters: ".PNG" does not match ".png".
bool endsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}
} // namespace

// A scale of zero or less becomes 1, so size() can divide by it.
Image::Image(std::shared_ptr<Pixels> pixels, double scale)
    : _pixels(std::move(pixels))
    , _scale(scale > 0 ? scale : 1) {}

// Flushing completes any drawing Cairo still holds back, so the bytes are current. The pointer
// belongs to the surface and must not outlive the pixels.
const uint8_t* Image::data() const {
    cairo_surface_flush(_pixels->surface);
    return cairo_image_surface_get_data(_pixels->surface);
}

// Step between rows in bytes. It can exceed four times the width: a crop keeps the stride of the
// picture it was cut from.
int Image::stride() const {
    return cairo_image_surface_get_stride(_pixels->surface);
}

void Image::setPreferredScale(double scale) {
    gPreferredScale = scale;
    // Cached pictures were picked under the old preference. Without this, named() would go on
    // returning them.
    clearCache();
}

// Pictures that callers still hold stay alive through their shared pointers; only the cache lets
// go of them.
void Image::clearCache() {
    std::lock_guard lock(gCacheMutex);
    cache().clear();
}

// The cache key is the name exactly as given, so "star" and "star.png" are separate entries.
// Failures are not cached, and a missing picture is searched for again on every call.
std::shared_ptr<Image> Image::named(const std::string& name) {
    if (name.empty()) return nullptr;
    {
        std::lock_guard lock(gCacheMutex);
        auto& c = cache();
        if (auto it = c.find(name); it != c.end()) return it->second;
    }

    std::string base = name;
    std::string ext;
    for (const char* e : {".png", ".jpg", ".jpeg"}) {
        if (endsWith(base, e)) {
            ext = e;
            base = base.substr(0, base.size() - ext.size());
            break;
        }
    }
    bool explicit2x = endsWith(base, "@2x");
    if (explicit2x) base = base.substr(0, base.size() - 3);
    std::vector<std::string> exts =
        ext.empty() ? std::vector<std::string>{".png", ".jpg", ".jpeg"} : std::vector<std::string>{ext};
    std::vector<std::pair<std::string, double>> candidates;
    for (auto& e : exts) {
        if (explicit2x || gPreferredScale >= 2) {
            candidates.push_back({base + "@2x" + e, 2.0});
            candidates.push_back({base + e, 1.0});
        } else {
            candidates.push_back({base + e, 1.0});
            candidates.push_back({base + "@2x" + e, 2.0});
        }
    }
    // A candidate that is missing, unreadable or not decodable only leads to the next one.
    for (auto& [file, scale] : candidates) {
        auto path = Resources::findFile(file);
        if (!path) continue;
        std::optional<std::string> bytes = readPicture(*path);
        if (!bytes) continue;
        auto img = decodePicture(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), scale);
        if (!img) continue;
        // Set before the picture enters the cache, after which other threads can see it.
        img->_name = name;
        // Decoded without the lock: a thread that decoded the same picture meanwhile has put its
        // own in, which every caller then shares.
        std::lock_guard lock(gCacheMutex);
        return cache().try_emplace(name, img).first->second;
    }
    return nullptr;
}

std::shared_ptr<Image> Image::fromFile(const std::string& path) {
    std::optional<std::string> bytes = readPicture(path);
    if (!bytes) return nullptr;
    std::string stem = path;
    // The directory goes before the dot is searched for; otherwise "a.b/star" would be cut inside
    // the directory name.
    if (auto slash = stem.rfind('/'); slash != std::string::npos) stem = stem.substr(slash + 1);
    auto dot = stem.rfind('.');
    if (dot != std::string::npos) stem = stem.substr(0, dot);
    double scale = endsWith(stem, "@2x") ? 2.0 : 1.0;
    return decodePicture(reinterpret_cast<const uint8_t*>(bytes->data()), bytes->size(), scale);
}

// Returns nothing when no problem is found. Only the header is examined, so the cost of a full
// decode is avoided.
std::optional<std::string> Image::fileProblem(const std::string& path) {
    std::string reason;
    core::Descriptor file = openPicture(path, &reason);
    if (!file) return reason;
    return pictureHeaderProblem(file.get());
}

std::shared_ptr<Image> Image::fromData(const std::vector<uint8_t>& bytes, double scale) {
    return decodePicture(bytes.data(), bytes.size(), scale);
}

std::optional<uint64_t> Image::decodeBytesFitting(const uint8_t* bytes, size_t size, int maximumSide) {
    return pictureFittingDecodeBytes(bytes, size, maximumSide);
}

std::shared_ptr<Image> Image::fromDataFitting(const uint8_t* bytes, size_t size, int maximumSide,
                                              uint64_t maximumDecodeBytes) {
    return decodePictureFitting(bytes, size, maximumSide, maximumDecodeBytes);
}

std::shared_ptr<Image> Image::blank(int w, int h, double scale) {
    return std::make_shared<Image>(
        std::make_shared<Pixels>(cairo_util::createSurface(std::max(w, 1), std::max(h, 1))), scale);
}

std::shared_ptr<Image> Image::fromColor(const Color& color, Size size, double scale) {
    int w = std::max(1, static_cast<int>(std::ceil(size.width * scale)));
    int h = std::max(1, static_cast<int>(std::ceil(size.height * scale)));
    auto img = blank(w, h, scale);
    cairo_t* cr = cairo_create(img->_pixels->surface);
    cairo_scale(cr, scale, scale);
    if (color.patternImage()) {
        // A pattern colour has no single value to paint, so its image is drawn into the whole
        // rectangle.
        cairo_util::drawImage(cr, *color.patternImage(), {0, 0, size.width, size.height});
    } else {
        cairo_util::setSourceColor(cr, color);
        // Writes a translucent colour as it is instead of blending it with what the surface holds.
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_paint(cr);
    }
    cairo_destroy(cr);
    cairo_surface_flush(img->_pixels->surface);
    return img;
}

// In points: 100 pixels at scale 2 measure 50.
Size Image::size() const {
    return {pixelWidth() / _scale, pixelHeight() / _scale};
}
int Image::pixelWidth() const {
    return _pixels->width();
}
int Image::pixelHeight() const {
    return _pixels->height();
}

// The copy shares this image's pixels; only the insets and the mode are its own.
std::shared_ptr<Image> Image::resizableWithCapInsets(const EdgeInsets& insets, ResizingMode mode) const {
    auto img = std::make_shared<Image>(*this);
    // A negative inset has no meaning as a cap: it stretches from that edge.
    img->_capInsets = {std::max(0.0, insets.top), std::max(0.0, insets.left), std::max(0.0, insets.bottom),
                       std::max(0.0, insets.right)};
    img->_mode = mode;
    return img;
}

// Leaves a strip one point wide to stretch between the caps: a width of 21 with a left cap of 10
// gives a right cap of 21 - 10 - 1 = 10. A cap of 0 sets the opposite one to 0 too, so that
// direction stretches as a whole. A cap larger than the image leaves the opposite one at 0.
std::shared_ptr<Image> Image::stretchableWithCaps(int leftCapWidth, int topCapHeight) const {
    Size s = size();
    auto img = std::make_shared<Image>(*this);
    img->_leftCap = std::max(0, leftCapWidth);
    img->_topCap = std::max(0, topCapHeight);
    double right = leftCapWidth > 0 ? std::max(0.0, s.width - leftCapWidth - 1) : 0;
    double bottom = topCapHeight > 0 ? std::max(0.0, s.height - topCapHeight - 1) : 0;
    img->_capInsets = {static_cast<double>(img->_topCap), static_cast<double>(img->_leftCap), bottom, right};
    img->_mode = ResizingMode::Stretch;
    return img;
}

// Reinterprets the same pixels without resampling: 100 pixels go from 100 points at scale 1 to 50
// at scale 2.
std::shared_ptr<Image> Image::withScale(double scale) const {
    auto img = std::make_shared<Image>(*this);
    img->_scale = scale > 0 ? scale : 1;
    return img;
}

// Names the copy only; the cache used by named() is not touched.
std::shared_ptr<Image> Image::withName(const std::string& name) const {
    auto img = std::make_shared<Image>(*this);
    img->_name = name;
    return img;
}

std::shared_ptr<Image> Image::grayScale() const {
    int w = pixelWidth(), h = pixelHeight();
    auto out = blank(w, h, _scale);
    cairo_surface_flush(_pixels->surface);
    const unsigned char* src = cairo_image_surface_get_data(_pixels->surface);
    unsigned char* dst = cairo_image_surface_get_data(out->_pixels->surface);
    int ss = cairo_image_surface_get_stride(_pixels->surface);
    int ds = cairo_image_surface_get_stride(out->_pixels->surface);
    for (int y = 0; y < h; ++y) {
        auto* s = reinterpret_cast<const uint32_t*>(src + y * ss);
        auto* d = reinterpret_cast<uint32_t*>(dst + y * ds);
        for (int x = 0; x < w; ++x) {
            uint32_t p = s[x];
            uint32_t a = p >> 24, r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // Premultiplied components stay premultiplied under a linear mix.
            uint32_t l = static_cast<uint32_t>(std::lround(0.2989 * r + 0.587 * g + 0.114 * b));
            // Premultiplied colour may not exceed its alpha, so the result is capped. A pixel with
            // alpha 128 and red, green, blue 128, 64, 32 mixes to 79.5, just under, and becomes 79
            // in all three.
            l = std::min(l, a);
            d[x] = (a << 24) | (l << 16) | (l << 8) | l;
        }
    }
    // Tells Cairo that the pixels were changed without its drawing calls, so that it does not rely
    // on older contents.
    cairo_surface_mark_dirty(out->_pixels->surface);
    // The name is carried over, but caps and resizing mode are not.
    out->_name = _name;
    return out;
}

std::shared_ptr<Image> Image::resized(Size size, double scale) const {
    // Zero or less means: keep this image's scale.
    if (scale <= 0) scale = _scale;
    int w = std::max(1, static_cast<int>(std::lround(size.width * scale)));
    int h = std::max(1, static_cast<int>(std::lround(size.height * scale)));
    auto out = blank(w, h, scale);
    cairo_t* cr = cairo_create(out->_pixels->surface);
    // The factors come from the rounded pixel counts, not from the size asked for. 33.3 points at
    // scale 2 become 67 pixels, and the picture is stretched to exactly 67, leaving no uncovered
    // edge.
    cairo_scale(cr, static_cast<double>(w) / pixelWidth(), static_cast<double>(h) / pixelHeight());
    cairo_set_source_surface(cr, _pixels->surface, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    // Repeats the border pixels outwards, so that filtering at the edges does not mix in
    // transparency.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_destroy(cr);
    return out;
}

// Takes pixels, not points, and returns null when nothing of the rectangle lies inside the image.
std::shared_ptr<Image> Image::cropped(int x, int y, int width, int height) const {
    // The far edges are worked out before x and y are clamped. With x = -5 and width 20 the crop
    // ends at 15 and is 15 wide; clamping x first would make it 20.
    const int right = std::clamp(x + std::max(width, 0), 0, pixelWidth());
    const int bottom = std::clamp(y + std::max(height, 0), 0, pixelHeight());
    x = std::clamp(x, 0, pixelWidth());
    y = std::clamp(y, 0, pixelHeight());
    if (right <= x || bottom <= y) return nullptr;
    cairo_surface_flush(_pixels->surface);
    const int stride = cairo_image_surface_get_stride(_pixels->surface);
    // Address of the first pixel of the crop, at four bytes per pixel. The wide type keeps the
    // product from overflowing int in large images.
    unsigned char* data =
        cairo_image_surface_get_data(_pixels->surface) + ptrdiff_t{y} * stride + ptrdiff_t{x} * 4;
    // Cairo neither copies nor owns this memory. With the parent's stride, each row step lands on
    // the same column of the next row.
    auto part = std::make_shared<Pixels>(
        cairo_image_surface_create_for_data(data, CAIRO_FORMAT_ARGB32, right - x, bottom - y, stride));
    // Keeps the parent's pixels alive as long as the crop, whose surface points into them.
    part->whole = _pixels;
    return std::make_shared<Image>(std::move(part), _scale);
}

// A dark mask shows the image and a light one hides it: black gives full coverage, white none.
std::shared_ptr<Image> Image::maskedWith(const Image& mask) const {
    int w = pixelWidth(), h = pixelHeight();
    // The mask stretched to this image's pixels, then its brightness turned into coverage.
    auto scaledMask = mask.resized({w / _scale, h / _scale}, _scale);
    auto out = blank(w, h, _scale);
    cairo_surface_flush(_pixels->surface);
    cairo_surface_flush(scaledMask->_pixels->surface);
    const unsigned char* src = cairo_image_surface_get_data(_pixels->surface);
    const unsigned char* msk = cairo_image_surface_get_data(scaledMask->_pixels->surface);
    unsigned char* dst = cairo_image_surface_get_data(out->_pixels->surface);
    // Each surface has its own stride, since a crop keeps the wider rows of its parent.
    int ss = cairo_image_surface_get_stride(_pixels->surface);
    int ms = cairo_image_surface_get_stride(scaledMask->_pixels->surface);
    int ds = cairo_image_surface_get_stride(out->_pixels->surface);
    for (int y = 0; y < h; ++y) {
        auto* s = reinterpret_cast<const uint32_t*>(src + y * ss);
        auto* m = reinterpret_cast<const uint32_t*>(msk + y * ms);
        auto* d = reinterpret_cast<uint32_t*>(dst + y * ds);
        for (int x = 0; x < w; ++x) {
            uint32_t mp = m[x];
            uint32_t ma = mp >> 24;
            double bright = 1.0; // transparent mask pixels count as light
            if (ma > 0) {
                // Undoes the premultiplication, so that brightness does not depend on the mask's
                // alpha: a component of 64 under alpha 128 counts as 127.5.
                double r = ((mp >> 16) & 0xFF) * 255.0 / ma, g = ((mp >> 8) & 0xFF) * 255.0 / ma,
                       b = (mp & 0xFF) * 255.0 / ma;
                bright = (0.2989 * r + 0.587 * g + 0.114 * b) / 255.0;
            }
            double cover = 1.0 - std::clamp(bright, 0.0, 1.0);
            uint32_t p = s[x];
            // Alpha and colours shrink by the same factor, which keeps the pixel validly
            // premultiplied. Mask grey 128 gives a coverage of about 0.498 and takes 200 to 100.
            auto mul = [cover](uint32_t c) { return static_cast<uint32_t>(std::lround(c * cover)); };
            d[x] = (mul(p >> 24) << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) |
                   mul(p & 0xFF);
        }
    }
    cairo_surface_mark_dirty(out->_pixels->surface);
    return out;
}

std::vector<uint8_t> Image::pngData() const {
    return encodePNG(*this);
}

std::vector<uint8_t> Image::jpegData(double quality) const {
    return encodeJPEG(*this, quality);
}

namespace {
bool writeBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Checked before the file is opened, so that having nothing to write does not truncate a file
    // already there.
    if (bytes.empty()) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}
} // namespace

bool Image::writePNG(const std::string& path) const {
    return writeBytes(path, pngData());
}

bool Image::writeJPEG(const std::string& path, double quality) const {
    return writeBytes(path, jpegData(quality));
}

// Returns the colour with premultiplication undone: alpha 128 with red 64 gives red 0.5. Positions
// outside the image give a default Color.
Color Image::pixelAt(int x, int y) const {
    if (x < 0 || y < 0 || x >= pixelWidth() || y >= pixelHeight()) return Color();
    cairo_surface_flush(_pixels->surface);
    const unsigned char* data = cairo_image_surface_get_data(_pixels->surface);
    int stride = cairo_image_surface_get_stride(_pixels->surface);
    uint32_t p = reinterpret_cast<const uint32_t*>(data + y * stride)[x];
    uint32_t a = p >> 24;
    // There is no colour to recover at alpha 0, and the division below would be by zero.
    if (a == 0) return Color(0, 0, 0, 0);
    auto un = [a](uint32_t c) { return std::min(1.0, c / static_cast<double>(a)); };
    return Color(un((p >> 16) & 0xFF), un((p >> 8) & 0xFF), un(p & 0xFF), a / 255.0);
}

// Averages the absolute difference over all four bytes of each pixel, premultiplied and with alpha
// included: one byte off by 80 in a 2 x 1 image gives 80 / 8 = 10. Scales are not compared.
// Different pixel sizes give 255, the largest value the average can reach.
double Image::meanDifference(const Image& other) const {
    if (other.pixelWidth() != pixelWidth() || other.pixelHeight() != pixelHeight()) return 255;
    cairo_surface_flush(_pixels->surface);
    cairo_surface_flush(other._pixels->surface);
    const unsigned char* a = cairo_image_surface_get_data(_pixels->surface);
    const unsigned char* b = cairo_image_surface_get_data(other._pixels->surface);
    int sa = cairo_image_surface_get_stride(_pixels->surface),
        sb = cairo_image_surface_get_stride(other._pixels->surface);
    double sum = 0;
    for (int y = 0; y < pixelHeight(); ++y)
        for (int x = 0; x < pixelWidth() * 4; ++x)
            sum += std::abs(int(a[y * sa + x]) - int(b[y * sb + x]));
    return sum / (static_cast<double>(pixelWidth()) * pixelHeight() * 4);
}

} // namespace ui
