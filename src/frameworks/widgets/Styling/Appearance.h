#pragma once
#include "ui/Color.h"

#include <functional>
#include <memory>
#include <optional>

namespace ui {
class ClassInfo;
class Label;
class View;
} // namespace ui

// A look applied to one view (label colour presets and the like).
using AppearanceBlock = std::function<void(const std::shared_ptr<ui::View>&)>;

// Label colour presets: each sets the text colour when the view is a label and leaves any
// other view alone.
void RizareGrayLabelAppearance(const std::shared_ptr<ui::View>& view);          // 37, 37, 41
void RizareGrayLabelOnOrangeAppearance(const std::shared_ptr<ui::View>& view);  // 37, 37, 41
void RizareOrangeLabelOnGrayAppearance(const std::shared_ptr<ui::View>& view);  // 255, 206, 0
void RizareWhiteLabelOnOrangeAppearance(const std::shared_ptr<ui::View>& view); // 250, 250, 250
void RizareWhiteLabelOnGrayAppearance(const std::shared_ptr<ui::View>& view);   // 250, 250, 250
void RizareOrangeButtonLabelAppearance(const std::shared_ptr<ui::View>& view);  // 37, 37, 41

struct Appearance {
    using Predicate = std::function<bool(const std::shared_ptr<ui::View>&)>;
    // Runs the block on the direct subviews of `view` that the predicate accepts. With a class,
    // subviews of other classes are searched in turn (at any depth) and subviews of the class
    // are tested but not searched.
    static void applyAppearanceBlockToSubviewsOfViewOfClassPredicate(const AppearanceBlock& block,
                                                                     const std::shared_ptr<ui::View>& view,
                                                                     const ui::ClassInfo* cls,
                                                                     const Predicate& predicate);
    // Sets the label's text colour; the shadow colour is not used.
    static void applyTextColorShadowColorToLabel(const ui::Color& textColor,
                                                 const std::optional<ui::Color>& shadowColor,
                                                 ui::Label& label);
};
