/*
 * Runs the login flow: start screen, e-mail login, registration steps and the editing of user
 * data. viewDidLoad builds a navigation stack to suit _loginModuleType and queues
 * showNavigationController, which starts the matching process. From then on nextStep and
 * previousStep move _currentViewControllerIndex through _registerViewControllers, while
 * _loginModuleStage tells which process is running and _nextEnabled holds it back during a
 * request. The header and the button bar belong to the stack's view, so they stay in place while
 * screens change. Results reach the login delegate through didFinishWithUser, with a null user
 * when the flow ends without one.
 */
#include "frameworks/me-area/login/ZVLoginModuleViewController.h"

#include "frameworks/me-area/login/ZVForgotPasswordViewController.h"
#include "frameworks/me-area/login/ZVUINavigationController.h"
#include "frameworks/me-area/login/register/ZVRegisterEmailViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterHeightViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterNameViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterUserCalcViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterUserInfoViewController.h"
#include "frameworks/me-area/login/widgets/ZVNavigationControllerTransition.h"
#include "frameworks/me-area/login/widgets/ZVStepProgressView.h"
#include "frameworks/me-area/login/widgets/ZViOS7Helper.h"

#include "common/ZVEventLog.h"
#include "common/ZVHelper.h"
#include "common/ZVLocalization.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/stylesheet/ZVStyleSheet.h"
#include "frameworks/widgets/Styling/UI.h"
#include "frameworks/widgets/ViewControllers/ViewControllerPresentModalVCAsSoonAsPossible.h"

#include "core/DispatchQueue.h"
#include "core/Format.h"
#include "core/Log.h"
#include "device/Application.h"
#include "sdk/ProgressHUD.h"
#include "ui/BarButtonItem.h"
#include "ui/Button.h"
#include "ui/Image.h"
#include "ui/ImageView.h"
#include "ui/Label.h"
#include "ui/NavigationBar.h"
#include "ui/ProgressView.h"
#include "ui/Reflection.h"
#include "ui/Screen.h"
#include "ui/Toolbar.h"

UI_DEFINE_CLASS(ZVLoginModuleViewController, "ZVLoginModuleViewController")

namespace {

constexpr char kLog[] = "Login";

// Registers a plain field as a property. The member pointer is captured by value because the two
// lambdas are used after this call has returned.
template <class T, class M> void fieldProperty(ui::ClassBuilder<T>& c, const char* name, M T::*member) {
    c.property(
        name, [member](const T& self) { return self.*member; },
        [member](T& self, M value) { self.*member = std::move(value); });
}

} // namespace

void ZVLoginModuleViewController::registerMembers(ui::ClassBuilder<ZVLoginModuleViewController>& c) {
    using S = ZVLoginModuleViewController;
    c.outlet("buttonBarView", &S::buttonBarView)
        .outlet("previousButton", &S::previousButton)
        .outlet("nextButton", &S::nextButton)
        .method("nextStep:", &S::nextStep)
        .method("previousStep:", &S::previousStep);
    // The look the style sheet sets (style "ZVLoginModuleViewController").
    for (auto [name, member] :
         {std::pair{"headerBarImage", &S::headerBarImage},
          {"titleImage", &S::titleImage},
          {"backgroundImage", &S::backgroundImage},
          {"bigButtonBackgroundImageNormal", &S::bigButtonBackgroundImageNormal},
          {"bigButtonBackgroundImagePressed", &S::bigButtonBackgroundImagePressed},
          {"smallButtonBackgroundImageNormal", &S::smallButtonBackgroundImageNormal},
          {"smallButtonBackgroundImagePressed", &S::smallButtonBackgroundImagePressed},
          {"facebookIconImage", &S::facebookIconImage},
          {"emailIconImage", &S::emailIconImage},
          {"loginIconImage", &S::loginIconImage},
          {"laterIconImage", &S::laterIconImage},
          {"buttonBarButtonBackgroundImageNormal", &S::buttonBarButtonBackgroundImageNormal},
          {"buttonBarButtonBackgroundImagePressed", &S::buttonBarButtonBackgroundImagePressed},
          {"stepProgressViewStepImageNormal", &S::stepProgressViewStepImageNormal},
          {"stepProgressViewStepImageHighlighted", &S::stepProgressViewStepImageHighlighted}})
        fieldProperty(c, name, member);
    // Colours need a list of their own: the entries of one braced list share a single type, and
    // the pointers to image members have another. The first pair is written out to fix that type
    // for the rest.
    for (auto [name, member] : {std::pair{"buttonTextColor", &S::buttonTextColor},
                                {"textColor", &S::textColor},
                                {"mainUIColor", &S::mainUIColor},
                                {"stepProgressViewTint", &S::stepProgressViewTint},
                                {"stepLabelsActiveColor", &S::stepLabelsActiveColor},
                                {"stepLabelsInactiveColor", &S::stepLabelsInactiveColor}})
        fieldProperty(c, name, member);
    fieldProperty(c, "stepProgressViewHidden", &S::stepProgressViewHidden);
    fieldProperty(c, "showTermsOfServiceAtLastStep", &S::showTermsOfServiceAtLastStep);
}

