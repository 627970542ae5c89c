#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace ui {

class GraphicsContext;
class Image;
class Layer;
class View;

// Headless rendering of layer trees through Cairo, at scale 1 or 2 (pixels per point). What
// is drawn is what the screen would show now: presentation values of running animations.
struct Renderer {
    // The view's bounds (its own position and transform ignored); lays the tree out first.
    static std::shared_ptr<Image> renderView(const View& view, double scale, bool layout = true);
    static std::shared_ptr<Image> renderLayer(const Layer& layer, double scale);
    static bool writePNG(const View& view, double scale, const std::string& path);
    // The screen: every shown window by level, each at its frame (lays them out first).
    static std::shared_ptr<Image> renderScreen(double scale);
    static bool writeScreenPNG(double scale, const std::string& path);
    // Draws a layer tree into a context whose user space is the layer's bounds space.
    static void renderLayerInContext(const Layer& layer, GraphicsContext& context);
    // Drops every cached drawing of the tree (tests; a change of the render scale does this
    // by itself).
    static void invalidateTree(const Layer& layer);
};

// The screen drawn frame after frame into the same pixels, as a window shows it: the picture
// renderScreen makes, without a new full-screen picture (allocated, faulted in, copied and
// freed) per frame. The pixels are made again only when the screen's size or the scale
// changes. Pixels are 32-bit, premultiplied ARGB in the machine's byte order, opaque.
class ScreenCanvas {
public:
    ScreenCanvas();
    ~ScreenCanvas();
    ScreenCanvas(const ScreenCanvas&) = delete;
    ScreenCanvas& operator=(const ScreenCanvas&) = delete;

    // Draws every shown window by level, each at its frame (laid out first).
    void render(double scale);

    const uint8_t* data() const;
    int stride() const;
    int pixelWidth() const;
    int pixelHeight() const;
    // How often the pixels were made (a new size or scale).
    size_t allocations() const { return _allocations; }

private:
    struct Surface;
    std::unique_ptr<Surface> _surface;
    size_t _allocations = 0;
};

} // namespace ui
