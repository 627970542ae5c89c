/*
 * Keeps titles, colours and images in maps keyed by a control state mask and shows them through
 * three subviews: a background image, an image and a label. A setter for a per-state value stores
 * it and calls refresh, which looks up the values for the current state, writes them to the
 * subviews and asks for layout; the inset setters only ask for layout. layoutSubviews then places
 * image and title as one row, image first, reading sizes from what the subviews hold at that
 * moment. Both init paths go through setup, which puts the subviews into the tree.
 */
#include "ui/Button.h"

#include "ui/Enums.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layout.h"
#include "ui/Reflection.h"
#include "ui/ViewDump.h"
#include "ui/internal/Cairo.h"

#include <cmath>

namespace ui {

UI_DEFINE_CLASS(Button, "Button")

void Button::registerMembers(ClassBuilder<Button>& c) {
    // The table goes with the state argument of each per-state method; nullptr stands for a value
    // argument that has no table.
    const EnumTable* st = &enums::controlState();
    c.property("buttonType", &Button::buttonType, &Button::setButtonType, &enums::buttonType())
        .property("contentEdgeInsets", &Button::contentEdgeInsets, &Button::setContentEdgeInsets)
        .property("titleEdgeInsets", &Button::titleEdgeInsets, &Button::setTitleEdgeInsets)
        .property("imageEdgeInsets", &Button::imageEdgeInsets, &Button::setImageEdgeInsets)
        .property("adjustsImageWhenHighlighted", &Button::adjustsImageWhenHighlighted,
                  &Button::setAdjustsImageWhenHighlighted)
        .property("adjustsImageWhenDisabled", &Button::adjustsImageWhenDisabled,
                  &Button::setAdjustsImageWhenDisabled)
        .property("showsTouchWhenHighlighted", &Button::showsTouchWhenHighlighted,
                  &Button::setShowsTouchWhenHighlighted)
        .readonly("titleLabel", &Button::titleLabel)
        .readonly("imageView", &Button::imageView)
        .readonly("currentTitle", &Button::currentTitle)
        .method("setTitle:forState:", &Button::setTitle, {nullptr, st})
        .method("setTitleColor:forState:", &Button::setTitleColor, {nullptr, st})
        .method("setTitleShadowColor:forState:", &Button::setTitleShadowColor, {nullptr, st})
        .method("setImage:forState:", &Button::setImage, {nullptr, st})
        .method("setBackgroundImage:forState:", &Button::setBackgroundImage, {nullptr, st})
        .method("titleForState:", &Button::titleForState, {st});
}

std::shared_ptr<Button> Button::create(ButtonType type, const Rect& frame) {
    auto b = std::make_shared<Button>();
    // Set before initWithFrame, because setup there ends in refresh, which picks the default title
    // colour by type.
    b->_type = type;
    b->initWithFrame(frame);
    return b;
}

// The subviews are made here but added only in setup. refresh and layout use them without null
// checks, so they have to exist before any setter runs.
Button::Button() {
    setOpaque(false);
    _titleLabel = std::make_shared<Label>();
    _imageView = std::make_shared<ImageView>();
    _backgroundView = std::make_shared<ImageView>();
    _titleLabel->setFont(Font::systemFont(15));
    _titleLabel->setLineBreakMode(LineBreakMode::TruncateMiddle);
    _titleLabel->setTextAlignment(TextAlignment::Center);
    _titleLabel->setShadowOffset({0, 0});
    _titleLabel->setPrivateSubview(true);
    _imageView->setPrivateSubview(true);
    _backgroundView->setPrivateSubview(true);
}

void Button::setup() {
    // A second init call must not add the subviews again.
    if (_setUp) return;
    _setUp = true;
    // Added back to front: the background lies under the image, and the title is on top.
    addSubview(_backgroundView);
    addSubview(_imageView);
    addSubview(_titleLabel);
    _backgroundView->setHidden(true);
    _imageView->setHidden(true);
    refresh();
}

void Button::initWithFrame(const Rect& frame) {
    Control::initWithFrame(frame);
    setup();
}

void Button::initWithCoder(LayoutCoder& coder) {
    // The reverse order of initWithFrame: the subviews are in the tree before the base class reads
    // the layout, so whatever it adds or sets finds the button complete.
    setup();
    Control::initWithCoder(coder);
}

void Button::setButtonType(ButtonType type) {
    _type = type;
    // The type decides the fallback title colour, so the label has to be resolved again.
    refresh();
}

// Matches the whole mask, not single bits, then falls back to Normal, then to null. With entries
// for Normal and Highlighted, the state Highlighted | Disabled matches neither key exactly and
// gets the Normal value. The pointer refers to the map's own entry, so it must not be kept past an
// erase.
template <class T> const T* Button::lookup(const std::map<unsigned, T>& m, unsigned state) {
    auto it = m.find(state);
    if (it != m.end()) return &it->second;
    it = m.find(ControlState::Normal);
    return it != m.end() ? &it->second : nullptr;
}

void Button::setTitle(const std::string& title, unsigned state) {
    // An empty title is stored like any other: that state then shows no text instead of falling
    // back to the normal title.
    _titles[state] = title;
    refresh();
}

std::string Button::titleForState(unsigned state) const {
    // An attributed title wins even when it is only the Normal fallback. With attributed "A" for
    // Normal and plain "B" for Highlighted, the highlighted title is "A".
    if (auto* a = lookup(_attributedTitles, state)) return a->text();
    auto* t = lookup(_titles, state);
    return t ? *t : std::string();
}

void Button::setAttributedTitle(const std::optional<AttributedString>& title, unsigned state) {
    // No value removes the entry, so the state goes back to the normal attributed title or,
    // without one, to the plain titles.
    if (title)
        _attributedTitles[state] = *title;
    else
        _attributedTitles.erase(state);
    refresh();
}

void Button::setTitleColor(const Color& color, unsigned state) {
    _titleColors[state] = color;
    refresh();
}

// A colour set for the state or for Normal comes first. Without one, a Custom button is white;
// other types use the tint colour, or a fixed colour if the Disabled bit is set, whatever other
// bits go with it.
Color Button::titleColorForState(unsigned state) const {
    if (auto* c = lookup(_titleColors, state)) return *c;
    if (_type == ButtonType::Custom) return Color::whiteColor();
    return (state & ControlState::Disabled) ? Color::white(0.56) : tintColor();
}

void Button::setTitleShadowColor(const Color& color, unsigned state) {
    _titleShadowColors[state] = color;
    refresh();
}

// There is no default shadow colour: without an entry the label is given nullopt.
std::optional<Color> Button::titleShadowColorForState(unsigned state) const {
    if (auto* c = lookup(_titleShadowColors, state)) return *c;
    return std::nullopt;
}

void Button::setImage(const std::shared_ptr<Image>& image, unsigned state) {
    // A null image erases the entry, so the map never holds null and refresh can read the presence
    // of a key as "this state has its own image".
    if (image)
        _images[state] = image;
    else
        _images.erase(state);
    refresh();
}

std::shared_ptr<Image> Button::imageForState(unsigned state) const {
    auto* i = lookup(_images, state);
    return i ? *i : nullptr;
}

void Button::setBackgroundImage(const std::shared_ptr<Image>& image, unsigned state) {
    // Null erases here too, for the same reason as in setImage.
    if (image)
        _backgrounds[state] = image;
    else
        _backgrounds.erase(state);
    refresh();
}

std::shared_ptr<Image> Button::backgroundImageForState(unsigned state) const {
    auto* i = lookup(_backgrounds, state);
    return i ? *i : nullptr;
}

std::shared_ptr<Image> Button::currentImage() const {
    return imageForState(state());
}
std::shared_ptr<Image> Button::currentBackgroundImage() const {
    return backgroundImageForState(state());
}

void Button::setContentEdgeInsets(const EdgeInsets& e) {
    // Insets only move things, so a layout pass is enough and no state lookup is needed.
    _contentInsets = e;
    setNeedsLayout();
}
void Button::setTitleEdgeInsets(const EdgeInsets& e) {
    _titleInsets = e;
    setNeedsLayout();
}
void Button::setImageEdgeInsets(const EdgeInsets& e) {
    _imageInsets = e;
    setNeedsLayout();
}
void Button::setAdjustsImageWhenHighlighted(bool a) {
    _adjustsImageWhenHighlighted = a;
    refresh();
}
void Button::setAdjustsImageWhenDisabled(bool a) {
    _adjustsImageWhenDisabled = a;
    refresh();
}

void Button::stateDidChange() {
    // The maps are unchanged, but another key now applies to all of them.
    refresh();
}
void Button::tintColorDidChange() {
    // The tint colour is the fallback title colour of types other than Custom.
    refresh();
}

namespace {
// The pressed look of an image without a highlighted variant: darkened where it is opaque.
std::shared_ptr<Image> darkened(const std::shared_ptr<Image>& img) {
    if (!img) return nullptr;
    // Draws into a new image, since the original is shared with the map and must keep its look for
    // the other states.
    auto out = Image::blank(img->pixelWidth(), img->pixelHeight(), img->scale());
    cairo_t* cr = cairo_create(out->pixels()->surface);
    cairo_set_source_surface(cr, img->pixels()->surface, 0, 0);
    cairo_paint(cr);
    // ATOP keeps the alpha already drawn, so transparent pixels stay transparent. Black at 0.3
    // leaves 70% of the colour: an opaque channel of 200 becomes 140. The operator must change
    // only after the plain copy above.
    cairo_set_operator(cr, CAIRO_OPERATOR_ATOP);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.3);
    cairo_paint(cr);
    cairo_destroy(cr);
    // Completes pending drawing before the pixels are read outside this cairo context.
    cairo_surface_flush(out->pixels()->surface);
    auto named = out->withName(img->name());
    // The caps are carried over so that a stretched background keeps its corners while pressed.
    return img->isResizable() ? named->resizableWithCapInsets(img->capInsets(), img->resizingMode()) : named;
}
} // namespace