// Sets the nib name before anything can load the view.
std::shared_ptr<ZVLoginModuleViewController> ZVLoginModuleViewController::create(const std::string& nibName) {
    auto controller = std::make_shared<ZVLoginModuleViewController>();
    controller->setNibName(nibName);
    return controller;
}

// The one _user object goes to the start screen, the login screen and the registration steps, and
// is handed to the delegate on success. The transition is also made once and serves both pushes
// and pops.
ZVLoginModuleViewController::ZVLoginModuleViewController()
    : _user(ZVDatabaseUser::defaultTransientUser())
    , _transition(std::make_shared<ZVNavigationControllerTransition>()) {}

// A flow that goes while its request runs takes the request's box with it.
ZVLoginModuleViewController::~ZVLoginModuleViewController() {
    hideHUD();
}

// The order here is the order of the screens. The e-mail step must stay first, because
// bodyDataRegisterViewControllers removes the first entry without looking at it.
std::vector<const ui::ClassInfo*> ZVLoginModuleViewController::defaultRegisterViewControllers() {
    return {&ZVRegisterEmailViewController::staticClassInfo(),
            &ZVRegisterNameViewController::staticClassInfo(),
            &ZVRegisterUserInfoViewController::staticClassInfo(),
            &ZVRegisterUserCalcViewController::staticClassInfo(),
            &ZVRegisterHeightViewController::staticClassInfo()};
}

// The steps for a user who already has an account: the five default ones without the e-mail step,
// which leaves name, user info, user calc and height.
std::vector<const ui::ClassInfo*> ZVLoginModuleViewController::bodyDataRegisterViewControllers() {
    auto list = defaultRegisterViewControllers();
    list.erase(list.begin());
    return list;
}

void ZVLoginModuleViewController::setSocialNetwork(std::shared_ptr<ZVLoginSocialNetwork> socialNetwork) {
    _socialNetwork = std::move(socialNetwork);
}

// Falls back to the shared network when none was set, so setting null returns to it.
std::shared_ptr<ZVLoginSocialNetwork> ZVLoginModuleViewController::socialNetwork() const {
    return _socialNetwork ? _socialNetwork : ZVLoginSocialNetwork::shared();
}

unsigned ZVLoginModuleViewController::supportedInterfaceOrientations() const {
    return ui::OrientationMask::Portrait;
}

// ---------------------------------------------------------------------------------------------
// Loading

