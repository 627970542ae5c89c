/*
 * Keeps the text, font, colour and line settings of a layer and paints them in drawInContext. The
 * setters only store a value and mark the layer for redisplay; no layout result is kept, so each
 * draw lays the text out afresh from the current bounds. The same accessors are registered by name
 * for reflection.
 */
#include "ui/TextLayer.h"

#include "ui/Enums.h"
#include "ui/GraphicsContext.h"
#include "ui/Reflection.h"

namespace ui {

UI_DEFINE_CLASS(TextLayer, "TextLayer")

void TextLayer::registerMembers(ClassBuilder<TextLayer>& c) {
    c.property("string", &TextLayer::string, &TextLayer::setString)
        .property("font", &TextLayer::font, &TextLayer::setFont)
        .property("fontSize", &TextLayer::fontSize, &TextLayer::setFontSize)
        .property("foregroundColor", &TextLayer::foregroundColor, &TextLayer::setForegroundColor)
        .property("alignmentMode", &TextLayer::alignmentMode, &TextLayer::setAlignmentMode,
                  &enums::textAlignment())
        .property("wrapped", &TextLayer::isWrapped, &TextLayer::setWrapped)
        .property("truncationMode", &TextLayer::truncationMode, &TextLayer::setTruncationMode,
                  &enums::lineBreakMode());
}

std::shared_ptr<TextLayer> TextLayer::create() {
    return std::make_shared<TextLayer>();
}

TextLayer::TextLayer() {
    // Wrapping, alignment and clipping depend on bounds(), so a resize must redraw even when no
    // property changes.
    setNeedsDisplayOnBoundsChange(true);
}

void TextLayer::setString(const std::string& s) {
    if (s == _string) return;
    _string = s;
    setNeedsDisplay();
}

void TextLayer::setFont(const Font& f) {
    _font = f;
    setNeedsDisplay();
}

void TextLayer::setForegroundColor(const Color& c) {
    _color = c;
    setNeedsDisplay();
}

void TextLayer::setAlignmentMode(TextAlignment a) {
    _alignment = a;
    setNeedsDisplay();
}

void TextLayer::setWrapped(bool w) {
    _wrapped = w;
    setNeedsDisplay();
}

void TextLayer::setTruncationMode(LineBreakMode m) {
    _truncation = m;
    setNeedsDisplay();
}

void TextLayer::drawInContext(GraphicsContext& context) {
    if (_string.empty()) return;
    context.setFillColor(_color);
    // Wrapped text breaks at words with a line count of 0, meaning no limit, and ignores
    // _truncation; unwrapped text gets one line, cut according to _truncation.
    context.drawText(_string, bounds(), _font, _wrapped ? LineBreakMode::WordWrap : _truncation, _alignment,
                     _wrapped ? 0 : 1);
}

} // namespace ui
