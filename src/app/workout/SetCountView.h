#pragma once
#include "core/NotificationCenter.h"
#include "ui/View.h"

#include <memory>
#include <vector>

class RizareSet;
class RizareWorkout;

// The strip of set numbers: one cell per set of the workout and an arrow for the pause after
// it, right-aligned and drawn in one pass. Redraws on every notification of its workout.
class SetCountView : public ui::View {
    UI_OBJECT(SetCountView, ui::View)

public:
    static std::shared_ptr<SetCountView> create(const ui::Rect& frame = {});
    ~SetCountView() override;
    void initWithFrame(const ui::Rect& frame) override;

    const std::shared_ptr<RizareWorkout>& workout() const { return _workout; }
    // Drops the observations of the former workout before following the new one.
    void setWorkout(const std::shared_ptr<RizareWorkout>& workout);

    // Width of every cell and arrow that the workout shows; the height is the view's own.
    ui::Size preferredSize() const;
    void layout();
    void drawRect(ui::GraphicsContext& context, const ui::Rect& rect) override;
    // The cells as a person reads them: "[15] > 15 > 10" (running set in brackets, a failed
    // one with "!", ">>" for a running pause).
    void describe(ui::ViewDescription& d) const override;

    void notifiedRizareWorkoutDidStart(const core::Notification& notification);
    void notifiedRizareWorkoutDidChange(const core::Notification& notification);
    void notifiedRizareWorkoutDidFinish(const core::Notification& notification);
    void notifiedRizareWorkoutDidFail(const core::Notification& notification);
    void notifiedRizareSetPauseDidStart(const core::Notification& notification);
    void notifiedRizareSetPauseDidChange(const core::Notification& notification);
    void notifiedRizareSetPauseDidElapse(const core::Notification& notification);

    // What the cell of a set shows: the number (to go while active, done once finished or past
    // the target), its colour, and its font size before the tablet's scale.
    static int numberForSet(const RizareSet& set);
    static ui::Color colorForSet(const RizareSet& set);
    static double fontSizeForSet(const RizareSet& set);

    // Class-wide sizes (doubled on a tablet).
    static double cellWidth();
    static double arrowWidth();

private:
    void registerNotifications();
    void removeNotifications();

    std::shared_ptr<RizareWorkout> _workout;
    std::vector<core::Observation> _observations;
};
