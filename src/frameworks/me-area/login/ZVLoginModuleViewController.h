#pragma once
#include "frameworks/me-area/login/TermsOfServiceViewController.h"
#include "frameworks/me-area/login/ZVLoginSocialNetwork.h"
#include "frameworks/me-area/login/ZVLoginStartViewController.h"
#include "frameworks/me-area/login/ZVLoginViewController.h"
#include "frameworks/me-area/login/register/ZVRegisterViewController.h"

#include "common/RequestOnItsWay.h"
#include "core/NotificationCenter.h"
#include "ui/Color.h"
#include "ui/NavigationController.h"
#include "ui/ViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ZVDatabaseUser;
class ZVLoginModuleViewController;
class ZVNavigationControllerTransition;
class ZVNetworkEngine;
struct ZVPasswordResetOnItsWay;
class ZVStepProgressView;
class ZVUINavigationController;
namespace ui {
class BarButtonItem;
class Button;
class ClassInfo;
class Image;
class ImageView;
} // namespace ui

// What the owner of the login flow (the Me module) hears of it.
class ZVLoginModuleViewControllerDelegate {
public:
    virtual ~ZVLoginModuleViewControllerDelegate() = default;
    // A login or registration succeeded; the user carries its global id.
    virtual void userChangedTo(const std::shared_ptr<ZVDatabaseUser>& user) = 0;
    virtual void didRegisterUser(const std::shared_ptr<ZVDatabaseUser>& user) = 0;
    // The flow ends; no user: the user postponed the login or left the body-data editing.
    virtual void loginModuleViewControllerDidFinishWithUser(ZVLoginModuleViewController* controller,
                                                            const std::shared_ptr<ZVDatabaseUser>& user) = 0;
    // Optional: "Logout" in the re-login flow.
    virtual void loginModuleViewControllerLogoutUser(ZVLoginModuleViewController*) {}
    // Optional: the flow has been shown.
    virtual void loginModuleViewControllerDidShowWithLoginModuleType(ZVLoginModuleViewController*, int) {}
};

