/*
 * Shows the result of a finished workout and plays a one-time entry animation. setSession compares
 * the workout with the stored record and keeps the outcome, viewDidLoad sets the fixed texts,
 * fonts and frames, and viewWillAppear writes the numbers that depend on that outcome. The session
 * therefore has to be set before the screen appears; without one, the number labels stay as they
 * were loaded. viewDidAppear starts the animation, and close dismisses the screen and hands the
 * close callback on as the completion.
 */
#include "app/workout/SessionSummaryViewController.h"

#include "app/base/ExerciseTexts.h"
#include "app/database/RizareDatabase.h"
#include "app/framework/FrameworkManager.h"
#include "app/settings/RizareSettings.h"
#include "app/training/RizareWorkout.h"
#include "app/workout/WorkoutScreenTexts.h"
#include "common/BundleUtils.h"
#include "common/DateUtils.h"
#include "device/AudioPlayer.h"
#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "frameworks/widgets/Utilities/ImageUtils.h"
#include "ui/Button.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"

UI_DEFINE_CLASS(SessionSummaryViewController, "SessionSummaryViewController")

void SessionSummaryViewController::registerMembers(ui::ClassBuilder<SessionSummaryViewController>& c) {
    using S = SessionSummaryViewController;
    // Outlets and actions are looked up by these strings, so a changed string has to be changed in
    // the layout that refers to it as well. The trailing colon marks an action that takes its
    // sender.
    c.outlet("backgroundImageView", &S::_backgroundImageView)
        .outlet("sessionSummaryLabel", &S::_sessionSummaryLabel)
        .outlet("numberOfExercisesLabel", &S::_numberOfExercisesLabel)
        .outlet("exerciseLabel", &S::_exerciseLabel)
        .outlet("sessionDetailsView", &S::_sessionDetailsView)
        .outlet("sessionDetailsLine1Label", &S::_sessionDetailsLine1Label)
        .outlet("sessionDetailsLine1ValueLabel", &S::_sessionDetailsLine1ValueLabel)
        .outlet("sessionDetailsLine2Label", &S::_sessionDetailsLine2Label)
        .outlet("sessionDetailsLine2ValueLabel", &S::_sessionDetailsLine2ValueLabel)
        .outlet("sessionDetailsLine3Label", &S::_sessionDetailsLine3Label)
        .outlet("sessionDetailsLine3ValueLabel", &S::_sessionDetailsLine3ValueLabel)
        .outlet("shareButtonsView", &S::_shareButtonsView)
        .outlet("shareLabel", &S::_shareLabel)
        .outlet("twitterButton", &S::_twitterButton)
        .outlet("facebookButton", &S::_facebookButton)
        .outlet("mailButton", &S::_mailButton)
        .method("close:", &S::close)
        .method("shareOnFacebook:", &S::shareOnFacebook)
        .method("shareOnTwitter:", &S::shareOnTwitter)
        .method("shareEmail:", &S::shareEmail);
}

std::shared_ptr<SessionSummaryViewController> SessionSummaryViewController::loadFromNib() {
    auto controller = std::make_shared<SessionSummaryViewController>();
    // Only the name is set here. The outlets are still null until the view loads, which is why
    // setSession touches no label and can be called before that.
    controller->setNibName("SessionSummaryViewController");
    return controller;
}

SessionSummaryViewController::SessionSummaryViewController() = default;
SessionSummaryViewController::~SessionSummaryViewController() = default;

void SessionSummaryViewController::setSession(const std::shared_ptr<RizareWorkout>& session) {
    _session = session;
    // The workout is not stored yet, so the stored record is the best set before it.
    auto manager = FrameworkManager::sharedFrameworkManager();
    auto database = manager->database();
    // Without a database the record counts as 0, so a best set of a single repetition is already a
    // new record.
    _previousRecord = database ? database->personalRecordForUser(manager->currentUserEntity()) : 0;
    // The comparison is strict: with a stored record of 20, a best set of 20 only equals it and 21
    // beats it. A null session is never a record. The result is kept rather than worked out again,
    // because storing the workout later would raise the record it is compared with.
    _isNewRecord = _session && _previousRecord < _session->maximumRepetions();
}