// Resolves each per-state value for the current state and overwrites what the subviews held, so
// calling it repeatedly is harmless. It does not change the maps.
void Button::refresh() {
    unsigned s = state();
    // Looked up apart from titleForState, which would reduce the attributed title to its bare
    // text.
    auto* attributed = lookup(_attributedTitles, s);
    if (attributed)
        _titleLabel->setAttributedText(*attributed);
    else
        _titleLabel->setText(titleForState(s));
    _titleLabel->setTextColor(titleColorForState(s));
    _titleLabel->setShadowColor(titleShadowColorForState(s));
    bool pressed = s & ControlState::Highlighted;
    auto img = imageForState(s);
    // Darkens only a borrowed image: count(s) asks for the exact mask, while img may come from the
    // Normal fallback. With an image for Normal alone, Highlighted shows it darkened; with one for
    // Highlighted, that one is shown as it is.
    if (pressed && _adjustsImageWhenHighlighted && !_images.count(s) && img) img = darkened(img);
    _imageView->setImage(img);
    _imageView->setHidden(!img);
    auto bg = backgroundImageForState(s);
    // The background follows the same rule with its own map, so one of the two may be darkened
    // while the other is not.
    if (pressed && _adjustsImageWhenHighlighted && !_backgrounds.count(s) && bg) bg = darkened(bg);
    _backgroundView->setImage(bg);
    _backgroundView->setHidden(!bg);
    setNeedsLayout();
}

