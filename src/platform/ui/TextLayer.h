/*
 * Declares a layer whose look comes from a few stored values that drawInContext reads at paint
 * time. Changes must go through the setters, since those also request the redraw. Font size has no
 * field of its own: it is read from the font and written back by replacing the font with a resized
 * one.
 */
#pragma once
#include "ui/Font.h"
#include "ui/Layer.h"
#include "ui/Text.h"

#include <string>

namespace ui {

// A layer that draws a text from the top of its bounds, for charts and other layer-built
// views.
class TextLayer : public Layer {
    UI_OBJECT(TextLayer, Layer)

public:
    static std::shared_ptr<TextLayer> create();
    TextLayer();

    const std::string& string() const { return _string; }
    void setString(const std::string& s);
    const Font& font() const { return _font; }
    void setFont(const Font& f);
    double fontSize() const { return _font.pointSize(); }
    void setFontSize(double size) { setFont(_font.withSize(size)); }
    const Color& foregroundColor() const { return _color; }
    void setForegroundColor(const Color& c);
    TextAlignment alignmentMode() const { return _alignment; }
    void setAlignmentMode(TextAlignment a);
    bool isWrapped() const { return _wrapped; }
    void setWrapped(bool w);
    LineBreakMode truncationMode() const { return _truncation; }
    void setTruncationMode(LineBreakMode m);

    void drawInContext(GraphicsContext& context) override;

private:
    std::string _string;
    Font _font = Font::systemFont(36);
    Color _color = Color::whiteColor();
    TextAlignment _alignment = TextAlignment::Natural;
    bool _wrapped = false;
    // Takes effect only while _wrapped is false; drawInContext passes WordWrap otherwise.
    LineBreakMode _truncation = LineBreakMode::Clip;
};

} // namespace ui