void ZVLoginModuleViewController::viewDidLoad() {
    ui::ViewController::viewDidLoad();
    ZViOS7Helper::revertDefaultiOS7ViewControllerLayoutBehaviourBackToiOS6(*this);
    // Must come before the rest: the style fills the image and colour fields that are copied to
    // the start screen and used for the background, the header and the buttons below.
    ZVStyleSheet::globalStyleSheet()->styleElementWithStyles(*this, "ZVLoginModuleViewController");
    // Needed before buildHeaderAndBar, which places the header and the bar at their hidden frames.
    computeFrames();

    if (buttonBarView && ZVHelper::iOSVersionAsFloat() >= 70) {
        for (const auto& subview : buttonBarView->subviews())
            if (auto toolbar = std::dynamic_pointer_cast<ui::Toolbar>(subview))
                toolbar->setBarTintColor(ui::Color::whiteColor());
    }

    auto self = sharedAs<ZVLoginModuleViewController>();
    std::shared_ptr<ui::ViewController> root;
    switch (_loginModuleType) {
    case Normal:
        // -1 stands for the start screen, before the first step: currentStep then returns null and
        // previousStep has nowhere to go.
        _currentViewControllerIndex = -1;
        _startViewController = ZVLoginStartViewController::create(_user, "ZVLoginStartViewController");
        _startViewController->setRegisterDelegate(
            std::static_pointer_cast<ZVLoginStartViewControllerDelegate>(self));
        // The start screen is not styled from here by name; it gets its look from the fields the
        // style sheet has just filled.
        _startViewController->bigButtonBackgroundImageNormal = bigButtonBackgroundImageNormal;
        _startViewController->bigButtonBackgroundImagePressed = bigButtonBackgroundImagePressed;
        _startViewController->smallButtonBackgroundImageNormal = smallButtonBackgroundImageNormal;
        _startViewController->smallButtonBackgroundImagePressed = smallButtonBackgroundImagePressed;
        _startViewController->facebookIconImage = facebookIconImage;
        _startViewController->emailIconImage = emailIconImage;
        _startViewController->loginIconImage = loginIconImage;
        _startViewController->laterIconImage = laterIconImage;
        _startViewController->textColor = textColor;
        _startViewController->buttonTextColor = buttonTextColor;
        _loginModuleStage = StartStage;
        root = _startViewController;
        break;
    case EditUserData:
    case NoFlow:
    case Relogin:
    case CustomSteps:
        // These types have no start screen. An empty, clear screen forms the bottom of the stack,
        // and the first step or the login screen is pushed over it.
        _currentViewControllerIndex = 0;
        root = ui::ViewController::create();
        root->view()->setBackgroundColor(ui::Color::clearColor());
        break;
    default:
        break;
    }

    _navController = ZVUINavigationController::create(root);
    _navController->view()->setBackgroundColor(ui::Color::clearColor());
    _navController->setDelegate(std::static_pointer_cast<ui::NavigationControllerDelegate>(self));

    const ui::Rect screen = ui::Screen::bounds();
    auto background = ui::ImageView::create(ui::Rect{0, 0, screen.width(), screen.height()});
    background->setImage(backgroundImage);
    background->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
    // The picture lies behind the whole stack instead of in a screen, so it stays still while
    // screens move over it. Adding it must not be drawn into a running animation.
    ui::View::performWithoutAnimation([&] {
        _navController->view()->addSubview(background);
        _navController->view()->sendSubviewToBack(background);
    });
    // The flow's own header and button bar take the place of the navigation bar.
    _navController->setNavigationBarHidden(true);

    buildHeaderAndBar();

    for (const auto& button : {previousButton, nextButton}) {
        if (!button) continue;
        button->titleLabel()->setTextAlignment(ui::TextAlignment::Center);
        button->setBackgroundImage(buttonBarButtonBackgroundImageNormal, ui::ControlState::Normal);
        button->setBackgroundImage(buttonBarButtonBackgroundImagePressed, ui::ControlState::Highlighted);
        button->setBackgroundImage(buttonBarButtonBackgroundImagePressed, ui::ControlState::Selected);
        UI::keepSmallPrint(*button);
    }

    std::weak_ptr<ZVLoginModuleViewController> weakSelf = self;
    // Put off until viewDidLoad has returned, since showing the flow presents a stack over this
    // very controller, whose view is still loading here. The weak pointer lets the flow go away
    // before its turn comes.
    core::DispatchQueue::main()->async([weakSelf] {
        if (auto strong = weakSelf.lock()) strong->showNavigationController();
    });
    _foregroundObservation = core::NotificationCenter::defaultCenter().addObserver(
        device::kApplicationWillEnterForegroundNotification, nullptr, [weakSelf](const core::Notification&) {
            if (auto strong = weakSelf.lock()) strong->applicationWillEnterForeground();
        });
    // Comes after the flow's type, stage and index are set, because the titles are worked out from
    // them.
    updateButtonBar();
}

