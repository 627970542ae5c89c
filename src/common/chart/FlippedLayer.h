#pragma once
#include "ui/Layer.h"

#include <memory>

// A layer that shows its sublayers upside down, mirrored about its horizontal centre line, so
// that what lies inside uses an upward y axis with 0 at this layer's bottom edge (text drawn
// in a sublayer then needs flipping back). Sublayers go in through placeSublayer, which takes
// their frame in the unmirrored space; when this layer's height changes the mirror follows.
class FlippedLayer : public ui::Layer {
    UI_OBJECT(FlippedLayer, ui::Layer)

public:
    static std::shared_ptr<FlippedLayer> create();

    // Inserts the layer at the index (or moves it there) and gives it the frame.
    void placeSublayer(const std::shared_ptr<ui::Layer>& layer, const ui::Rect& frame, size_t index);
    void placeSublayer(const std::shared_ptr<ui::Layer>& layer, const ui::Rect& frame) {
        placeSublayer(layer, frame, sublayers().size());
    }
    // A sublayer's frame in the unmirrored space (what placeSublayer was given).
    ui::Rect sublayerFrame(const ui::Layer& sublayer) const;

    // Moves the sublayers after a change of this layer's height (also done by every layout).
    void updateMirror();
    void layoutSublayers() override;

private:
    double mirrorLine() const;
    // The mirror line the sublayers were placed for.
    double _placedFor = 0;
};
