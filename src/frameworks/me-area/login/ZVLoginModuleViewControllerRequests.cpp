// The login flow's requests: registration, e-mail login and the social-network sign-up and
// login.
#include "frameworks/me-area/login/ZVLoginModuleViewController.h"
#include "frameworks/me-area/login/ZVUINavigationController.h"

#include "common/ConfiguredServices.h"
#include "common/ZVEventLog.h"
#include "common/ZVLocalization.h"
#include "frameworks/me-area/libs/database/ZVDatabaseUser.h"
#include "frameworks/me-area/libs/database/ZVNetworkUserPersistentUser.h"
#include "frameworks/me-area/libs/network/ZVNErrorResponse.h"
#include "frameworks/me-area/libs/network/ZVNetworkEngine.h"
#include "frameworks/me-area/libs/network/ZVNetworkUser.h"
#include "frameworks/me-area/libs/network/responses/ZVNCheckUserCredentialsSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNLoginSuccessResponse.h"
#include "frameworks/me-area/libs/network/responses/ZVNRegisterSuccessResponse.h"

#include "core/DateFormat.h"
#include "core/DispatchQueue.h"
#include "core/Log.h"
#include "sdk/ProgressHUD.h"
#include "ui/AlertView.h"
#include "ui/Window.h"

namespace {

constexpr char kRequestsLog[] = "Login";
constexpr int kStatusUserAuthenticationFailed = 402;
constexpr int kStatusUserAlreadyExists = 460;

// The request was refused before anything was sent: the web service is not set up here.
bool serviceNotConfigured(const std::shared_ptr<ZVNErrorResponse>& error) {
    return error && error->httpStatusCode() == 0 && error->error() &&
           error->error()->domain == ZVNetworkErrorDomain;
}

// No answer came from the service (it is down, it did not answer within the request's time,
// or this machine is offline), or the gateway in front of it answered that it is away. A
// request the application cancelled itself, or never sent, is none of these.
bool serviceUnreachable(const std::shared_ptr<ZVNErrorResponse>& error) {
    if (!error || error->isCancellation() || serviceNotConfigured(error)) return false;
    const int status = error->httpStatusCode();
    return status == 0 || status == 502 || status == 503 || status == 504;
}

std::string unreachableMessage() {
    return localized("The service could not be reached. Check your internet connection or try again later.",
                     "login failed: no answer from the web service");
}

// The service answered, but with a fault of its own (or with nothing the flow can use):
// nothing the person typed is wrong, and trying again later may well succeed.
std::string serviceProblemMessage() {
    return localized("The service had a problem. Please try again later.",
                     "login or registration failed: the web service answered with an error of its own");
}

// What a failed request of the flow tells beyond its title: that the service is not set up
// here, cannot be reached, or had a problem. The answers that are the person's own doing
// (a wrong password, an address that has an account) the callers tell themselves. The flow
// never cancels its own requests: one that ends cancelled was dropped unsent by the engine,
// which lets go of every waiting request when one before it found no service (a login sent
// while the notices were still timing out), and that is what the user is told.
std::string failureMessage(const std::shared_ptr<ZVNErrorResponse>& error) {
    if (serviceNotConfigured(error))
        return ConfiguredServices::notConfiguredMessage(ConfiguredServices::Service::AccountService);
    if (serviceUnreachable(error) || (error && error->isCancellation())) return unreachableMessage();
    return serviceProblemMessage();
}

void showAlert(const std::string& title, const std::string& message) {
    ui::AlertView::create(title, message, {}, localized("OK", "OK"))->show();
}

std::string text(const core::Dictionary& profile, const char* key) {
    auto it = profile.find(key);
    if (it == profile.end()) return {};
    if (const std::string* s = it->second.asString()) return *s;
    if (auto number = it->second.asInt()) return std::to_string(*number);
    return {};
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The requests and their screens

void ZVLoginModuleViewController::beginRequest() {
    ++_request;
    _requestScreen = _navController ? _navController->topViewController() : nullptr;
}

bool ZVLoginModuleViewController::isShowing(const std::shared_ptr<ui::ViewController>& screen) const {
    if (!screen || !_navController || _navController->topViewController() != screen) return false;
    const auto& view = screen->viewIfLoaded();
    auto window = view ? view->window() : nullptr;
    if (!window || window->isHidden() || screen->isMovingFromParentViewController() ||
        _navController->isBeingDismissed())
        return false;
    // A page of the flow's own opened over it (the password reset, the terms) is another
    // screen; the social network's login page that the request itself brings is not.
    return !std::dynamic_pointer_cast<ZVUINavigationController>(_navController->presentedViewController());
}

bool ZVLoginModuleViewController::requestStillWanted(uint64_t request) {
    // A later request owns the box and the flow's controls.
    if (request != _request) return false;
    if (isShowing(_requestScreen.lock())) return true;
    core::logInfo(kRequestsLog, "an answer came after its screen was left; it is not shown");
    // Ended: whatever else it would have gone on to ask is dropped as well.
    ++_request;
    hideHUD();
    setNextEnabled(true);
    return false;
}

void ZVLoginModuleViewController::showHUD(const std::string& text) {
    _hudShowing = sdk::ProgressHUD::shared().show(text);
}

void ZVLoginModuleViewController::showHUDError(const std::string& text) {
    _hudShowing = sdk::ProgressHUD::shared().showError(text);
}

void ZVLoginModuleViewController::hideHUD() {
    sdk::ProgressHUD::shared().hide(_hudShowing);
}

// ---------------------------------------------------------------------------------------------
// Registration

bool ZVLoginModuleViewController::servicesConfigured(bool socialNetwork) {
    using Service = ConfiguredServices::Service;
    if (!ConfiguredServices::alertUnlessConfigured(Service::AccountService)) return false;
    return !socialNetwork || ConfiguredServices::alertUnlessConfigured(Service::Facebook);
}

void ZVLoginModuleViewController::requestRegister() {
    if (!servicesConfigured(false)) return;
    setNextEnabled(false);
    ZVEventLog::sharedLog()->logEventWithParameters(
        "Register.Step.Done",
        core::Dictionary{{"RegisterType", _user->isFacebookUser() ? "Facebook" : "Normal"}});
    beginRequest();
    showHUD(localized("Logging in...", "Logging in..."));
    if (!_networkEngine) {
        core::logError(kRequestsLog, "no network engine");
        hideHUD();
        setNextEnabled(true);
        return;
    }
    const uint64_t request = _request;
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    _networkEngine->registerUserSuccessError(
        ZVNetworkUserPersistentUser::networkUserFromPersistentUser(*_user),
        [weakSelf, request](std::shared_ptr<ZVNRegisterSuccessResponse> response) {
            auto self = weakSelf.lock();
            if (!self || !self->requestStillWanted(request)) return;
            self->hideHUD();
            // Without the new account's id there is no account to go on with.
            if (!response || response->globalUserId() == 0) {
                core::logWarning(kRequestsLog, "the registration's answer names no account");
                showAlert(localized("Register User failed", "Register User failed"), serviceProblemMessage());
                self->setNextEnabled(true);
                return;
            }
            self->_user->setGlobalId(response->globalUserId());
            TermsOfServiceViewController::saveUserAcceptedTermsOfSerivce(true);
            // Each looked up afresh: the owner may stop listening after any of them.
            auto user = self->_user;
            if (auto d = self->loginDelegate()) d->didRegisterUser(user);
            if (auto d = self->loginDelegate()) d->userChangedTo(user);
            if (auto d = self->loginDelegate())
                d->loginModuleViewControllerDidFinishWithUser(self.get(), user);
        },
        [weakSelf, request](std::shared_ptr<ZVNErrorResponse> error) {
            auto self = weakSelf.lock();
            if (!self || !self->requestStillWanted(request)) return;
            self->hideHUD();
            std::string message = failureMessage(error);
            if (error && error->httpStatusCode() == kStatusUserAlreadyExists) {
                message = localized("A user with this email address already exists.",
                                    "A user with this email address already exists.");
                self->switchToEmailViewController();
            }
            showAlert(localized("Register User failed", "Register User failed"), message);
            self->setNextEnabled(true);
        });
}

// ---------------------------------------------------------------------------------------------
// E-mail login

void ZVLoginModuleViewController::loginWithEmail() {
    if (!servicesConfigured(false)) return;
    setNextEnabled(false);
    beginRequest();
    showHUD(localized("Logging in...", "Logging in..."));
    if (_loginViewController) {
        if (_loginViewController->emailTextField)
            _user->setEmail(_loginViewController->emailTextField->text());
        if (_loginViewController->passwordTextField)
            _user->setPassword(_loginViewController->passwordTextField->text());
    }
    if (!_networkEngine) {
        core::logError(kRequestsLog, "no network engine");
        hideHUD();
        setNextEnabled(true);
        return;
    }
    const uint64_t request = _request;
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    _networkEngine->loginUserSuccessError(
        ZVNetworkUserPersistentUser::networkUserFromPersistentUser(*_user),
        [weakSelf, request](std::shared_ptr<ZVNLoginSuccessResponse> response) {
            auto self = weakSelf.lock();
            if (!self || !self->requestStillWanted(request)) return;
            self->hideHUD();
            // An answer that names no account logged nobody in.
            if (!response || response->globalUserId() == 0) {
                core::logWarning(kRequestsLog, "the login's answer names no account");
                self->setNextEnabled(true);
                showAlert(localized("Login failed", "Login failed"), serviceProblemMessage());
                return;
            }
            // The next control stays disabled: the owner ends the flow.
            self->_user->setGlobalId(response->globalUserId());
            if (auto d = self->loginDelegate()) d->userChangedTo(self->_user);
        },
        [weakSelf, request](std::shared_ptr<ZVNErrorResponse> error) {
            auto self = weakSelf.lock();
            if (!self || !self->requestStillWanted(request)) return;
            self->hideHUD();
            self->setNextEnabled(true);
            std::string message = failureMessage(error);
            if (error && error->httpStatusCode() == kStatusUserAuthenticationFailed)
                message = localized("Incorrect email or password.", "Incorrect email or password.");
            showAlert(localized("Login failed", "Login failed"), message);
        });
}

// ---------------------------------------------------------------------------------------------
// Social network

void ZVLoginModuleViewController::requestFacebookAccountAndCallBlock(AccountBlock block) {
    const uint64_t request = _request;
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    socialNetwork()->requestAccount(
        [weakSelf, block, request](int status, std::shared_ptr<ZVLoginSocialNetwork::Account> account) {
            // The social library may answer on a thread of its own.
            core::DispatchQueue::main()->async([weakSelf, block, request, status, account] {
                auto self = weakSelf.lock();
                if (!self || !self->requestStillWanted(request)) return;
                if (status != ZVLoginSocialNetwork::LoggedIn || !account) {
                    block(nullptr);
                    return;
                }
                if (account->oauthToken) self->_user->setFacebookAccessToken(account->oauthToken);
                block(account);
            });
        });
}

void ZVLoginModuleViewController::failFacebookAuthentication() {
    ZVEventLog::sharedLog()->logEvent("Debug.Facebook.NoAuthToken");
    hideHUD();
    socialNetwork()->showAuthenticationFailedAlert();
}

void ZVLoginModuleViewController::startFacebookRegisterProcess() {
    if (!servicesConfigured(true)) return;
    setNextEnabled(true);
    _facebookTokenRenewed = false;
    beginRequest();
    showHUD(localized("Connecting to Facebook", "Connecting to Facebook"));
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    requestFacebookAccountAndCallBlock([weakSelf](std::shared_ptr<ZVLoginSocialNetwork::Account> account) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (!account) {
            self->hideHUD();
            return;
        }
        if (!account->oauthToken) {
            self->failFacebookAuthentication();
            return;
        }
        self->requestFacebookProfile(*account->oauthToken, [weakSelf](const core::Dictionary& profile) {
            if (auto strong = weakSelf.lock()) strong->checkFacebookUser(profile);
        });
    });
}

void ZVLoginModuleViewController::requestFacebookProfile(const std::string& token, ProfileBlock then) {
    const uint64_t request = _request;
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    socialNetwork()->requestMe(token, [weakSelf, then, request](std::optional<core::Dictionary> profile,
                                                                std::optional<core::Error> error) {
        core::DispatchQueue::main()->async([weakSelf, then, request, profile, error] {
            auto self = weakSelf.lock();
            if (!self || !self->requestStillWanted(request)) return;
            // A login kept from earlier whose token the network no longer takes would answer
            // every attempt the same way: a renewal logs in anew.
            if (ZVLoginSocialNetwork::isTokenRejected(error) && !self->_facebookTokenRenewed) {
                self->_user->setFacebookAccessToken(std::nullopt);
                self->renewFacebookCredentials([weakSelf, then] {
                    auto strong = weakSelf.lock();
                    if (strong && strong->_user->facebookAccessToken())
                        strong->requestFacebookProfile(*strong->_user->facebookAccessToken(), then);
                });
                return;
            }
            if (error || !profile) {
                self->showHUDError(error ? error->localizedDescription() : std::string());
                return;
            }
            then(*profile);
        });
    });
}

void ZVLoginModuleViewController::checkFacebookUser(const core::Dictionary& profile) {
    _user->setEmail(text(profile, "email"));
    _user->setFirstname(text(profile, "first_name"));
    _user->setLastname(text(profile, "last_name"));
    _user->setGenderIsMale(text(profile, "gender") == "male");
    if (profile.count("birthday")) {
        static const core::DateFormatter birthdayFormat =
            core::DateFormatter::withPattern("MM/dd/yyyy", "en_US_POSIX", "UTC");
        if (auto birthday = birthdayFormat.date(text(profile, "birthday"))) _user->setBirthday(*birthday);
    }
    if (!_networkEngine) {
        core::logError(kRequestsLog, "no network engine");
        return;
    }
    const uint64_t request = _request;
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    _networkEngine->checkIfFacebookUserIdExistsSuccessError(
        text(profile, "id"),
        [weakSelf, request](std::shared_ptr<ZVNCheckUserCredentialsSuccessResponse> response) {
            auto self = weakSelf.lock();
            if (!self || !self->requestStillWanted(request)) return;
            if (response && response->credentialExists()) {
                self->loginWithFacebook();
                return;
            }
            self->hideHUD();
            ZVEventLog::sharedLog()->logEvent("Register.Facebook");
            self->_loginModuleStage = FacebookRegistrationStage;
            self->_customRegisterViewControllers = defaultRegisterViewControllers();
            self->startupProcessWithSpecifiedViewControllers();
        },
        [weakSelf, request](std::shared_ptr<ZVNErrorResponse>) {
            auto self = weakSelf.lock();
            if (!self || !self->requestStillWanted(request)) return;
            self->showHUDError(localized("No Connection", "No Connection"));
        });
}

void ZVLoginModuleViewController::loginWithFacebook() {
    _facebookTokenRenewed = false;
    _facebookLoginChecked = false;
    beginRequest();
    attemptFacebookLogin();
}

void ZVLoginModuleViewController::attemptFacebookLogin() {
    showHUD(localized("Logging in...", "Logging in..."));
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    if (!_user->facebookAccessToken()) {
        requestFacebookAccountAndCallBlock(
            [weakSelf](std::shared_ptr<ZVLoginSocialNetwork::Account> account) {
                auto self = weakSelf.lock();
                if (!self) return;
                if (!account) {
                    self->hideHUD();
                } else if (!account->oauthToken) {
                    self->failFacebookAuthentication();
                } else {
                    self->attemptFacebookLogin();
                }
            });
        return;
    }
    if (!_networkEngine) {
        core::logError(kRequestsLog, "no network engine");
        hideHUD();
        return;
    }
    const uint64_t request = _request;
    _networkEngine->loginUserWithFacebookAccessTokenSuccessError(
        ZVNetworkUserPersistentUser::networkUserFromPersistentUser(*_user),
        [weakSelf, request](std::shared_ptr<ZVNLoginSuccessResponse> response) {
            auto self = weakSelf.lock();
            if (!self || !self->requestStillWanted(request)) return;
            self->hideHUD();
            self->_user->setGlobalId(response ? response->globalUserId() : 0);
            if (auto d = self->loginDelegate()) d->userChangedTo(self->_user);
        },
        [weakSelf, request](std::shared_ptr<ZVNErrorResponse> error) {
            auto self = weakSelf.lock();
            if (!self || !self->requestStillWanted(request)) return;
            if (error && error->httpStatusCode() == kStatusUserAuthenticationFailed &&
                !self->_facebookLoginChecked) {
                self->checkRejectedFacebookLogin();
                return;
            }
            if (serviceNotConfigured(error)) {
                self->hideHUD();
                showAlert(localized("Login failed", "Login failed"), failureMessage(error));
                return;
            }
            self->showHUDError(serviceUnreachable(error) ? unreachableMessage()
                                                         : localized("Login failed.", "Login failed."));
        });
}

void ZVLoginModuleViewController::checkRejectedFacebookLogin() {
    _facebookLoginChecked = true;
    const std::string token = _user->facebookAccessToken().value_or(std::string());
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    // The network's profile (asked for with a renewed token when it no longer takes this one)
    // says whose login it is; the service says whether it knows that account.
    requestFacebookProfile(token, [weakSelf, token](const core::Dictionary& profile) {
        auto self = weakSelf.lock();
        if (!self || !self->_networkEngine) return;
        const bool renewed = self->_user->facebookAccessToken() != token;
        const uint64_t request = self->_request;
        self->_networkEngine->checkIfFacebookUserIdExistsSuccessError(
            text(profile, "id"),
            [weakSelf, renewed, request](std::shared_ptr<ZVNCheckUserCredentialsSuccessResponse> response) {
                auto self = weakSelf.lock();
                if (!self || !self->requestStillWanted(request)) return;
                if (response && response->credentialExists()) {
                    if (renewed) {
                        self->attemptFacebookLogin();
                        return;
                    }
                    // A known account whose token the service refused: a new one may be taken.
                    self->_user->setFacebookAccessToken(std::nullopt);
                    self->renewFacebookCredentials([weakSelf] {
                        if (auto strong = weakSelf.lock()) strong->attemptFacebookLogin();
                    });
                    return;
                }
                self->hideHUD();
                // Signing up with the network starts over with a token of its own.
                self->_user->setFacebookAccessToken(std::nullopt);
                showAlert(localized("Login failed", "Login failed"),
                          localized("No account uses this Facebook login yet. Sign up with Facebook to "
                                    "create one.",
                                    "login failed: the web service knows no account of this Facebook user"));
            },
            [weakSelf, request](std::shared_ptr<ZVNErrorResponse>) {
                auto self = weakSelf.lock();
                if (!self || !self->requestStillWanted(request)) return;
                self->showHUDError(localized("No Connection", "No Connection"));
            });
    });
}

void ZVLoginModuleViewController::renewFacebookCredentials(std::function<void()> then) {
    _facebookTokenRenewed = true;
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    requestFacebookAccountAndCallBlock([weakSelf,
                                        then](std::shared_ptr<ZVLoginSocialNetwork::Account> account) {
        auto self = weakSelf.lock();
        if (!self) return;
        // Without an account there is nothing to renew: the attempt ends now rather than
        // waiting for an answer that never comes.
        if (!account) {
            self->hideHUD();
            self->socialNetwork()->showAuthenticationFailedAlert();
            return;
        }
        const uint64_t request = self->_request;
        self->socialNetwork()->renewCredentialsOfAccount(
            account,
            [weakSelf, then, request](int status, std::shared_ptr<ZVLoginSocialNetwork::Account> renewed) {
                core::DispatchQueue::main()->async([weakSelf, then, request, status, renewed] {
                    auto self = weakSelf.lock();
                    if (!self || !self->requestStillWanted(request)) return;
                    if (status != ZVLoginSocialNetwork::LoggedIn || !renewed || !renewed->oauthToken) {
                        self->hideHUD();
                        // A renewal that logged in without a token failed to authenticate; a
                        // login that failed or was cancelled has told what there was to tell.
                        if (status == ZVLoginSocialNetwork::LoggedIn)
                            self->socialNetwork()->showAuthenticationFailedAlert();
                        return;
                    }
                    self->_user->setFacebookAccessToken(renewed->oauthToken);
                    then();
                });
            });
    });
}
