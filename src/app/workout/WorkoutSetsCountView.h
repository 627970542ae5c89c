#pragma once
#include "core/NotificationCenter.h"
#include "ui/View.h"

#include <memory>
#include <string>

namespace ui {
class ImageView;
class Label;
} // namespace ui
class RizareWorkout;
class SetCountView;

// The band across the top of the workout screen: a caption at the left and the set strip at
// the right. The strip slides left when it grows; the caption gives way and is clipped.
class WorkoutSetsCountView : public ui::View {
    UI_OBJECT(WorkoutSetsCountView, ui::View)

public:
    static std::shared_ptr<WorkoutSetsCountView> create(const ui::Rect& frame = {});
    ~WorkoutSetsCountView() override;
    void initWithFrame(const ui::Rect& frame) override;
    void initWithCoder(ui::LayoutCoder& coder) override;

    std::shared_ptr<RizareWorkout> workout() const;
    void setWorkout(const std::shared_ptr<RizareWorkout>& workout);
    std::string leftCaption() const;
    void setLeftCaption(const std::string& caption);

    // Own width; the height of the band for the device and the status-bar orientation.
    ui::Size preferredSize() const;
    void layout();
    void shiftSetCounters(bool animated);

    void notifiedRizareWorkoutDidChange(const core::Notification& notification);

    const std::shared_ptr<ui::Label>& leftCaptionLabel() const { return _leftCaptionLabel; }
    const std::shared_ptr<SetCountView>& setCountView() const { return _setCountView; }

    // Class-wide layout constants (doubled on a tablet).
    static double stripMargin();
    static double captionGap();

private:
    void setup();

    std::shared_ptr<ui::Label> _leftCaptionLabel;
    std::shared_ptr<SetCountView> _setCountView;
    // Never made: kept so that the messages sent to them stay harmless.
    std::shared_ptr<ui::ImageView> _backgroundImageView;
    std::shared_ptr<ui::View> _leftGradientView;
    core::Observation _changeObservation;
};