void SessionSummaryViewController::viewDidLoad() {
    RizareViewController::viewDidLoad();
    auto font = [](double size) { return ui::Font::named(DefaultUIFontName, UI::scaledFontSize(size)); };

    _backgroundImageView->setImage(ImageUtils::iphone5AwareImageNamed("session_summary_bg"));
    // A callback set before loading is kept; an empty one becomes a function that does nothing.
    if (!_onCloseBlock) _onCloseBlock = [] {};

    _sessionSummaryLabel->setText(
        WorkoutScreenTexts::upper(WorkoutScreenTexts::localized("Session Summary", "Session Summary")));
    _sessionSummaryLabel->setFont(font(36));
    RizareGrayLabelAppearance(_sessionSummaryLabel);
    _numberOfExercisesLabel->setFont(font(140));
    RizareGrayLabelAppearance(_numberOfExercisesLabel);
    _exerciseLabel->setText(WorkoutScreenTexts::upper(LocalizedExercisePlural()));
    _exerciseLabel->setFont(font(36));
    RizareGrayLabelAppearance(_exerciseLabel);

    // The detail lines grow with the type of the device like the rest of the screen.
    for (const auto& label :
         {_sessionDetailsLine1Label, _sessionDetailsLine2Label, _sessionDetailsLine3Label})
        label->setFont(ui::Font::named(AlternativeUIFontName, UI::scaledFontSize(17)));
    for (const auto& label :
         {_sessionDetailsLine1ValueLabel, _sessionDetailsLine2ValueLabel, _sessionDetailsLine3ValueLabel})
        label->setFont(font(24));
    // The first detail line gets no title here, because its wording depends on the record state
    // and is set in viewWillAppear.
    _sessionDetailsLine2Label->setText(WorkoutScreenTexts::localized("Sets", "sets in training day"));
    _sessionDetailsLine3Label->setText(WorkoutScreenTexts::localized("Duration", "Duration"));
    RizareOrangeLabelOnGrayAppearance(_sessionDetailsLine1ValueLabel);
    RizareOrangeLabelOnGrayAppearance(_sessionDetailsLine2ValueLabel);
    RizareOrangeLabelOnGrayAppearance(_sessionDetailsLine3ValueLabel);
    _sessionDetailsView->setBackgroundColor(WorkoutScreenTexts::pauseBackground());

    _shareLabel->setFont(font(36));
    _shareLabel->setText(WorkoutScreenTexts::localized("SHARE", "share"));

    // Held in a member so that the player outlives this call and is still there when
    // runEntryAnimation starts it.
    _audioPlayer = BundleUtils::audioPlayerForDelegate("summary.mp3", {});
    // The summary fills the (portrait) screen: its views take their places for that size
    // before the tall-phone correction.
    ui::Size screen = ui::Screen::portraitSize();
    view()->setFrame({0, 0, screen.width, screen.height});
    styleUI();
}

// Puts the details panel directly on top of the share buttons on tall phones: with the buttons at
// y 400, the panel runs from 258 to 400. It reads the buttons' current frame, so it has to run
// before runEntryAnimation moves them below the screen.
void SessionSummaryViewController::styleUI() {
    if (!DeviceUtils::isIPhone5()) return;
    const double height = 142;
    ui::Rect details = _sessionDetailsView->frame();
    _sessionDetailsView->setFrame(
        {details.x(), _shareButtonsView->frame().y() - height, details.width(), height});
}

void SessionSummaryViewController::viewWillAppear(bool animated) {
    RizareViewController::viewWillAppear(animated);
    if (!_session) return;
    // Both branches set the title, the large number and the first line's title, so nothing stale
    // remains when the screen appears again. With sets of 10, 12 and 8 and a record of 11, the
    // large number is the best set, 12; with a record of 15 it is the total, 30.
    if (_isNewRecord) {
        _sessionSummaryLabel->setText(
            WorkoutScreenTexts::upper(WorkoutScreenTexts::localized("New Record!", "New Record!")));
        _numberOfExercisesLabel->setText(std::to_string(_session->maximumRepetions()));
        _sessionDetailsLine1Label->setText(
            WorkoutScreenTexts::localized("Previous Record", "Previous Record"));
    } else {
        _sessionSummaryLabel->setText(
            WorkoutScreenTexts::upper(WorkoutScreenTexts::localized("Session Summary", "Session Summary")));
        _numberOfExercisesLabel->setText(std::to_string(_session->totalRepetitions()));
        _sessionDetailsLine1Label->setText(
            WorkoutScreenTexts::localized("Personal Record", "Personal Record"));
    }
    // In both cases this is the record from before this workout, 11 or 15 in the example above.
    _sessionDetailsLine1ValueLabel->setText(std::to_string(_previousRecord));
    _sessionDetailsLine2ValueLabel->setText(_session->setsAsString());
    // Pauses count towards the duration shown.
    _sessionDetailsLine3ValueLabel->setText(
        DateUtils::formatDurationAsHhMmSs(_session->totalDuration() + _session->totalPause()));
}

