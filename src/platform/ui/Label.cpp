/*
 * Stores text with its styling, measures it, and draws it centred vertically in the bounds.
 * Setters end in changed(), which asks for a redraw; no layout is kept, so sizes and truncation
 * are measured anew on each call. drawRect() takes its rectangle from textRectForBounds() and
 * hands it to drawTextInRect(), and both use actualFontSize(), so measuring and drawing agree.
 * _text also mirrors the plain text of an attributed string, so the tests for empty text serve
 * both kinds.
 */
#include "ui/Label.h"

#include "ui/Enums.h"
#include "ui/GraphicsContext.h"
#include "ui/Reflection.h"
#include "ui/TextInk.h"
#include "ui/ViewDump.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

UI_DEFINE_CLASS(Label, "Label")

void Label::registerMembers(ClassBuilder<Label>& c) {
    c.property("text", &Label::text, &Label::setText)
        .property("font", &Label::font, &Label::setFont)
        .property("textColor", &Label::textColor, &Label::setTextColor)
        .property("highlightedTextColor", &Label::highlightedTextColor, &Label::setHighlightedTextColor)
        .property("highlighted", &Label::isHighlighted, &Label::setHighlighted)
        .property("enabled", &Label::isEnabled, &Label::setEnabled)
        .property("textAlignment", &Label::textAlignment, &Label::setTextAlignment, &enums::textAlignment())
        .property("numberOfLines", &Label::numberOfLines, &Label::setNumberOfLines)
        .property("lineBreakMode", &Label::lineBreakMode, &Label::setLineBreakMode, &enums::lineBreakMode())
        .property("adjustsFontSizeToFitWidth", &Label::adjustsFontSizeToFitWidth,
                  &Label::setAdjustsFontSizeToFitWidth)
        .property("minimumScaleFactor", &Label::minimumScaleFactor, &Label::setMinimumScaleFactor)
        .property("minimumFontSize", &Label::minimumFontSize, &Label::setMinimumFontSize)
        .property("shadowColor", &Label::shadowColor, &Label::setShadowColor)
        .property("shadowOffset", &Label::shadowOffset, &Label::setShadowOffset);
}

std::shared_ptr<Label> Label::create(const Rect& frame) {
    return makeView<Label>(frame);
}

Label::Label() {
    setUserInteractionEnabled(false);
    setOpaque(false);
    // Wrapping, alignment and centring depend on the bounds, so a drawing made for the old size is
    // wrong for the new one.
    layer()->setNeedsDisplayOnBoundsChange(true);
}

void Label::changed() {
    setNeedsDisplay();
}

void Label::setText(const std::string& text) {
    // Equal text is not enough to return early: after an attributed "Hi", setting plain "Hi" must
    // still drop the attributes.
    if (text == _text && !_attributed) return;
    _text = text;
    _attributed.reset();
    changed();
}

// Passing no value empties the label; plain text set earlier does not come back.
void Label::setAttributedText(const std::optional<AttributedString>& text) {
    _attributed = text;
    _text = text ? text->text() : std::string();
    changed();
}

void Label::setFont(const Font& font) {
    if (font == _font) return;
    _font = font;
    changed();
}

void Label::setTextColor(const Color& c) {
    if (c == _textColor) return;
    _textColor = c;
    changed();
}

void Label::setHighlightedTextColor(const std::optional<Color>& c) {
    _highlightedTextColor = c;
    changed();
}

void Label::setHighlighted(bool h) {
    if (h == _highlighted) return;
    _highlighted = h;
    changed();
}

void Label::setEnabled(bool e) {
    if (e == _enabled) return;
    _enabled = e;
    changed();
}

void Label::setTextAlignment(TextAlignment a) {
    _alignment = a;
    changed();
}

void Label::setNumberOfLines(int n) {
    // Zero means no limit on lines, and negative counts are treated the same.
    _lines = std::max(0, n);
    changed();
}

void Label::setLineBreakMode(LineBreakMode m) {
    _lineBreak = m;
    changed();
}

void Label::setAdjustsFontSizeToFitWidth(bool a) {
    _adjusts = a;
    changed();
}

void Label::setMinimumScaleFactor(double s) {
    // Zero turns the scale factor off, and the minimum font size then sets the lower limit.
    _minScale = std::clamp(s, 0.0, 1.0);
    changed();
}

