#pragma once
#include <memory>
#include <string>

namespace ui {

// A font by the name the application uses and a size in points (metrics and text measuring:
// main thread only, as Pango's font map is per thread). Names map to installed
// families through FontRegistry (fontconfig does the rest), so any name gives a usable font.
class Font {
public:
    // The system font at 17 points.
    Font();
    static Font named(const std::string& name, double size);
    static Font systemFont(double size);
    static Font boldSystemFont(double size);

    const std::string& name() const { return _name; }
    double pointSize() const { return _size; }
    bool isBold() const { return _bold; }
    // The installed family that renders this font.
    const std::string& familyName() const { return _family; }
    Font withSize(double size) const;

    // Metrics in points (descender is negative, as on the platform).
    double ascender() const;
    double descender() const;
    double lineHeight() const;
    double capHeight() const;

    // "Name 17" (size trimmed of needless decimals).
    std::string description() const;
    bool operator==(const Font& o) const { return _name == o._name && _size == o._size && _bold == o._bold; }

private:
    explicit Font(std::nullptr_t) {}
    std::string _name;
    std::string _family;
    double _size = 17;
    bool _bold = false;
    int _weight = 400;
    friend struct FontAccess;
};

// The one place where application font names meet installed families. Debian packages:
// fonts-bebas-neue (the condensed display face), fonts-liberation2 (sans serif).
struct FontRegistry {
    struct Entry {
        std::string family;
        bool bold = false;
        int weight = 400;
    };
    // Maps an application font name to an installed family (replaces an earlier mapping).
    static void registerAlias(const std::string& name, Entry entry);
    // The mapping for a name: the registered alias, else "Family-Bold" style names split,
    // else the name itself as family.
    static Entry resolve(const std::string& name);
    static const std::string& systemFamily();
};

} // namespace ui
