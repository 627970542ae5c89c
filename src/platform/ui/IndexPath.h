#pragma once
#include <compare>
#include <string>

namespace ui {

// A row (tables) or item (collections) in a section.
struct IndexPath {
    int section = 0;
    int row = 0;

    constexpr IndexPath() = default;
    constexpr IndexPath(int section_, int row_)
        : section(section_)
        , row(row_) {}
    static constexpr IndexPath forRow(int row, int section) { return {section, row}; }
    static constexpr IndexPath forItem(int item, int section) { return {section, item}; }
    constexpr int item() const { return row; }

    constexpr auto operator<=>(const IndexPath&) const = default;
    // "[section, row]"
    std::string description() const {
        return "[" + std::to_string(section) + ", " + std::to_string(row) + "]";
    }
};

} // namespace ui
