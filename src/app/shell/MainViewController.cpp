/*
 * Shows the user's progress in the current level, the personal record and the next training, and
 * leads to the level chooser and the settings. viewDidLoad comes first: it styles the outlets,
 * subscribes to notifications and creates two child controllers that share one container, where
 * either the next training or a message is visible. updateTrainingStats then carries the data from
 * the current user and the level progress into the labels, the bar, the stars, the next training
 * and the share panel. It runs when the screen appears and when the user or the sync reports a
 * change. A level chosen in the chooser also arrives as a notification, whose handler stores it on
 * the user, saves and closes the chooser.
 */
#include "app/shell/MainViewController.h"

#include "app/database/RizareDatabase.h"
#include "app/framework/FrameworkManager.h"
#include "app/shell/LevelViewController.h"
#include "app/shell/MessageViewController.h"
#include "app/shell/NextTrainingViewController.h"
#include "app/shell/NotSavedAlert.h"
#include "app/shell/RizareAppDelegate.h"
#include "app/shell/TrainingSettingsViewController.h"
#include "common/DateUtils.h"
#include "common/StringUtils.h"
#include "common/ZVLocalization.h"
#include "core/Clock.h"
#include "core/DispatchQueue.h"
#include "core/Format.h"
#include "device/AudioPlayer.h"
#include "frameworks/widgets/Styling/Appearance.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/Utilities/DeviceUtils.h"
#include "frameworks/widgets/Views/Buttons/OrangeButton.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/Layer.h"
#include "ui/NavigationController.h"
#include "ui/NavigationItem.h"
#include "ui/ProgressView.h"
#include "ui/Reflection.h"

#include <cmath>

UI_DEFINE_CLASS(MainViewController, "MainViewController")

void MainViewController::registerMembers(ui::ClassBuilder<MainViewController>& c) {
    // These strings are the names by which outlets and actions are looked up at run time, so
    // renaming a member here also means changing the layout or selector text that uses it. A
    // trailing colon marks a method that takes the sender; showLevelChooser and showNextTraining
    // take nothing and have none.
    c.outlet("trainingProgressBackground", &MainViewController::_trainingProgressBackground)
        .outlet("trainingLabel", &MainViewController::_trainingLabel)
        .outlet("trainingDayLabel", &MainViewController::_trainingDayLabel)
        .outlet("numberOfTrainingDaysLabel", &MainViewController::_numberOfTrainingDaysLabel)
        .outlet("trainingProgressView", &MainViewController::_trainingProgressView)
        .outlet("leftStarImageView", &MainViewController::_leftStarImageView)
        .outlet("rightStarImageView", &MainViewController::_rightStarImageView)
        .outlet("personalRecordLabel", &MainViewController::_personalRecordLabel)
        .outlet("personalRecordValueLabel", &MainViewController::_personalRecordValueLabel)
        .outlet("nextTrainingAndButtonsContainer", &MainViewController::_nextTrainingAndButtonsContainer)
        .outlet("flipContainer", &MainViewController::_flipContainer)
        .outlet("startTrainingButton", &MainViewController::_startTrainingButton)
        .outlet("startWorkoutButton", &MainViewController::_startWorkoutButton)
        .outlet("slidingContentView", &MainViewController::_slidingContentView)
        .method("startTraining:", &MainViewController::startTraining)
        .method("startWorkout:", &MainViewController::startWorkout)
        .method("showTrainingSettings:", &MainViewController::showTrainingSettings)
        .method("settingsButtonPressed:", &MainViewController::settingsButtonPressed)
        .method("showLevelChooser", &MainViewController::showLevelChooser)
        .method("showNextTraining", &MainViewController::showNextTraining);
}

namespace {

const ui::Color kBackgroundColor = ui::Color::rgb255(213, 216, 220);
const ui::Color kLevelPanelColor = ui::Color::rgb255(196, 203, 210);
const ui::Color kAccentColor = ui::Color::rgb255(255, 212, 0);
const ui::Color kDarkColor = ui::Color::rgb255(37, 37, 41);

ui::Font defaultFont(float size) {
    return ui::Font::named(DefaultUIFontName, UI::scaledFontSize(size));
}

// True only for a label that uses the app's default font. Anything else, a null view included,
// gives false, so labels in another font keep their own colours in setupLabelColors.
bool isDefaultFontLabel(const std::shared_ptr<ui::View>& view) {
    auto label = std::dynamic_pointer_cast<ui::Label>(view);
    return label && label->font().name() == DefaultUIFontName;
}

double nearest(double value) {
    return std::round(value); // halves away from zero
}

} // namespace

