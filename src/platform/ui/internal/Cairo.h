#pragma once
// Private to the ui target: the Cairo side of images and drawing. Never include from a public
// header.
#include "ui/Color.h"
#include "ui/Image.h"

#include <cairo.h>

namespace ui {

struct Image::Pixels {
    cairo_surface_t* surface = nullptr; // CAIRO_FORMAT_ARGB32
    // For a part of another picture (Image::cropped): the pixels the surface lies in.
    std::shared_ptr<const Pixels> whole;
    explicit Pixels(cairo_surface_t* s)
        : surface(s) {}
    ~Pixels() {
        if (surface) cairo_surface_destroy(surface);
    }
    Pixels(const Pixels&) = delete;
    Pixels& operator=(const Pixels&) = delete;
    int width() const { return cairo_image_surface_get_width(surface); }
    int height() const { return cairo_image_surface_get_height(surface); }
};

namespace cairo_util {
// A new ARGB32 surface cleared to transparent.
cairo_surface_t* createSurface(int w, int h);
void setSourceColor(cairo_t* cr, const Color& c, double alphaFactor = 1.0);
// Draws an image into a rectangle (points of the current user space), honouring its caps.
void drawImage(cairo_t* cr, const Image& image, const Rect& rect, double alpha = 1.0);
// Adds a rounded rectangle to the path; corners: bit mask (1 top-left, 2 top-right,
// 4 bottom-left, 8 bottom-right).
void roundedRect(cairo_t* cr, const Rect& r, double radius, unsigned corners = 15);
} // namespace cairo_util

} // namespace ui