void Label::setMinimumFontSize(double s) {
    _minFontSize = std::max(0.0, s);
    changed();
}

void Label::setShadowColor(const std::optional<Color>& c) {
    _shadowColor = c;
    changed();
}

void Label::setShadowOffset(Size s) {
    _shadowOffset = s;
    changed();
}

namespace {
// Takes the font separately so that trial sizes can be measured without changing the label.
Size measureWith(const Label& l, const Font& f, double width, int lines) {
    if (l.attributedText())
        return TextMetrics::measure(*l.attributedText(), f, width, l.lineBreakMode(), lines);
    // Measuring wraps words; the break mode only decides what happens at the end.
    return TextMetrics::measure(l.text(), f, width, LineBreakMode::WordWrap, lines);
}
} // namespace

// Searches by halving for the largest size that fits, between the minimum and the font's own size.
// This relies on smaller text fitting wherever larger text does.
double Label::actualFontSize() const {
    double size = _font.pointSize();
    if (!_adjusts || _text.empty()) return size;
    Rect b = bounds();
    // The scale factor wins over the minimum size: a 20 point font with factor 0.5 may shrink to
    // 10 even if the minimum size is 12. With neither set, the limit is 1.
    double minSize = _minScale > 0 ? size * _minScale : (_minFontSize > 0 ? _minFontSize : 1.0);
    // A minimum of 24 for a 20 point font becomes 20, so text is not enlarged and the search range
    // stays in order.
    minSize = std::min(minSize, size);
    auto fits = [&](double s) {
        Font f = _font.withSize(s);
        // No tolerance: drawing cuts the line short as soon as it is wider than the bounds.
        if (_lines == 1) return measureWith(*this, f, kUnbounded, 1).width <= b.width();
        Size m = measureWith(*this, f, b.width(), _lines);
        // The height above is measured with the line limit applied, so it cannot show that lines
        // were left out; the line count does.
        return m.height <= b.height() + 0.01 &&
               (_lines == 0 || TextMetrics::lineCount(_text, f, b.width()) <= _lines);
    };
    if (fits(size)) return size;
    // Even the smallest size is too big here, so it is used anyway and the text gets cut.
    if (!fits(minSize)) return minSize;
    // From here lo fits and hi does not, and each step keeps it so. Fourteen halvings narrow a
    // range of 10 points to under 0.001.
    double lo = minSize, hi = size;
    for (int i = 0; i < 14; ++i) {
        double mid = (lo + hi) / 2;
        if (fits(mid))
            lo = mid;
        else
            hi = mid;
    }
    // Rounds down, since rounding up could pass the largest size that fits: 13.457 becomes 13.45.
    return std::floor(lo * 100) / 100;
}

bool Label::isTruncated() const {
    if (_text.empty()) return false;
    Rect b = bounds();
    // Uses the shrunk size, so text that fits after shrinking does not count as truncated.
    Font f = _font.withSize(actualFontSize());
    // As drawing decides: a single line is cut as soon as it is wider than the bounds.
    if (_lines == 1) return measureWith(*this, f, kUnbounded, 1).width > b.width();
    double whole = measureWith(*this, f, b.width(), 0).height;
    if (whole > b.height() + 0.01) return true;
    // Compares the limited height with the full one: three lines of 20 make 60, a limit of two
    // gives 40, so a line is missing.
    return _lines > 0 && measureWith(*this, f, b.width(), _lines).height < whole - 0.01;
}

namespace {
// How far the ink of the label's text reaches above and below its laid-out lines (accents
// that display faces put above the first line's top).
std::pair<double, double> inkOverhang(const Label& l, const Font& f, double width, int lines, double height) {
    // Attributed text reports no overhang and is placed by its line heights alone.
    if (l.attributedText()) return {0, 0};
    const Rect ink = textInkBounds(l.text(), f, width, LineBreakMode::WordWrap, lines);
    if (ink.isEmpty()) return {0, 0};
    // Ink is measured from the top of the first line: ink from -3 to 42 around a height of 40
    // gives 3 above and 2 below.
    return {std::max(0.0, -ink.y()), std::max(0.0, ink.maxY() - height)};
}
} // namespace

