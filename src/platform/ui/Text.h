#pragma once
#include "ui/Color.h"
#include "ui/Font.h"
#include "ui/Geometry.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// Values as the platform numbers them (layouts and style sheets use the numbers).
enum class TextAlignment : int { Left = 0, Center = 1, Right = 2, Justified = 3, Natural = 4 };
enum class LineBreakMode : int {
    WordWrap = 0,
    CharWrap = 1,
    Clip = 2,
    TruncateHead = 3,
    TruncateTail = 4,
    TruncateMiddle = 5,
};

// Text with font and colour runs. Ranges are byte offsets into the UTF-8 text.
class AttributedString {
public:
    struct Run {
        size_t start = 0;
        size_t length = 0;
        std::optional<Font> font;
        std::optional<Color> color;
    };

    AttributedString() = default;
    explicit AttributedString(std::string text, std::optional<Font> font = {},
                              std::optional<Color> color = {});

    const std::string& text() const { return _text; }
    bool empty() const { return _text.empty(); }
    void addFont(size_t start, size_t length, const Font& font);
    void addColor(size_t start, size_t length, const Color& color);
    // Font of a whole run that the given substring's first occurrence covers (convenience for
    // "bold this part").
    bool addFontToSubstring(const std::string& part, const Font& font);
    const std::vector<Run>& runs() const { return _runs; }
    bool operator==(const AttributedString& o) const;

private:
    std::string _text;
    std::vector<Run> _runs;
};

// Look of a title (segments, bar titles, bar button items); unset parts keep the default.
struct TextAttributes {
    std::optional<Font> font;
    std::optional<Color> textColor;
    std::optional<Color> shadowColor;
    std::optional<Size> shadowOffset;
    bool operator==(const TextAttributes&) const = default;
};

inline constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// Text measurement in points. numberOfLines 0 means as many as needed.
struct TextMetrics {
    // Size of the laid-out text (not rounded).
    static Size measure(const std::string& text, const Font& font, double maxWidth = kUnbounded,
                        LineBreakMode mode = LineBreakMode::WordWrap, int numberOfLines = 0);
    static Size measure(const AttributedString& text, const Font& baseFont, double maxWidth = kUnbounded,
                        LineBreakMode mode = LineBreakMode::WordWrap, int numberOfLines = 0);
    // Single line, rounded up to whole points.
    static Size sizeWithFont(const std::string& text, const Font& font);
    // Wrapped into the width, cut at the height; rounded up to whole points.
    static Size sizeWithFontConstrainedToSize(const std::string& text, const Font& font, Size constraint,
                                              LineBreakMode mode = LineBreakMode::WordWrap);
    // One line shrunk until it fits the width, down to minFontSize; actualFontSize receives
    // the size used. Rounded up to whole points.
    static Size sizeWithFontMinFontSize(const std::string& text, const Font& font, double minFontSize,
                                        double* actualFontSize, double width,
                                        LineBreakMode mode = LineBreakMode::TruncateTail);
    // Number of laid-out lines.
    static int lineCount(const std::string& text, const Font& font, double maxWidth,
                         LineBreakMode mode = LineBreakMode::WordWrap);
};

} // namespace ui