// Runs the login and registration flow and yields an account user, or none when the user
// postpones. It presents a navigation stack with the start screen, the e-mail login and the
// registration steps, with a header (the step indicator) and a bottom bar (back and next) over
// it, sends the login, registration and existence-check requests, and signs up through the
// social network. The owner makes it the window's root and drops it when the flow has ended.
// Main thread only.
class ZVLoginModuleViewController : public ui::ViewController,
                                    public ZVLoginStartViewControllerDelegate,
                                    public ZVLoginViewControllerDelegate,
                                    public ZVRegisterViewControllerDelegate,
                                    public TermsOfServiceViewControllerDelegate,
                                    public ui::NavigationControllerDelegate {
    UI_OBJECT(ZVLoginModuleViewController, ui::ViewController)

public:
    // Which flow runs; the application uses Normal.
    enum LoginModuleType : int { Normal = 0, EditUserData = 1, NoFlow = 2, Relogin = 3, CustomSteps = 4 };
    enum LoginModuleStage : int {
        StartStage = 0,
        EmailRegistrationStage = 1,
        FacebookRegistrationStage = 2,
        EmailLoginStage = 3,
        UserDataStage = 4,
    };
    static constexpr double kHeaderHeight = 73;
    static constexpr double kButtonBarHeight = 44;
    static constexpr double kSlideDuration = 0.4;

    // The layout resource (the application passes "ZVLoginModuleViewController"): type 0,
    // the terms at the last step, a new transition and a new default scratch user.
    static std::shared_ptr<ZVLoginModuleViewController> create(const std::string& nibName);
    ZVLoginModuleViewController();
    ~ZVLoginModuleViewController() override;

    // E-mail and password, names, gender and birthday, weight, height.
    static std::vector<const ui::ClassInfo*> defaultRegisterViewControllers();
    // The same without the e-mail step.
    static std::vector<const ui::ClassInfo*> bodyDataRegisterViewControllers();

    // ---- Set by the owner before the screen loads ----
    void setLoginDelegate(std::weak_ptr<ZVLoginModuleViewControllerDelegate> delegate) {
        _loginDelegate = std::move(delegate);
    }
    std::shared_ptr<ZVLoginModuleViewControllerDelegate> loginDelegate() const {
        return _loginDelegate.lock();
    }
    void setNetworkEngine(std::shared_ptr<ZVNetworkEngine> engine) { _networkEngine = std::move(engine); }
    const std::shared_ptr<ZVNetworkEngine>& networkEngine() const { return _networkEngine; }
    // None: an e-mail registration uses the default steps.
    void setCustomRegisterViewControllers(std::optional<std::vector<const ui::ClassInfo*>> classes) {
        _customRegisterViewControllers = std::move(classes);
    }
    const std::optional<std::vector<const ui::ClassInfo*>>& customRegisterViewControllers() const {
        return _customRegisterViewControllers;
    }
    int loginModuleType() const { return _loginModuleType; }
    void setLoginModuleType(int type) { _loginModuleType = type; }
    // The social network the flow signs up with (the shared one unless set).
    void setSocialNetwork(std::shared_ptr<ZVLoginSocialNetwork> socialNetwork);
    std::shared_ptr<ZVLoginSocialNetwork> socialNetwork() const;

    // ---- State ----
    int loginModuleStage() const { return _loginModuleStage; }
    int currentViewControllerIndex() const { return _currentViewControllerIndex; }
    const std::vector<std::shared_ptr<ZVRegisterViewController>>& registerViewControllers() const {
        return _registerViewControllers;
    }
    const std::shared_ptr<ZVDatabaseUser>& user() const { return _user; }
    const std::shared_ptr<ZVUINavigationController>& navController() const { return _navController; }
    const std::shared_ptr<ZVLoginViewController>& loginViewController() const { return _loginViewController; }
    const std::shared_ptr<ZVLoginStartViewController>& startViewController() const {
        return _startViewController;
    }
    const std::shared_ptr<ZVNavigationControllerTransition>& transition() const { return _transition; }
    const std::shared_ptr<ui::View>& registerHeaderView() const { return _registerHeaderView; }
    const std::shared_ptr<ZVStepProgressView>& stepProgressView() const { return _stepProgressView; }
    bool isNextEnabled() const;

    // ---- From the layout ----
    std::shared_ptr<ui::View> buttonBarView;
    std::shared_ptr<ui::Button> previousButton;
    std::shared_ptr<ui::Button> nextButton;
    // The bar items that show the two buttons.
    std::shared_ptr<ui::BarButtonItem> previousButtonItem;
    std::shared_ptr<ui::BarButtonItem> nextButtonItem;

    // ---- The look, from the style sheet or the owner, handed on to the screens ----
    std::shared_ptr<ui::Image> headerBarImage;
    std::shared_ptr<ui::Image> titleImage;
    std::shared_ptr<ui::Image> backgroundImage;
    std::shared_ptr<ui::Image> bigButtonBackgroundImageNormal;
    std::shared_ptr<ui::Image> bigButtonBackgroundImagePressed;
    std::shared_ptr<ui::Image> smallButtonBackgroundImageNormal;
    std::shared_ptr<ui::Image> smallButtonBackgroundImagePressed;
    std::shared_ptr<ui::Image> facebookIconImage;
    std::shared_ptr<ui::Image> emailIconImage;
    std::shared_ptr<ui::Image> loginIconImage;
    std::shared_ptr<ui::Image> laterIconImage;
    std::optional<ui::Color> buttonTextColor;
    std::optional<ui::Color> textColor;
    std::optional<ui::Color> mainUIColor;
    std::optional<ui::Color> stepProgressViewTint;
    std::optional<ui::Color> stepLabelsActiveColor;
    std::optional<ui::Color> stepLabelsInactiveColor;
    std::shared_ptr<ui::Image> buttonBarButtonBackgroundImageNormal;
    std::shared_ptr<ui::Image> buttonBarButtonBackgroundImagePressed;
    std::shared_ptr<ui::Image> stepProgressViewStepImageNormal;
    std::shared_ptr<ui::Image> stepProgressViewStepImageHighlighted;
    bool stepProgressViewHidden = false;
    bool showTermsOfServiceAtLastStep = true;
    std::weak_ptr<ui::ViewController> presentedOnViewController;

    // ---- The screen ----
    void viewDidLoad() override;
    unsigned supportedInterfaceOrientations() const override;
    // Presents the stack for the type (loading schedules it).
    void showNavigationController();
    // Dismisses the presented stack without animation.
    void hideNavigationController();

    // ---- From the start screen ----
    void startFacebookRegisterProcess() override;
    void startEmailRegisterProcess() override;
    void startLoginProcess() override;
    void laterButtonWasClicked() override;

    // ---- From the login screen ----
    void loginWithFacebookButtonClicked() override;
    void forgotPasswordButtonPressed(const std::shared_ptr<ui::Object>& sender) override;

    // ---- From the step screens and the bar ----
    void nextStep(const std::shared_ptr<ui::Object>& sender) override;
    void previousStep(const std::shared_ptr<ui::Object>& sender) override;
    int requestLoginModuleType() override { return _loginModuleType; }
    bool escapeFromStep(const std::shared_ptr<ui::Object>& sender) override;

    // ---- From the terms screen ----
    void termsOfServiceViewControllerDidFinishWithAccept(TermsOfServiceViewController& controller,
                                                         bool accept) override;

    // ---- Navigation ----
    std::shared_ptr<ui::AnimatedTransitioning> navigationControllerAnimationControllerForOperation(
        ui::NavigationController& stack, ui::NavigationControllerOperation operation,
        ui::ViewController& from, ui::ViewController& to) override;

    // Tells the delegate that the flow ends with the user (or none).
    void didFinishWithUser(const std::shared_ptr<ZVDatabaseUser>& user);
    // A login result of the form {"success": flag}: success records the accepted terms and ends
    // the flow with the scratch user; otherwise the login screen shows the login error.
    void loginFinished(const core::Dictionary& result);

private:
    // Layout and navigation (ZVLoginModuleViewController.cpp).
    void computeFrames();
    void buildHeaderAndBar();
    void startupProcessWithSpecifiedViewControllers();
    void startUserDataProcess();
    void switchToEmailViewController();
    void updateButtonBar();
    void setNextEnabled(bool enabled);
    void slideView(const std::shared_ptr<ui::View>& view, const ui::Rect& frame, bool show);
    void showRegistrationControls();
    void hideRegistrationControls();
    void slideButtonBarIn();
    void slideButtonBarOut();
    void pushViewController(const std::shared_ptr<ui::ViewController>& controller);
    void popViewController(bool animated);
    void applicationWillEnterForeground();
    std::shared_ptr<ZVRegisterViewController> currentStep() const;

    // Requests (ZVLoginModuleViewControllerRequests.cpp).
    using AccountBlock = std::function<void(std::shared_ptr<ZVLoginSocialNetwork::Account>)>;
    using ProfileBlock = std::function<void(const core::Dictionary& profile)>;
    // Whether the services a way in needs are set up on this device (the web service of the
    // accounts, and the social network for its ways); otherwise the user is told so.
    static bool servicesConfigured(bool socialNetwork);
    void requestRegister();
    void loginWithEmail();
    // A social-network login the user started (at most one renewal of a rejected token).
    void loginWithFacebook();
    void attemptFacebookLogin();
    // A login the web service rejected: a token the network no longer accepts is renewed and
    // tried again; an account the service does not know is told to the user.
    void checkRejectedFacebookLogin();
    // Renews the credentials and goes on with the new token.
    void renewFacebookCredentials(std::function<void()> then);
    // The profile for the token; a token the network no longer accepts is renewed once and
    // asked for again.
    void requestFacebookProfile(const std::string& token, ProfileBlock then);
    void checkFacebookUser(const core::Dictionary& profile);
    // The account on the main queue: the logged-in account (its token stored in the scratch
    // user), or none.
    void requestFacebookAccountAndCallBlock(AccountBlock block);
    void failFacebookAuthentication();

    // Each request of the flow (a login, a registration, a social-network sign-up with the
    // calls it makes) belongs to the screen it was sent from, and its box to that screen. Its
    // outcome is shown only on that screen, and only while no later request has begun: at once
    // while the screen is in front; once it is in front again when something came over it (the
    // social network's login page, a link's screen, a page of the flow's own); never when the
    // person left it (Back, the screen taken away), which ends the request without a word and
    // takes its box with it.
    void beginRequest();
    // A request button pressed while a call of the flow's request is on its way to the web
    // service or the social network (its box went with the return to the foreground, or its
    // screen was left and the person came back): nothing more is sent, the box is back, and the
    // answer on its way is told on the screen in front now. False when nothing is on its way.
    bool waitForTheRequestOnItsWay();
    using Answer = std::function<void(ZVLoginModuleViewController&)>;
    // Runs the answer to the request (its number) as said above.
    void answerRequest(uint64_t request, Answer answer);
    // The activity indicator, as this flow shows it: hiding takes away only what the flow
    // showed last.
    void showHUD(const std::string& text);
    void showHUDError(const std::string& text);
    void hideHUD();

    std::weak_ptr<ZVLoginModuleViewControllerDelegate> _loginDelegate;
    std::shared_ptr<ZVNetworkEngine> _networkEngine;
    std::optional<std::vector<const ui::ClassInfo*>> _customRegisterViewControllers;
    std::shared_ptr<ZVLoginSocialNetwork> _socialNetwork;
    int _loginModuleType = Normal;
    int _loginModuleStage = StartStage;
    int _currentViewControllerIndex = -1;
    std::vector<std::shared_ptr<ZVRegisterViewController>> _registerViewControllers;
    std::shared_ptr<ZVDatabaseUser> _user;
    std::shared_ptr<ZVNavigationControllerTransition> _transition;
    std::shared_ptr<ZVUINavigationController> _navController;
    std::shared_ptr<ZVLoginViewController> _loginViewController;
    std::shared_ptr<ZVLoginStartViewController> _startViewController;
    std::shared_ptr<ui::View> _registerHeaderView;
    std::shared_ptr<ui::ImageView> _headerImageView;
    std::shared_ptr<ZVStepProgressView> _stepProgressView;
    ui::Rect _headerShownFrame, _headerHiddenFrame, _barShownFrame, _barHiddenFrame;
    bool _nextEnabled = true;
    // Whether the one renewal of a rejected social-network token was tried in this attempt.
    bool _facebookTokenRenewed = false;
    // Whether the web service's rejection of this login was looked into.
    bool _facebookLoginChecked = false;
    core::Observation _foregroundObservation;
    uint64_t _request = 0;
    std::weak_ptr<ui::ViewController> _requestScreen;
    // The call of the flow's request that is on its way (a login, a registration, a question to
    // the social network or about its user); the login page, in the application or in the
    // browser, is none: the person may leave it without an answer ever coming.
    RequestOnItsWay _callOnItsWay;
    // The password reset on its way, beyond the reset forms that send it.
    std::shared_ptr<ZVPasswordResetOnItsWay> _passwordReset;
    uint64_t _hudShowing = 0; // sdk::ProgressHUD::Showing
    std::string _hudText;
};
