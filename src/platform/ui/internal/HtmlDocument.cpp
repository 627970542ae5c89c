/*
 * Shows HTML by way of the litehtml engine. LiteDocument owns the parsed document and a Container,
 * which the engine calls back for fonts, pictures, style sheets and drawing. Parsing happens in
 * the constructor; layout() must then run before heights, drawing, pointer positions or link areas
 * mean anything. draw() passes the graphics context through the engine as an opaque handle, and a
 * clicked link travels back through the container's `clicked` string. Pictures and imported style
 * sheets are read from local files only, and only if the page's first address allows it.
 */
#include "ui/internal/HtmlDocument.h"

#include "core/Log.h"
#include "core/OutsideFile.h"
#include "core/TextCase.h"
#include "net/Request.h"
#include "ui/GraphicsContext.h"
#include "ui/Text.h"
#include "ui/WebView.h"

#include <litehtml/litehtml.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <sstream>

namespace ui {

namespace {

// The default look of elements (what a browser brings along), after CSS 2's sample style
// sheet, trimmed to what litehtml understands.
const char* kMasterCss = R"css(
html { display: block; }
head, script, style, title, meta, link, base, noscript, template { display: none; }
body { display: block; margin: 8px; }
div, p, address, blockquote, center, dl, dd, dt, fieldset, form, figure, figcaption, footer, header,
hr, main, nav, section, article, aside, ol, ul, li, h1, h2, h3, h4, h5, h6, pre { display: block; }
li { display: list-item; }
table { display: table; border-spacing: 2px; border-collapse: separate; }
thead { display: table-header-group; vertical-align: middle; }
tbody { display: table-row-group; vertical-align: middle; }
tfoot { display: table-footer-group; vertical-align: middle; }
tr { display: table-row; vertical-align: inherit; }
td, th { display: table-cell; vertical-align: inherit; padding: 1px; }
th { font-weight: bold; text-align: center; }
caption { display: table-caption; text-align: center; }
col { display: table-column; }
colgroup { display: table-column-group; }
img { display: inline-block; }
span, a, b, strong, i, em, u, s, small, big, sub, sup, code, kbd, samp, var, font, label, abbr { display: inline; }
br { display: block; }
h1 { font-size: 2em; margin: .67em 0; font-weight: bold; }
h2 { font-size: 1.5em; margin: .75em 0; font-weight: bold; }
h3 { font-size: 1.17em; margin: .83em 0; font-weight: bold; }
h4 { margin: 1.12em 0; font-weight: bold; }
h5 { font-size: .83em; margin: 1.5em 0; font-weight: bold; }
h6 { font-size: .75em; margin: 1.67em 0; font-weight: bold; }
p, blockquote, ul, ol, dl, fieldset, figure { margin: 1em 0; }
blockquote { margin-left: 40px; margin-right: 40px; }
b, strong { font-weight: bold; }
i, em, cite, var, address { font-style: italic; }
pre, code, kbd, samp, tt { font-family: monospace; }
pre { white-space: pre; }
big { font-size: 1.17em; }
small, sub, sup { font-size: .83em; }
sub { vertical-align: sub; }
sup { vertical-align: super; }
s, strike, del { text-decoration: line-through; }
u, ins { text-decoration: underline; }
hr { border: 1px inset; margin: .5em auto; }
ol, ul, dd { margin-left: 0; padding-left: 40px; }
ol { list-style-type: decimal; }
ul { list-style-type: disc; }
ul ul, ol ul { list-style-type: circle; }
center { text-align: center; }
a { color: #0000EE; text-decoration: underline; cursor: pointer; }
a:visited { color: #551A8B; }
)css";

// A local path for a file URL (or a plain path); empty for anything else.
std::string localPath(const std::string& url) {
    if (url.rfind("file://", 0) == 0) return url.substr(7);
    if (!url.empty() && url[0] == '/') return url;
    return {};
}

Color toColor(const litehtml::web_color& c) {
    // The engine counts alpha from 0 to 255, Color from 0 to 1: 128 becomes about 0.5.
    return Color::rgb255(c.red, c.green, c.blue, c.alpha / 255.0);
}

// Answers the engine's callbacks. A font handle is a position in _fonts counted from 1, and a
// drawing handle is a GraphicsContext pointer, so draw() must pass nothing else.
class Container : public litehtml::document_container {
public:
    // _mayReachFiles is worked out from _base, not from the moved parameter, which relies on _base
    // being declared first.
    Container(std::string base)
        : _base(std::move(base))
        , _mayReachFiles(pageMayReachFiles(_base)) {}

    // Set only while draw() runs; the clip callbacks get no drawing handle and use this instead.
    GraphicsContext* g = nullptr;
    // What the engine is told about the window and the screen; layout() replaces it.
    Size viewport{320, 480};
    std::string title;
    // Address of the link last clicked, kept until pointerUp() hands it out.
    std::string clicked;

    // Takes the first family in the list that is not blank and does not try the later ones.
    // Generic names map to fixed fonts, others are looked up by name.
    litehtml::uint_ptr create_font(const litehtml::tchar_t* faceName, int size, int weight,
                                   litehtml::font_style, unsigned int, litehtml::font_metrics* fm) override {
        std::string face = faceName ? faceName : "";
        std::string name;
        std::stringstream list(face);
        std::string item;
        while (std::getline(list, item, ',')) {
            // Trims blanks and quotes from both ends. An item of nothing else becomes empty, and
            // the loop goes on to the next.
            item.erase(0, item.find_first_not_of(" \t'\""));
            item.erase(item.find_last_not_of(" \t'\"") + 1);
            if (!item.empty()) {
                name = item;
                break;
            }
        }
        // A weight of 500 stays regular, 600 and 700 are bold.
        bool bold = weight >= 600;
        Font font;
        if (name.empty() || name == "sans-serif" || name == "system-ui" || name == "-apple-system")
            font = bold ? Font::boldSystemFont(size) : Font::systemFont(size);
        else if (name == "serif")
            font = Font::named(bold ? "Liberation Serif-Bold" : "Liberation Serif", size);
        else if (name == "monospace")
            font = Font::named(bold ? "Liberation Mono-Bold" : "Liberation Mono", size);
        else
            font = Font::named(bold ? name + "-Bold" : name, size);
        _fonts.push_back(font);
        if (fm) {
            fm->ascent = static_cast<int>(std::ceil(font.ascender()));
            // The descender is negative, hence the sign. Ascent and descent are rounded up
            // separately, so the height is at least their sum: 14.2 and 3.3 give 15 and 4, and a
            // line height of 17.5 is raised to 19.
            fm->descent = static_cast<int>(std::ceil(-font.descender()));
            fm->height = std::max(static_cast<int>(std::ceil(font.lineHeight())), fm->ascent + fm->descent);
            fm->x_height = static_cast<int>(std::round(font.ascender() * 0.5));
            fm->draw_spaces = false;
        }
        // The size after adding is the new font's position counted from 1, which leaves 0 for no
        // font.
        return _fonts.size();
    }
    // Fonts stay until the container goes; removing one would shift the handles of those after it.
    void delete_font(litehtml::uint_ptr) override {}
    const Font& font(litehtml::uint_ptr h) const {
        static const Font fallback = Font::systemFont(16);
        // Handle 0 and handles past the end get the fallback instead of reading outside the
        // vector.
        return h >= 1 && h <= _fonts.size() ? _fonts[h - 1] : fallback;
    }
    int text_width(const litehtml::tchar_t* text, litehtml::uint_ptr hFont) override {
        // Rounded up, so that a text of 30.2 gets 31 and is not wider than its box.
        return static_cast<int>(std::ceil(TextMetrics::measure(text ? text : "", font(hFont)).width));
    }
    void draw_text(litehtml::uint_ptr hdc, const litehtml::tchar_t* text, litehtml::uint_ptr hFont,
                   litehtml::web_color color, const litehtml::position& pos) override {
        auto* gc = reinterpret_cast<GraphicsContext*>(hdc);
        const Font& f = font(hFont);
        // Rounded as in create_font, so that drawing agrees with the layout. Counted from the
        // bottom of the box: a bottom of 100 with descent 4 and ascent 15 puts the top of the text
        // at 81.
        double ascent = std::ceil(f.ascender()), descent = std::ceil(-f.descender());
        gc->setFillColor(toColor(color));
        gc->drawText(text ? text : "", Point{static_cast<double>(pos.x), pos.bottom() - descent - ascent}, f);
    }
    int pt_to_px(int pt) const override { return pt; }
    int get_default_font_size() const override { return 16; }
    const litehtml::tchar_t* get_default_font_name() const override { return "sans-serif"; }
    void draw_list_marker(litehtml::uint_ptr hdc, const litehtml::list_marker& m) override {
        auto* gc = reinterpret_cast<GraphicsContext*>(hdc);
        Rect r{static_cast<double>(m.pos.x), static_cast<double>(m.pos.y), static_cast<double>(m.pos.width),
               static_cast<double>(m.pos.height)};
        gc->setFillColor(toColor(m.color));
        gc->setStrokeColor(toColor(m.color));
        switch (m.marker_type) {
        case litehtml::list_style_type_circle:
            gc->setLineWidth(1);
            // Half the line width is taken off each side, so the ring stays inside its box.
            gc->strokeEllipse(r.insetBy(0.5, 0.5));
            break;
        case litehtml::list_style_type_square:
            gc->fillRect(r);
            break;
        case litehtml::list_style_type_none:
            break;
        // Marker types without a case of their own get a filled disc.
        default:
            gc->fillEllipse(r);
            break;
        }
    }
    // Looks up a picture by its full address. A base given by the engine is itself resolved
    // against the page's base first. Loading, measuring and drawing all come through here and
    // share one cached image.
    std::shared_ptr<Image> image(const std::string& src, const std::string& baseurl) {
        std::string url = resolveURL(baseurl.empty() ? _base : resolveURL(_base, baseurl), src);
        auto it = _images.find(url);
        if (it != _images.end()) return it->second;
        std::shared_ptr<Image> img;
        // An address that is no local file, or a page that may not reach files, leaves the path
        // empty and the picture null.
        std::string path = _mayReachFiles ? localPath(url) : std::string();
        if (!path.empty()) img = Image::fromFile(path);
        // A failure is stored too, so a missing file is not tried again at each draw.
        _images[url] = img;
        return img;
    }
    void load_image(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl, bool) override {
        // Called for its effect on the cache alone.
        image(src ? src : "", baseurl ? baseurl : "");
    }
    void get_image_size(const litehtml::tchar_t* src, const litehtml::tchar_t* baseurl,
                        litehtml::size& sz) override {
        auto img = image(src ? src : "", baseurl ? baseurl : "");
        // A picture that could not be had takes up no space.
        sz.width = img ? static_cast<int>(std::round(img->size().width)) : 0;
        sz.height = img ? static_cast<int>(std::round(img->size().height)) : 0;
    }
    void draw_background(litehtml::uint_ptr hdc, const litehtml::background_paint& bg) override {
        auto* gc = reinterpret_cast<GraphicsContext*>(hdc);
        Rect clip{static_cast<double>(bg.clip_box.x), static_cast<double>(bg.clip_box.y),
                  static_cast<double>(bg.clip_box.width), static_cast<double>(bg.clip_box.height)};
        // Clip and colours are undone by the restore at the end. The colour goes down first, so it
        // shows through the clear parts of a picture.
        gc->save();
        gc->beginPath();
        gc->addRoundedRect(clip, bg.border_radius.top_left_x);
        gc->clip();
        if (bg.color.alpha > 0) {
            gc->setFillColor(toColor(bg.color));
            gc->fillRect(clip);
        }
        if (!bg.image.empty()) {
            if (auto img = image(bg.image, bg.baseurl)) {
                Rect at{static_cast<double>(bg.position_x), static_cast<double>(bg.position_y),
                        static_cast<double>(bg.image_size.width), static_cast<double>(bg.image_size.height)};
                if (bg.repeat == litehtml::background_repeat_no_repeat)
                    gc->drawImage(*img, at);
                else
                    gc->drawTiledImage(*img, clip);
            }
        }
        gc->restore();
    }
    void draw_borders(litehtml::uint_ptr hdc, const litehtml::borders& b, const litehtml::position& p,
                      bool) override {
        auto* gc = reinterpret_cast<GraphicsContext*>(hdc);
        // Paints one side as a solid strip inside the box; widths of zero and the styles none and
        // hidden paint nothing. A right border 3 wide on a box 100 wide starts at x = 97.
        auto side = [&](const litehtml::border& bd, Rect r) {
            if (bd.width <= 0 || bd.style == litehtml::border_style_none ||
                bd.style == litehtml::border_style_hidden)
                return;
            gc->setFillColor(toColor(bd.color));
            gc->fillRect(r);
        };
        double x = p.x, y = p.y, w = p.width, h = p.height;
        side(b.top, {x, y, w, static_cast<double>(b.top.width)});
        side(b.bottom, {x, y + h - b.bottom.width, w, static_cast<double>(b.bottom.width)});
        // Left and right come last and run the full height, so they cover the corners.
        side(b.left, {x, y, static_cast<double>(b.left.width), h});
        side(b.right, {x + w - b.right.width, y, static_cast<double>(b.right.width), h});
    }
    void set_caption(const litehtml::tchar_t* caption) override { title = caption ? caption : ""; }
    void set_base_url(const litehtml::tchar_t* base) override {
        // Resolved against the base so far, so a relative address works; an empty one changes
        // nothing. Later pictures and style sheets follow the new base.
        if (base && *base) _base = resolveURL(_base, base);
    }
    void link(const std::shared_ptr<litehtml::document>&, const litehtml::element::ptr&) override {}
    void on_anchor_click(const litehtml::tchar_t* url, const litehtml::element::ptr&) override {
        // Only noted here: the engine calls this from within on_lbutton_up, and pointerUp()
        // returns it afterwards.
        clicked = url ? url : "";
    }
    void set_cursor(const litehtml::tchar_t*) override {}
    void transform_text(litehtml::tstring& text, litehtml::text_transform tt) override {
        switch (tt) {
        case litehtml::text_transform_uppercase:
            text = core::TextCase::upper(text);
            break;
        case litehtml::text_transform_lowercase:
            text = core::TextCase::lower(text);
            break;
        case litehtml::text_transform_capitalize:
            text = core::TextCase::capitalized(text);
            break;
        default:
            break;
        }
    }
    void import_css(litehtml::tstring& text, const litehtml::tstring& url,
                    litehtml::tstring& baseurl) override {
        // Has to be worked out before baseurl is overwritten below.
        std::string resolved = resolveURL(baseurl.empty() ? _base : resolveURL(_base, baseurl), url);
        std::string path = _mayReachFiles ? localPath(resolved) : std::string();
        // A sheet that is not local or cannot be read counts as empty, and the page goes on
        // without it.
        text = path.empty()
                   ? std::string()
                   : core::OutsideFile::read(path, net::kMaximumDocumentBytes).value_or(std::string());
        // From here on the sheet's own address is the base, so relative addresses inside it start
        // from where it lies.
        baseurl = resolved;
    }
    void set_clip(const litehtml::position& pos, const litehtml::border_radiuses&, bool, bool) override {
        if (!g) return;
        // Each clip gets its own save, counted in _clips, so that del_clip can take back exactly
        // one.
        g->save();
        g->clipToRect({static_cast<double>(pos.x), static_cast<double>(pos.y), static_cast<double>(pos.width),
                       static_cast<double>(pos.height)});
        ++_clips;
    }
    void del_clip() override {
        // With no clip of its own open, a restore would undo a state saved by the caller of
        // draw().
        if (!g || _clips == 0) return;
        g->restore();
        --_clips;
    }
    void get_client_rect(litehtml::position& client) const override {
        client =
            litehtml::position(0, 0, static_cast<int>(viewport.width), static_cast<int>(viewport.height));
    }
    std::shared_ptr<litehtml::element> create_element(const litehtml::tchar_t*, const litehtml::string_map&,
                                                      const std::shared_ptr<litehtml::document>&) override {
        // Null tells the engine to make its standard element for the tag.
        return nullptr;
    }
    // The values that media queries in style sheets are tested against; the sizes follow the
    // viewport.
    void get_media_features(litehtml::media_features& media) const override {
        media.type = litehtml::media_type_screen;
        media.width = media.device_width = static_cast<int>(viewport.width);
        media.height = media.device_height = static_cast<int>(viewport.height);
        media.color = 8;
        media.monochrome = 0;
        media.color_index = 256;
        media.resolution = 96;
    }
    void get_language(litehtml::tstring& language, litehtml::tstring& culture) const override {
        language = "en";
        culture = "en-US";
    }
    // Closes the clips the engine left open, so that the caller gets its context back as it was.
    void endDrawing() {
        while (_clips > 0)
            del_clip();
    }

private:
    std::string _base;
    // Fixed by the address the page came from: a <base> in a page from the network must not
    // open the files of this machine to it.
    const bool _mayReachFiles;
    std::vector<Font> _fonts;
    // By resolved address; a null entry is a picture that failed to load.
    std::map<std::string, std::shared_ptr<Image>> _images;
    int _clips = 0;
};

// One context for all documents, so the master style sheet is parsed once, at first use. It is not
// deleted and so outlives every document that refers to it.
litehtml::context& sharedContext() {
    static litehtml::context* ctx = [] {
        auto* c = new litehtml::context();
        c->load_master_stylesheet(kMasterCss);
        return c;
    }();
    return *ctx;
}

// The length of the line break tag at `at` ("<br>", "<BR/>", "<br />"), 0 when there is none.
size_t breakTagAt(const std::string& html, size_t at) {
    // `at` may equal the length of the text, where compare sees an empty piece and reports no
    // match; it must not be larger. The size test keeps the two letters within the text.
    if (html.compare(at, 1, "<") != 0 || at + 3 > html.size() ||
        std::tolower(static_cast<unsigned char>(html[at + 1])) != 'b' ||
        std::tolower(static_cast<unsigned char>(html[at + 2])) != 'r')
        return 0;
    // In "<br />" the blank and the slash are passed and the bracket at offset 5 gives length 6. A
    // tag with attributes or a longer name gives 0.
    size_t end = at + 3;
    while (end < html.size() && std::isspace(static_cast<unsigned char>(html[end])))
        ++end;
    if (end < html.size() && html[end] == '/') ++end;
    return end < html.size() && html[end] == '>' ? end + 1 - at : 0;
}

// The layout engine gives a line that holds nothing but a line break no height, so that "a<br><br>b"
// showed as two lines, where a browser leaves an empty line between them. A zero-width space
// after each break that another one follows gives that line its height, as text of no width.
std::string withEmptyLinesKept(const std::string& html) {
    // In "a<br><br>b" the first break is followed by another, so "a<br>" and the space are
    // written; the second is followed by text, and "<br>b" is added as the tail.
    std::string out;
    size_t copied = 0;
    for (size_t at = html.find('<'); at != std::string::npos; at = html.find('<', at + 1)) {
        const size_t length = breakTagAt(html, at);
        if (length == 0) continue;
        // Blanks between two breaks are skipped only for looking ahead. They stay in the output,
        // since `copied` stops right behind the tag.
        size_t next = at + length;
        while (next < html.size() && std::isspace(static_cast<unsigned char>(html[next])))
            ++next;
        if (breakTagAt(html, next) == 0) continue;
        out.append(html, copied, at + length - copied);
        out += "\xe2\x80\x8b";
        copied = at + length;
    }
    // Nothing was inserted, so the text goes back unchanged.
    if (copied == 0) return html;
    out.append(html, copied, std::string::npos);
    return out;
}

// Ties the engine's document to its container; the methods guard against a document that could not
// be made.
class LiteDocument : public HtmlDocument {
public:
    LiteDocument(const std::string& html, const std::string& base)
        : _container(base) {
        _doc = litehtml::document::createFromUTF8(withEmptyLinesKept(html).c_str(), &_container,
                                                  &sharedContext());
    }
    double layout(double width, Size viewport) override {
        // Comes first, because both calls below ask the container for the viewport.
        _container.viewport = viewport;
        if (!_doc) return 0;
        // Tests the media queries again, so that rules depending on the width fit the new viewport
        // before the page is laid out.
        _doc->media_changed();
        // Fractions are cut off and the width is at least 1: 320.7 gives 320, and 0 gives 1.
        _doc->render(std::max(1, static_cast<int>(width)));
        return height();
    }
    double height() const override { return _doc ? _doc->height() : 0; }
    void draw(GraphicsContext& g, const Rect& clip) override {
        if (!_doc) return;
        // The same context goes in twice: here for the clip callbacks, and below as the handle
        // that the drawing callbacks receive.
        _container.g = &g;
        litehtml::position c(static_cast<int>(clip.x()), static_cast<int>(clip.y()),
                             static_cast<int>(std::ceil(clip.width())),
                             static_cast<int>(std::ceil(clip.height())));
        _doc->draw(reinterpret_cast<litehtml::uint_ptr>(&g), 0, 0, &c);
        // Must run while g is still set: without it del_clip returns early, _clips never falls and
        // the loop would not end.
        _container.endDrawing();
        _container.g = nullptr;
    }
    const std::string& title() const override { return _container.title; }
    void pointerDown(Point p) override {
        if (!_doc) return;
        litehtml::position::vector redraw;
        // An address left from an earlier press must not be reported for this one.
        _container.clicked.clear();
        int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
        // A touch comes without the hovering that precedes a mouse click, so the pointer is first
        // moved to the spot.
        _doc->on_mouse_over(x, y, x, y, redraw);
        _doc->on_lbutton_down(x, y, x, y, redraw);
    }
    // Gives the address of the link that was clicked, as the engine passed it and not resolved
    // against the base, or an empty string when there was none.
    std::string pointerUp(Point p) override {
        if (!_doc) return {};
        litehtml::position::vector redraw;
        int x = static_cast<int>(p.x), y = static_cast<int>(p.y);
        _doc->on_lbutton_up(x, y, x, y, redraw);
        // Ends the hover state that pointerDown() began.
        _doc->on_mouse_leave(redraw);
        auto out = _container.clicked;
        // Cleared after copying, so that each click is reported once.
        _container.clicked.clear();
        return out;
    }
    // Finds the first link whose whole text equals the given one, blanks included. The area is in
    // the coordinates of the laid out page, so layout() has to come first.
    std::optional<Rect> linkArea(const std::string& text) override {
        if (!_doc || !_doc->root()) return std::nullopt;
        for (const auto& anchor : _doc->root()->select_all("a")) {
            litehtml::tstring shown;
            anchor->get_text(shown);
            if (shown != text) continue;
            const litehtml::position at = anchor->get_placement();
            return Rect{static_cast<double>(at.x), static_cast<double>(at.y), static_cast<double>(at.width),
                        static_cast<double>(at.height)};
        }
        return std::nullopt;
    }

private:
    // Declared before _doc and so destroyed after it: the document keeps a plain pointer to the
    // container and may still call it while being torn down.
    Container _container;
    litehtml::document::ptr _doc;
};

} // namespace

std::shared_ptr<HtmlDocument> HtmlDocument::create(const std::string& html, const std::string& base) {
    return std::make_shared<LiteDocument>(html, base);
}

} // namespace ui
