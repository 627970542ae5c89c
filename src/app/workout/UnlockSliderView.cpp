/*
 * Draws the "Stop & Save" bar and turns a long swipe to the right into the unlock notice. setup
 * builds three layers, caption, arrows and a white veil, and attaches a pan recognizer;
 * layoutSubviews keeps them in place, with sliderRect giving the track that the arrows sit in.
 * While the finger moves, handleSlideGesture ties the veil's opacity to the distance, and when it
 * lifts, the distance decides between posting the notice and fading the veil away.
 */
#include "app/workout/UnlockSliderView.h"

#include "common/ZVLocalization.h"
#include "core/NotificationCenter.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "ui/GestureRecognizer.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"
#include "ui/Text.h"

#include <algorithm>

UI_DEFINE_CLASS(UnlockSliderView, "UnlockSliderView")

void UnlockSliderView::registerMembers(ui::ClassBuilder<UnlockSliderView>& c) {
    c.readonly("label", &UnlockSliderView::label)
        .readonly("arrowImageView", &UnlockSliderView::arrowImageView)
        .readonly("slideView", &UnlockSliderView::slideView);
}

namespace {
// Swipe distances in points: the veil is fully drawn at 400 (alpha 0.8), the swipe counts
// beyond 200.
constexpr double kVeilDistance = 500;
constexpr double kMaximumVeilAlpha = 0.8;
constexpr double kUnlockDistance = 200;
constexpr double kArrowInset = 16;
// Space between the arrows and the caption.
constexpr double kCaptionGap = 6;

bool statusBarIsLandscape() {
    return ui::isLandscape(ui::Screen::interfaceOrientation());
}
} // namespace

std::shared_ptr<UnlockSliderView> UnlockSliderView::create(const ui::Rect& frame) {
    return ui::makeView<UnlockSliderView>(frame);
}

void UnlockSliderView::initWithFrame(const ui::Rect& frame) {
    ui::View::initWithFrame(frame);
    setup();
}

void UnlockSliderView::initWithCoder(ui::LayoutCoder& coder) {
    ui::View::initWithCoder(coder);
    setup();
}

// Shared by both ways of creating the view. The veil is added last so that it lies over the
// caption and the arrows.
void UnlockSliderView::setup() {
    setOpaque(true);
    setBackgroundColor(ui::Color::rgb255(37, 37, 41));

    _label = ui::Label::create(bounds());
    _label->setBackgroundColor(ui::Color::clearColor());
    _label->setTextColor(ui::Color::rgb255(180, 180, 180));
    double size = DeviceUtils::isIPad() ? 19.5 : 15;
    // The size is scaled for the language, and the label may shrink the text further, down to 0.4
    // of that size, before it gets cut off.
    _label->setFont(ui::Font::named(AlternativeUIFontName, size * UI::languageScale()));
    _label->setAdjustsFontSizeToFitWidth(true);
    _label->setMinimumScaleFactor(0.4);
    _label->setTextAlignment(ui::TextAlignment::Center);
    _label->setText(
        ZVLocalization::sharedLocalization()->localizedStringWithKeyComment("Stop & Save", "Stop & Save"));
    addSubview(_label);

    _arrowImageView = ui::ImageView::create(sliderRect().insetBy(kArrowInset, 0));
    _arrowImageView->setImage(ui::Image::named("slider"));
    _arrowImageView->setContentMode(ui::ContentMode::Left);
    addSubview(_arrowImageView);

    _slideView = ui::View::create(bounds());
    _slideView->setBackgroundColor(ui::Color::whiteColor());
    _slideView->setAlpha(0);
    addSubview(_slideView);

    _slideGestureRecognizer = std::make_shared<ui::PanGestureRecognizer>();
    _slideGestureRecognizer->addTarget(sharedAs<UnlockSliderView>(), &UnlockSliderView::handleSlideGesture);
    addGestureRecognizer(_slideGestureRecognizer);
}

void UnlockSliderView::layoutSubviews() {
    ui::View::layoutSubviews();
    if (statusBarIsLandscape()) {
        ui::Rect f = frame();
        f.size.height = DeviceUtils::isIPad() ? 64 : 44;
        // Set only when it differs: a new frame can ask for another layout, and without the test
        // that could go on without end.
        if (f != frame()) setFrame(f);
    }
    // A layout pass can come before setup has built the subviews.
    if (!_label) return;
    _slideView->setFrame(bounds());
    _arrowImageView->setFrame(sliderRect().insetBy(kArrowInset, 0));
    // The caption is centred on the bar. A translation too long for that would run into the
    // arrows: it is centred in the track right of them instead, and shrinks only if it does
    // not fit there either.
    ui::Rect captionFrame = bounds();
    if (auto arrows = _arrowImageView->image()) {
        // Left edge of the room right of the arrows. On a bar 320 wide in portrait the arrow view
        // runs from 16 to 304; with an image 60 wide, clear is 16 + 60 + 6 = 82. A caption 200
        // wide centred on the bar would start at 160 - 100 = 60, which is under 82, so it gets the
        // frame from 82 to 304 instead.
        const double clear = _arrowImageView->frame().x() + arrows->size().width + kCaptionGap;
        const double width = ui::TextMetrics::sizeWithFont(_label->text(), _label->font()).width;
        const double trackEnd = _arrowImageView->frame().maxX();
        // The second test keeps the width of the new frame above zero on a bar too narrow for any
        // room beside the arrows.
        if (captionFrame.midX() - width / 2 < clear && trackEnd > clear)
            captionFrame = {clear, captionFrame.y(), trackEnd - clear, captionFrame.height()};
    }
    _label->setFrame(captionFrame);
}

ui::Size UnlockSliderView::preferredSize() const {
    return bounds().size;
}

ui::Size UnlockSliderView::trackSize() const {
    return {statusBarIsLandscape() ? 314.0 : 320.0, frame().height()};
}

// Centres a track of fixed width in the view. A view 768 wide in portrait gives x = (768 - 320) /
// 2 = 224; a view narrower than the track gives a negative x.
ui::Rect UnlockSliderView::sliderRect() const {
    ui::Size track = trackSize();
    ui::Size size = frame().size;
    double x = (size.width - track.width) / 2;
    if (statusBarIsLandscape() && DeviceUtils::isIPad()) x += 2;
    return {x, (size.height - track.height) / 2, track.width, track.height};
}

void UnlockSliderView::handleSlideGesture(ui::PanGestureRecognizer& recognizer) {
    double dx = recognizer.translationInView(this).x;
    // A swipe to the left leaves the veil fully transparent.
    _slideView->setAlpha(std::clamp(dx / kVeilDistance, 0.0, kMaximumVeilAlpha));

    auto state = recognizer.state();
    // Only a finger lifted beyond 200 points unlocks: exactly 200 does not, nor does a cancelled
    // gesture, however far it went. After an unlock the veil stays as it is, since only the other
    // branch fades it.
    if (state == ui::GestureState::Ended && dx > kUnlockDistance) {
        core::NotificationCenter::defaultCenter().post(UnlockSliderDidUnlockNotification, this);
    } else if (state == ui::GestureState::Ended || state == ui::GestureState::Cancelled) {
        // A swipe that stops short (or is taken away by the system) ends nothing.
        auto veil = _slideView;
        ui::View::animate(0.2, [veil] { veil->setAlpha(0); });
    }
}