void SessionSummaryViewController::viewDidAppear(bool animated) {
    RizareViewController::viewDidAppear(animated);
    // The screen also appears again after something presented over it has closed, such as the mail
    // composer; the flag keeps the sound and the animation from running a second time.
    if (_didRunAnimations) return;
    _didRunAnimations = true;
    runEntryAnimation();
}

void SessionSummaryViewController::runEntryAnimation() {
    auto settings = FrameworkManager::sharedFrameworkManager()->settings();
    // Only the sound depends on the setting and the player; the animation runs either way.
    if (settings && settings->vfbEnabled() && _audioPlayer) _audioPlayer->play();

    // The animation blocks capture these pointers instead of the controller, so a running
    // animation keeps its views alive without holding on to the screen.
    auto number = _numberOfExercisesLabel;
    auto details = _sessionDetailsView;
    auto share = _shareButtonsView;
    // Read before the anchor point and the frame change, since the drop has to end at this y.
    const ui::Rect numberFrame = number->frame();
    const double laidOutY = numberFrame.y();
    // The number drops in from far above and bounces on its bottom edge.
    number->layer()->setAnchorPoint({0.5, 1.0});
    // The frame is set after the anchor point, so it alone decides where the number starts.
    number->setFrame({numberFrame.x(), -800, numberFrame.width(), numberFrame.height()});
    ui::Rect shareFrame = share->frame();
    // The buttons wait just below the visible area. In a view 480 high, buttons 90 high start at
    // 480 and later rise by their own height to 390, flush with the bottom edge.
    share->setFrame({shareFrame.x(), view()->bounds().height(), shareFrame.width(), shareFrame.height()});
    details->setAlpha(0);

    ui::View::animate(
        0.8, 0, ui::AnimationOption::CurveEaseIn,
        [number, details, laidOutY] {
            ui::Rect f = number->frame();
            number->setFrame({f.x(), laidOutY, f.width(), f.height()});
            details->setAlpha(1);
        },
        [number, share](bool) {
            // The landing squeezes the number to 90% of its height and then restores it, 0.15
            // seconds each way. With the anchor at the bottom, the lower edge stays in place
            // meanwhile.
            ui::View::animate(
                0.15, 0, ui::AnimationOption::CurveEaseOut,
                [number] { number->setTransform(ui::Transform::scale(1.0, 0.9)); },
                [number](bool) {
                    ui::View::animate(0.15, [number] { number->setTransform(ui::Transform()); });
                });
            // The delay counts from the end of the 0.8 second drop, so the buttons start to rise
            // after about 1.4 seconds and rest after 1.9.
            ui::View::animate(0.5, 0.6, ui::AnimationOption::CurveEaseOut, [share] {
                ui::Rect f = share->frame();
                share->setFrame({f.x(), f.y() - f.height(), f.width(), f.height()});
            });
        });
}

bool SessionSummaryViewController::accessibilityPerformEscape() {
    // Returning false reports the gesture as not handled when the screen is not showing or was not
    // presented. viewIfLoaded is used so that the question alone does not load the view.
    if (!viewIfLoaded() || !viewIfLoaded()->window() || !presentingViewController()) return false;
    close(nullptr);
    return true;
}

void SessionSummaryViewController::close(const std::shared_ptr<ui::Object>&) {
    auto presenting = presentingViewController();
    // Kept alive on purpose until its close callback has run: the presenter lets go of it first.
    auto done = [self = sharedAs<SessionSummaryViewController>()] {
        // Checked again because the callback can be replaced by an empty one after loading, and
        // calling an empty std::function throws.
        if (self->_onCloseBlock) self->_onCloseBlock();
    };
    // Without a presenter there is nothing to dismiss, but the callback still runs, so the owner
    // hears of the close either way.
    if (presenting)
        presenting->dismissViewControllerAnimated(false, done);
    else
        done();
}
