#pragma once
// The texts a screen shows cut off: every label of a view tree that is on show (not hidden,
// not faded out) whose text does not fit its bounds at the size it is drawn at. Header only:
// the tests that include it link the ui library.
#include "ui/Label.h"
#include "ui/View.h"

#include <string>
#include <vector>

namespace testsupport {

inline void collectCutTexts(const ui::View& view, std::vector<std::string>& cut) {
    if (view.isHidden() || view.alpha() <= 0) return;
    if (auto label = dynamic_cast<const ui::Label*>(&view); label && label->isTruncated())
        cut.push_back(label->text());
    for (const auto& sub : view.subviews())
        if (sub) collectCutTexts(*sub, cut);
}

inline std::vector<std::string> cutTexts(const ui::View& root) {
    std::vector<std::string> cut;
    collectCutTexts(root, cut);
    return cut;
}

} // namespace testsupport
