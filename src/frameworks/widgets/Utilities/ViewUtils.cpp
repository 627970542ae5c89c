/*
 * Renders a view's layer into an off-screen image.
 */
#include "frameworks/widgets/Utilities/ViewUtils.h"

#include "ui/GraphicsContext.h"
#include "ui/Renderer.h"
#include "ui/View.h"

std::shared_ptr<ui::Image> ViewUtils::capture(ui::View& view) {
    // Without this mark, layoutIfNeeded could pass over a layer that already counts as laid out.
    view.layer()->setNeedsLayout();
    view.layer()->layoutIfNeeded();
    view.layoutIfNeeded();
    view.setNeedsDisplay();
    ui::ImageContext image(view.frame().size, false, 1.0);
    ui::Renderer::renderLayerInContext(*view.layer(), image.context());
    return image.image();
}
