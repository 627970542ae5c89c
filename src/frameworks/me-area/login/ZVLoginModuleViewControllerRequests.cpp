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
#include "ui/WhenInFront.h"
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

void ZVLoginModuleViewController::answerRequest(uint64_t request, Answer answer) {
    // A later request owns the box and the flow's controls.
    if (request != _request) return;
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    ui::WhenInFront::run(
        _requestScreen.lock(),
        [weakSelf, request, answer] {
            auto self = weakSelf.lock();
            if (self && request == self->_request) answer(*self);
        },
        [weakSelf, request] {
            auto self = weakSelf.lock();
            if (!self || request != self->_request) return;
            core::logInfo(kRequestsLog, "an answer came after its screen was left; it is not shown");
            // Ended: whatever else it would have gone on to ask is dropped as well.
            ++self->_request;
            self->hideHUD();
            self->setNextEnabled(true);
        });
}

bool ZVLoginModuleViewController::waitForTheRequestOnItsWay() {
    if (!_callOnItsWay.isOnItsWay()) return false;
    core::logInfo(kRequestsLog, "the request sent before is still on its way: its answer is awaited");
    _requestScreen = _navController ? _navController->topViewController() : nullptr;
    showHUD(_hudText);
    return true;
}

void ZVLoginModuleViewController::showHUD(const std::string& text) {
    _hudText = text;
    _hudShowing = sdk::ProgressHUD::shared().show(text, _requestScreen.lock());
}

void ZVLoginModuleViewController::showHUDError(const std::string& text) {
    _hudShowing = sdk::ProgressHUD::shared().showError(text, _requestScreen.lock());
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
    // Register again while the first registration is still on its way: that one's answer is the
    // account's. A second request would be refused as an address already taken once the first
    // has made the account.
    if (waitForTheRequestOnItsWay()) return;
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
    const uint64_t call = _callOnItsWay.send();
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    _networkEngine->registerUserSuccessError(
        ZVNetworkUserPersistentUser::networkUserFromPersistentUser(*_user),
        [weakSelf, request, call](std::shared_ptr<ZVNRegisterSuccessResponse> response) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->_callOnItsWay.answered(call);
            self->answerRequest(request, [response](ZVLoginModuleViewController& self) {
                self.hideHUD();
                // Without the new account's id there is no account to go on with.
                if (!response || response->globalUserId() == 0) {
                    core::logWarning(kRequestsLog, "the registration's answer names no account");
                    showAlert(localized("Register User failed", "Register User failed"),
                              serviceProblemMessage());
                    self.setNextEnabled(true);
                    return;
                }
                self._user->setGlobalId(response->globalUserId());
                TermsOfServiceViewController::saveUserAcceptedTermsOfSerivce(true);
                // Each looked up afresh: the owner may stop listening after any of them.
                auto keep = self.sharedAs<ZVLoginModuleViewController>();
                auto user = self._user;
                if (auto d = self.loginDelegate()) d->didRegisterUser(user);
                if (auto d = self.loginDelegate()) d->userChangedTo(user);
                if (auto d = self.loginDelegate()) d->loginModuleViewControllerDidFinishWithUser(&self, user);
            });
        },
        [weakSelf, request, call](std::shared_ptr<ZVNErrorResponse> error) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->_callOnItsWay.answered(call);
            self->answerRequest(request, [error](ZVLoginModuleViewController& self) {
                self.hideHUD();
                std::string message = failureMessage(error);
                if (error && error->httpStatusCode() == kStatusUserAlreadyExists) {
                    message = localized("A user with this email address already exists.",
                                        "A user with this email address already exists.");
                    self.switchToEmailViewController();
                }
                showAlert(localized("Register User failed", "Register User failed"), message);
                self.setNextEnabled(true);
            });
        });
}

// ---------------------------------------------------------------------------------------------
// E-mail login

