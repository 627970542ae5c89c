/*
 * Fits rows and headers into a fixed column on tablets and passes a row's highlight to its labels,
 * skipping null ones; neither function keeps state, and refitting a fitted frame changes nothing.
 */
#include "app/shell/SettingsColumn.h"

#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "ui/Label.h"

namespace settings_column {

ui::Rect frameInColumn(const ui::Rect& frame) {
    if (!DeviceUtils::isIPad()) return frame;
    return {118, frame.y(), 532, frame.height()};
}

void highlightLabels(std::initializer_list<std::shared_ptr<ui::Label>> labels, bool highlighted) {
    for (const auto& label : labels) {
        if (!label) continue;
        if (highlighted) label->setHighlightedTextColor(ui::Color::whiteColor());
        label->setHighlighted(highlighted);
    }
}

} // namespace settings_column