Rect Button::contentRect() const {
    return bounds().inset(_contentInsets);
}

void Button::layoutSubviews() {
    Rect content = contentRect();
    // The background covers the full bounds; content insets apply only to image and title.
    _backgroundView->setFrame(bounds());
    Size imageSize = _imageView->image() ? _imageView->image()->size() : Size();
    // Can go negative when the image is wider than the content, hence the clamps below. Content
    // 100 wide, image 30 and title insets 5 and 5 leave 60.
    double titleRoom = content.width() - imageSize.width - _titleInsets.left - _titleInsets.right;
    // A title of several lines wraps within the room beside the image; one line keeps its
    // natural width.
    const double measureWidth = _titleLabel->numberOfLines() == 1 ? 0.0 : std::max(0.0, titleRoom);
    // An empty title takes no space, so an image alone is centred by itself.
    Size titleSize = _titleLabel->text().empty() ? Size() : _titleLabel->sizeThatFits({measureWidth, 0});
    // A title with a natural width of 80 in a room of 60 gets 60, and the label truncates it.
    titleSize.width = std::max(0.0, std::min(titleSize.width, titleRoom));
    titleSize.height = std::min(titleSize.height, std::max(0.0, content.height()));

    auto hAlign = contentHorizontalAlignment();
    auto vAlign = contentVerticalAlignment();
    if (hAlign == ContentHorizontalAlignment::Fill) titleSize.width = std::max(0.0, titleRoom);
    double total = imageSize.width + titleSize.width;
    // Centres image and title as one block. With content from 0 to 100, an image of 20 and a title
    // of 40, x is 20 and the title starts at 40.
    double x = content.x() + (content.width() - total) / 2;
    if (hAlign == ContentHorizontalAlignment::Left || hAlign == ContentHorizontalAlignment::Fill)
        x = content.x();
    if (hAlign == ContentHorizontalAlignment::Right) x = content.maxX() - total;
    // The default case serves both Center and Fill.
    auto yFor = [&](double h) {
        switch (vAlign) {
        case ContentVerticalAlignment::Top:
            return content.y();
        case ContentVerticalAlignment::Bottom:
            return content.maxY() - h;
        default:
            return content.y() + (content.height() - h) / 2;
        }
    };
    // Turns insets into an offset that depends on the alignment: centred content moves by half the
    // difference, so left 10 and right 0 shift it by 5, while aligned content moves by the inset
    // of the edge it rests on. Fill counts as left and top.
    auto shift = [&](const EdgeInsets& in) {
        double dx = hAlign == ContentHorizontalAlignment::Center  ? (in.left - in.right) / 2
                    : hAlign == ContentHorizontalAlignment::Right ? -in.right
                                                                  : in.left;
        double dy = vAlign == ContentVerticalAlignment::Center   ? (in.top - in.bottom) / 2
                    : vAlign == ContentVerticalAlignment::Bottom ? -in.bottom
                                                                 : in.top;
        return Point{dx, dy};
    };
    // Has to come before the yFor calls below, which take the final heights. The image is only
    // ever stretched: 20 in a content height of 40 becomes 40, while 60 stays 60 and overhangs by
    // 10 at both ends.
    if (vAlign == ContentVerticalAlignment::Fill) {
        imageSize.height = std::max(imageSize.height, content.height());
        titleSize.height = content.height();
    }
    Point is = shift(_imageInsets), ts = shift(_titleInsets);
    _imageView->setFrame({x + is.x, yFor(imageSize.height) + is.y, imageSize.width, imageSize.height});
    // Starts from the image's unshifted edge, so image insets do not move the title.
    _titleLabel->setFrame(
        {x + imageSize.width + ts.x, yFor(titleSize.height) + ts.y, titleSize.width, titleSize.height});
}