// Works out the resting and hidden places of both bars. On a screen 480 high with a bar of 50, the
// bar rests at y 430 and hides at y 480, just below the edge; the header hides above the top by
// its own height.
void ZVLoginModuleViewController::computeFrames() {
    const ui::Rect screen = ui::Screen::bounds();
    _headerShownFrame = {0, 0, screen.width(), kHeaderHeight};
    _headerHiddenFrame = {0, -kHeaderHeight, screen.width(), kHeaderHeight};
    _barShownFrame = {0, screen.height() - kButtonBarHeight, screen.width(), kButtonBarHeight};
    _barHiddenFrame = {0, screen.height(), screen.width(), kButtonBarHeight};
}

void ZVLoginModuleViewController::buildHeaderAndBar() {
    _registerHeaderView = ui::View::create(_headerHiddenFrame);
    _registerHeaderView->setBackgroundColor(ui::Color::clearColor());
    _registerHeaderView->setOpaque(false);
    // The picture covers y 20 to 41 of the header. The progress view added later starts at 48, so
    // the two do not overlap.
    _headerImageView = ui::ImageView::create(ui::Rect{0, 20, _headerHiddenFrame.width(), 21});
    _headerImageView->setContentMode(ui::ContentMode::Center);
    _headerImageView->setImage(headerBarImage);
    _registerHeaderView->addSubview(_headerImageView);
    _navController->view()->addSubview(_registerHeaderView);

    if (!buttonBarView) return;
    // The bar starts both off the screen and hidden; slideView shows it when it first slides in.
    buttonBarView->setFrame(_barHiddenFrame);
    buttonBarView->setHidden(true);
    // Fills the first toolbar found in the bar and stops there. The flexible space pushes the two
    // buttons to opposite edges.
    for (const auto& subview : buttonBarView->subviews()) {
        auto toolbar = std::dynamic_pointer_cast<ui::Toolbar>(subview);
        if (!toolbar) continue;
        previousButtonItem = ui::BarButtonItem::createWithCustomView(previousButton);
        nextButtonItem = ui::BarButtonItem::createWithCustomView(nextButton);
        toolbar->setItems({previousButtonItem,
                           ui::BarButtonItem::createWithSystemItem(ui::BarButtonSystemItem::FlexibleSpace),
                           nextButtonItem});
        break;
    }
    // Moves the bar into the stack's view: the stack is presented over this controller and would
    // otherwise cover it.
    _navController->view()->addSubview(buttonBarView);
}

// ---------------------------------------------------------------------------------------------
// Showing the flow

void ZVLoginModuleViewController::showNavigationController() {
    auto self = sharedAs<ZVLoginModuleViewController>();
    // Normal presents the stack with its start screen. Relogin and CustomSteps push their first
    // screen before presenting, so the empty root is not what the user sees first. EditUserData
    // presents within startUserDataProcess, and NoFlow presents nothing.
    switch (_loginModuleType) {
    case Normal:
        ZVEventLog::sharedLog()->logEvent("Login.NormalLogin");
        ViewControllerPresentModalVCAsSoonAsPossible::presentViewControllerAsSoonAsPossible(self,
                                                                                            _navController);
        break;
    case EditUserData:
        startUserDataProcess();
        break;
    case NoFlow:
        break;
    case Relogin:
        startLoginProcess();
        ViewControllerPresentModalVCAsSoonAsPossible::presentViewControllerAsSoonAsPossible(self,
                                                                                            _navController);
        break;
    case CustomSteps:
        startupProcessWithSpecifiedViewControllers();
        ViewControllerPresentModalVCAsSoonAsPossible::presentViewControllerAsSoonAsPossible(self,
                                                                                            _navController);
        break;
    default:
        break;
    }
    // The delegate is told for NoFlow as well, although no stack appears.
    if (auto d = loginDelegate())
        d->loginModuleViewControllerDidShowWithLoginModuleType(this, _loginModuleType);
}

void ZVLoginModuleViewController::hideNavigationController() {
    if (presentedViewController()) dismissViewControllerAnimated(false);
}

// ---------------------------------------------------------------------------------------------
// Registration steps

