#pragma once
#include "ui/View.h"

#include <memory>

namespace ui {
class ImageView;
class Label;
class PanGestureRecognizer;
} // namespace ui

// Posted on the main thread with the control as object when the user has swiped across it.
inline constexpr char UnlockSliderDidUnlockNotification[] = "UnlockSliderDidUnlockNotification";

// The "Stop & Save" control: a swipe to the right, not a tap, ends the workout (the phone lies
// against the body while it counts). A white veil shows how far the swipe has gone.
class UnlockSliderView : public ui::View {
    UI_OBJECT(UnlockSliderView, ui::View)

public:
    static std::shared_ptr<UnlockSliderView> create(const ui::Rect& frame = {});
    void initWithFrame(const ui::Rect& frame) override;
    void initWithCoder(ui::LayoutCoder& coder) override;
    void layoutSubviews() override;

    ui::Size preferredSize() const;
    ui::Size trackSize() const;
    ui::Rect sliderRect() const;
    void handleSlideGesture(ui::PanGestureRecognizer& recognizer);

    const std::shared_ptr<ui::Label>& label() const { return _label; }
    const std::shared_ptr<ui::ImageView>& arrowImageView() const { return _arrowImageView; }
    const std::shared_ptr<ui::View>& slideView() const { return _slideView; }
    const std::shared_ptr<ui::PanGestureRecognizer>& slideGestureRecognizer() const {
        return _slideGestureRecognizer;
    }

private:
    void setup();

    std::shared_ptr<ui::Label> _label;
    std::shared_ptr<ui::ImageView> _arrowImageView;
    std::shared_ptr<ui::View> _slideView;
    std::shared_ptr<ui::PanGestureRecognizer> _slideGestureRecognizer;
};
