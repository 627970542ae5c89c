#pragma once
// Private to the ui target: a litehtml document drawn with the toolkit's drawing.
#include "ui/Font.h"
#include "ui/Geometry.h"
#include "ui/Image.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {

class GraphicsContext;

struct HtmlDocument {
    // Parses the page; base: the URL relative links, images and style sheets resolve
    // against.
    static std::shared_ptr<HtmlDocument> create(const std::string& html, const std::string& base);
    virtual ~HtmlDocument() = default;
    // Lays the page out for a width (points); returns the height.
    virtual double layout(double width, Size viewport) = 0;
    virtual double height() const = 0;
    virtual void draw(GraphicsContext& g, const Rect& clip) = 0;
    virtual const std::string& title() const = 0;
    // A press and a release at a point of the page; returns the link the release activated
    // (empty when none).
    virtual void pointerDown(Point p) = 0;
    virtual std::string pointerUp(Point p) = 0;
    // Where the link whose text is `text` lies on the laid-out page (the first such link);
    // none when there is none.
    virtual std::optional<Rect> linkArea(const std::string& text) = 0;
};

} // namespace ui