// Ignores the size offered and reports the natural one, with the title measured without a width
// limit. Title and image insets are not counted, only the content insets.
Size Button::sizeThatFits(Size) const {
    Size imageSize = _imageView->image() ? _imageView->image()->size() : Size();
    Size titleSize = _titleLabel->text().empty() ? Size() : _titleLabel->sizeThatFits({0, 0});
    double w = imageSize.width + titleSize.width + _contentInsets.left + _contentInsets.right;
    double h = std::max(imageSize.height, titleSize.height) + _contentInsets.top + _contentInsets.bottom;
    // The button is at least as large as its background, which is compared with the size including
    // insets.
    if (auto bg = currentBackgroundImage()) {
        w = std::max(w, bg->size().width);
        h = std::max(h, bg->size().height);
    }
    // Rounded up to whole units so the content is not cut by a fraction: 50.2 gives 51.
    return {std::ceil(w), std::ceil(h)};
}

std::string Button::accessibilityLabel() const {
    std::string own = View::accessibilityLabel();
    // A label set on the view itself wins over the title.
    return own.empty() ? currentTitle() : own;
}

void Button::describe(ViewDescription& d) const {
    Control::describe(d);
    // Custom is the default type and is left out of the dump.
    if (_type != ButtonType::Custom) d.add("type", *enumName(&enums::buttonType(), static_cast<int>(_type)));
    if (!currentTitle().empty()) {
        d.addText("title", currentTitle());
        d.addColor("titleColor", currentTitleColor());
    }
    d.addImage("image", currentImage().get());
    d.addImage("background", currentBackgroundImage().get());
}

} // namespace ui