std::shared_ptr<MainViewController> MainViewController::loadFromNib() {
    auto screen = std::make_shared<MainViewController>();
    // The tablet has a layout of its own: the share panel slides in from the side there
    // instead of lying above the content.
    if (DeviceUtils::isIPad()) screen->setNibName("MainViewController~ipad");
    return screen;
}

MainViewController::MainViewController() = default;
MainViewController::~MainViewController() = default;

void MainViewController::viewDidLoad() {
    setShowsSessionMButtonIfEnabled(true);
    MainViewControllerSharePanel::viewDidLoad();
    navigationItem()->setRightBarButtonItem(setupNavBarButtonWithImage(
        ui::Image::named("navbar_icon_settings"), shared_from_this(), "settingsButtonPressed:"));

    view()->setBackgroundColor(kBackgroundColor);
    if (_slidingContentView) _slidingContentView->setBackgroundColor(kBackgroundColor);
    registerNotifications();

    if (_trainingProgressBackground) {
        _trainingProgressBackground->setBackgroundColor(kLevelPanelColor);
        _trainingProgressBackground->layer()->setBorderWidth(0.5);
        _trainingProgressBackground->layer()->setBorderColor(ui::Color::white(0.756));
    }

    // Read by viewWillAppear, which makes the first refresh without animation and considers the
    // share panel's bounce only then.
    _firstAppearance = true;
    // The casts give all elements the one type that a braced list in a range loop requires. An
    // outlet the layout does not connect stays null and is skipped.
    for (const std::shared_ptr<ui::View>& v :
         {_flipContainer, std::static_pointer_cast<ui::View>(_startTrainingButton),
          std::static_pointer_cast<ui::View>(_startWorkoutButton), _nextTrainingAndButtonsContainer})
        if (v) v->setBackgroundColor(ui::Color::clearColor());

    layoutPersonalRecord();
    setupSharePanel();

    if (_trainingProgressView) {
        _trainingProgressView->setTrackTintColor(kDarkColor);
        // Halves the height of the bar on the phone and leaves its width alone.
        if (!DeviceUtils::isIPad()) _trainingProgressView->setTransform(ui::Transform::scale(1, 0.5));
        _trainingProgressView->setProgressTintColor(kAccentColor);
        // Stays at zero until the first refresh, which a user without a level does not get.
        _trainingProgressView->setProgress(0);
    }

    if (_trainingLabel) {
        _trainingLabel->setFont(defaultFont(22));
        _trainingLabel->setText(StringUtils::localizedUppercaseString(localized("Training", "Training")));
    }
    if (_trainingDayLabel) _trainingDayLabel->setFont(defaultFont(40));
    if (_numberOfTrainingDaysLabel) {
        _numberOfTrainingDaysLabel->setFont(defaultFont(22));
        _numberOfTrainingDaysLabel->setTextColor(kLevelPanelColor);
    }

    if (_startTrainingButton) {
        _startTrainingButton->setIcon(ui::Image::named("icon_man_button"));
        _startTrainingButton->setCaption(localized("START TRAINING", "'start training' button"));
    }
    if (_startWorkoutButton) {
        _startWorkoutButton->setIcon(ui::Image::named("icon_cup_button"));
        _startWorkoutButton->setCaption(localized("SESSION / RECORD", "'session/record' button"));
    }

    // Both children are created here and kept, so updateTrainingStats and the message methods can
    // fill and swap their views without loading them each time.
    _nextTrainingController = NextTrainingViewController::loadFromNib();
    _nextTrainingController->setMainScreen(sharedAs<MainViewController>());
    _messageController = MessageViewController::loadFromNib();
    if (_flipContainer) {
        auto next = _nextTrainingController->view();
        next->setFrame(_flipContainer->bounds());
        // Lets the child follow the container when that changes size after this point.
        next->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
        _flipContainer->addSubview(next);
        auto message = _messageController->view();
        message->setFrame(_flipContainer->bounds());
        message->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
        // Exactly one of the two views is visible at a time. The transitions in
        // showMessageWithTitleCompletion and showNextTraining switch the hidden flags and leave
        // both views in the container.
        message->setHidden(true);
        _flipContainer->addSubview(message);
    }

    // Comes after the children are added, because the colours are applied by walking the subviews
    // and a view added later would be missed.
    setupLabelColors();
    setupSharePanelGesture();
}

