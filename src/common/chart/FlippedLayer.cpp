/*
 * Mirrors by giving each placed sublayer a flip of its own and a mirrored position, and keeps in
 * _placedFor the line those positions were computed for. Placing and layout both call updateMirror
 * first, so existing sublayers follow a changed height before anything else happens.
 */
#include "common/chart/FlippedLayer.h"

#include "ui/Animation.h"
#include "ui/Reflection.h"

UI_DEFINE_CLASS(FlippedLayer, "FlippedLayer")

void FlippedLayer::registerMembers(ui::ClassBuilder<FlippedLayer>&) {}

namespace {
const ui::Transform kFlip = ui::Transform::scale(1, -1);
}

std::shared_ptr<FlippedLayer> FlippedLayer::create() {
    return std::make_shared<FlippedLayer>();
}

// Twice the y of the centre line: a point at y shows at mirrorLine() - y.
double FlippedLayer::mirrorLine() const {
    return 2 * bounds().y() + bounds().height();
}

void FlippedLayer::placeSublayer(const std::shared_ptr<ui::Layer>& layer, const ui::Rect& frame,
                                 size_t index) {
    if (!layer) return;
    updateMirror();
    ui::Transaction::begin();
    ui::Transaction::setDisableActions(true);
    layer->setTransform(kFlip);
    layer->setFrame(frame);
    ui::Point p = layer->position();
    // With a mirror line of 100, a layer anchored at its centre and given y 10 to 30 moves from
    // position 20 to 80, and shows at 70 to 90.
    layer->setPosition({p.x, _placedFor - p.y});
    ui::Transaction::commit();
    insertSublayerAtIndex(layer, index);
}

ui::Rect FlippedLayer::sublayerFrame(const ui::Layer& sublayer) const {
    ui::Rect f = sublayer.frame();
    return {f.x(), _placedFor - f.maxY(), f.width(), f.height()};
}

void FlippedLayer::updateMirror() {
    double line = mirrorLine();
    if (line == _placedFor) return;
    // Adding the line's change keeps the distance from the bottom edge: when the height grows from
    // 100 to 120, position 80 becomes 100.
    double shift = line - _placedFor;
    _placedFor = line;
    ui::Transaction::begin();
    ui::Transaction::setDisableActions(true);
    for (auto& s : sublayers()) {
        ui::Point p = s->position();
        s->setPosition({p.x, p.y + shift});
    }
    ui::Transaction::commit();
}

void FlippedLayer::layoutSublayers() {
    updateMirror();
    ui::Layer::layoutSublayers();
}