void ZVLoginModuleViewController::startupProcessWithSpecifiedViewControllers() {
    // The code below uses the first and the last step, so an empty list must not get past this
    // point.
    if (!_customRegisterViewControllers || _customRegisterViewControllers->empty()) {
        core::logError(kLog, "a registration needs at least one step");
        return;
    }
    auto self = sharedAs<ZVLoginModuleViewController>();
    // Steps are gathered in a local list, so a class that is not a step ends the start with the
    // current steps and index unchanged.
    std::vector<std::shared_ptr<ZVRegisterViewController>> steps;
    for (const ui::ClassInfo* stepClass : *_customRegisterViewControllers) {
        auto step = stepClass
                        ? ZVRegisterViewController::create(*stepClass, _user, std::nullopt, _loginModuleType)
                        : nullptr;
        if (!step) {
            core::logError(kLog, "not a registration step: %@",
                           stepClass ? stepClass->name() : std::string("none"));
            return;
        }
        step->setTextColor(textColor);
        step->setRegisterDelegate(std::static_pointer_cast<ZVRegisterViewControllerDelegate>(self));
        step->setMainUIColor(mainUIColor);
        steps.push_back(step);
    }
    // Just the last step carries the terms line, next to the action that sends the registration.
    if (showTermsOfServiceAtLastStep) steps.back()->setShowTermsOfServiceInfoView(true);
    // List and index change together before updateButtonBar compares them. With a single step, 0 +
    // 1 equals the size at once and the bar already offers the final action.
    _registerViewControllers = steps;
    _currentViewControllerIndex = 0;
    updateButtonBar();

    // A user who went back to the start screen and registers again gets here a second time; the
    // old progress view would otherwise stay under the new one.
    if (_stepProgressView) _stepProgressView->removeFromSuperview();
    _stepProgressView = ZVStepProgressView::create(
        ui::Rect{20, 48, _headerShownFrame.width() - 40, 25}, static_cast<int>(steps.size()),
        stepProgressViewStepImageNormal, stepProgressViewStepImageHighlighted);
    _stepProgressView->progressView()->setProgressTintColor(stepProgressViewTint);
    _stepProgressView->setStepLabelsActiveColor(stepLabelsActiveColor);
    _stepProgressView->setStepLabelsInactiveColor(stepLabelsInactiveColor);
    _stepProgressView->setActiveStepIndex(0);
    _stepProgressView->setHidden(stepProgressViewHidden);
    _registerHeaderView->addSubview(_stepProgressView);

    showRegistrationControls();
    // The first step goes on top of the start screen or the empty root, which is why going back
    // from index 0 of a registration started there pops to the start screen.
    pushViewController(steps.front());
}

void ZVLoginModuleViewController::startUserDataProcess() {
    setNextEnabled(true);
    _loginModuleStage = UserDataStage;
    // Replaces steps set earlier: editing user data has a fixed list.
    _customRegisterViewControllers = bodyDataRegisterViewControllers();
    // Unlike the other types, the stack is presented first and without animation, and its first
    // step is pushed afterwards.
    presentViewController(_navController, false);
    startupProcessWithSpecifiedViewControllers();
}

std::shared_ptr<ZVRegisterViewController> ZVLoginModuleViewController::currentStep() const {
    // Outside the list there is no step: index -1 on the start screen, or index 0 while no steps
    // have been made, as during a relogin.
    if (_currentViewControllerIndex < 0 ||
        _currentViewControllerIndex >= static_cast<int>(_registerViewControllers.size()))
        return nullptr;
    return _registerViewControllers[static_cast<size_t>(_currentViewControllerIndex)];
}

// The single way forward for the bar's button and for the screens. Depending on the stage it logs
// in, shows the next step or, on the last one, ends the flow or sends the registration.
void ZVLoginModuleViewController::nextStep(const std::shared_ptr<ui::Object>& sender) {
    // Nothing goes on while a request of the flow runs (the bar's next control is disabled then;
    // the screens' return keys are not).
    if (!_nextEnabled) return;
    // Checked before the steps, because the login screen is not among _registerViewControllers and
    // has no index.
    if (_loginModuleStage == EmailLoginStage) {
        if (_loginViewController && _loginViewController->validateInput()) loginWithEmail();
        return;
    }
    auto step = currentStep();
    if (!step) return;
    // A step that is no longer on the screen (its check answered after the user went back) has
    // no say.
    if (auto senderStep = std::dynamic_pointer_cast<ZVRegisterViewController>(sender);
        senderStep && senderStep != step)
        return;
    // The step decides whether its input will do; if not, the user stays on it.
    if (!step->canGoNext()) return;
    if (_currentViewControllerIndex == static_cast<int>(_registerViewControllers.size()) - 1) {
        // Edited data needs no registration: the user object goes straight to the delegate.
        if (_loginModuleType == EditUserData) {
            didFinishWithUser(_user);
        } else {
            requestRegister();
        }
        return;
    }
    // Raised before the push, so that the push, the progress view and the titles use the same
    // index. With four steps, going on from index 2 gives 3, and 3 + 1 = 4 changes the title to
    // the final action.
    ++_currentViewControllerIndex;
    pushViewController(_registerViewControllers[static_cast<size_t>(_currentViewControllerIndex)]);
    if (_stepProgressView) _stepProgressView->setActiveStepIndex(_currentViewControllerIndex);
    updateButtonBar();
}

