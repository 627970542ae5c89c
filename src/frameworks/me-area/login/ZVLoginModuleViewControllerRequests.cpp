// The login flow's requests: registration, e-mail login and the social-network sign-up and
// login.
#include "frameworks/me-area/login/ZVLoginModuleViewController.h"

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

namespace {

constexpr char kRequestsLog[] = "Login";
constexpr int kStatusUserAuthenticationFailed = 402;
constexpr int kStatusUserAlreadyExists = 460;

sdk::ProgressHUD& hud() {
    return sdk::ProgressHUD::shared();
}

// No answer came from the service (it is down, it did not answer within the request's time,
// or this machine is offline), or the gateway in front of it answered that it is away. A
// request the application cancelled itself is none of these.
bool serviceUnreachable(const std::shared_ptr<ZVNErrorResponse>& error) {
    if (!error || error->isCancellation()) return false;
    const int status = error->httpStatusCode();
    return status == 0 || status == 502 || status == 503 || status == 504;
}

std::string unreachableMessage() {
    return localized("The service could not be reached. Check your internet connection or try again later.",
                     "login failed: no answer from the web service");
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
// Registration

void ZVLoginModuleViewController::requestRegister() {
    setNextEnabled(false);
    ZVEventLog::sharedLog()->logEventWithParameters(
        "Register.Step.Done",
        core::Dictionary{{"RegisterType", _user->isFacebookUser() ? "Facebook" : "Normal"}});
    hud().show(localized("Logging in...", "Logging in..."));
    if (!_networkEngine) {
        core::logError(kRequestsLog, "no network engine");
        return;
    }
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    _networkEngine->registerUserSuccessError(
        ZVNetworkUserPersistentUser::networkUserFromPersistentUser(*_user),
        [weakSelf](std::shared_ptr<ZVNRegisterSuccessResponse> response) {
            hud().hide();
            auto self = weakSelf.lock();
            if (!self) return;
            self->_user->setGlobalId(response ? response->globalUserId() : 0);
            TermsOfServiceViewController::saveUserAcceptedTermsOfSerivce(true);
            // Each looked up afresh: the owner may stop listening after any of them.
            auto user = self->_user;
            if (auto d = self->loginDelegate()) d->didRegisterUser(user);
            if (auto d = self->loginDelegate()) d->userChangedTo(user);
            if (auto d = self->loginDelegate())
                d->loginModuleViewControllerDidFinishWithUser(self.get(), user);
        },
        [weakSelf](std::shared_ptr<ZVNErrorResponse> error) {
            hud().hide();
            auto self = weakSelf.lock();
            if (!self) return;
            std::string message;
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
    setNextEnabled(false);
    hud().show(localized("Logging in...", "Logging in..."));
    if (_loginViewController) {
        if (_loginViewController->emailTextField)
            _user->setEmail(_loginViewController->emailTextField->text());
        if (_loginViewController->passwordTextField)
            _user->setPassword(_loginViewController->passwordTextField->text());
    }
    if (!_networkEngine) {
        core::logError(kRequestsLog, "no network engine");
        return;
    }
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    _networkEngine->loginUserSuccessError(
        ZVNetworkUserPersistentUser::networkUserFromPersistentUser(*_user),
        [weakSelf](std::shared_ptr<ZVNLoginSuccessResponse> response) {
            hud().hide();
            auto self = weakSelf.lock();
            if (!self) return;
            // The next control stays disabled: the owner ends the flow.
            self->_user->setGlobalId(response ? response->globalUserId() : 0);
            if (auto d = self->loginDelegate()) d->userChangedTo(self->_user);
        },
        [weakSelf](std::shared_ptr<ZVNErrorResponse> error) {
            hud().hide();
            auto self = weakSelf.lock();
            if (!self) return;
            self->setNextEnabled(true);
            std::string message;
            if (error && error->httpStatusCode() == kStatusUserAuthenticationFailed)
                message = localized("Incorrect email or password.", "Incorrect email or password.");
            else if (serviceUnreachable(error))
                message = unreachableMessage();
            showAlert(localized("Login failed", "Login failed"), message);
        });
}

// ---------------------------------------------------------------------------------------------
// Social network

void ZVLoginModuleViewController::requestFacebookAccountAndCallBlock(AccountBlock block) {
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    socialNetwork()->requestAccount(
        [weakSelf, block](int status, std::shared_ptr<ZVLoginSocialNetwork::Account> account) {
            // The social library may answer on a thread of its own.
            core::DispatchQueue::main()->async([weakSelf, block, status, account] {
                auto self = weakSelf.lock();
                if (!self) return;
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
    hud().hide();
    socialNetwork()->showAuthenticationFailedAlert();
}

void ZVLoginModuleViewController::startFacebookRegisterProcess() {
    setNextEnabled(true);
    hud().show(localized("Connecting to Facebook", "Connecting to Facebook"));
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    requestFacebookAccountAndCallBlock([weakSelf](std::shared_ptr<ZVLoginSocialNetwork::Account> account) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (!account) {
            hud().hide();
            return;
        }
        if (!account->oauthToken) {
            self->failFacebookAuthentication();
            return;
        }
        self->requestFacebookProfile(*account->oauthToken);
    });
}

void ZVLoginModuleViewController::requestFacebookProfile(const std::string& token) {
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    socialNetwork()->requestMe(
        token, [weakSelf](std::optional<core::Dictionary> profile, std::optional<core::Error> error) {
            core::DispatchQueue::main()->async([weakSelf, profile, error] {
                auto self = weakSelf.lock();
                if (!self) return;
                if (error || !profile) {
                    hud().showError(error ? error->localizedDescription() : std::string());
                    return;
                }
                self->checkFacebookUser(*profile);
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
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    _networkEngine->checkIfFacebookUserIdExistsSuccessError(
        text(profile, "id"),
        [weakSelf](std::shared_ptr<ZVNCheckUserCredentialsSuccessResponse> response) {
            auto self = weakSelf.lock();
            if (!self) return;
            if (response && response->credentialExists()) {
                self->loginWithFacebook();
                return;
            }
            hud().hide();
            ZVEventLog::sharedLog()->logEvent("Register.Facebook");
            self->_loginModuleStage = FacebookRegistrationStage;
            self->_customRegisterViewControllers = defaultRegisterViewControllers();
            self->startupProcessWithSpecifiedViewControllers();
        },
        [](std::shared_ptr<ZVNErrorResponse>) {
            hud().showError(localized("No Connection", "No Connection"));
        });
}

void ZVLoginModuleViewController::loginWithFacebook() {
    _facebookTokenRenewed = false;
    attemptFacebookLogin();
}

void ZVLoginModuleViewController::attemptFacebookLogin() {
    hud().show(localized("Logging in...", "Logging in..."));
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    if (!_user->facebookAccessToken()) {
        requestFacebookAccountAndCallBlock(
            [weakSelf](std::shared_ptr<ZVLoginSocialNetwork::Account> account) {
                auto self = weakSelf.lock();
                if (!self) return;
                if (!account) {
                    hud().hide();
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
        return;
    }
    _networkEngine->loginUserWithFacebookAccessTokenSuccessError(
        ZVNetworkUserPersistentUser::networkUserFromPersistentUser(*_user),
        [weakSelf](std::shared_ptr<ZVNLoginSuccessResponse> response) {
            hud().hide();
            auto self = weakSelf.lock();
            if (!self) return;
            self->_user->setGlobalId(response ? response->globalUserId() : 0);
            if (auto d = self->loginDelegate()) d->userChangedTo(self->_user);
        },
        [weakSelf](std::shared_ptr<ZVNErrorResponse> error) {
            auto self = weakSelf.lock();
            if (!self) {
                hud().hide();
                return;
            }
            // The web service rejects the token: renew it once and try again; a second
            // rejection ends the attempt.
            if (error && error->httpStatusCode() == kStatusUserAuthenticationFailed &&
                !self->_facebookTokenRenewed) {
                self->_user->setFacebookAccessToken(std::nullopt);
                self->renewFacebookCredentials();
                return;
            }
            hud().showError(serviceUnreachable(error) ? unreachableMessage()
                                                      : localized("Login failed.", "Login failed."));
        });
}

void ZVLoginModuleViewController::renewFacebookCredentials() {
    std::weak_ptr<ZVLoginModuleViewController> weakSelf = sharedAs<ZVLoginModuleViewController>();
    requestFacebookAccountAndCallBlock([weakSelf](std::shared_ptr<ZVLoginSocialNetwork::Account> account) {
        auto self = weakSelf.lock();
        if (!self) return;
        // Without an account there is nothing to renew: the attempt ends now rather than
        // waiting for an answer that never comes.
        if (!account) {
            hud().hide();
            self->socialNetwork()->showAuthenticationFailedAlert();
            return;
        }
        self->socialNetwork()->renewCredentialsOfAccount(
            account, [weakSelf](int status, std::shared_ptr<ZVLoginSocialNetwork::Account> renewed) {
                core::DispatchQueue::main()->async([weakSelf, status, renewed] {
                    auto self = weakSelf.lock();
                    if (!self) return;
                    if (status != ZVLoginSocialNetwork::LoggedIn || !renewed || !renewed->oauthToken) {
                        hud().hide();
                        self->socialNetwork()->showAuthenticationFailedAlert();
                        return;
                    }
                    self->_user->setFacebookAccessToken(renewed->oauthToken);
                    self->_facebookTokenRenewed = true;
                    self->attemptFacebookLogin();
                });
            });
    });
}
