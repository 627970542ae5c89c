#pragma once
#include "ui/Color.h"
#include "ui/TextField.h"
#include "ui/ViewController.h"

#include <memory>
#include <optional>
#include <string>

class ZVDatabaseUser;
class ZVLoginViewController;
namespace ui {
class Button;
class Label;
} // namespace ui

class ZVLoginViewControllerDelegate {
public:
    virtual ~ZVLoginViewControllerDelegate() = default;
    virtual void loginWithFacebookButtonClicked() = 0;
    // The user confirmed valid input.
    virtual void nextStep(const std::shared_ptr<ui::Object>& sender) = 0;
    virtual void forgotPasswordButtonPressed(const std::shared_ptr<ui::Object>& sender) = 0;
};

// The e-mail login: e-mail and password of an existing account, checked for their form; the
// flow controller sends the login. Also offers the social-network login and the password reset,
// and in the re-login flow says why the user has to log in again.
class ZVLoginViewController : public ui::ViewController, public ui::TextFieldDelegate {
    UI_OBJECT(ZVLoginViewController, ui::ViewController)

public:
    static constexpr double kFieldShift = 80;
    static constexpr double kKeyboardAnimationDuration = 0.3;
    static constexpr double kReloginSlideDuration = 0.4;
    static constexpr int kMinimumPasswordLength = 6;

    // The flow's scratch user and the layout resource.
    static std::shared_ptr<ZVLoginViewController> create(std::shared_ptr<ZVDatabaseUser> user,
                                                         const std::string& nibName);

    void setDelegate(std::weak_ptr<ZVLoginViewControllerDelegate> delegate) {
        _delegate = std::move(delegate);
    }
    std::shared_ptr<ZVLoginViewControllerDelegate> delegate() const { return _delegate.lock(); }
    const std::shared_ptr<ZVDatabaseUser>& user() const { return _user; }
    std::optional<ui::Color> textColor;
    ui::Color forgotPasswordTextColor = ui::Color::blackColor();
    ui::Color forgotPasswordShadowColor = ui::Color::whiteColor();
    bool isRelogin() const { return _isRelogin; }
    // Set before the view loads.
    void setIsRelogin(bool relogin) { _isRelogin = relogin; }

    // Valid address and a password of at least six characters; shows the message otherwise.
    bool validateInput();
    // Shown in the error label, which is hidden exactly when the text is empty.
    void showErrorMessage(const std::string& message);

    void loginWithFacebook(const std::shared_ptr<ui::Object>& sender);
    void forgotPasswordButtonPressed(const std::shared_ptr<ui::Object>& sender);

    void viewDidLoad() override;
    unsigned supportedInterfaceOrientations() const override;
    void touchesBegan(const ui::TouchList& touches, const ui::Event& event) override;

    void textFieldDidBeginEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

    // Whether the fields stand in their raised place (while the keyboard is up).
    bool isContentUp() const { return _contentUp; }

    // From the layout.
    std::shared_ptr<ui::View> containerView;
    std::shared_ptr<ui::Button> facebookButton;
    std::shared_ptr<ui::Label> borderLabel;
    std::shared_ptr<ui::Label> emailLabel;
    std::shared_ptr<ui::TextField> emailTextField;
    std::shared_ptr<ui::Label> passwordLabel;
    std::shared_ptr<ui::TextField> passwordTextField;
    std::shared_ptr<ui::Label> errorLabel;
    std::shared_ptr<ui::Button> forgotPasswordButton;
    std::shared_ptr<ui::Label> reloginInfoLabel;
    std::shared_ptr<ui::View> reloginBackgroundView;

private:
    void moveContent(bool up);
    void showReloginInfo();
    void setTexts();

    std::weak_ptr<ZVLoginViewControllerDelegate> _delegate;
    std::shared_ptr<ZVDatabaseUser> _user;
    bool _isRelogin = false;
    bool _contentUp = false;
    // The four views that move for the keyboard, with their down frames (the layout's).
    std::vector<std::pair<std::shared_ptr<ui::View>, ui::Rect>> _movingViews;
};