Size Label::sizeThatFits(Size size) const {
    if (_text.empty()) return {0, 0};
    // A single line, or an offered width of zero or less, is measured without a width limit, so
    // the result may be wider than the offer.
    double width = (_lines != 1 && size.width > 0) ? size.width : kUnbounded;
    Size m = measureWith(*this, _font, width, _lines);
    // Tall enough for every accent, so that a label sized to its text draws it whole.
    auto [above, below] = inkOverhang(*this, _font, width, _lines, m.height);
    // Rounds up because a single line is cut without tolerance: a width of 100.2 needs 101.
    return {std::ceil(m.width), std::ceil(m.height + above + below)};
}

std::string Label::accessibilityLabel() const {
    std::string own = View::accessibilityLabel();
    // A label set on the view itself takes precedence over the shown text.
    return own.empty() ? _text : own;
}

Rect Label::textRectForBounds(const Rect& b, int numberOfLines) const {
    Font f = _font.withSize(actualFontSize());
    Size m = measureWith(*this, f, b.width(), numberOfLines);
    // Text taller than the bounds is held to their height and so starts at their top.
    double h = std::min(m.height, b.height());
    double y = b.y() + (b.height() - h) / 2;
    // Centred, the accents above the first line may stand out of the bounds, where nothing
    // draws them: the text then moves down as far as the room below allows. Text whose ink is
    // inside stays where it is.
    auto [above, below] = inkOverhang(*this, f, b.width(), numberOfLines, h);
    // With bounds from 0 to 20, height 16 and 5 above, y starts at 2 and the ink at -3. It needs
    // to move by 3 but has room for 2, so y becomes 4. Without room below it stays put.
    if (y - above < b.y()) y += std::max(0.0, std::min(b.y() - (y - above), b.maxY() - (y + h + below)));
    return {b.x(), y, b.width(), h};
}

void Label::drawTextInRect(GraphicsContext& ctx, const Rect& rect) {
    if (_text.empty()) return;
    Font f = _font.withSize(actualFontSize());
    Color color = (_highlighted && _highlightedTextColor) ? *_highlightedTextColor : _textColor;
    // Fades whichever colour was chosen, in proportion to its own alpha: 0.5 becomes 0.22. The
    // shadow keeps its full colour.
    if (!_enabled) color = color.withAlpha(color.alpha() * 0.44);
    LineBreakMode mode = _lineBreak;
    auto draw = [&](const Rect& r, const Color& c) {
        ctx.setFillColor(c);
        if (_attributed) {
            AttributedString a = *_attributed;
            ctx.drawText(a, r, f, mode, _alignment, _lines);
        } else {
            ctx.drawText(_text, r, f, mode, _alignment, _lines);
        }
    };
    // The shadow goes first so that the text covers it where they overlap.
    if (_shadowColor && !_shadowColor->isClear())
        draw(rect.offsetBy(_shadowOffset.width, _shadowOffset.height), *_shadowColor);
    draw(rect, color);
}

void Label::drawRect(GraphicsContext& context, const Rect& rect) {
    (void)rect;
    // Lays out from the full bounds rather than the given rectangle, so the text lands in the same
    // place however little is being redrawn.
    drawTextInRect(context, textRectForBounds(bounds(), _lines));
}

void Label::describe(ViewDescription& d) const {
    View::describe(d);
    if (isUserInteractionEnabled()) d.addFlag("interactive"); // off by default for this class
    d.addText("text", _text);
    d.addFont("font", _font);
    d.addColor("color", _textColor);
    if (_alignment != TextAlignment::Left)
        d.add("align", *enumName(&enums::textAlignment(), int(_alignment)));
    if (_lines != 1) d.addNumber("lines", _lines);
    // The font entry above holds the size that was set, so the size in use is added when shrinking
    // is on.
    if (_adjusts) d.addNumber("fontSize", actualFontSize());
    if (isTruncated()) d.addFlag("truncated");
    if (_highlighted) d.addFlag("highlighted");
    if (_highlightedTextColor) d.addColor("highlightedColor", *_highlightedTextColor);
    if (_shadowColor) d.addColor("shadow", *_shadowColor);
    if (_attributed && !_attributed->runs().empty()) d.addNumber("runs", double(_attributed->runs().size()));
}

} // namespace ui