// Centres the caption and its value as one pair with a gap of 8. With a view 320 wide, a caption
// of 150 and a value of 42, the total is 200, the caption starts at 60 and the value at 218, which
// leaves 60 on the right too. The vertical position is the middle of a band at the top, moved down
// by a fixed offset per device.
void MainViewController::layoutPersonalRecord() {
    if (!_personalRecordLabel || !_personalRecordValueLabel) return;
    _personalRecordLabel->setFont(defaultFont(19));
    _personalRecordLabel->setText(StringUtils::localizedUppercaseString(
        localized("Personal Record", "personal record (number of exercises)")));
    _personalRecordLabel->sizeToFit();
    auto labelFrame = _personalRecordLabel->frame();
    labelFrame.size.height += 4;
    _personalRecordValueLabel->setFont(defaultFont(26));
    // Sized for a three-digit record; the layout's text stays until the first refresh, so that a
    // user without a level is not shown a record of 200.
    const std::string shown = _personalRecordValueLabel->text();
    _personalRecordValueLabel->setText("200");
    _personalRecordValueLabel->sizeToFit();
    _personalRecordValueLabel->setText(shown);
    // Read after the old text is back: setting a text does not resize a label, so the frame still
    // has the width measured for three digits.
    auto valueFrame = _personalRecordValueLabel->frame();

    const bool tablet = DeviceUtils::isIPad();
    const double bandHeight = tablet ? 80 : 35;
    const double offset = tablet ? 3 : 17;
    const double total = labelFrame.width() + valueFrame.width() + 8;
    labelFrame.origin.x = nearest((view()->bounds().width() - total) * 0.5);
    labelFrame.origin.y = nearest((bandHeight - labelFrame.height()) * 0.5) + offset;
    valueFrame.origin.x = nearest(labelFrame.x() + labelFrame.width() + 8);
    valueFrame.origin.y = nearest((bandHeight - valueFrame.height()) * 0.5) + offset - 1;
    _personalRecordLabel->setFrame(labelFrame);
    _personalRecordValueLabel->setFrame(valueFrame);
}

// Colours the default-font labels in passes: gray for the content, then the share panel's own
// colours, white for the message and last the button captions. The order matters on the tablet,
// where the scope is the whole view and the gray pass could otherwise undo a more specific colour.
void MainViewController::setupLabelColors() {
    const bool tablet = DeviceUtils::isIPad();
    // On the phone the walk is limited to the sliding content; the tablet, or a layout without
    // that view, uses the whole screen.
    auto scope = (!tablet && _slidingContentView) ? _slidingContentView : view();
    auto messageView = _messageController ? _messageController->view() : nullptr;
    const auto& labelClass = ui::Label::staticClassInfo();
    Appearance::applyAppearanceBlockToSubviewsOfViewOfClassPredicate(
        RizareGrayLabelAppearance, scope, &labelClass, [messageView](const std::shared_ptr<ui::View>& v) {
            if (!isDefaultFontLabel(v)) return false;
            auto parent = v->superview();
            // Leaves out labels whose direct parent is the message view or an orange button, since
            // passes of their own colour those below. Only the direct parent is checked, not views
            // further up.
            return parent != messageView && !std::dynamic_pointer_cast<OrangeButton>(parent);
        });
    setupSharePanelLabelColors();
    if (messageView)
        Appearance::applyAppearanceBlockToSubviewsOfViewOfClassPredicate(
            RizareWhiteLabelOnGrayAppearance, messageView, &labelClass, isDefaultFontLabel);
    Appearance::applyAppearanceBlockToSubviewsOfViewOfClassPredicate(
        RizareOrangeButtonLabelAppearance, scope, &labelClass, [](const std::shared_ptr<ui::View>& v) {
            return isDefaultFontLabel(v) &&
                   std::dynamic_pointer_cast<OrangeButton>(v->superview()) != nullptr;
        });
}