void ZVLoginModuleViewController::previousStep(const std::shared_ptr<ui::Object>&) {
    // Must be asked first: a relogin is also in EmailLoginStage, and the next branch would pop its
    // login screen and uncover the empty root. Its back button logs out instead.
    if (_loginModuleType == Relogin) {
        if (auto d = loginDelegate()) d->loginModuleViewControllerLogoutUser(this);
        return;
    }
    // Returns from the login screen to the start screen. The index is not touched, since
    // startLoginProcess did not change it.
    if (_loginModuleStage == EmailLoginStage) {
        popViewController(true);
        slideButtonBarOut();
        _loginModuleStage = StartStage;
        updateButtonBar();
        return;
    }
    // On the start screen there is nothing to go back to.
    if (_currentViewControllerIndex < 0) return;
    // These types begin with their first step, so going back from it ends the flow without a user.
    if (_currentViewControllerIndex == 0 &&
        (_loginModuleType == EditUserData || _loginModuleType == CustomSteps)) {
        didFinishWithUser(nullptr);
        return;
    }
    popViewController(true);
    // Going back from the first step of a registration ends it: the steps are dropped, the bars
    // slide out and the index below falls from 0 to -1. From index 1, just the step is popped and
    // the index becomes 0.
    if (_currentViewControllerIndex == 0 &&
        (_loginModuleStage == EmailRegistrationStage || _loginModuleStage == FacebookRegistrationStage)) {
        _registerViewControllers.clear();
        hideRegistrationControls();
        _loginModuleStage = StartStage;
    }
    --_currentViewControllerIndex;
    if (_stepProgressView) _stepProgressView->setActiveStepIndex(_currentViewControllerIndex);
    updateButtonBar();
}

bool ZVLoginModuleViewController::escapeFromStep(const std::shared_ptr<ui::Object>& sender) {
    // Only the step on the screen goes back, and only while the bar shows its Back.
    auto step = currentStep();
    // The last check asks whether the button is in a window at all. On false nothing has been
    // done, and the caller can treat the escape in its own way.
    if (!step || sender.get() != step.get() || !buttonBarView || buttonBarView->isHidden() ||
        !previousButton || previousButton->isHidden() || !previousButton->isEnabled() ||
        !previousButton->window())
        return false;
    // Goes through the button rather than calling previousStep, so that it runs whatever a tap on
    // the button runs.
    previousButton->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
    return true;
}

// Returns to the first step. From index 3 the steps at 3 and 2 go without animation and the one at
// 1 with it, so the user sees a single movement.
void ZVLoginModuleViewController::switchToEmailViewController() {
    if (!_navController) return;
    // All pops but the last without animation, the last animated.
    for (int index = _currentViewControllerIndex; index > 0; --index)
        popViewController(index == 1);
    _currentViewControllerIndex = 0;
    updateButtonBar();
    if (_stepProgressView) _stepProgressView->setActiveStepIndex(0);
}

void ZVLoginModuleViewController::pushViewController(const std::shared_ptr<ui::ViewController>& controller) {
    _navController->pushViewController(controller, true);
}

void ZVLoginModuleViewController::popViewController(bool animated) {
    _navController->popViewControllerAnimated(animated);
}

// ---------------------------------------------------------------------------------------------
// Start actions

