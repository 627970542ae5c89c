/*
 * Draws the sets of a workout as a row of numbers with arrows between them. Nothing drawn is
 * cached: notifications only request a redraw, and drawRect reads the state of the sets afresh.
 * preferredSize, drawRect and describe share the same rules for numbers and arrows, so the
 * measured width, the picture and the text description agree. setWorkout ties the view to a
 * workout and has to replace the observations together with it.
 */
#include "app/workout/SetCountView.h"

#include "app/training/RizareSet.h"
#include "app/training/RizareWorkout.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "ui/Font.h"
#include "ui/GraphicsContext.h"
#include "ui/Image.h"
#include "ui/Reflection.h"
#include "ui/Text.h"
#include "ui/ViewDump.h"

#include <cstdio>
#include <string>

UI_DEFINE_CLASS(SetCountView, "SetCountView")

void SetCountView::registerMembers(ui::ClassBuilder<SetCountView>& c) {
    (void)c;
}

namespace {

ui::Color greyColor() {
    return ui::Color::rgb255(132, 132, 132);
}
ui::Color darkColor() {
    return ui::Color::rgb255(37, 37, 41);
}
ui::Color redColor() {
    return ui::Color::rgb255(242, 20, 20);
}

// Compares addresses, not contents, so sets with equal repetitions are told apart. The set passed
// in has to be the object held by the workout, not a copy.
bool isLastSetOf(const RizareWorkout& workout, const RizareSet& set) {
    return !workout.sets().empty() && workout.sets().back().get() == &set;
}

// The last set has no arrow unless its pause runs (a free training pausing before the next set).
bool hasArrow(const RizareWorkout& workout, const RizareSet& set) {
    return !isLastSetOf(workout, set) || set.isPausing();
}

} // namespace

// With a target of 15, a waiting set shows 15, an active one with 4 done shows 11, with 15 done 0
// and with 17 done 17. Completed sets and free training sets show what was actually done, and this
// is tested first, so it also holds while a free training set is active.
int SetCountView::numberForSet(const RizareSet& set) {
    if (set.isFreeTrainingSet() || set.completed()) return set.actualRepetitions();
    if (set.isActive()) {
        // Past the target the count goes on upwards instead of below zero.
        int toGo = set.repetitions() - set.actualRepetitions();
        return set.actualRepetitions() <= set.repetitions() ? toGo : set.actualRepetitions();
    }
    return set.repetitions();
}

ui::Color SetCountView::colorForSet(const RizareSet& set) {
    // Failure takes precedence: a failed set is red even while it is active.
    return set.failed() ? redColor() : set.isActive() ? darkColor() : greyColor();
}

double SetCountView::fontSizeForSet(const RizareSet& set) {
    if (!set.isActive()) return 15;
    // Numbers from 100 on need a third digit in a cell of the same width, so 99 is drawn at 19 and
    // 100 at 13.3. Inactive sets keep 15 whatever their number.
    return numberForSet(set) < 100 ? 19 : 13.3;
}

double SetCountView::cellWidth() {
    return DeviceUtils::isIPad() ? 56 : 28;
}

double SetCountView::arrowWidth() {
    return DeviceUtils::isIPad() ? 26 : 13;
}

std::shared_ptr<SetCountView> SetCountView::create(const ui::Rect& frame) {
    return ui::makeView<SetCountView>(frame);
}

SetCountView::~SetCountView() = default;

void SetCountView::initWithFrame(const ui::Rect& frame) {
    ui::View::initWithFrame(frame);
    // An opaque view promises to cover its whole area, which the solid background colour below
    // does.
    setOpaque(true);
    setBackgroundColor(ui::Color::rgb255(196, 203, 210));
    // The cells are right-aligned: a wider strip is drawn anew, never stretched.
    setContentMode(ui::ContentMode::Redraw);
    layer()->setNeedsDisplayOnBoundsChange(true);
}

// The order matters: the old observations go first, and registerNotifications reads the new
// workout from the member. A null workout leaves the strip without observations and showing only
// its background.
void SetCountView::setWorkout(const std::shared_ptr<RizareWorkout>& workout) {
    removeNotifications();
    _workout = workout;
    registerNotifications();
    setNeedsDisplay();
}

void SetCountView::removeNotifications() {
    _observations.clear();
}

void SetCountView::registerNotifications() {
    if (!_workout) return;
    auto& center = core::NotificationCenter::defaultCenter();
    // The handlers hold the view weakly, so being observed does not keep it alive, and a
    // notification that arrives after its end is ignored.
    auto weak = weakAs<SetCountView>();
    auto observe = [&](const char* name, const void* sender,
                       void (SetCountView::*handler)(const core::Notification&)) {
        _observations.push_back(
            center.addObserver(name, sender, [weak, handler](const core::Notification& n) {
                if (auto self = weak.lock()) ((*self).*handler)(n);
            }));
    };
    const void* workout = _workout.get();
    observe(RizareWorkoutDidStartNotification, workout, &SetCountView::notifiedRizareWorkoutDidStart);
    observe(RizareWorkoutDidChangeNotification, workout, &SetCountView::notifiedRizareWorkoutDidChange);
    observe(RizareWorkoutDidFinishNotification, workout, &SetCountView::notifiedRizareWorkoutDidFinish);
    observe(RizareWorkoutDidFailNotification, workout, &SetCountView::notifiedRizareWorkoutDidFail);
    // The pause notifications are not bound to the workout as sender. A pause elsewhere may cause
    // an extra redraw, but drawing reads only this view's own workout, so the picture stays
    // correct.
    observe(RizareSetPauseDidStartNotification, nullptr, &SetCountView::notifiedRizareSetPauseDidStart);
    observe(RizareSetPauseDidChangeNotification, nullptr, &SetCountView::notifiedRizareSetPauseDidChange);
    observe(RizareSetPauseDidElapseNotification, nullptr, &SetCountView::notifiedRizareSetPauseDidElapse);
}

