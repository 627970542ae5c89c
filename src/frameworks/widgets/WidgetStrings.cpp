/*
 * Keeps one process-wide translation function and falls back to the key while it is empty.
 */
#include "frameworks/widgets/WidgetStrings.h"

namespace {
WidgetStrings::Lookup& lookupSlot() {
    // Built on first use, whatever the start-up order.
    static WidgetStrings::Lookup lookup;
    return lookup;
}
} // namespace

void WidgetStrings::setLookup(Lookup lookup) {
    lookupSlot() = std::move(lookup);
}

std::string WidgetStrings::localized(const std::string& key, const std::string& comment) {
    auto& lookup = lookupSlot();
    return lookup ? lookup(key, comment) : key;
}
