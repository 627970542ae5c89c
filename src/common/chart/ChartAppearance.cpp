/*
 * Sends the four date formats through one lookup in a static map, so a pattern asked for again
 * costs a search rather than a new formatter; the colour list is a static filled once by a lambda.
 */
#include "common/chart/ChartAppearance.h"

#include "core/Calendar.h"
#include "core/Locale.h"

#include <map>
#include <string>
#include <tuple>

namespace {
core::DateFormatter formatter(const char* pattern) {
    using Key = std::tuple<std::string, std::string, std::string>;
    static std::map<Key, core::DateFormatter> made;
    // Locale and time zone are read on every call: after a change the key no longer matches and a
    // new formatter is built, while the earlier entry stays.
    Key key{pattern, core::Locale::current().identifier(), core::Calendar::defaultTimeZoneId()};
    auto it = made.find(key);
    if (it == made.end()) it = made.emplace(key, core::DateFormatter::withPattern(pattern)).first;
    return it->second;
}
} // namespace

const std::vector<ui::Color>& ChartAppearance::segmentGradientColors() {
    static const std::vector<ui::Color> colors = [] {
        const ui::Color amber{1.0, 0.8, 0.0, 1.0};
        const ui::Color orange{243 / 255.0, 108 / 255.0, 0.0, 1.0};
        return std::vector<ui::Color>{amber, amber, orange, orange};
    }();
    return colors;
}

core::DateFormatter ChartAppearance::yearFormatter() {
    return formatter("y");
}

core::DateFormatter ChartAppearance::monthYearFormatter() {
    return formatter("MMM y");
}

core::DateFormatter ChartAppearance::longMonthFormatter() {
    return formatter("MMMM y");
}

core::DateFormatter ChartAppearance::shortMonthFormatter() {
    return formatter("MMM");
}
