#pragma once
#include <memory>

namespace ui {
class ViewController;
}

// Presents a sheet animated from the screen, or, when that screen is busy presenting another,
// from the top screen of the key window. False when nothing could present it.
bool ZVSPresentSheet(const std::shared_ptr<ui::ViewController>& presenter,
                     const std::shared_ptr<ui::ViewController>& sheet);
