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
    bool beginTrackingWithTouch(const ui::Touch& touch, const ui::Event& event) override;
    void endTrackingWithTouch(const ui::Touch* touch, const ui::Event* event) override;
    void checkUnlocked();

private:
    void springBack();
    void cancelTimers();

    // The return to 0 after an unlock, and the steps of the spring-back; cancelled when the
    // slider goes away or is grabbed again.
    std::shared_ptr<core::Timer> _resetTimer;
    std::shared_ptr<core::Timer> _springTimer;
    double _springStart = 0;
    float _springFrom = 0;
};
