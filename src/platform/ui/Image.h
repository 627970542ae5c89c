#pragma once
#include "ui/Color.h"
#include "ui/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// An immutable bitmap with a scale (points = pixels / scale) and optional cap insets for
// stretching. Pixels are premultiplied ARGB, shared between derived images. Images can be
// loaded, derived and encoded on any thread; drawing text is for the main thread.
class Image : public std::enable_shared_from_this<Image> {
public:
    enum class ResizingMode { Stretch, Tile };
    struct Pixels; // private: a Cairo image surface

    // Pictures come from outside (the user's folder, downloads, caches): a file is read only
    // when it holds at most kMaximumFileBytes, and a picture is decoded only when its header
    // declares at most kMaximumPixels, at most kMaximumSide a side (what an image surface can
    // hold). Both lie far above a camera's photo (the largest phone sensors give 200 million
    // pixels in some tens of MiB), and keep one decoded picture within 1 GiB of memory. A
    // picture is decoded straight into its pixels, so decoding one takes no more than that
    // besides its file's bytes: a JPEG in several scans (a progressive one), whose decoder holds
    // all of its coefficients as well, is decoded only when both fit in it.
    static constexpr uint64_t kMaximumFileBytes = uint64_t{256} << 20;
    static constexpr int64_t kMaximumPixels = int64_t{16384} * 16384;
    static constexpr int kMaximumSide = 32767;

    // A resource image by name: "name", "name.png", "name@2x", "dir/name.jpg". Looks for the
    // "@2x" file first when the preferred scale is 2, then the plain file; cached.
    static std::shared_ptr<Image> named(const std::string& name);
    // The picture in the file (a link followed): none for anything but a regular file (a FIFO
    // or a device is neither waited on nor read), for a larger file than kMaximumFileBytes, for
    // one that has nothing to give before its end (it is read without waiting), and as
    // fromData() says.
    static std::shared_ptr<Image> fromFile(const std::string& path);
    // Why fromFile() would give no picture, told from the file's kind, size and header alone
    // (nothing is decoded): "it is not a regular file", "it is too large (68719476736 bytes,
    // at most 268435456)", "it has nothing to give now (it is no ordinary file)", "it is no PNG
    // or JPEG picture", "it declares 100000 x 100000 pixels (...)", "it declares 16000 x 16000
    // pixels in several scans, which take 1792000000 bytes to decode (at most 1073741824)". None
    // when it may load (its data can still be broken).
    static std::optional<std::string> fileProblem(const std::string& path);
    // PNG or JPEG bytes (by signature); none when undecodable or larger than the bounds above.
    static std::shared_ptr<Image> fromData(const std::vector<uint8_t>& bytes, double scale = 1.0);
    // The picture in PNG or JPEG bytes at most `maximumSide` pixels a side: a larger one scaled
    // down to that (its proportions kept, each pixel the mean of those it covers) as it is
    // decoded, so that it is never held whole at its own size; scale 1. None as fromData()
    // says, and when decoding it takes more than `maximumDecodeBytes` besides the bytes.
    static std::shared_ptr<Image> fromDataFitting(const uint8_t* bytes, size_t size, int maximumSide,
                                                  uint64_t maximumDecodeBytes);
    // What fromDataFitting() takes in memory besides the bytes, from the header alone (the kept
    // pixels and the decoder's own: a JPEG in several scans holds all of its coefficients); none
    // when the bytes hold no picture that is decoded.
    static std::optional<uint64_t> decodeBytesFitting(const uint8_t* bytes, size_t size, int maximumSide);
    // A size-point image filled with the colour (1 x 1 by default).
    static std::shared_ptr<Image> fromColor(const Color& color, Size size = {1, 1}, double scale = 1.0);
    // Transparent pixels.
    static std::shared_ptr<Image> blank(int pixelWidth, int pixelHeight, double scale = 1.0);
    // Scale used to pick "@2x" files (2 unless changed).
    static void setPreferredScale(double scale);
    static void clearCache();

    Size size() const;
    int pixelWidth() const;
    int pixelHeight() const;
    double scale() const { return _scale; }
    // The resource name it was loaded by (empty for made images).
    const std::string& name() const { return _name; }

    // Stretching: the caps are drawn unscaled, the middle stretched.
    EdgeInsets capInsets() const { return _capInsets; }
    ResizingMode resizingMode() const { return _mode; }
    bool isResizable() const { return !_capInsets.isZero(); }
    std::shared_ptr<Image> resizableWithCapInsets(const EdgeInsets& insets,
                                                  ResizingMode mode = ResizingMode::Stretch) const;
    // Left and top caps; the stretchable middle is the one point after each cap.
    std::shared_ptr<Image> stretchableWithCaps(int leftCapWidth, int topCapHeight) const;
    int leftCapWidth() const { return _leftCap; }
    int topCapHeight() const { return _topCap; }

    // Derived images.
    std::shared_ptr<Image> grayScale() const;
    std::shared_ptr<Image> resized(Size size, double scale = 0 /* keep */) const;
    // The part of the picture in that rectangle of pixels (cut to the picture), sharing its
    // pixels: nothing is copied, however large the picture. None when nothing is left. A part
    // can be drawn scaled where the whole cannot: the drawing library scales no picture of
    // 32767 pixels a side or more.
    std::shared_ptr<Image> cropped(int x, int y, int width, int height) const;
    // Mask by another image's brightness: dark shows, light cuts (the mask is stretched over
    // this image).
    std::shared_ptr<Image> maskedWith(const Image& mask) const;
    std::shared_ptr<Image> withScale(double scale) const;
    std::shared_ptr<Image> withName(const std::string& name) const;

    // Encoding.
    std::vector<uint8_t> pngData() const;
    // quality 0..1.
    std::vector<uint8_t> jpegData(double quality) const;
    bool writePNG(const std::string& path) const;
    bool writeJPEG(const std::string& path, double quality) const;

    // Unpremultiplied colour of one pixel (tests, masks).
    Color pixelAt(int x, int y) const;
    // Mean difference to another image of the same pixel size, 0..255 per channel (tests).
    double meanDifference(const Image& other) const;

    // The pixel rows (premultiplied ARGB, 32 bits native-endian), for hosts that show images.
    const uint8_t* data() const;
    int stride() const;

    const std::shared_ptr<Pixels>& pixels() const { return _pixels; }
    Image(std::shared_ptr<Pixels> pixels, double scale);

private:
    std::shared_ptr<Pixels> _pixels;
    double _scale = 1;
    std::string _name;
    EdgeInsets _capInsets;
    ResizingMode _mode = ResizingMode::Stretch;
    int _leftCap = 0;
    int _topCap = 0;
};

using ImagePtr = std::shared_ptr<Image>;

} // namespace ui
