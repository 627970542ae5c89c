/*
 * Draws the pictures and backgrounds of bars and turns bar button items into views. viewForBarItem
 * hands out an item's custom view or makes a BarButton, whose refresh() reads the item again and
 * sets image, title, colours and background from it. Pictures come from the item or from
 * systemItemImage, which draws black templates once and keeps them in a static cache; tintedImage
 * then makes a coloured copy for each button state. Sizing and the chevron depend on what
 * refresh() has set, so a changed item needs a refresh() before the button is measured or drawn
 * again.
 */
#include "ui/internal/BarSupport.h"

#include "ui/GraphicsContext.h"
#include "ui/Label.h"
#include "ui/internal/Cairo.h"

#include <cmath>
#include <map>

namespace ui {

// The colour is painted through the image as a mask, so only the image's alpha counts and its own
// colours are lost. The two alphas multiply: a half covered pixel under a colour of alpha 0.3 ends
// at 0.15.
std::shared_ptr<Image> tintedImage(const Image& image, const Color& color) {
    int w = image.pixelWidth(), h = image.pixelHeight();
    // Sized in pixels, not points; the scale is handed on below so that the copy has the same size
    // in points.
    cairo_surface_t* s = cairo_util::createSurface(w, h);
    cairo_t* cr = cairo_create(s);
    cairo_util::setSourceColor(cr, color);
    cairo_mask_surface(cr, image.pixels()->surface, 0, 0);
    cairo_destroy(cr);
    cairo_surface_flush(s);
    // Pixels takes over the surface and destroys it, so it is not destroyed here.
    auto out = std::make_shared<Image>(std::make_shared<Image::Pixels>(s), image.scale());
    // The new image knows only pixels and scale, so the caps must be put back or a resizable
    // picture would stretch as a whole.
    if (image.isResizable()) return out->resizableWithCapInsets(image.capInsets());
    return out;
}

// Each item is drawn at its first request and the same image is shared afterwards, so callers must
// colour a copy and leave this one alone.
std::shared_ptr<Image> systemItemImage(BarButtonSystemItem item) {
    static std::map<int, std::shared_ptr<Image>> cache;
    // Looked up with find, since a stored null is an answer too: the item has no picture.
    if (auto it = cache.find(static_cast<int>(item)); it != cache.end()) return it->second;
    ImageContext ic({22, 22}, false, 2.0);
    GraphicsContext& g = ic.context();
    // Black merely supplies alpha here; tintedImage replaces it.
    g.setStrokeColor(Color::blackColor());
    g.setFillColor(Color::blackColor());
    g.setLineWidth(1.5);
    g.setLineCap(LineCap::Round);
    g.setLineJoin(LineJoin::Round);
    auto line = [&](Point a, Point b) {
        g.beginPath();
        g.moveTo(a);
        g.lineTo(b);
        g.strokePath();
    };
    switch (item) {
    case BarButtonSystemItem::Add:
        line({11, 3}, {11, 19});
        line({3, 11}, {19, 11});
        break;
    case BarButtonSystemItem::Action:
        g.beginPath();
        g.moveTo({7, 9});
        g.lineTo({4, 9});
        g.lineTo({4, 21});
        g.lineTo({18, 21});
        g.lineTo({18, 9});
        g.lineTo({15, 9});
        g.strokePath();
        line({11, 1}, {11, 14});
        line({7, 5}, {11, 1});
        line({15, 5}, {11, 1});
        break;
    case BarButtonSystemItem::Refresh:
        g.beginPath();
        // The start angle of -60 degrees lies at about (14.5, 5.9), where the two lines below form
        // the arrowhead. The end angle is about 236 degrees, so counting upward from the start
        // leaves a gap of some 64 degrees at the top.
        g.addArc({11, 12}, 7, -M_PI / 3, -M_PI / 2 + 2 * M_PI - 0.6, true);
        g.strokePath();
        line({14.5, 2}, {14.5, 6.5});
        line({14.5, 6.5}, {10, 6.5});
        break;
    case BarButtonSystemItem::Stop:
        line({5, 5}, {17, 17});
        line({17, 5}, {5, 17});
        break;
    case BarButtonSystemItem::Trash:
        line({3, 5}, {19, 5});
        g.strokeRect({8, 2, 6, 3});
        g.strokeRect({5, 5, 12, 15});
        line({9, 8}, {9, 17});
        line({13, 8}, {13, 17});
        break;
    case BarButtonSystemItem::Search:
        g.strokeEllipse({3, 3, 11, 11});
        line({12, 12}, {19, 19});
        break;
    case BarButtonSystemItem::Play:
        g.beginPath();
        g.moveTo({6, 3});
        g.lineTo({18, 11});
        g.lineTo({6, 19});
        g.closePath();
        g.fillPath();
        break;
    case BarButtonSystemItem::Pause:
        g.fillRect({6, 4, 3.5, 14});
        g.fillRect({12.5, 4, 3.5, 14});
        break;
    case BarButtonSystemItem::Rewind:
    case BarButtonSystemItem::FastForward: {
        // Both items are two triangles, 9 wide, side by side from x = 2 to 20. Forward has its tip
        // at x0 + 9; rewind swaps the two x values, which puts the tip at x0.
        bool fwd = item == BarButtonSystemItem::FastForward;
        for (double x0 : {2.0, 11.0}) {
            g.beginPath();
            g.moveTo({fwd ? x0 : x0 + 9, 5});
            g.lineTo({fwd ? x0 + 9 : x0, 11});
            g.lineTo({fwd ? x0 : x0 + 9, 17});
            g.closePath();
            g.fillPath();
        }
        break;
    }
    case BarButtonSystemItem::Compose:
        g.strokeRect({3, 5, 14, 14});
        line({10, 12}, {20, 2});
        break;
    case BarButtonSystemItem::Reply:
        g.beginPath();
        g.moveTo({9, 4});
        g.lineTo({3, 10});
        g.lineTo({9, 16});
        g.strokePath();
        g.beginPath();
        g.moveTo({3, 10});
        g.curveTo({12, 10}, {19, 11}, {19, 19});
        g.strokePath();
        break;
    case BarButtonSystemItem::Camera:
        g.strokeRect({2, 6, 18, 13});
        g.strokeEllipse({7, 8.5, 8, 8});
        g.fillRect({7, 3, 8, 3});
        break;
    case BarButtonSystemItem::Organize:
        g.strokeRect({3, 8, 16, 11});
        line({3, 8}, {6, 4});
        line({6, 4}, {16, 4});
        line({16, 4}, {19, 8});
        break;
    case BarButtonSystemItem::Bookmarks:
        g.beginPath();
        g.moveTo({5, 2});
        g.lineTo({17, 2});
        g.lineTo({17, 20});
        g.lineTo({11, 15});
        g.lineTo({5, 20});
        g.closePath();
        g.strokePath();
        break;
    default:
        // The null is remembered as well; refresh() then falls back to the item's title.
        cache[static_cast<int>(item)] = nullptr;
        return nullptr;
    }
    auto img = ic.image();
    cache[static_cast<int>(item)] = img;
    return img;
}

// ---- background ----

BarBackgroundView::BarBackgroundView() {
    setOpaque(false);
    setUserInteractionEnabled(false);
    setPrivateSubview(true);
}

// An image takes the place of the colour, and the edge line is drawn last so that it lies on top
// of either.
void BarBackgroundView::drawRect(GraphicsContext& g, const Rect&) {
    Rect b = bounds();
    if (image)
        g.drawImage(*image, b);
    else if (!color.isClear()) {
        g.setFillColor(color);
        g.fillRect(b);
    }
    if (hairline == 0) return;
    // Half a point high and inside the bounds: in a bar 44 high the bottom line starts at 43.5.
    // Any value other than 0 and 1 means the top edge.
    double y = hairline == 1 ? b.maxY() - 0.5 : b.y();
    if (shadowImage) {
        // A shadow image replaces the plain line. It is stretched to the bar's width but keeps its
        // height, so one 3 high starts at 41 in a bar 44 high.
        g.drawImage(*shadowImage, Rect{b.x(), hairline == 1 ? b.maxY() - shadowImage->size().height : b.y(),
                                       b.width(), shadowImage->size().height});
        return;
    }
    g.setFillColor(Color::white(0, 0.3));
    g.fillRect({b.x(), y, b.width(), 0.5});
}

// ---- buttons ----

std::shared_ptr<BarButton> BarButton::create(const std::shared_ptr<BarButtonItem>& item, bool isBack) {
    auto b = std::make_shared<BarButton>();
    // Stored before the view is set up, because sizeThatFits and refresh() use _item unchecked.
    b->_item = item;
    b->_back = isBack;
    b->setButtonType(ButtonType::System);
    b->initWithFrame({});
    b->titleLabel()->setFont(item->style() == BarButtonItemStyle::Done ? Font::boldSystemFont(17)
                                                                       : Font::systemFont(17));
    std::weak_ptr<BarButtonItem> weak = item;
    b->addAction(
        [weak](Control&) {
            // The pointer from lock() keeps the item alive while its action runs, even if that
            // action removes the button.
            if (auto i = weak.lock()) i->sendAction();
        },
        ControlEvent::TouchUpInside);
    b->refresh();
    return b;
}

// Can be called again at any time: both branches below set image and title, so nothing stays
// behind when an item changes from one to the other.
void BarButton::refresh() {
    const BarButtonItem& it = *_item;
    std::optional<Color> tint = it.tintColor();
    // The item's own tint goes before the one of the view.
    Color color = tint.value_or(tintColor());
    setEnabled(it.isEnabled());
    setAccessibilityLabel(it.title());
    std::shared_ptr<Image> image = it.image();
    if (!image && it.systemItem()) image = systemItemImage(*it.systemItem());
    if (image) {
        // The colour is fixed in the pixels, so each state needs its own copy and a new tint needs
        // new copies.
        setImage(tintedImage(*image, color), ControlState::Normal);
        setImage(tintedImage(*image, color.withAlpha(0.3)), ControlState::Highlighted);
        setTitle({}, ControlState::Normal);
    } else {
        setImage(nullptr, ControlState::Normal);
        setImage(nullptr, ControlState::Highlighted);
        setTitle(it.title(), ControlState::Normal);
    }
    auto normal = it.titleTextAttributesForState(ControlState::Normal);
    auto highlighted = it.titleTextAttributesForState(ControlState::Highlighted);
    if (normal.font) titleLabel()->setFont(*normal.font);
    setTitleColor(normal.textColor.value_or(color), ControlState::Normal);
    // Falls back in steps: the highlighted colour, then the normal text colour at alpha 0.3, then
    // the tint at alpha 0.3.
    setTitleColor(highlighted.textColor.value_or(normal.textColor.value_or(color).withAlpha(0.3)),
                  ControlState::Highlighted);
    setTitleColor(Color::white(0.56, 0.6), ControlState::Disabled);
    if (normal.shadowColor) setTitleShadowColor(*normal.shadowColor, ControlState::Normal);
    if (normal.shadowOffset) titleLabel()->setShadowOffset(*normal.shadowOffset);
    for (unsigned st : {ControlState::Normal, ControlState::Highlighted}) {
        auto bg = _back ? it.backButtonBackgroundImageForState(st, BarMetrics::Default)
                        : it.backgroundImageForState(st, BarMetrics::Default);
        // Set even when null, which takes away an earlier background.
        setBackgroundImage(bg, st);
    }
    // Must follow the loop above, as it asks for the background just set. Without one, 18 points
    // leave room for the chevron, which reaches to about x = 11.5; a background image gets 6.
    if (_back) setTitleEdgeInsets({0, backgroundImageForState(ControlState::Normal) ? 6.0 : 18.0, 0, 0});
    setNeedsDisplay();
}

void BarButton::tintColorDidChange() {
    Button::tintColorDidChange();
    // The hook may run before create() has stored the item.
    if (_item) refresh();
}

void BarButton::didMoveToSuperview() {
    if (_item && superview()) refresh();
}

// The proposed size is ignored. An explicit width wins, then the image (22 wide gives 34, 14 wide
// gives the minimum of 30), then the title.
Size BarButton::sizeThatFits(Size) const {
    const BarButtonItem& it = *_item;
    double h = 30;
    if (it.width() > 0) return {it.width(), h};
    if (auto img = currentImage()) return {std::max(img->size().width + 12, 30.0), h};
    double text = TextMetrics::sizeWithFont(currentTitle(), titleLabel()->font()).width;
    double pad = backgroundImageForState(ControlState::Normal) ? 12 : 6;
    // 26 is the title inset of 18 plus 8 behind the text; with a background it is 6 plus 14. A
    // title 40 wide gives 66 or 60, where an ordinary button gets 52 or 64.
    if (_back) return {text + (backgroundImageForState(ControlState::Normal) ? 20 : 26), h};
    return {std::max(text + 2 * pad, 30.0), h};
}

void BarButton::drawRect(GraphicsContext& g, const Rect&) {
    if (!_back || backgroundImageForState(ControlState::Normal)) return;
    Rect b = bounds();
    // Taking the current title colour makes the chevron fade together with the title while
    // pressed.
    g.setStrokeColor(currentTitleColor());
    g.setLineWidth(3);
    g.setLineCap(LineCap::Round);
    g.setLineJoin(LineJoin::Round);
    double cy = b.midY();
    g.beginPath();
    g.moveTo({10, cy - 10});
    g.lineTo({3, cy});
    g.lineTo({10, cy + 10});
    g.strokePath();
}

// A null result stands for a missing item or a space, so the caller has to deal with it. For a
// custom view isBack has no effect.
std::shared_ptr<View> viewForBarItem(const std::shared_ptr<BarButtonItem>& item, bool isBack) {
    if (!item) return nullptr;
    if (item->customView()) return item->customView();
    if (item->isSpace()) return nullptr;
    return BarButton::create(item, isBack);
}

// An entry that holds null counts as set and stops the fallback. With {0: A, 1: null}, metrics 1
// gives a null image and metrics 2 gives A.
std::optional<std::shared_ptr<Image>>
backgroundForMetrics(const std::map<int, std::shared_ptr<Image>>& images, int metrics) {
    for (int key : {metrics, 0}) {
        auto it = images.find(key);
        if (it != images.end()) return it->second;
    }
    return std::nullopt;
}

} // namespace ui
