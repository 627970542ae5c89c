/*
 * Keeps a single child view as the line and updates it whenever the view is initialised, resized
 * or has its origin adjustment switched. The colour is stored apart from the child, so it can be
 * set before the child exists and is applied when updateHairlineViewFrame makes it.
 */
#include "frameworks/widgets/Views/ZVHairlineView.h"

#include "device/Device.h"
#include "ui/Layout.h"
#include "ui/Reflection.h"

#include <cstdlib>

UI_DEFINE_CLASS(ZVHairlineView, "ZVHairlineView")

void ZVHairlineView::registerMembers(ui::ClassBuilder<ZVHairlineView>& c) {
    c.property("disableOriginAdjustment", &ZVHairlineView::disableOriginAdjustment,
               &ZVHairlineView::setDisableOriginAdjustment)
        .readonly("hairline", &ZVHairlineView::hairline);
}

namespace {
bool systemBelow7() {
    // atof reads the leading number: "6.1.3" gives 6.1, "10.2" gives 10.2, and a text without a
    // number gives 0, which counts as below 7.
    return std::atof(device::Device::current().systemVersion().c_str()) < 7.0;
}
} // namespace

std::shared_ptr<ZVHairlineView> ZVHairlineView::create(const ui::Rect& frame) {
    return ui::makeView<ZVHairlineView>(frame);
}

void ZVHairlineView::initWithFrame(const ui::Rect& frame) {
    ui::View::initWithFrame(frame);
    updateHairlineViewFrame();
}

void ZVHairlineView::initWithCoder(ui::LayoutCoder& coder) {
    ui::View::initWithCoder(coder);
    updateHairlineViewFrame();
}

void ZVHairlineView::setFrame(const ui::Rect& frame) {
    ui::View::setFrame(frame);
    updateHairlineViewFrame();
}

void ZVHairlineView::setBackgroundColor(const ui::Color& color) {
    ui::View::setBackgroundColor(ui::Color::clearColor());
    _hairlineColor = color;
    if (_hairline) _hairline->setBackgroundColor(color);
}

void ZVHairlineView::setDisableOriginAdjustment(bool disable) {
    _disableOriginAdjustment = disable;
    updateHairlineViewFrame();
}

void ZVHairlineView::updateHairlineViewFrame() {
    ui::Rect b = bounds();
    if (!_hairline) {
        _hairline = ui::View::create(b);
        addSubview(_hairline);
    }
    _hairline->setBackgroundColor(_hairlineColor.value_or(ui::Color::clearColor()));
    // A square view has no longer side to follow, so the line keeps the frame it has, at first the
    // whole bounds.
    if (b.width() == b.height() || systemBelow7()) return;
    // At scale 2 a pixel is 0.5 points: a view 320 by 1 gets the line {0, 0.5, 320, 0.5}, or {0,
    // 0, 320, 0.5} with the adjustment disabled.
    double pixel = 1.0 / device::Device::current().scale();
    double offset = _disableOriginAdjustment ? 0 : pixel;
    if (b.width() < b.height()) {
        _hairline->setFrame({offset, 0, pixel, b.height()});
        // Only the length stretches with the view; the thickness stays one pixel.
        _hairline->setAutoresizingMask(ui::Autoresizing::FlexibleHeight);
    } else {
        _hairline->setFrame({0, offset, b.width(), pixel});
        _hairline->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
    }
}
