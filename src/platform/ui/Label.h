#pragma once
#include "ui/Font.h"
#include "ui/Text.h"
#include "ui/View.h"

#include <optional>
#include <string>

namespace ui {

// Static text: one style or attributed runs, vertically centred in the bounds, optionally
// shrunk to fit down to a minimum scale. Not touchable by default.
class Label : public View {
    UI_OBJECT(Label, View)

public:
    static std::shared_ptr<Label> create(const Rect& frame = {});
    Label();

    const std::string& text() const { return _text; }
    void setText(const std::string& text);
    const std::optional<AttributedString>& attributedText() const { return _attributed; }
    void setAttributedText(const std::optional<AttributedString>& text);
    const Font& font() const { return _font; }
    void setFont(const Font& font);
    const Color& textColor() const { return _textColor; }
    void setTextColor(const Color& c);
    const std::optional<Color>& highlightedTextColor() const { return _highlightedTextColor; }
    void setHighlightedTextColor(const std::optional<Color>& c);
    bool isHighlighted() const { return _highlighted; }
    void setHighlighted(bool h);
    bool isEnabled() const { return _enabled; }
    void setEnabled(bool e);
    TextAlignment textAlignment() const { return _alignment; }
    void setTextAlignment(TextAlignment a);
    // 0: as many lines as needed.
    int numberOfLines() const { return _lines; }
    void setNumberOfLines(int n);
    LineBreakMode lineBreakMode() const { return _lineBreak; }
    void setLineBreakMode(LineBreakMode m);
    bool adjustsFontSizeToFitWidth() const { return _adjusts; }
    void setAdjustsFontSizeToFitWidth(bool a);
    double minimumScaleFactor() const { return _minScale; }
    void setMinimumScaleFactor(double s);
    // Older form of the limit, in points (used when no scale factor is set).
    double minimumFontSize() const { return _minFontSize; }
    void setMinimumFontSize(double s);
    const std::optional<Color>& shadowColor() const { return _shadowColor; }
    void setShadowColor(const std::optional<Color>& c);
    Size shadowOffset() const { return _shadowOffset; }
    void setShadowOffset(Size s);

    // The font size the text is drawn at now (after shrinking to fit).
    double actualFontSize() const;
    // Whether some of the text is cut off now: at the size drawn, it does not fit the bounds
    // (wider than a single line, or more lines or height than the label has).
    bool isTruncated() const;
    Size sizeThatFits(Size size) const override;
    std::string accessibilityLabel() const override;

    // Where the text goes; subclasses may move it.
    virtual Rect textRectForBounds(const Rect& bounds, int numberOfLines) const;
    virtual void drawTextInRect(GraphicsContext& context, const Rect& rect);
    void drawRect(GraphicsContext& context, const Rect& rect) override;
    void describe(ViewDescription& d) const override;

private:
    void changed();
    std::string _text;
    std::optional<AttributedString> _attributed;
    Font _font = Font::systemFont(17);
    Color _textColor = Color::blackColor();
    std::optional<Color> _highlightedTextColor;
    bool _highlighted = false;
    bool _enabled = true;
    TextAlignment _alignment = TextAlignment::Left;
    int _lines = 1;
    LineBreakMode _lineBreak = LineBreakMode::TruncateTail;
    bool _adjusts = false;
    double _minScale = 0;
    double _minFontSize = 0;
    std::optional<Color> _shadowColor;
    Size _shadowOffset{0, -1};
};

} // namespace ui
