/*
 * Turns a view tree into stable text, one line per view. The dump walks the tree depth first; for
 * each view it lets the view describe itself into an ordered list of key and value strings, then
 * prints the class name and that list. Values become text as they are added, so numbers, quoting
 * and image notes look alike in all views. Private subviews are left out together with what lies
 * below them.
 */
#include "ui/ViewDump.h"

#include "ui/Font.h"
#include "ui/Image.h"
#include "ui/View.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace ui {

std::string ViewDescription::number(double v) {
    if (std::isnan(v)) return "nan";
    if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
    double r = std::round(v * 100) / 100;
    // Turns negative zero into plain zero: -0.001 rounds to -0, which compares equal to 0 and
    // would otherwise print with its sign.
    if (r == 0) r = 0;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f", r);
    std::string s = buf;
    // The two fixed decimals guarantee a point, which stops the stripping before whole digits:
    // "12.50" becomes "12.5", and "100.00" becomes "100." and then "100".
    while (!s.empty() && s.back() == '0')
        s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

std::string ViewDescription::rect(const Rect& r) {
    return "(" + number(r.x()) + "," + number(r.y()) + "," + number(r.width()) + "," + number(r.height()) +
           ")";
}

// Line breaks are escaped so that a text cannot split its view's line in two; characters not
// listed pass through unchanged.
std::string ViewDescription::quote(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += c;
        }
    }
    return out + "\"";
}

void ViewDescription::add(const std::string& key, const std::string& rawValue) {
    _entries.emplace_back(key, rawValue);
}
void ViewDescription::addText(const std::string& key, const std::string& text) {
    add(key, quote(text));
}
void ViewDescription::addNumber(const std::string& key, double v) {
    add(key, number(v));
}
void ViewDescription::addFlag(const std::string& flag) {
    // The empty value marks a flag, and dumpView then prints the key without "=". An empty text
    // still shows as a pair of quotes, since quote adds them.
    _entries.emplace_back(flag, std::string());
}
void ViewDescription::addColor(const std::string& key, const Color& c) {
    add(key, c.hexString());
}
void ViewDescription::addRect(const std::string& key, const Rect& r) {
    add(key, rect(r));
}
void ViewDescription::addSize(const std::string& key, Size s) {
    add(key, number(s.width) + "x" + number(s.height));
}
void ViewDescription::addFont(const std::string& key, const Font& f) {
    add(key, quote(f.description()));
}

void ViewDescription::addImage(const std::string& key, const Image* image) {
    // No image, no entry. A resizable one named "box", 20 by 10 with caps of 4, reads
    // box@20x10[4,4,4,4].
    if (!image) return;
    std::string name = image->name().empty() ? std::string("unnamed") : image->name();
    std::string v = name + "@" + number(image->size().width) + "x" + number(image->size().height);
    if (image->isResizable()) {
        auto c = image->capInsets();
        v +=
            "[" + number(c.top) + "," + number(c.left) + "," + number(c.bottom) + "," + number(c.right) + "]";
    }
    add(key, v);
}

namespace {
void dumpView(const View& v, int depth, const ViewDump::Options& opt, std::ostringstream& out) {
    ViewDescription d;
    if (opt.presentation) d.addRect("frame", v.presentationFrame());
    v.describe(d);
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << v.className();
    for (auto& [k, val] : d.entries()) {
        // The shown frame was added first, so the model frame from describe comes later under the
        // same key and is skipped. Comparing addresses tells the two entries apart.
        if (opt.presentation && k == "frame" && &k != &d.entries().front().first) continue;
        out << ' ' << k;
        if (!val.empty()) out << '=' << val;
    }
    out << '\n';
    // The hidden view's own line is already written; only its subviews are left out.
    if (v.isHidden() && !opt.descendIntoHidden) return;
    for (auto& s : v.subviews())
        if (!s->isPrivateSubview()) dumpView(*s, depth + 1, opt, out);
}
} // namespace

std::string ViewDump::dump(const View& root, const Options& options) {
    std::ostringstream out;
    dumpView(root, 0, options, out);
    return out.str();
}

} // namespace ui
