/*
 * Turns application font names into installed families and measures the result with Pango. A named
 * font starts as a system font of the wanted size, then takes family, bold and weight from the
 * registry, so the lookup happens once, at construction. The metric getters share one cache filled
 * on first use, and the alias table is shared by lookups and later registrations.
 */
#include "ui/Font.h"

#include "ui/internal/TextLayout.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>

namespace ui {

namespace {
// A function-local static is built on first use, so an alias can be registered during start-up,
// before this file's other statics exist.
std::map<std::string, FontRegistry::Entry>& aliases() {
    static std::map<std::string, FontRegistry::Entry> table = {
        // The application's condensed display face.
        {"ChaletComprime-CologneSixty", {"Bebas Neue Regular", false, 400}},
        {"Helvetica Neue", {"Liberation Sans", false, 400}},
        {"HelveticaNeue", {"Liberation Sans", false, 400}},
        {"HelveticaNeue-Bold", {"Liberation Sans", true, 700}},
        {"HelveticaNeue-Medium", {"Liberation Sans", true, 700}},
        {"HelveticaNeue-Light", {"Liberation Sans", false, 300}},
        {"Helvetica", {"Liberation Sans", false, 400}},
        {"Helvetica-Bold", {"Liberation Sans", true, 700}},
        {"Arial", {"Liberation Sans", false, 400}},
        {"ArialMT", {"Liberation Sans", false, 400}},
        {"Arial-BoldMT", {"Liberation Sans", true, 700}},
        {"Arial-Bold", {"Liberation Sans", true, 700}},
    };
    return table;
}

const std::string kSystemName = ".SystemFont";
const std::string kBoldSystemName = ".BoldSystemFont";

struct MetricsKey {
    std::string family;
    int weight;
    double size;
    // Compares family, then weight, then size, which gives the map a strict order over the fields
    // of the key.
    bool operator<(const MetricsKey& o) const {
        return std::tie(family, weight, size) < std::tie(o.family, o.weight, o.size);
    }
};
struct Metrics {
    double ascent, descent, height;
};

// Asks Pango once per key and serves later calls from the cache. The reference stays valid because
// a std::map does not move its entries on insertion and nothing here erases them.
const Metrics& metrics(const Font& font) {
    static std::map<MetricsKey, Metrics> cache;
    MetricsKey key{font.familyName(), font.isBold() ? 700 : 400, font.pointSize()};
    auto it = cache.find(key);
    if (it != cache.end()) return it->second;
    PangoFontMetrics* m =
        pango_context_get_metrics(text_internal::context(), text_internal::description(font), nullptr);
    Metrics r;
    // Pango reports in units of 1/PANGO_SCALE, which is 1024 to a point: 15360 becomes 15.0.
    r.ascent = pango_font_metrics_get_ascent(m) / double(PANGO_SCALE);
    r.descent = pango_font_metrics_get_descent(m) / double(PANGO_SCALE);
    r.height = pango_font_metrics_get_height(m) / double(PANGO_SCALE);
    // Pango gives a height of 0 when the font has none, and lines would then collapse onto each
    // other.
    if (r.height <= 0) r.height = r.ascent + r.descent;
    // The caller owns the metrics object, so it is released once its values have been copied.
    pango_font_metrics_unref(m);
    return cache.emplace(key, r).first->second;
}
} // namespace

const std::string& FontRegistry::systemFamily() {
    static const std::string family = "Liberation Sans";
    return family;
}

void FontRegistry::registerAlias(const std::string& name, Entry entry) {
    // Fonts made earlier keep the family they were resolved to; a new alias affects later lookups.
    aliases()[name] = std::move(entry);
}

FontRegistry::Entry FontRegistry::resolve(const std::string& name) {
    // The two system names are tested before the table, so an alias registered under either has no
    // effect.
    if (name == kSystemName) return {systemFamily(), false, 400};
    if (name == kBoldSystemName) return {systemFamily(), true, 700};
    auto& table = aliases();
    if (auto it = table.find(name); it != table.end()) return it->second;
    // "Family-Bold" -> Family in bold, the PostScript naming habit.
    for (const char* suffix : {"-Bold", "-BoldMT"}) {
        std::string s = suffix;
        if (name.size() > s.size() && name.compare(name.size() - s.size(), s.size(), s) == 0) {
            // The base name is resolved in turn and may itself be an alias: "Foo-Bold" with no
            // alias for "Foo" gives family "Foo", bold, 700. The name gets shorter each time, so
            // the recursion ends, and the size test above keeps a bare "-Bold" from becoming an
            // empty family.
            Entry base = resolve(name.substr(0, name.size() - s.size()));
            base.bold = true;
            base.weight = 700;
            return base;
        }
    }
    return {name, false, 400};
}

Font::Font()
    : Font(systemFont(17)) {}

Font Font::named(const std::string& name, double size) {
    Font f = systemFont(size);
    auto entry = FontRegistry::resolve(name);
    f._name = name;
    f._family = entry.family;
    f._bold = entry.bold;
    f._weight = entry.weight;
    return f;
}

Font Font::systemFont(double size) {
    Font f(nullptr);
    f._name = kSystemName;
    f._family = FontRegistry::systemFamily();
    f._size = size;
    return f;
}

Font Font::boldSystemFont(double size) {
    Font f = systemFont(size);
    f._name = kBoldSystemName;
    f._bold = true;
    f._weight = 700;
    return f;
}

Font Font::withSize(double size) const {
    // Copies the resolved family and weight, so the registry is not asked again.
    Font f = *this;
    f._size = size;
    return f;
}

double Font::ascender() const {
    return metrics(*this).ascent;
}
double Font::descender() const {
    return -metrics(*this).descent;
}
double Font::lineHeight() const {
    return metrics(*this).height;
}
double Font::capHeight() const {
    // An estimate from the ascent, not a measured value: an ascent of 20 gives 14.4.
    return metrics(*this).ascent * 0.72;
}

std::string Font::description() const {
    char buf[32];
    // Rounds to two decimals before %g drops trailing zeros: 17.256 prints as 17.26 and 17.0 as
    // 17.
    double r = std::round(_size * 100) / 100;
    std::snprintf(buf, sizeof buf, "%g", r);
    std::string n = _name == kSystemName ? "system" : _name == kBoldSystemName ? "boldSystem" : _name;
    return n + " " + buf;
}

} // namespace ui