void ZVLoginModuleViewController::loginWithEmail() {
    if (!servicesConfigured(false)) return;
    // Login again while the first login is on its way: its answer is this press's as well.
    if (waitForTheRequestOnItsWay()) return;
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
    const uint64_t call = _callOnItsWay.send();
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    _networkEngine->loginUserSuccessError(
        ZVNetworkUserPersistentUser::networkUserFromPersistentUser(*_user),
        [weakSelf, request, call](std::shared_ptr<ZVNLoginSuccessResponse> response) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->_callOnItsWay.answered(call);
            self->answerRequest(request, [response](ZVLoginModuleViewController& self) {
                self.hideHUD();
                // An answer that names no account logged nobody in.
                if (!response || response->globalUserId() == 0) {
                    core::logWarning(kRequestsLog, "the login's answer names no account");
                    self.setNextEnabled(true);
                    showAlert(localized("Login failed", "Login failed"), serviceProblemMessage());
                    return;
                }
                // The next control stays disabled: the owner ends the flow.
                auto keep = self.sharedAs<ZVLoginModuleViewController>();
                self._user->setGlobalId(response->globalUserId());
                if (auto d = self.loginDelegate()) d->userChangedTo(self._user);
            });
        },
        [weakSelf, request, call](std::shared_ptr<ZVNErrorResponse> error) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->_callOnItsWay.answered(call);
            self->answerRequest(request, [error](ZVLoginModuleViewController& self) {
                self.hideHUD();
                self.setNextEnabled(true);
                std::string message = failureMessage(error);
                if (error && error->httpStatusCode() == kStatusUserAuthenticationFailed)
                    message = localized("Incorrect email or password.", "Incorrect email or password.");
                showAlert(localized("Login failed", "Login failed"), message);
            });
        });
}

// ---------------------------------------------------------------------------------------------
// Social network