void ZVLoginModuleViewController::startEmailRegisterProcess() {
    // Told before the steps rather than after them: the registration cannot go out.
    if (!servicesConfigured(false)) return;
    ZVEventLog::sharedLog()->logEvent("Register.Email");
    // A request of an earlier attempt may have left the bar's next control disabled.
    setNextEnabled(true);
    _loginModuleStage = EmailRegistrationStage;
    // Steps set by the owner are kept; the default list is the choice when there are none.
    if (!_customRegisterViewControllers) _customRegisterViewControllers = defaultRegisterViewControllers();
    startupProcessWithSpecifiedViewControllers();
}

void ZVLoginModuleViewController::startLoginProcess() {
    setNextEnabled(true);
    _loginModuleStage = EmailLoginStage;
    _loginViewController = ZVLoginViewController::create(_user, "ZVLoginViewController");
    // Delegate, colour and relogin mark are all set before the push brings the screen up.
    _loginViewController->setDelegate(
        std::static_pointer_cast<ZVLoginViewControllerDelegate>(sharedAs<ZVLoginModuleViewController>()));
    _loginViewController->textColor = textColor;
    // Before the screen loads: it shows the note while loading.
    if (_loginModuleType == Relogin) _loginViewController->setIsRelogin(true);
    // The login screen is pushed without entering the step list, so nextStep and previousStep
    // recognise it by the stage alone.
    pushViewController(_loginViewController);
    updateButtonBar();
    slideButtonBarIn();
}

void ZVLoginModuleViewController::laterButtonWasClicked() {
    ZVEventLog::sharedLog()->logEvent("Login.RemindMeLater");
    // Leaving without an account needs the terms accepted once; with the flag stored, the flow
    // ends here without a user.
    if (TermsOfServiceViewController::acceptedTermsOfService()) {
        didFinishWithUser(nullptr);
        return;
    }
    auto terms = TermsOfServiceViewController::create();
    // Both settings are read when the terms screen loads, so they come before it is presented.
    terms->setShouldDisplayAcceptButton(true);
    terms->setDelegate(std::static_pointer_cast<TermsOfServiceViewControllerDelegate>(
        sharedAs<ZVLoginModuleViewController>()));
    terms->setMainUIColor(mainUIColor);
    auto stack = ZVUINavigationController::create(terms);
    stack->navigationBar()->setTranslucent(false);
    // Presented from the stack, which lies over this controller; the dismissal in
    // termsOfServiceViewControllerDidFinishWithAccept goes through the stack as well.
    _navController->presentViewController(stack, true);
}

void ZVLoginModuleViewController::termsOfServiceViewControllerDidFinishWithAccept(
    TermsOfServiceViewController&, bool accept) {
    // With no screen over the stack there is nothing to dismiss, so the report is ignored.
    if (!_navController || !_navController->presentedViewController()) return;
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    // The flow ends after the terms screen has gone, because the delegate may take the whole flow
    // down when told. A refusal just uncovers the start screen.
    _navController->dismissViewControllerAnimated(true, [weakSelf, accept] {
        auto self = weakSelf.lock();
        if (self && accept) self->didFinishWithUser(nullptr);
    });
}

void ZVLoginModuleViewController::forgotPasswordButtonPressed(const std::shared_ptr<ui::Object>&) {
    // Told before the reset screen rather than after the address is typed: the reset cannot
    // go out.
    if (!servicesConfigured(false)) return;
    // The reset on its way belongs to the flow: a form closed and opened again meanwhile waits
    // for it too.
    if (!_passwordReset) _passwordReset = std::make_shared<ZVPasswordResetOnItsWay>();
    auto stack = ZVUINavigationController::create(ZVForgotPasswordViewController::create(_passwordReset));
    // The form makes its own background clear, so the stack has to supply the white behind it.
    stack->view()->setBackgroundColor(ui::Color::whiteColor());
    _navController->presentViewController(stack, true);
}

void ZVLoginModuleViewController::loginWithFacebookButtonClicked() {
    if (!servicesConfigured(true)) return;
    // Asked after the configuration check and before the login starts, so that a request still
    // running is not joined by a second one.
    if (waitForTheRequestOnItsWay()) return;
    loginWithFacebook();
}

// Tells the delegate and does no more: the stack is not dismissed here. A null user means that the
// flow ended without login or registration.
void ZVLoginModuleViewController::didFinishWithUser(const std::shared_ptr<ZVDatabaseUser>& user) {
    if (auto d = loginDelegate()) d->loginModuleViewControllerDidFinishWithUser(this, user);
}

