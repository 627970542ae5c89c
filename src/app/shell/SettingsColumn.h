#pragma once
#include "ui/Geometry.h"

#include <initializer_list>
#include <memory>

namespace ui {
class Label;
}

// What the rows and headers of the settings-like tables share.
namespace settings_column {

// On a tablet the rows and headers stand in a 532-point column at x 118 of the 768-point
// table; elsewhere the frame stays.
ui::Rect frameInColumn(const ui::Rect& frame);

// Highlighted rows show their labels in white.
void highlightLabels(std::initializer_list<std::shared_ptr<ui::Label>> labels, bool highlighted);

} // namespace settings_column
