#pragma once
#include "core/RunLoop.h"
#include "ui/Slider.h"

#include <memory>

// The "Stop & Save" control on the platform's slider: letting go of the thumb near the end
// posts UnlockSliderDidUnlockNotification (declared with UnlockSliderView).
class UnlockSlider : public ui::Slider {
    UI_OBJECT(UnlockSlider, ui::Slider)

public:
    static std::shared_ptr<UnlockSlider> create(const ui::Rect& frame = {});
    ~UnlockSlider() override;
    void initWithFrame(const ui::Rect& frame) override;

    ui::Rect trackRectForBounds(const ui::Rect& bounds) const override;
    void endTrackingWithTouch(const ui::Touch* touch, const ui::Event* event) override;
    void checkUnlocked();
};
