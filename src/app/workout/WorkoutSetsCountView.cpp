/*
 * Lays out a caption at the left and a strip of set counters at the right, and makes room when the
 * strip grows. setWorkout hands the workout to the strip and places everything without animation.
 * From then on, change notices of that same workout lead to shiftSetCounters, which compares the
 * strip's preferred width with its current one and slides it left, pushing the caption ahead of it
 * if they would meet.
 */
#include "app/workout/WorkoutSetsCountView.h"

#include "app/training/RizareWorkout.h"
#include "app/workout/SetCountView.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "ui/Label.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"

#include <algorithm>

UI_DEFINE_CLASS(WorkoutSetsCountView, "WorkoutSetsCountView")

void WorkoutSetsCountView::registerMembers(ui::ClassBuilder<WorkoutSetsCountView>& c) {
    c.property("leftCaption", &WorkoutSetsCountView::leftCaption, &WorkoutSetsCountView::setLeftCaption)
        .readonly("leftCaptionLabel", &WorkoutSetsCountView::leftCaptionLabel)
        .readonly("setCountView", &WorkoutSetsCountView::setCountView);
}

double WorkoutSetsCountView::stripMargin() {
    return DeviceUtils::isIPad() ? 12 : 6;
}

double WorkoutSetsCountView::captionGap() {
    return DeviceUtils::isIPad() ? 20 : 10;
}

std::shared_ptr<WorkoutSetsCountView> WorkoutSetsCountView::create(const ui::Rect& frame) {
    return ui::makeView<WorkoutSetsCountView>(frame);
}

WorkoutSetsCountView::~WorkoutSetsCountView() = default;

void WorkoutSetsCountView::initWithFrame(const ui::Rect& frame) {
    ui::View::initWithFrame(frame);
    setup();
}

void WorkoutSetsCountView::initWithCoder(ui::LayoutCoder& coder) {
    ui::View::initWithCoder(coder);
    setup();
}

void WorkoutSetsCountView::setup() {
    // Needed by shiftSetCounters, which lets the strip and the caption reach past the edges while
    // they move.
    setClipsToBounds(true);

    _leftCaptionLabel = ui::Label::create({});
    _leftCaptionLabel->setBackgroundColor(ui::Color::clearColor());
    _leftCaptionLabel->setFont(ui::Font::named(AlternativeUIFontName, DeviceUtils::isIPad() ? 23.4 : 13));
    _leftCaptionLabel->setTextColor(ui::Color::rgb255(80, 80, 80));
    addSubview(_leftCaptionLabel);

    _setCountView = SetCountView::create({});
    addSubview(_setCountView);

    setOpaque(true);
    setBackgroundColor(ui::Color::rgb255(196, 203, 210));

    // Listens to every workout, since the one to show is not known yet and may change; the handler
    // sorts out the others.
    _changeObservation = core::NotificationCenter::defaultCenter().addObserver(
        RizareWorkoutDidChangeNotification, nullptr,
        [weak = weakAs<WorkoutSetsCountView>()](const core::Notification& n) {
            if (auto self = weak.lock()) self->notifiedRizareWorkoutDidChange(n);
        });
}

std::shared_ptr<RizareWorkout> WorkoutSetsCountView::workout() const {
    return _setCountView ? _setCountView->workout() : nullptr;
}

void WorkoutSetsCountView::setWorkout(const std::shared_ptr<RizareWorkout>& workout) {
    _setCountView->setWorkout(workout);
    // layout gives the strip its preferred width at once, so the shift after it acts only if that
    // width has grown since.
    layout();
    shiftSetCounters(false);
}

std::string WorkoutSetsCountView::leftCaption() const {
    return _leftCaptionLabel ? _leftCaptionLabel->text() : std::string();
}

void WorkoutSetsCountView::setLeftCaption(const std::string& caption) {
    // The label keeps its old frame until the next layout() fits it to the new text.
    _leftCaptionLabel->setText(caption);
}

ui::Size WorkoutSetsCountView::preferredSize() const {
    bool landscape = ui::isLandscape(ui::Screen::interfaceOrientation());
    double height = DeviceUtils::isIPad() ? (landscape ? 64 : 80) : (landscape ? 44 : 49);
    return {bounds().width(), height};
}

// Puts the caption back at the left margin, undoing any push from shiftSetCounters, and sets the
// strip against the right margin. On a phone, a strip 100 wide in a band of 320 gets x = 320 - 100
// - 6 = 214.
void WorkoutSetsCountView::layout() {
    const ui::Rect b = bounds();
    _leftCaptionLabel->sizeToFit();
    ui::Size caption = _leftCaptionLabel->frame().size;
    _leftCaptionLabel->setFrame(
        {stripMargin(), (b.height() - caption.height) / 2, caption.width, caption.height});

    double stripWidth = _setCountView->preferredSize().width;
    _setCountView->setFrame({b.width() - stripWidth - stripMargin(), 0, stripWidth, b.height()});
    _setCountView->layout();
}

void WorkoutSetsCountView::shiftSetCounters(bool animated) {
    const ui::Rect b = bounds();
    const double preferred = _setCountView->preferredSize().width;
    const double current = _setCountView->frame().width();
    // Only growth is handled here; a strip that needs less room keeps its frame until the next
    // layout().
    if (preferred <= current) return;

    // Widen in place first, so that the new cells come into view as the strip slides left.
    ui::View::performWithoutAnimation([&] {
        // The left edge stays put while the width grows. Going from 100 to 140 in a band of 320,
        // the strip keeps x = 214 and reaches to 354, past the right edge, before it slides to
        // 174.
        _setCountView->setFrame({b.width() - current - stripMargin(), 0, preferred, b.height()});
    });
    // The block refers to the local variables, so it has to run before this method returns.
    ui::View::animate(animated ? 0.5 : 0, [&] {
        ui::Rect strip = _setCountView->frame();
        strip.origin.x = b.width() - preferred - stripMargin();
        _setCountView->setFrame(strip);
        ui::Rect caption = _leftCaptionLabel->frame();
        // With the strip at 174 and a gap of 10, a caption from 6 to 176 would be too close. It
        // moves to 174 - 10 - 170 = -6, and its first 6 points are clipped.
        if (strip.minX() < caption.maxX() + captionGap()) {
            caption.origin.x = strip.minX() - captionGap() - caption.width();
            _leftCaptionLabel->setFrame(caption);
        }
    });
}

void WorkoutSetsCountView::notifiedRizareWorkoutDidChange(const core::Notification& notification) {
    auto shown = workout();
    // Compares identity, not content: the notice must come from the very workout on display.
    if (!shown || notification.object != static_cast<const void*>(shown.get())) return;
    shiftSetCounters(true);
}
