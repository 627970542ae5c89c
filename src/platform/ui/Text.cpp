/*
 * Measures text and builds the Pango layouts that the measuring needs. The measuring functions
 * fill a Params value, makeLayout turns it into a configured PangoLayout, and layoutSize or a line
 * iterator reads the result back, dividing by PANGO_SCALE to get points. Layouts share one Pango
 * context and one cache of font descriptions, both created on first use and kept from then on.
 * AttributedString only records font and colour runs; they become Pango attributes when a layout
 * is made from it.
 */
#include "ui/Text.h"
#include "ui/TextInk.h"

#include "ui/internal/TextLayout.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <map>
#include <tuple>

namespace ui {

AttributedString::AttributedString(std::string text, std::optional<Font> font, std::optional<Color> color)
    : _text(std::move(text)) {
    // A font or colour given here becomes one run over the whole text. An empty text still gets
    // its run then, with length 0.
    if (font || color) _runs.push_back({0, _text.size(), font, color});
}

// A start at or past the end adds nothing, and a length that runs over is cut: on a 10-byte text,
// start 8 with length 5 is stored as 8 and 2. The check has to come first, because the size_t
// subtraction would wrap for a start beyond the end.
void AttributedString::addFont(size_t start, size_t length, const Font& font) {
    if (start >= _text.size()) return;
    _runs.push_back({start, std::min(length, _text.size() - start), font, std::nullopt});
}

// Clamped as in addFont. Runs are appended and not merged, so overlapping ones all stay, in the
// order they were added.
void AttributedString::addColor(size_t start, size_t length, const Color& color) {
    if (start >= _text.size()) return;
    _runs.push_back({start, std::min(length, _text.size() - start), std::nullopt, color});
}

bool AttributedString::addFontToSubstring(const std::string& part, const Font& font) {
    // find reports an empty string at 0, which would add a useless run of length 0 and return
    // true.
    if (part.empty()) return false;
    auto pos = _text.find(part);
    if (pos == std::string::npos) return false;
    addFont(pos, part.size(), font);
    return true;
}

// Compares the runs as stored: two texts that look alike but had their runs added in another
// order, or split differently, are unequal.
bool AttributedString::operator==(const AttributedString& o) const {
    if (_text != o._text || _runs.size() != o._runs.size()) return false;
    for (size_t i = 0; i < _runs.size(); ++i) {
        auto& a = _runs[i];
        auto& b = o._runs[i];
        if (a.start != b.start || a.length != b.length || a.font != b.font || a.color != b.color)
            return false;
    }
    return true;
}

namespace text_internal {

PangoContext* context() {
    static PangoContext* ctx = [] {
        PangoFontMap* map = pango_cairo_font_map_get_default();
        PangoContext* c = pango_font_map_create_context(map);
        cairo_font_options_t* opts = cairo_font_options_create();
        // With hinting, metric hinting and glyph rounding all off, glyph advances stay fractional,
        // so measured widths follow the font size smoothly instead of jumping by whole pixels.
        cairo_font_options_set_hint_style(opts, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(opts, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias(opts, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(c, opts);
        cairo_font_options_destroy(opts);
        // At 72 dpi a size in points and a size in device units are the same number.
        pango_cairo_context_set_resolution(c, 72.0);
        pango_context_set_round_glyph_positions(c, FALSE);
        return c;
    }();
    return ctx;
}

// The cache owns the returned description, so callers must not free it. Entries are never dropped:
// each new mix of family, weight and size adds one.
const PangoFontDescription* description(const Font& font) {
    using Key = std::tuple<std::string, int, double>;
    static std::map<Key, PangoFontDescription*> cache;
    Key key{font.familyName(), font.isBold() ? 700 : 400, font.pointSize()};
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, font.familyName().c_str());
    pango_font_description_set_weight(d, font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    // Pango takes absolute sizes in units of 1/PANGO_SCALE. The floor of 0.1 keeps a zero or
    // negative point size away from it.
    pango_font_description_set_absolute_size(d, std::max(0.1, font.pointSize()) * PANGO_SCALE);
    cache.emplace(key, d);
    return d;
}

namespace {
void configure(PangoLayout* layout, const Params& p) {
    // An infinite, zero or negative width counts as no bound at all.
    bool bounded = std::isfinite(p.width) && p.width > 0;
    bool ellipsize = p.mode == LineBreakMode::TruncateHead || p.mode == LineBreakMode::TruncateMiddle ||
                     p.mode == LineBreakMode::TruncateTail;
    bool singleLine = p.numberOfLines == 1;
    // A single line without an ellipsis gets no width, since Pango would wrap it otherwise. With
    // width 100 and one line, WordWrap sets -1, while TruncateTail sets 100 * PANGO_SCALE.
    if (bounded && (!singleLine || ellipsize))
        pango_layout_set_width(layout, static_cast<int>(p.width * PANGO_SCALE));
    else
        pango_layout_set_width(layout, -1);
    // WORD_CHAR breaks between words, but still divides a word that is wider than the whole line.
    pango_layout_set_wrap(layout, p.mode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    // An ellipsis needs a width to cut against. The line limit is used first, then the height.
    // With neither, the ellipsis is switched off again, because Pango's default height would cut
    // each paragraph down to one line instead of wrapping it.
    if (ellipsize && bounded) {
        pango_layout_set_ellipsize(layout, p.mode == LineBreakMode::TruncateHead     ? PANGO_ELLIPSIZE_START
                                           : p.mode == LineBreakMode::TruncateMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                                     : PANGO_ELLIPSIZE_END);
        // Negative height: at most that many lines, the last one ellipsized.
        if (p.numberOfLines > 0)
            pango_layout_set_height(layout, -p.numberOfLines);
        else if (std::isfinite(p.maxHeight))
            pango_layout_set_height(layout, static_cast<int>(p.maxHeight * PANGO_SCALE));
        else
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_NONE);
    }
    switch (p.alignment) {
    case TextAlignment::Center:
        pango_layout_set_alignment(layout, PANGO_ALIGN_CENTER);
        break;
    case TextAlignment::Right:
        pango_layout_set_alignment(layout, PANGO_ALIGN_RIGHT);
        break;
    case TextAlignment::Justified:
        // The alignment still matters here: Pango does not stretch the last line of a paragraph,
        // so that line sits at the left.
        pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
        pango_layout_set_justify(layout, TRUE);
        break;
    // Natural is laid out like Left.
    default:
        pango_layout_set_alignment(layout, PANGO_ALIGN_LEFT);
        break;
    }
}

// Pango wants start and end offsets in bytes, end excluded, where a run has start and length: 8
// and 2 become 8 to 10. The attribute is handed back so the call can be nested in an insert, which
// takes ownership of it.
PangoAttribute* ranged(PangoAttribute* a, size_t start, size_t length) {
    a->start_index = static_cast<guint>(start);
    a->end_index = static_cast<guint>(start + length);
    return a;
}

// Maps 0..1 to Pango's 16-bit channels, so 0.5 gives 32768. Clamping comes first, as a value
// outside the range would wrap in the cast.
guint16 channel(double v) {
    return static_cast<guint16>(std::lround(std::clamp(v, 0.0, 1.0) * 65535));
}

// Testing for 0 first keeps at - 1 inside the text. Only a space, a newline or an opening
// parenthesis counts as a boundary, not a quote or another hyphen.
bool isWordStart(const std::string& text, size_t at) {
    return at == 0 || text[at - 1] == ' ' || text[at - 1] == '\n' || text[at - 1] == '(';
}

// No line ends after a single letter and its hyphen ("E-" of "E-Mail-Adresse"): a word divided
// there reads badly. Such words move to the next line whole, or divided at a later hyphen.
void keepLetterWithHyphen(PangoLayout* layout, const std::string& text) {
    PangoAttrList* attrs = nullptr;
    // Starting at 1 passes over a leading hyphen, which has no letter before it, and keeps at - 1
    // valid.
    for (size_t at = text.find('-', 1); at != std::string::npos; at = text.find('-', at + 1)) {
        size_t letter = at - 1;
        // Back over UTF-8 continuation bytes to the lead byte: in "Ü-" the hyphen is at 2 and
        // letter moves from 1 to 0.
        while (letter > 0 && (static_cast<unsigned char>(text[letter]) & 0xC0) == 0x80)
            --letter;
        const unsigned char first = static_cast<unsigned char>(text[letter]);
        // Multi-byte characters are not decoded: their lead bytes are all at least 0xC0, so each
        // of them counts as a letter.
        const bool isLetter = std::isalpha(first) || first >= 0xC0;
        if (!isLetter || !isWordStart(text, letter) || at + 1 >= text.size() || text[at + 1] == ' ') continue;
        if (!attrs) attrs = pango_attr_list_new();
        PangoAttribute* a = pango_attr_allow_breaks_new(FALSE);
        a->start_index = static_cast<guint>(letter);
        // The range runs one byte past the hyphen so that the break between the hyphen and the
        // next character lies inside it. For "E-Mail" it is bytes 0 to 3, end excluded, and a
        // later hyphen in the word can still end a line.
        a->end_index = static_cast<guint>(at + 2);
        pango_attr_list_insert(attrs, a);
    }
    // Most texts have no such word; the layout then keeps its empty attribute list.
    if (!attrs) return;
    pango_layout_set_attributes(layout, attrs);
    pango_attr_list_unref(attrs);
}
} // namespace

// One font covers the whole text here, so the only attributes are those that hold back breaks
// after a hyphen.
LayoutPtr makeLayout(const std::string& text, const Font& font, const Params& p) {
    LayoutPtr layout(pango_layout_new(context()));
    pango_layout_set_font_description(layout.get(), description(font));
    pango_layout_set_text(layout.get(), text.c_str(), static_cast<int>(text.size()));
    keepLetterWithHyphen(layout.get(), text);
    configure(layout.get(), p);
    return layout;
}

LayoutPtr makeLayout(const AttributedString& text, const Font& baseFont,
                     const std::optional<Color>& baseColor, const Params& p) {
    LayoutPtr layout(pango_layout_new(context()));
    pango_layout_set_font_description(layout.get(), description(baseFont));
    pango_layout_set_text(layout.get(), text.text().c_str(), static_cast<int>(text.text().size()));
    PangoAttrList* attrs = pango_attr_list_new();
    // The base colour goes in first and over the whole text, so that a run's own colour, inserted
    // later, wins where the two overlap.
    if (baseColor) {
        pango_attr_list_insert(
            attrs, ranged(pango_attr_foreground_new(channel(baseColor->red()), channel(baseColor->green()),
                                                    channel(baseColor->blue())),
                          0, text.text().size()));
    }
    for (auto& run : text.runs()) {
        if (run.font) {
            // Pango copies the description into the attribute, so the cached one stays with the
            // cache.
            pango_attr_list_insert(
                attrs, ranged(pango_attr_font_desc_new(description(*run.font)), run.start, run.length));
        }
        if (run.color) {
            pango_attr_list_insert(attrs, ranged(pango_attr_foreground_new(channel(run.color->red()),
                                                                           channel(run.color->green()),
                                                                           channel(run.color->blue())),
                                                 run.start, run.length));
            // Pango's foreground attribute carries no opacity; alpha travels in an attribute of
            // its own.
            pango_attr_list_insert(attrs, ranged(pango_attr_foreground_alpha_new(channel(run.color->alpha())),
                                                 run.start, run.length));
        }
    }
    pango_layout_set_attributes(layout.get(), attrs);
    // The layout took its own reference when the list was set, so this drops only ours.
    pango_attr_list_unref(attrs);
    configure(layout.get(), p);
    return layout;
}

// Uses the logical extents, not the ink, so ascent, descent and blank lines count towards the
// height. A limit of 0 or less means all lines.
Size layoutSize(PangoLayout* layout, int numberOfLines) {
    PangoRectangle logical;
    int count = pango_layout_get_line_count(layout);
    if (numberOfLines <= 0 || count <= numberOfLines) {
        pango_layout_get_extents(layout, nullptr, &logical);
        return {logical.width / double(PANGO_SCALE), logical.height / double(PANGO_SCALE)};
    }
    // Only the first lines count.
    double width = 0, bottom = 0;
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    int index = 0;
    do {
        PangoRectangle line;
        pango_layout_iter_get_line_extents(it, nullptr, &line);
        width = std::max(width, line.width / double(PANGO_SCALE));
        bottom = (line.y + line.height) / double(PANGO_SCALE);
        ++index;
    } while (index < numberOfLines && pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    return {width, bottom};
}

} // namespace text_internal

using namespace text_internal;

Size TextMetrics::measure(const std::string& text, const Font& font, double maxWidth, LineBreakMode mode,
                          int numberOfLines) {
    // An empty text is 0 by 0, not one line high.
    if (text.empty()) return {0, 0};
    auto layout = makeLayout(text, font, {maxWidth, mode, numberOfLines, TextAlignment::Left, kUnbounded});
    Size s = layoutSize(layout.get(), numberOfLines);
    // A single line without an ellipsis is laid out unbounded and can be wider than asked: 140
    // points of text in a width of 100 report 100.
    if (std::isfinite(maxWidth)) s.width = std::min(s.width, maxWidth);
    return s;
}

Size TextMetrics::measure(const AttributedString& text, const Font& baseFont, double maxWidth,
                          LineBreakMode mode, int numberOfLines) {
    if (text.empty()) return {0, 0};
    // No base colour is passed, since colour does not change the size.
    auto layout = makeLayout(text, baseFont, std::nullopt,
                             {maxWidth, mode, numberOfLines, TextAlignment::Left, kUnbounded});
    Size s = layoutSize(layout.get(), numberOfLines);
    if (std::isfinite(maxWidth)) s.width = std::min(s.width, maxWidth);
    return s;
}

Size TextMetrics::sizeWithFont(const std::string& text, const Font& font) {
    // Without a width only a line break in the text itself can start a second line, and the limit
    // of 1 leaves that one out.
    Size s = measure(text, font, kUnbounded, LineBreakMode::WordWrap, 1);
    return {std::ceil(s.width), std::ceil(text.empty() ? 0 : s.height)};
}

Size TextMetrics::sizeWithFontConstrainedToSize(const std::string& text, const Font& font, Size constraint,
                                                LineBreakMode mode) {
    if (text.empty()) return {0, 0};
    auto layout = makeLayout(text, font, {constraint.width, mode, 0, TextAlignment::Left, kUnbounded});
    // Whole lines that fit the height.
    int lines = pango_layout_get_line_count(layout.get());
    // The full text is measured first; lines are dropped only if it turns out too tall.
    Size s = layoutSize(layout.get(), 0);
    if (std::isfinite(constraint.height) && s.height > constraint.height && lines > 1) {
        // Takes all lines as equally high. Five lines of 100 points in total against a height of
        // 50 give lineH 20 and fit 2, so the result is 40 high. The 1e-6 keeps an exact multiple
        // from losing a line to rounding, and one line stays even when the height is smaller than
        // it.
        double lineH = s.height / lines;
        int fit = std::max(1, static_cast<int>(std::floor(constraint.height / lineH + 1e-6)));
        s = layoutSize(layout.get(), fit);
    }
    if (std::isfinite(constraint.width)) s.width = std::min(s.width, constraint.width);
    return {std::ceil(s.width), std::ceil(s.height)};
}

Size TextMetrics::sizeWithFontMinFontSize(const std::string& text, const Font& font, double minFontSize,
                                          double* actualFontSize, double width, LineBreakMode mode) {
    double size = font.pointSize();
    Size s = sizeWithFont(text, font);
    // Goes down a point at a time, with the last step shortened to land on the minimum: 14.5 with
    // a minimum of 12 tries 13.5, 12.5 and 12. A font already at or below the minimum keeps its
    // size.
    while (s.width > width && size > minFontSize) {
        size = std::max(minFontSize, size - 1);
        s = sizeWithFont(text, font.withSize(size));
    }
    if (actualFontSize) *actualFontSize = size;
    // Still too wide at the smallest size, so the line is measured once more with the width and
    // mode applied.
    if (s.width > width) {
        Size cut = measure(text, font.withSize(size), width, mode, 1);
        s = {std::ceil(cut.width), std::ceil(cut.height)};
    }
    return s;
}

// The box around the visible glyph shapes, relative to the layout's top left corner. It can be
// smaller than the measured size or reach outside it.
Rect textInkBounds(const std::string& text, const Font& font, double maxWidth, LineBreakMode mode,
                   int numberOfLines) {
    if (text.empty()) return {};
    auto layout = makeLayout(text, font, {maxWidth, mode, numberOfLines, TextAlignment::Left, kUnbounded});
    Rect ink;
    PangoLayoutIter* it = pango_layout_get_iter(layout.get());
    int index = 0;
    do {
        PangoRectangle line;
        pango_layout_iter_get_line_extents(it, &line, nullptr);
        const Rect r{line.x / double(PANGO_SCALE), line.y / double(PANGO_SCALE),
                     line.width / double(PANGO_SCALE), line.height / double(PANGO_SCALE)};
        // The first line with ink replaces the empty starting rectangle rather than being joined
        // to it, and lines without ink are left out.
        if (!r.isEmpty()) ink = ink.isEmpty() ? r : ink.unionWith(r);
        ++index;
    } while ((numberOfLines <= 0 || index < numberOfLines) && pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    return ink;
}

// A truncating mode gives the same count as WordWrap, because configure switches the ellipsis off
// when neither lines nor height are limited.
int TextMetrics::lineCount(const std::string& text, const Font& font, double maxWidth, LineBreakMode mode) {
    if (text.empty()) return 0;
    auto layout = makeLayout(text, font, {maxWidth, mode, 0, TextAlignment::Left, kUnbounded});
    return pango_layout_get_line_count(layout.get());
}

} // namespace ui