void MainViewController::viewWillAppear(bool animated) {
    MainViewControllerSharePanel::viewWillAppear(animated);
    placeSharePanelIconsIPad();

    if (_nextTrainingAndButtonsContainer) {
        auto f = _nextTrainingAndButtonsContainer->frame();
        f.size.height = containerHeight();
        _nextTrainingAndButtonsContainer->setFrame(f);
    }

    const auto& user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    const auto plan = user.trainingsPlan();
    // Level 0 means that no level has been chosen yet. Such a user keeps the texts of the layout
    // and the empty bar.
    if (user && plan && !plan->empty() && user.trainingsPlanLevel() != 0)
        updateTrainingStats(!_firstAppearance);

    if (_firstAppearance) bounceSharePanelIfNeverOpened();
    // Cleared last, because both the refresh and the bounce above depend on it.
    _firstAppearance = false;
}

// The one source of this height for viewWillAppear and viewDidLayoutSubviews, so that the two
// cannot disagree: 440 on the tablet, 275 on the taller phone and 225 otherwise.
double MainViewController::containerHeight() {
    return DeviceUtils::isIPad() ? 440 : (DeviceUtils::isIPhone5() ? 275 : 225);
}

void MainViewController::viewDidLayoutSubviews() {
    MainViewControllerSharePanel::viewDidLayoutSubviews();
    // The screen may get its final size after it was told it appears; the next training and
    // the buttons keep their height and stay at the bottom of the content.
    if (!_nextTrainingAndButtonsContainer) return;
    auto content = _nextTrainingAndButtonsContainer->superview();
    if (!content) return;
    auto f = _nextTrainingAndButtonsContainer->frame();
    f.size.height = containerHeight();
    // Measured up from the lower edge: content 480 high with a container of 225 gives y = 255, and
    // the tablet keeps 24 free below. The result depends only on the content's height and the
    // device, so repeated layout passes do not shift it.
    f.origin.y = content->bounds().height() - f.height() - (DeviceUtils::isIPad() ? 24 : 0);
    _nextTrainingAndButtonsContainer->setFrame(f);
}

// Refreshes everything on the screen that depends on the user's progress. If the user, plan,
// level, database or progress is missing it returns before touching a view, so the old values stay
// and callers need no check of their own. The flag decides whether the bar moves to its new value
// or jumps there.
void MainViewController::updateTrainingStats(bool animated) {
    auto user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    const auto plan = user.trainingsPlan();
    if (!user || !plan || plan->empty() || user.trainingsPlanLevel() == 0) return;
    auto delegate = app();
    if (!delegate || !delegate->database()) return;
    auto progress = delegate->currentLevelProgres();
    if (!progress) return;
    auto& database = *delegate->database();

    const core::Date now = core::Date::now();
    // Fills in a missing date before the next training's label reads it further down.
    if (!user.nextTraining()) user.setNextTraining(now);

    auto currentPlan = database.trainingsPlanForLevel(static_cast<int>(progress->level()));
    auto nextLevelPlan = database.trainingsPlanForLevel(static_cast<int>(progress->level()) + 1);
    TrainingsDayEntity nextDay;
    const auto days = currentPlan.days();
    // The same number is shown as the day and used as an index from zero: 3 shows "3" and picks
    // the fourth entry of the list. Once it reaches the number of days there is no such entry,
    // nextDay stays empty and the next training's labels are cleared below.
    if (progress->trainingsDay() >= 0 && static_cast<size_t>(progress->trainingsDay()) < days.size())
        nextDay = days[static_cast<size_t>(progress->trainingsDay())];

    if (_trainingDayLabel) _trainingDayLabel->setText(core::format("%d", progress->trainingsDay()));
    if (_numberOfTrainingDaysLabel)
        _numberOfTrainingDaysLabel->setText(core::format("/ %d", progress->trainingsDaysTotal()));

    // A level without days shows an empty bar rather than a division by zero.
    const float value = progress->progress();
    if (_trainingProgressView) {
        auto bar = _trainingProgressView;
        // The block holds its own pointer to the bar and copies of the values, so it does not
        // depend on this screen.
        ui::View::animate(0.7, [bar, value, animated] { bar->setProgress(value, animated); });
    }

    if (_personalRecordValueLabel) _personalRecordValueLabel->setText(core::format("%d", progress->record()));

    if (_leftStarImageView)
        _leftStarImageView->setImage(ui::Image::named(core::format("star_mainscreen_%d", progress->level())));
    // The right star is the goal of the bar. On level 3 the left star shows 3 and the right one 4;
    // if the database has no plan for the next level, the flag takes the star's place.
    if (_rightStarImageView) {
        if (nextLevelPlan && nextLevelPlan.level() >= 1)
            _rightStarImageView->setImage(
                ui::Image::named(core::format("star_mainscreen_%d", nextLevelPlan.level())));
        else
            _rightStarImageView->setImage(ui::Image::named("main_flag_progress"));
    }

    // The labels used here are outlets, which exist only once that controller's view has been
    // loaded.
    if (_nextTrainingController && _nextTrainingController->isViewLoaded()) {
        auto& next = *_nextTrainingController;
        if (nextDay) {
            next.nextTrainingValueLabel()->setText(weekdayDayAndMonth(user.nextTraining().value_or(now)));
            next.setsValueLabel()->setText(nextDay.setsAsString());
            next.totalValueLabel()->setText(
                core::format("%d %@", nextDay.total(), LocalizedExercisePlural()));
        } else {
            // Emptied on purpose, so that the values of an earlier day do not remain on the
            // screen.
            next.nextTrainingValueLabel()->setText("");
            next.setsValueLabel()->setText("");
            next.totalValueLabel()->setText("");
        }
    }

    // The level information of the share panel: complete by the remaining days after the last
    // day trained or cancelled (or today).
    const core::Date from = user.trainingsDayCanceledOrCompletedOn().value_or(now);
    // With 10 days remaining and a last day three days ago, the level is complete seven days from
    // now. If the date cannot be calculated, the starting date itself is passed on.
    updateShareValues(*progress, DateUtils::addDaysToDate(progress->remainingDays(), from).value_or(from));
}

