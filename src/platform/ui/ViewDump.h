#pragma once
#include "ui/Color.h"
#include "ui/Geometry.h"

#include <string>
#include <utility>
#include <vector>

namespace ui {

class Font;
class Image;
class View;

// The key properties of one view, in the order added, for the text dump.
class ViewDescription {
public:
    void add(const std::string& key, const std::string& rawValue);
    void addText(const std::string& key, const std::string& text); // quoted, escaped
    void addNumber(const std::string& key, double v);
    void addFlag(const std::string& flag); // a bare word ("hidden")
    void addColor(const std::string& key, const Color& c);
    void addRect(const std::string& key, const Rect& r);
    void addSize(const std::string& key, Size s);
    void addFont(const std::string& key, const Font& f);
    void addImage(const std::string& key, const Image* image);
    const std::vector<std::pair<std::string, std::string>>& entries() const { return _entries; }

    // Stable number text: at most two decimals, no trailing zeros, no "-0".
    static std::string number(double v);
    static std::string rect(const Rect& r);
    static std::string quote(const std::string& text);

private:
    std::vector<std::pair<std::string, std::string>> _entries;
};

// A text dump of a view tree: one line per view, indented two blanks per level:
//   Label frame=(20,40,280,30) text="Hello" font="Bebas 24" ...
// Stable across runs, for golden-file tests.
struct ViewDump {
    struct Options {
        // Descend into hidden views (they are always listed, marked "hidden").
        bool descendIntoHidden = true;
        // Frames as shown mid-animation instead of the model values.
        bool presentation = false;
    };
    static std::string dump(const View& root, const Options& options);
    static std::string dump(const View& root) { return dump(root, Options{}); }
};

} // namespace ui
