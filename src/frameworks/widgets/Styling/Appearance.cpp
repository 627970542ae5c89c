/*
 * Sets text colours on labels, through fixed presets that share one helper or by running a block
 * over a view's subviews. The presets have the signature of such a block, so each can be handed
 * directly to the subview walk.
 */
#include "frameworks/widgets/Styling/Appearance.h"

#include "ui/Label.h"
#include "ui/Reflection.h"

namespace {
// The cast gives null both for a null pointer and for a view that is no label, so either is passed
// over.
void setLabelColor(const std::shared_ptr<ui::View>& view, double r, double g, double b) {
    if (auto label = std::dynamic_pointer_cast<ui::Label>(view))
        label->setTextColor(ui::Color::rgb255(r, g, b));
}
} // namespace

void RizareGrayLabelAppearance(const std::shared_ptr<ui::View>& view) {
    setLabelColor(view, 37, 37, 41);
}
void RizareGrayLabelOnOrangeAppearance(const std::shared_ptr<ui::View>& view) {
    setLabelColor(view, 37, 37, 41);
}
void RizareOrangeLabelOnGrayAppearance(const std::shared_ptr<ui::View>& view) {
    setLabelColor(view, 255, 206, 0);
}
void RizareWhiteLabelOnOrangeAppearance(const std::shared_ptr<ui::View>& view) {
    setLabelColor(view, 250, 250, 250);
}
void RizareWhiteLabelOnGrayAppearance(const std::shared_ptr<ui::View>& view) {
    setLabelColor(view, 250, 250, 250);
}
void RizareOrangeButtonLabelAppearance(const std::shared_ptr<ui::View>& view) {
    setLabelColor(view, 37, 37, 41);
}

void Appearance::applyAppearanceBlockToSubviewsOfViewOfClassPredicate(const AppearanceBlock& block,
                                                                      const std::shared_ptr<ui::View>& view,
                                                                      const ui::ClassInfo* cls,
                                                                      const Predicate& predicate) {
    // Calling an empty std::function would throw, so a missing block or predicate ends the walk
    // here.
    if (!view || !block || !predicate) return;
    // A copy: a block may add or remove subviews.
    auto subviews = view->subviews();
    for (const auto& subview : subviews) {
        // For a label inside a plain container, the label class leads through the container to the
        // label. A null class tests the container itself and never reaches the label.
        if (cls && !subview->isKindOfClass(*cls))
            applyAppearanceBlockToSubviewsOfViewOfClassPredicate(block, subview, cls, predicate);
        else if (predicate(subview))
            block(subview);
    }
}

void Appearance::applyTextColorShadowColorToLabel(const ui::Color& textColor, const std::optional<ui::Color>&,
                                                  ui::Label& label) {
    label.setTextColor(textColor);
}