// Fills the message view, shows it in place of the next training and runs the completion later on
// the main queue. It does not switch back by itself; that takes a call of showNextTraining, for
// example from the completion. If the child controllers do not exist yet nothing is shown, but the
// completion still runs.
void MainViewController::showMessageWithTitleCompletion(const std::string& text, const std::string& title,
                                                        std::function<void()> completion) {
    if (_messageController && _nextTrainingController) {
        _messageController->view(); // loads the outlets
        if (auto label = _messageController->titleLabel()) label->setText(title);
        if (auto label = _messageController->textLabel()) label->setText(text);
        auto from = _nextTrainingController->view();
        auto to = _messageController->view();
        ui::View::transitionFromView(from, to, 0.5,
                                     ui::AnimationOption::ShowHideTransitionViews |
                                         ui::AnimationOption::TransitionNone);
    }
    // Calling an empty std::function throws, so nothing is scheduled without one.
    if (!completion) return;
    // The three seconds count from this call, not from the end of the transition.
    core::DispatchQueue::main()->after(3.0, std::move(completion));
}

// The way back from showMessageWithTitleCompletion: the same two views with their roles exchanged,
// this time with a cross-dissolve.
void MainViewController::showNextTraining() {
    if (!_messageController || !_nextTrainingController) return;
    ui::View::transitionFromView(_messageController->view(), _nextTrainingController->view(), 0.5,
                                 ui::AnimationOption::ShowHideTransitionViews |
                                     ui::AnimationOption::TransitionCrossDissolve);
}

void MainViewController::showLevelChooser() {
    // Asked for again while it is up (a login asks, and so does the end of the sync the login
    // started): the chooser on the screen is the one the user answers.
    std::shared_ptr<ui::ViewController> host = sharedAs<ui::ViewController>();
    // Climbs to the outermost container, because a presentation over the whole window is found
    // there and not on this screen.
    while (auto parent = host->parentViewController())
        host = parent;
    // The tabs are not in the window (the login flow replaced them): the login or "Remind Me
    // Later" that brings them back asks again.
    auto hostView = host->viewIfLoaded();
    // The window counts only while nothing is presented: a full-screen presentation can take the
    // host's view out of the window although the tabs are still in use.
    if (!host->presentedViewController() && (!hostView || !hostView->window())) return;
    // Follows the whole chain of presented screens, so a chooser is also found when it lies above
    // or below another one.
    for (auto shown = host->presentedViewController(); shown; shown = shown->presentedViewController())
        if (std::dynamic_pointer_cast<LevelViewController>(shown)) return;
    presentViewController(LevelViewController::loadFromNib(), false);
}

void MainViewController::showTrainingSettings(const std::shared_ptr<ui::Object>& sender) {
    (void)sender;
    // Wrapped in a navigation controller of its own, which gives the presented settings a
    // navigation bar.
    auto navigation = ui::NavigationController::create(TrainingSettingsViewController::loadFromNib());
    presentViewController(navigation, true);
}