void ZVLoginModuleViewController::loginFinished(const core::Dictionary& result) {
    sdk::ProgressHUD::shared().hide();
    auto success = result.find("success");
    // A result without "success" is treated as a failed login.
    if (success != result.end() && success->second.boolOr(false)) {
        // A successful login counts as acceptance, so choosing later in another run does not ask
        // for the terms again.
        TermsOfServiceViewController::saveUserAcceptedTermsOfSerivce(true);
        didFinishWithUser(_user);
        return;
    }
    // The user stays on the login screen and can try again, so the next control must work once
    // more.
    setNextEnabled(true);
    if (_loginViewController)
        _loginViewController->showErrorMessage(
            localized("Incorrect email or password.", "Incorrect email or password."));
}

// ---------------------------------------------------------------------------------------------
// The bars

void ZVLoginModuleViewController::updateButtonBar() {
    std::string back = "Back";
    std::string next = "Next";
    // Relogin comes first because it shares the login stage but needs "Logout" on its back button.
    // For the steps, the last one is recognised by index + 1: with four steps, index 3 gives
    // "Save" when editing and "Register" otherwise.
    if (_loginModuleType == Relogin) {
        back = "Logout";
        next = "Login";
    } else if (_loginModuleStage == EmailLoginStage) {
        next = "Login";
    } else if (_currentViewControllerIndex + 1 == static_cast<int>(_registerViewControllers.size())) {
        next = _loginModuleType == EditUserData ? "Save" : "Register";
    }
    if (previousButton)
        previousButton->setTitle(core::format("    %@", localized(back, back)), ui::ControlState::Normal);
    if (nextButton)
        nextButton->setTitle(core::format("%@    ", localized(next, next)), ui::ControlState::Normal);
}

bool ZVLoginModuleViewController::isNextEnabled() const {
    return _nextEnabled;
}

// The flag is what nextStep obeys, also when a call comes from a screen's return key; the bar item
// and the button inside it follow, as far as they exist.
void ZVLoginModuleViewController::setNextEnabled(bool enabled) {
    _nextEnabled = enabled;
    if (nextButtonItem) nextButtonItem->setEnabled(enabled);
    if (nextButton) nextButton->setEnabled(enabled);
}

// Moves a view to a frame with animation. It is made visible before sliding in; sliding out leaves
// the hidden flag alone, since hiding it at once would cut the movement off.
void ZVLoginModuleViewController::slideView(const std::shared_ptr<ui::View>& view, const ui::Rect& frame,
                                            bool show) {
    if (!view) return;
    if (show) view->setHidden(false);
    ui::View::animate(kSlideDuration, [view, frame] { view->setFrame(frame); });
}

// Registration uses header and bar together, while the e-mail login slides in the bar alone.
void ZVLoginModuleViewController::showRegistrationControls() {
    slideView(_registerHeaderView, _headerShownFrame, true);
    slideButtonBarIn();
}

void ZVLoginModuleViewController::hideRegistrationControls() {
    slideView(_registerHeaderView, _headerHiddenFrame, false);
    slideButtonBarOut();
}

void ZVLoginModuleViewController::slideButtonBarIn() {
    slideView(buttonBarView, _barShownFrame, true);
}

void ZVLoginModuleViewController::slideButtonBarOut() {
    slideView(buttonBarView, _barHiddenFrame, false);
}

std::shared_ptr<ui::AnimatedTransitioning>
ZVLoginModuleViewController::navigationControllerAnimationControllerForOperation(
    ui::NavigationController&, ui::NavigationControllerOperation operation, ui::ViewController&,
    ui::ViewController&) {
    // Set on each call, because the same object served the previous change of screen and still has
    // its direction.
    _transition->setReverse(operation == ui::NavigationControllerOperation::Pop);
    return _transition;
}

void ZVLoginModuleViewController::applicationWillEnterForeground() {
    // A request cut off while the application was away must not leave the flow blocked. Only
    // the flow's own box goes: one that another screen shows (the friend list's) stays with
    // its request.
    setNextEnabled(true);
    // Takes down the box that was put up for the flow's request, now that the next control works
    // again.
    hideHUD();
}