void ZVLoginModuleViewController::requestFacebookAccountAndCallBlock(AccountBlock block) {
    const uint64_t request = _request;
    // A login page that goes to the browser is no request of the flow's: no box holds the
    // window while the person is in the browser (or while nothing at all happens, when the
    // browser could not be started: the social library tells that). It is back, with its text,
    // for the requests that follow the account.
    const bool outside = socialNetwork()->logsInOutsideTheApplication();
    const std::string waiting = _hudText;
    if (outside) hideHUD();
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    socialNetwork()->requestAccount([weakSelf, block, request, outside, waiting](
                                        int status, std::shared_ptr<ZVLoginSocialNetwork::Account> account) {
        // The social library may answer on a thread of its own.
        core::DispatchQueue::main()->async([weakSelf, block, request, outside, waiting, status, account] {
            auto self = weakSelf.lock();
            if (!self) return;
            self->answerRequest(
                request, [block, outside, waiting, status, account](ZVLoginModuleViewController& self) {
                    if (status != ZVLoginSocialNetwork::LoggedIn || !account) {
                        block(nullptr);
                        return;
                    }
                    if (account->oauthToken) self._user->setFacebookAccessToken(account->oauthToken);
                    if (outside) self.showHUD(waiting);
                    block(account);
                });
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
    if (waitForTheRequestOnItsWay()) return;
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
    const uint64_t call = _callOnItsWay.send();
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    socialNetwork()->requestMe(token, [weakSelf, then, request, call](std::optional<core::Dictionary> profile,
                                                                      std::optional<core::Error> error) {
        core::DispatchQueue::main()->async([weakSelf, then, request, call, profile, error] {
            auto self = weakSelf.lock();
            if (!self) return;
            self->_callOnItsWay.answered(call);
            self->answerRequest(request, [weakSelf, then, profile, error](ZVLoginModuleViewController& self) {
                // A login kept from earlier whose token the network no longer takes would answer
                // every attempt the same way: a renewal logs in anew.
                if (ZVLoginSocialNetwork::isTokenRejected(error) && !self._facebookTokenRenewed) {
                    self._user->setFacebookAccessToken(std::nullopt);
                    self.renewFacebookCredentials([weakSelf, then] {
                        auto strong = weakSelf.lock();
                        if (strong && strong->_user->facebookAccessToken())
                            strong->requestFacebookProfile(*strong->_user->facebookAccessToken(), then);
                    });
                    return;
                }
                if (error || !profile) {
                    self.showHUDError(error ? error->localizedDescription() : std::string());
                    return;
                }
                then(*profile);
            });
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
    const uint64_t call = _callOnItsWay.send();
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    _networkEngine->checkIfFacebookUserIdExistsSuccessError(
        text(profile, "id"),
        [weakSelf, request, call](std::shared_ptr<ZVNCheckUserCredentialsSuccessResponse> response) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->_callOnItsWay.answered(call);
            self->answerRequest(request, [response](ZVLoginModuleViewController& self) {
                if (response && response->credentialExists()) {
                    self.loginWithFacebook();
                    return;
                }
                self.hideHUD();
                ZVEventLog::sharedLog()->logEvent("Register.Facebook");
                self._loginModuleStage = FacebookRegistrationStage;
                self._customRegisterViewControllers = defaultRegisterViewControllers();
                self.startupProcessWithSpecifiedViewControllers();
            });
        },
        [weakSelf, request, call](std::shared_ptr<ZVNErrorResponse>) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->_callOnItsWay.answered(call);
            self->answerRequest(request, [](ZVLoginModuleViewController& self) {
                self.showHUDError(localized("No Connection", "No Connection"));
            });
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
    const uint64_t call = _callOnItsWay.send();
    _networkEngine->loginUserWithFacebookAccessTokenSuccessError(
        ZVNetworkUserPersistentUser::networkUserFromPersistentUser(*_user),
        [weakSelf, request, call](std::shared_ptr<ZVNLoginSuccessResponse> response) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->_callOnItsWay.answered(call);
            self->answerRequest(request, [response](ZVLoginModuleViewController& self) {
                self.hideHUD();
                auto keep = self.sharedAs<ZVLoginModuleViewController>();
                self._user->setGlobalId(response ? response->globalUserId() : 0);
                if (auto d = self.loginDelegate()) d->userChangedTo(self._user);
            });
        },
        [weakSelf, request, call](std::shared_ptr<ZVNErrorResponse> error) {
            auto self = weakSelf.lock();
            if (!self) return;
            self->_callOnItsWay.answered(call);
            self->answerRequest(request, [error](ZVLoginModuleViewController& self) {
                if (error && error->httpStatusCode() == kStatusUserAuthenticationFailed &&
                    !self._facebookLoginChecked) {
                    self.checkRejectedFacebookLogin();
                    return;
                }
                if (serviceNotConfigured(error)) {
                    self.hideHUD();
                    showAlert(localized("Login failed", "Login failed"), failureMessage(error));
                    return;
                }
                self.showHUDError(serviceUnreachable(error) ? unreachableMessage()
                                                            : localized("Login failed.", "Login failed."));
            });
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
        const uint64_t call = self->_callOnItsWay.send();
        self->_networkEngine->checkIfFacebookUserIdExistsSuccessError(
            text(profile, "id"),
            [weakSelf, renewed, request,
             call](std::shared_ptr<ZVNCheckUserCredentialsSuccessResponse> response) {
                auto self = weakSelf.lock();
                if (!self) return;
                self->_callOnItsWay.answered(call);
                self->answerRequest(request, [weakSelf, renewed,
                                              response](ZVLoginModuleViewController& self) {
                    if (response && response->credentialExists()) {
                        if (renewed) {
                            self.attemptFacebookLogin();
                            return;
                        }
                        // A known account whose token the service refused: a new one may be taken.
                        self._user->setFacebookAccessToken(std::nullopt);
                        self.renewFacebookCredentials([weakSelf] {
                            if (auto strong = weakSelf.lock()) strong->attemptFacebookLogin();
                        });
                        return;
                    }
                    self.hideHUD();
                    // Signing up with the network starts over with a token of its own.
                    self._user->setFacebookAccessToken(std::nullopt);
                    showAlert(
                        localized("Login failed", "Login failed"),
                        localized("No account uses this Facebook login yet. Sign up with Facebook to "
                                  "create one.",
                                  "login failed: the web service knows no account of this Facebook user"));
                });
            },
            [weakSelf, request, call](std::shared_ptr<ZVNErrorResponse>) {
                auto self = weakSelf.lock();
                if (!self) return;
                self->_callOnItsWay.answered(call);
                self->answerRequest(request, [](ZVLoginModuleViewController& self) {
                    self.showHUDError(localized("No Connection", "No Connection"));
                });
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
        // A renewal that logs in anew goes to the browser too: no box meanwhile.
        const bool outside = self->socialNetwork()->logsInOutsideTheApplication();
        const std::string waiting = self->_hudText;
        if (outside) self->hideHUD();
        self->socialNetwork()->renewCredentialsOfAccount(
            account, [weakSelf, then, request, outside,
                      waiting](int status, std::shared_ptr<ZVLoginSocialNetwork::Account> renewed) {
                core::DispatchQueue::main()->async([weakSelf, then, request, outside, waiting, status,
                                                    renewed] {
                    auto self = weakSelf.lock();
                    if (!self) return;
                    self->answerRequest(request, [then, outside, waiting, status,
                                                  renewed](ZVLoginModuleViewController& self) {
                        if (status != ZVLoginSocialNetwork::LoggedIn || !renewed || !renewed->oauthToken) {
                            self.hideHUD();
                            // A renewal that logged in without a token failed to authenticate; a
                            // login that failed or was cancelled has told what there was to tell.
                            if (status == ZVLoginSocialNetwork::LoggedIn)
                                self.socialNetwork()->showAuthenticationFailedAlert();
                            return;
                        }
                        self._user->setFacebookAccessToken(renewed->oauthToken);
                        if (outside) self.showHUD(waiting);
                        then();
                    });
                });
            });
    });
}