void MainViewController::settingsButtonPressed(const std::shared_ptr<ui::Object>& sender) {
    (void)sender;
    auto delegate = app();
    if (!delegate) return;
    auto navigation = delegate->settingsNavigationController();
    navigation->setModalTransitionStyle(ui::ModalTransitionStyle::CoverVertical);
    presentViewController(navigation, true);
}

// Subscribes the handlers below and keeps the returned observers in _observers. It belongs in
// viewDidLoad, which runs once per loaded view; a second call would add each handler again and run
// it twice per notification.
void MainViewController::registerNotifications() {
    auto& center = core::NotificationCenter::defaultCenter();
    auto weak = weakAs<MainViewController>();
    // Turns a member function into a callback that holds only a weak pointer, so a subscription
    // does not keep the screen alive. The lock keeps it alive while a handler runs, and after the
    // screen is gone the callback does nothing.
    auto bind = [weak](void (MainViewController::*handler)(const core::Notification&)) {
        return [weak, handler](const core::Notification& n) {
            if (auto self = weak.lock()) ((*self).*handler)(n);
        };
    };
    _observers.push_back(center.addObserver(UserDidChangeNotification, nullptr,
                                            bind(&MainViewController::notifiedUserDidChange)));
    _observers.push_back(center.addObserver(WorkoutSyncDidProgressNotification, nullptr,
                                            bind(&MainViewController::notifiedSyncDidProgress)));
    _observers.push_back(center.addObserver(WorkoutSyncDidFinishNotification, nullptr,
                                            bind(&MainViewController::notifiedSyncDidFinish)));
    _observers.push_back(center.addObserver(LevelScreenDidSelectLevelNotification, nullptr,
                                            bind(&MainViewController::notifiedLevelScreenDidSelectLevel)));
}

void MainViewController::notifiedUserDidChange(const core::Notification&) {
    updateTrainingStats(true);
}

// Progress is treated like the end of the sync, so the numbers move while it runs. A user without
// a level may therefore be asked for one early; showLevelChooser sees to it that repeated calls do
// not stack choosers.
void MainViewController::notifiedSyncDidProgress(const core::Notification& notification) {
    notifiedSyncDidFinish(notification);
}

void MainViewController::notifiedSyncDidFinish(const core::Notification&) {
    updateTrainingStats(true);
    const auto& user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    // Checked after the refresh, with the user read anew, since the sync may have brought a level
    // with it.
    if (user && user.trainingsPlanLevel() == 0) showLevelChooser();
}

void MainViewController::notifiedLevelScreenDidSelectLevel(const core::Notification& notification) {
    // Points to a plan owned by the poster and valid only during the delivery, so it must not be
    // stored or used in a delayed block.
    auto* chosen = notification.objectAs<TrainingsPlanEntity>();
    auto delegate = app();
    auto user = FrameworkManager::sharedFrameworkManager()->currentUserEntity();
    if (chosen && *chosen && user && delegate && delegate->database()) {
        auto& database = *delegate->database();
        // Choosing the level the user is already on changes nothing, so his next training and the
        // days he has done survive.
        if (user.trainingsPlanLevel() != chosen->level()) {
            user.setTrainingsPlanLevel(chosen->level());
            user.setNextTraining(core::Date::now());
            // A level completed before counts as fully done: with 20 days the last completed day
            // becomes 20. Any other level starts without a completed day, which is stored as no
            // value rather than as 0.
            if (database.hasTrainingsPlanBeenCompletedByUser(*chosen, user))
                user.setLastCompletedTrainingsPlanDay(static_cast<int>(chosen->numberOfDays()));
            else
                user.setLastCompletedTrainingsPlanDay(std::nullopt);
        }
    }
    // A choice the store refused is rolled back: the user stays where he was, and is told.
    if (delegate && !delegate->saveContext()) NotSavedAlert::showForTrainingPlan();
    // The chooser is presented over the whole window, so its presenter may be a container of
    // this screen.
    for (std::shared_ptr<ui::ViewController> c = sharedAs<ui::ViewController>(); c;
         c = c->parentViewController()) {
        // Looks from this screen outwards and stops at the first controller that presents
        // something, which is the one that has to dismiss it.
        auto chooser = c->presentedViewController();
        if (!chooser) continue;
        // Set on the presented screen, because its own style decides how the dismissal looks; the
        // chooser was opened without animation and fades out.
        chooser->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
        c->dismissViewControllerAnimated(true);
        break;
    }
}