// This handler and the six below only request a redraw; drawRect finds out for itself what has
// changed.
void SetCountView::notifiedRizareWorkoutDidStart(const core::Notification&) {
    setNeedsDisplay();
}
void SetCountView::notifiedRizareWorkoutDidChange(const core::Notification&) {
    setNeedsDisplay();
}
void SetCountView::notifiedRizareWorkoutDidFinish(const core::Notification&) {
    setNeedsDisplay();
}
void SetCountView::notifiedRizareWorkoutDidFail(const core::Notification&) {
    setNeedsDisplay();
}
void SetCountView::notifiedRizareSetPauseDidStart(const core::Notification&) {
    setNeedsDisplay();
}
void SetCountView::notifiedRizareSetPauseDidChange(const core::Notification&) {
    setNeedsDisplay();
}
void SetCountView::notifiedRizareSetPauseDidElapse(const core::Notification&) {
    setNeedsDisplay();
}

// Three sets on a phone need 3 * 28 + 2 * 13 = 110, and 123 while a pause runs after the last one.
// Without a workout the width is 0.
ui::Size SetCountView::preferredSize() const {
    double width = 0;
    if (_workout) {
        const auto& sets = _workout->sets();
        for (auto it = sets.rbegin(); it != sets.rend(); ++it) {
            width += cellWidth();
            if (hasArrow(*_workout, **it)) width += arrowWidth();
        }
    }
    return {width, bounds().height()};
}

// There are no subviews to place; the positions are worked out anew in drawRect.
void SetCountView::layout() {
    setNeedsDisplay();
}

void SetCountView::drawRect(ui::GraphicsContext& context, const ui::Rect& rect) {
    ui::View::drawRect(context, rect);
    if (!_workout) return;
    const bool tablet = DeviceUtils::isIPad();
    const double fontScale = tablet ? 1.8 : 1.0;
    const double highlightWidth = tablet ? 50 : 30;
    const double height = bounds().height();
    const auto current = _workout->currentSet();
    const auto& sets = _workout->sets();

    // x is the left edge of the piece placed last and moves leftwards from the last set to the
    // first. In a strip 110 wide with three sets on a phone, the cells start at 82, 41 and 0 and
    // the arrows at 69 and 28. If the strip is too narrow, the earliest sets fall off the left
    // side.
    double x = bounds().maxX();
    for (auto it = sets.rbegin(); it != sets.rend(); ++it) {
        const RizareSet& set = **it;
        // An arrow stands to the right of its cell, so going leftwards it comes first.
        if (hasArrow(*_workout, set)) {
            x -= arrowWidth();
            auto arrow = ui::Image::named(set.isPausing() ? "workout_cycle_arrow_orange_big"
                                                          : "workout_cycle_arrow_grey");
            // The space for the arrow is already taken from x, so a missing image leaves a gap but
            // does not shift the cells.
            if (arrow) {
                ui::Size s = arrow->size();
                context.drawImage(*arrow, {x + (arrowWidth() - s.width) / 2, (height - s.height) / 2});
            }
        }
        x -= cellWidth();

        // The highlight is drawn before the number so that it lies beneath it. On a phone it is 30
        // wide in a cell of 28 and reaches 1 beyond each side; on a tablet it is 50 in 56 and
        // leaves 3 free on each side.
        if (current.get() == &set && !set.isPausing()) {
            context.setFillColor(ui::Color::rgb255(213, 216, 220));
            context.fillRect({x + (cellWidth() - highlightWidth) / 2, 0, highlightWidth, height});
        }

        const int number = numberForSet(set);
        // The tablet factor is applied only here, so an active 19 becomes 34.2 there.
        ui::Font font = ui::Font::named(AlternativeUIFontName, fontSizeForSet(set) * fontScale);

        char text[16];
        std::snprintf(text, sizeof text, "%d", number);
        double textHeight = ui::TextMetrics::sizeWithFont(text, font).height;
        ui::Rect cell{x, (height - textHeight) / 2, cellWidth(), textHeight};
        // The clip is limited to this cell by save and restore. Without them the clips would
        // intersect, and the following cells would not be drawn.
        context.save();
        context.clipToRect(cell);
        context.setFillColor(colorForSet(set));
        context.drawText(text, cell, font, ui::LineBreakMode::Clip, ui::TextAlignment::Center, 1);
        context.restore();
    }
}

void SetCountView::describe(ui::ViewDescription& d) const {
    ui::View::describe(d);
    if (!_workout) return;
    const auto current = _workout->currentSet();
    std::string cells;
    // Runs from the first set to the last, the reverse of the drawing order, so that the text
    // reads from left to right.
    for (const auto& set : _workout->sets()) {
        std::string number = std::to_string(numberForSet(*set));
        // The mark is added before the brackets, so a failed current set reads "[12!]".
        if (set->failed()) number += "!";
        if (set == current && !set->isPausing()) number = "[" + number + "]";
        cells += number;
        if (hasArrow(*_workout, *set)) cells += set->isPausing() ? " >> " : " > ";
    }
    d.addText("sets", cells);
}
