#pragma once
#include <memory>
#include <string>
#include <vector>

namespace ui {
class SegmentedControl;
}
class ModeButton;

// The period selector shared by the history and leaderboard screens, in the application's
// flat look: a segmented control when the screen has one, otherwise its row of mode buttons.
struct ViewControllerTimeframeSelector {
    // With a control: flat grey segments, the selected one accent, faint dividers and border,
    // 38 points high, title i on segment i. Without: button i gets title i.
    static void
    setupTimeframeSelectorOrButtonsWithTitles(const std::shared_ptr<ui::SegmentedControl>& control,
                                              const std::vector<std::shared_ptr<ModeButton>>& buttons,
                                              const std::vector<std::string>& titles);
};
